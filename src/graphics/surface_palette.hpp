#pragma once
// Palettes: colour substitutions defined by small images
// ("images/palette/<name>.png", pairs of pixels: source, target) and known by
// small integer ids handed out in the order names are first asked for. Keys
// and values are whole RGBA words, alpha included.

#include <string>

struct SDL_Color;

namespace graphics
{
class surface;
class color;
} // namespace graphics

// The id of the named palette, loading it on the first request; -1 for the
// empty name. A palette whose image cannot be loaded raises
// graphics::load_image_error from that first request and keeps its id, with
// an empty substitution, so later palettes keep theirs.
int get_palette_id(const std::string &name);
// The name of a palette id; "" for ids without one.
const std::string &get_palette_name(int id);

// A new RGBA surface with every pixel substituted, or the surface itself when
// the palette substitutes nothing.
graphics::surface map_palette(const graphics::surface &s, int palette);
graphics::color map_palette(const graphics::color &c, int palette);
// The fourth byte of the result is 255.
SDL_Color map_palette(const SDL_Color &c, int palette);
