#include "graphics/font.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/surface.hpp"
#include "graphics/texture.hpp"

namespace font
{
namespace
{
const char *const FONT_FILE = "UbuntuMono-R.ttf";

bool ttf_initialized = false;

// Open fonts by point size, until SDL_ttf stops. Never destroyed, so that a
// manager ending among the statics at exit still finds them to close.
std::map<int, TTF_Font *> &font_table()
{
	static std::map<int, TTF_Font *> *const fonts = new std::map<int, TTF_Font *>;
	return *fonts;
}

TTF_Font *get_font(int size)
{
	TTF_Font *&font = font_table()[size];
	if(!font) {
		font = TTF_OpenFont(FONT_FILE, size);
		ASSERT_MSG(font, "Failed to open font: ", FONT_FILE);
	}
	return font;
}

// Text, colour (as 0xRRGGBBff) and size.
using text_key = std::tuple<std::string, uint32_t, int>;

std::map<text_key, graphics::texture> &text_cache()
{
	static std::map<text_key, graphics::texture> cache;
	return cache;
}

constexpr size_t MAX_CACHED_TEXTS = 512;
constexpr int MAX_CACHED_PIXELS = 65536;

// Says which text SDL_ttf did not render, and SDL_ttf's reason (a line
// too wide for a surface says "Width or height is too large"). A long text
// is shown by its start and its length.
void report_failed_render(const std::string &text)
{
	const size_t SHOWN = 80;
	std::cerr << "FAILED TO RENDER STRING: '" << text.substr(0, SHOWN) << "'";
	if(text.size() > SHOWN) {
		std::cerr << "... (" << text.size() << " bytes)";
	}
	std::cerr << ": " << TTF_GetError() << "\n";
}

graphics::texture render_lines(TTF_Font *font, const std::vector<std::string> &lines, const SDL_Color &color)
{
	std::vector<graphics::surface> rendered;
	int width = 0, height = 0;
	for(const std::string &line : lines) {
		graphics::surface s(TTF_RenderUTF8_Blended(font, line.c_str(), color));
		if(s.null()) {
			report_failed_render(line);
			throw error();
		}
		width = std::max(width, s->w);
		height += s->h;
		rendered.push_back(s);
	}
	if(rendered.empty()) {
		return graphics::texture();
	}
	const SDL_PixelFormat *f = rendered.front()->format;
	const graphics::surface combined(
	    SDL_CreateRGBSurface(0, width, height, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask));
	ASSERT_MSG(combined.get(), "could not create a text surface of ", width, "x", height);
	int y = 0;
	for(const graphics::surface &s : rendered) {
		SDL_SetAlpha(s.get(), 0, 255);
		SDL_Rect at = {0, Sint16(y), 0, 0};
		SDL_BlitSurface(s.get(), nullptr, combined.get(), &at);
		y += s->h;
	}
	return graphics::texture(combined);
}

// A cell measure of a size, rendered once: a stored 0 means not yet measured.
template <typename Measure> int measured_cell(std::map<int, int> &cache, int size, const char *text, Measure measure)
{
	int &value = cache[size];
	if(value == 0) {
		value = measure(render_text(text, SDL_Color{0, 0, 0, 255}, size));
	}
	return value;
}
} // namespace

manager::manager()
{
	if(TTF_Init() != 0) {
		std::cerr << "Could not initialize ttf: " << TTF_GetError() << "\n";
		std::exit(-1);
	}
	ttf_initialized = true;
	std::cerr << "initialized ttf\n";
}

manager::~manager()
{
	// The last manager's end stops FreeType, which frees every face with it:
	// the fonts are closed first, and opened again if SDL_ttf starts again.
	if(TTF_WasInit() == 1) {
		for(const auto &entry : font_table()) {
			if(entry.second) {
				TTF_CloseFont(entry.second);
			}
		}
		font_table().clear();
	}
	TTF_Quit();
}

graphics::texture render_text_uncached(const std::string &text, const SDL_Color &color, int size)
{
	TTF_Font *font = get_font(size);
	if(text.find('\n') == std::string::npos) {
		// SDL_ttf renders nothing for the empty text: that is no failure.
		// Any other text that renders to nothing is reported, and shows as
		// nothing rather than ending the game in the label that holds it.
		graphics::surface s(text.empty() ? nullptr : TTF_RenderUTF8_Blended(font, text.c_str(), color));
		if(s.null() && !text.empty()) {
			report_failed_render(text);
		}
		return graphics::texture(s);
	}
	return render_lines(font, split(text, '\n', REMOVE_EMPTY | STRIP_SPACES), color);
}

graphics::texture render_text(const std::string &text, const SDL_Color &color, int size)
{
	const text_key key(text, graphics::color(color).rgba(), size);
	std::map<text_key, graphics::texture> &cache = text_cache();
	const auto found = cache.find(key);
	if(found != cache.end()) {
		return found->second;
	}
	const graphics::texture result = render_text_uncached(text, color, size);
	if(result.width() * result.height() <= MAX_CACHED_PIXELS) {
		if(cache.size() > MAX_CACHED_TEXTS) {
			cache.clear();
		}
		cache.emplace(key, result);
	}
	return result;
}

int char_width(int size)
{
	static std::map<int, int> widths;
	return measured_cell(widths, size, "ABCDEFABCDEF", [](const graphics::texture &t) { return t.width() / 12; });
}

int char_height(int size)
{
	static std::map<int, int> heights;
	return measured_cell(heights, size, "A", [](const graphics::texture &t) { return t.height(); });
}

bool is_initialized()
{
	return ttf_initialized;
}
} // namespace font
