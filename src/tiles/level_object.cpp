#include "tiles/level_object.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/string_utils.hpp"
#include "graphics/surface.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/surface_palette.hpp"
#include "tiles/compiled_tiles.hpp"

namespace
{
const char TILE_INDEX_ALPHABET[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.!";

struct tile_index_values {
	int value[256] = {};
	tile_index_values()
	{
		for(int i = 0; i != 64; ++i) {
			value[static_cast<unsigned char>(TILE_INDEX_ALPHABET[i])] = i;
		}
	}
};
const tile_index_values tile_index_table;

// Definitions that recognise a palette; each adds itself when built and
// leaves when destroyed, so no pointer here outlives its definition.
std::set<level_object *> &palette_aware_objects()
{
	static std::set<level_object *> objects;
	return objects;
}

unsigned &default_palette_mask()
{
	static unsigned mask = 0;
	return mask;
}

// Placed-tile lookup by id. Nothing registers definitions yet, so every
// "tile" node is refused until something does.
std::map<std::string, const_level_object_ptr> &tile_id_registry()
{
	static std::map<std::string, const_level_object_ptr> registry;
	return registry;
}

unsigned palette_mask_of(const std::vector<std::string> &names)
{
	unsigned mask = 0;
	for(const std::string &name : names) {
		mask |= 1u << (get_palette_id(name) & 31);
	}
	return mask;
}

int lowest_bit(unsigned mask)
{
	int n = 0;
	while(!(mask & 1u)) {
		mask >>= 1;
		++n;
	}
	return n;
}

// Truth values of keys that take a bool or an int; anything else is false.
bool bool_or_int(const variant &v)
{
	return (v.is_bool() || v.is_int()) && v.as_bool();
}

// One item of "tiles" that names a cell by the image's own radix.
int parse_cell_number(const std::string &item, const graphics::texture &t)
{
	const int size = std::max(t.width(), t.height());
	ASSERT_MSG(size % BaseTileSize == 0, "width%BaseTileSize == 0");
	int radix = size / BaseTileSize;
	if(radix == 1) {
		return 0;
	}
	if(radix > 31) {
		radix = 32;
	}
	return int(std::strtol(item.c_str(), nullptr, radix));
}

// The slope shapes a "solid" text may name: which pixels each adds, solid
// below (or above) its line, or just the line itself for passthrough tiles.
struct slope_shape {
	const char *word;
	bool (*solid)(int x, int y);
	bool (*line)(int x, int y);
};
const slope_shape SLOPE_SHAPES[] = {
    {"diagonal", [](int x, int y) { return y >= x; }, [](int x, int y) { return y == x; }},
    {"reverse_diagonal", [](int x, int y) { return y >= 31 - x; }, [](int x, int y) { return y == 31 - x; }},
    {"upward_diagonal", [](int x, int y) { return y <= x; }, [](int x, int y) { return y == x; }},
    {"upward_reverse_diagonal", [](int x, int y) { return y <= 31 - x; }, [](int x, int y) { return y == 31 - x; }},
    {"quarter_diagonal_lower", [](int x, int y) { return y >= x / 2 + 16; },
     [](int x, int y) { return y == x / 2 + 16; }},
    {"quarter_diagonal_upper", [](int x, int y) { return y >= x / 2; }, [](int x, int y) { return y == x / 2; }},
    // The solid area of the two reversed quarter shapes starts one row below
    // their passthrough line; stored levels rely on both.
    {"reverse_quarter_diagonal_lower", [](int x, int y) { return y >= 32 - x / 2; },
     [](int x, int y) { return y == 31 - x / 2; }},
    {"reverse_quarter_diagonal_upper", [](int x, int y) { return y >= 16 - x / 2; },
     [](int x, int y) { return y == 15 - x / 2; }},
};

constexpr int TILE_PIXELS = 32 * 32;

bool has_word(const std::vector<std::string> &words, const char *word)
{
	return std::find(words.begin(), words.end(), word) != words.end();
}

// "solid_map": the pixels of the image whose alpha is over 64.
void add_solid_map(std::vector<bool> &solid, const variant &solid_map)
{
	solid.resize(TILE_PIXELS);
	const graphics::surface img =
	    graphics::surface::convert_opengl_format(graphics::get_surface_from_cache(solid_map.as_string()));
	const int w = img->w, count = std::min(w * img->h, TILE_PIXELS);
	for(int i = 0; i < count; ++i) {
		const unsigned char *pixel =
		    static_cast<const unsigned char *>(img->pixels) + (i / w) * img->pitch + (i % w) * 4;
		if(pixel[3] > 64) {
			solid[i] = true;
		}
	}
}

// The slope shapes the "solid" words name.
void add_slopes(std::vector<bool> &solid, const std::vector<std::string> &shape_words, bool passthrough)
{
	for(const slope_shape &shape : SLOPE_SHAPES) {
		if(!has_word(shape_words, shape.word)) {
			continue;
		}
		solid.resize(TILE_PIXELS);
		const auto holds = passthrough ? shape.line : shape.solid;
		for(int y = 0; y != 32; ++y) {
			for(int x = 0; x != 32; ++x) {
				if(holds(x, y)) {
					solid[x + y * 32] = true;
				}
			}
		}
	}
}

// "solid_heights": columns solid from the bottom up, the list stretched
// over the 32 columns.
void add_solid_heights(std::vector<bool> &solid, const variant &heights_node)
{
	const std::vector<int> heights = heights_node.as_list_int();
	if(heights.empty()) {
		return;
	}
	solid.resize(TILE_PIXELS);
	for(int x = 0; x != 32; ++x) {
		const size_t heights_index = size_t(x) * heights.size() / 32;
		ASSERT_MSG(heights_index < heights.size(), "heights_index >= 0 && heights_index < heights.size()");
		// A column holds 32 pixels; taller heights would write past the
		// bitmap into the next column.
		const int h = std::clamp(heights[heights_index], 0, 32);
		for(int y = 32 - h; y < 32; ++y) {
			solid[x + y * 32] = true;
		}
	}
}

// "rect": solid rectangles of x, y, w and h.
void add_solid_rects(std::vector<bool> &solid, const variant &rects)
{
	for(const variant &r : rects.as_list()) {
		const int x = r["x"].as_int(0), y = r["y"].as_int(0), w = r["w"].as_int(0), h = r["h"].as_int(0);
		if(solid.empty()) {
			solid.assign(TILE_PIXELS, false);
		}
		// Negative sizes cover nothing; the bitmap clips the rest.
		for(int px = std::max(x, 0); px < std::min(x + std::max(w, 0), 32); ++px) {
			for(int py = std::max(y, 0); py < std::min(y + std::max(h, 0), 32); ++py) {
				solid[px + py * 32] = true;
			}
		}
	}
}

// The bitmap's rows as words: 32 plain, then 32 mirrored.
std::vector<uint32_t> solid_rows_of(const std::vector<bool> &solid)
{
	std::vector<uint32_t> rows(64, 0);
	for(int y = 0; y != 32; ++y) {
		for(int x = 0; x != 32; ++x) {
			if(solid[x + y * 32]) {
				rows[y] |= 1u << x;
				rows[32 + y] |= 1u << (31 - x);
			}
		}
	}
	return rows;
}
} // namespace

void write_tile_index(int n, char *buf)
{
	buf[3] = 0;
	int pos = 2;
	while(n > 0 && pos >= 0) {
		buf[pos--] = TILE_INDEX_ALPHABET[n % 64];
		n >>= 6;
	}
	while(pos >= 0) {
		buf[pos--] = '0';
	}
}

int read_tile_index(const char *text)
{
	const auto v = [](char c) { return tile_index_table.value[static_cast<unsigned char>(c)]; };
	return v(text[0]) * 4096 + v(text[1]) * 64 + v(text[2]);
}

level_object::level_object(variant node, const char *default_id)
    : id_(node["id"].as_string_or_default("")), image_(node["image"].as_string()),
      info_(node["info"].as_string_or_default("")), texture_(graphics::texture::get(image_, 0)), all_solid_(false),
      passthrough_(false), flip_(false), damage_(0), friction_(100), traction_(100), opaque_(false),
      draw_area_(0, 0, 16, 16), tile_index_(-1), palettes_recognized_(default_palette_mask()), current_palettes_(0)
{
	const std::vector<std::string> shape_words = read_properties(node);
	if(id_.empty() && default_id != nullptr && *default_id) {
		id_ = default_id;
	}
	read_palettes(node["palettes"]);
	read_looks(node);
	read_tile_numbers(node["tiles"]);
	build_solidity(node, shape_words);
	if(compiling_tiles()) {
		record_compiled(node);
	}
	// Only a whole definition follows the palette changes: one whose node
	// failed part-way is never destroyed, so it must not be listed.
	if(palettes_recognized_) {
		palette_aware_objects().insert(this);
	}
}

// The surface and the plain values; gives the words of a "solid" text,
// which name its shapes.
std::vector<std::string> level_object::read_properties(const variant &node)
{
	const variant &solid = node["solid"];
	std::vector<std::string> shape_words;
	if(solid.is_string()) {
		all_solid_ = solid.as_string() == "yes";
		shape_words = split(solid.as_string());
	} else {
		all_solid_ = solid.as_bool();
	}
	passthrough_ = node["passthrough"].as_bool();
	flip_ = bool_or_int(node["flip"]);
	damage_ = node["damage"].as_int(0);
	friction_ = node["friction"].as_int(100);
	traction_ = node["traction"].as_int(100);
	opaque_ = bool_or_int(node["opaque"]);
	return shape_words;
}

// The palettes the definition recognises, by name (a text of names or a
// list); without any it keeps the palettes in scope when it was built.
void level_object::read_palettes(const variant &palettes)
{
	if(palettes.is_string()) {
		palettes_recognized_ = palette_mask_of(split(palettes.as_string()));
	} else if(!palettes.is_null()) {
		palettes_recognized_ = palette_mask_of(palettes.as_list_string());
	}
}

// "solid_color" and "draw_area".
void level_object::read_looks(const variant &node)
{
	const variant &solid_color = node["solid_color"];
	if(!solid_color.is_null()) {
		solid_color_.reset(new graphics::color(solid_color.as_string()));
		if(preferences::use_16bpp_textures()) {
			solid_color_.reset(new graphics::color(graphics::texture::map_color_to_16bpp(solid_color_->rgba())));
		}
	}
	const variant &draw_area = node["draw_area"];
	if(!draw_area.is_null()) {
		draw_area_ = rect(draw_area.as_string());
	}
}

// "tiles": image cells separated by "|", each a cell number in the image's
// own radix or "+" and a decimal cell number; cell 0 when there is none.
void level_object::read_tile_numbers(const variant &tiles)
{
	const std::string tiles_text = tiles.is_int() ? std::to_string(tiles.as_int()) : tiles.as_string();
	for(const std::string &item : split(tiles_text, '|')) {
		if(item[0] == '+') {
			tiles_.push_back(int(std::strtol(item.c_str() + 1, nullptr, 10)));
		} else {
			tiles_.push_back(parse_cell_number(item, texture_));
		}
	}
	if(tiles_.empty()) {
		tiles_.push_back(0);
	}
}

// The solidity bitmap: the solid map's pixels, a whole or flat surface, the
// slopes, the column heights and the rectangles, each adding to the last.
void level_object::build_solidity(const variant &node, const std::vector<std::string> &shape_words)
{
	const variant &solid_map = node["solid_map"];
	if(!solid_map.is_null()) {
		add_solid_map(solid_, solid_map);
	}
	if(all_solid_ || has_word(shape_words, "flat")) {
		if(passthrough_) {
			solid_.assign(TILE_PIXELS, false);
			std::fill(solid_.begin(), solid_.begin() + 32, true);
			all_solid_ = false;
		} else {
			solid_.assign(TILE_PIXELS, true);
		}
	}
	add_slopes(solid_, shape_words, passthrough_);
	const variant &heights_node = node["solid_heights"];
	if(!heights_node.is_null()) {
		add_solid_heights(solid_, heights_node);
	}
	const variant &rects = node["rect"];
	if(!rects.is_null()) {
		add_solid_rects(solid_, rects);
	}
	if(!solid_.empty()) {
		solid_rows_ = solid_rows_of(solid_);
	}
}

level_object::~level_object()
{
	if(palettes_recognized_) {
		palette_aware_objects().erase(this);
	}
}

level_object::palette_scope::palette_scope(const std::vector<std::string> &palettes) : saved_(default_palette_mask())
{
	default_palette_mask() = palette_mask_of(palettes);
}

level_object::palette_scope::~palette_scope()
{
	default_palette_mask() = saved_;
}

bool level_object::read_level_tile(const variant &node, level_tile *out)
{
	level_tile t;
	t.x = node["x"].as_int(0);
	t.y = node["y"].as_int(0);
	t.zorder = t.layer_from = node["zorder"].as_int(0);
	t.face_right = node["face_right"].as_bool();
	const std::string &id = node["tile"].as_string();
	const auto found = tile_id_registry().find(id);
	if(found == tile_id_registry().end()) {
		std::cerr << "WARNING: NO TILE DEFINITION WITH ID '" << id << "' FOR THE TILE AT " << t.x << "," << t.y
		          << "; TILE SKIPPED\n";
		return false;
	}
	t.object = found->second.get();
	*out = t;
	return true;
}

void level_object::set_palette_for_all(unsigned mask)
{
	for(level_object *obj : palette_aware_objects()) {
		obj->set_palette(mask);
	}
}

void level_object::set_palette(unsigned mask)
{
	mask &= palettes_recognized_;
	if(mask == current_palettes_) {
		return;
	}
	current_palettes_ = mask;
	if(mask) {
		texture_ = graphics::texture::get_palette_mapped(image_, lowest_bit(mask));
	} else {
		texture_ = graphics::texture::get(image_, 0);
	}
}

void level_object::write_compiled_index(char *buf) const
{
	if(current_palettes_ == 0) {
		write_tile_index(tile_index_, buf);
		return;
	}
	const int palette = lowest_bit(current_palettes_);
	// The compiled nodes of a definition: the plain one, then one per
	// recognised palette in ascending id order.
	int position = -1, k = 0;
	for(int id = 0; id != 32; ++id) {
		if(palettes_recognized_ & (1u << id)) {
			if(id == palette) {
				position = k;
				break;
			}
			++k;
		}
	}
	ASSERT_MSG(position >= 0, "PALETTE NOT FOUND: ", palette);
	write_tile_index(tile_index_ + position + 1, buf);
}

variant level_object::get_value(const std::string &key) const
{
	if(key == "id") {
		return variant(id_);
	}
	if(key == "info") {
		return variant(info_);
	}
	if(key == "damage") {
		return variant(damage_);
	}
	if(key == "friction") {
		return variant(friction_);
	}
	if(key == "traction") {
		return variant(traction_);
	}
	return variant();
}
