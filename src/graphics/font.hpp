#pragma once
// TrueType text: one monospace font file, "UbuntuMono-R.ttf" in the working
// directory, rendered anti-aliased at any point size into textures. Fonts are
// kept by size, and small finished texts by (text, colour, size).
//
// Main thread only (textures are made here).

#include <string>

struct SDL_Color;

namespace graphics
{
class texture;
}

namespace font
{
// A line of multi-line text that SDL_ttf could not render.
class error
{
};

// Brackets the use of SDL_ttf. A failure to start it ends the program with
// "Could not initialize ttf" and exit status -1.
class manager
{
public:
	manager();
	~manager();
	manager(const manager &) = delete;
	manager &operator=(const manager &) = delete;
};

// UTF-8 text in the colour's r, g, b; lines (split at "\n", stripped, blank
// ones dropped) are stacked left-aligned. The empty text gives an empty
// texture. A text SDL_ttf cannot render (a line too wide for a surface) is
// reported on standard error with SDL_ttf's reason: a single line then
// gives an empty texture, a line of multi-line text throws error.
graphics::texture render_text_uncached(const std::string &text, const SDL_Color &color, int size);
// The same through the cache; textures of at most 65536 pixels are kept.
graphics::texture render_text(const std::string &text, const SDL_Color &color, int size);

// The monospace cell at a point size.
int char_width(int size);
int char_height(int size);

// Whether SDL_ttf has been started (stays true after the manager ends).
bool is_initialized();
} // namespace font
