#pragma once
// Tile definitions: one kind of 32 x 32 level tile, drawn from a 16 x 16
// cell of its image at twice the size, with its solidity bitmap, surface
// properties and the palettes it can be drawn with.
//
// Definitions are built from the tile entries of pattern files and compiled
// tile documents, and live as long as whatever created them; placed tiles
// (level_tile) point at them without owning them.

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/texture.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace graphics
{
struct blit_queue;
}
struct tile_corner;

class level_object;
typedef boost::intrusive_ptr<level_object> level_object_ptr;
typedef boost::intrusive_ptr<const level_object> const_level_object_ptr;

// One placed tile. Solidity reads the definition mirrored when face_right is
// false, while drawing mirrors the image when it is true.
struct level_tile {
	int x = 0, y = 0;
	int layer_from = 0;
	int zorder = 0;
	const level_object *object = nullptr;
	bool face_right = false;
	bool draw_disabled = false;
};

// The order a level keeps its tiles in: by zorder, then row, then column.
inline bool tile_draw_order(const level_tile &a, const level_tile &b)
{
	if(a.zorder != b.zorder) {
		return a.zorder < b.zorder;
	}
	return a.y != b.y ? a.y < b.y : a.x < b.x;
}

// By row, then column, whatever the layer.
inline bool tile_position_order(const level_tile &a, const level_tile &b)
{
	return a.y != b.y ? a.y < b.y : a.x < b.x;
}

// The image cell size in image pixels.
constexpr int BaseTileSize = 16;

// Writes the 3-character index text of n (6 bits per character, most
// significant first) and a NUL into buf; n <= 0 gives "000", and only the
// low 18 bits of larger numbers are kept.
void write_tile_index(int n, char *buf);
// The number a 3-character index text stands for; characters outside the
// index alphabet count 0.
int read_tile_index(const char *text);

class level_object : public game_logic::formula_callable
{
public:
	// Keys as in the tile documents; default_id names the definition when
	// the node names none.
	level_object(variant node, const char *default_id = nullptr);
	~level_object() override;

	// Sets the palette mask that new definitions recognise, for as long as
	// the scope lives.
	class palette_scope
	{
	public:
		explicit palette_scope(const std::vector<std::string> &palettes);
		~palette_scope();
		palette_scope(const palette_scope &) = delete;
		palette_scope &operator=(const palette_scope &) = delete;

	private:
		unsigned saved_;
	};

	// The placed tile of a "tile" node. The id must name a registered
	// definition: an unknown id is reported on standard error and gives
	// false, leaving *out unchanged, so no tile is ever placed without one.
	static bool read_level_tile(const variant &node, level_tile *out);

	static void set_palette_for_all(unsigned mask);

	const std::string &id() const { return id_; }
	const std::string &info() const { return info_; }
	const graphics::texture &texture() const { return texture_; }
	const std::vector<int> &tiles() const { return tiles_; }
	bool all_solid() const { return all_solid_; }
	bool passthrough() const { return passthrough_; }
	bool flip() const { return flip_; }
	int damage() const { return damage_; }
	int friction() const { return friction_; }
	int traction() const { return traction_; }
	bool opaque() const { return opaque_; }
	const rect &draw_area() const { return draw_area_; }
	const graphics::color *solid_color() const { return solid_color_.get(); }
	unsigned palettes_recognized() const { return palettes_recognized_; }
	unsigned current_palettes() const { return current_palettes_; }

	int width() const { return 32; }
	int height() const { return 32; }

	// Tile pixel (x, y); false outside 0..31.
	bool is_solid(int x, int y) const
	{
		if(solid_.empty() || x < 0 || y < 0 || x >= 32 || y >= 32) {
			return false;
		}
		return solid_[x + y * 32];
	}

	// Row y (0..31) of the solidity bitmap as a word, bit c for column c, or
	// with column c read from column 31 - c when mirrored; 0 for a definition
	// without a bitmap.
	uint32_t solid_row(int y, bool mirrored) const
	{
		return solid_rows_.empty() ? 0 : solid_rows_[size_t(y) + (mirrored ? 32 : 0)];
	}

	// Draws with the lowest palette of mask that the definition recognises;
	// none recognised means no palette.
	void set_palette(unsigned mask);

	// Drawing (tiles/draw_tile.cpp). The image number a tile of this
	// definition draws at level pixel (x, y): neighbouring tiles vary in a
	// fixed pattern, and a definition of one image always draws it.
	int image_at(int x, int y) const;
	// The tile's four corners (see get_tile_corners); 0 when nothing shows.
	int calculate_tile_corners(tile_corner *result, const level_tile &t) const;
	void queue_draw(graphics::blit_queue &q, const level_tile &t) const;

	// Image tests of the tile compiler; the first three stop at the first
	// image that decides the answer, and col ends as the colour last read.
	bool all_images_opaque() const;
	bool any_image_uses_alpha() const;
	bool all_images_solid_color(graphics::color &col) const;
	// Sets the draw area to the union of the images' used areas; whether it
	// differs from the whole cell.
	bool calculate_draw_area();

	// The 3-character index of the definition's compiled node under its
	// current palette, and a NUL.
	void write_compiled_index(char *buf) const;

	// Compiling (tiles/compiled_tiles.cpp). Notes that the definition is
	// placed in zorder: the definition to use there when that is a copy of
	// this one, null when this one serves it.
	level_object_ptr record_zorder(int zorder);
	// Packs the images of every recorded node into tile sheets and writes
	// the sheets and the compiled tile documents.
	static void write_compiled();
	// The compiled definition of a 3-character index, its document read on
	// first use.
	static const_level_object_ptr get_compiled(const char *index);

	variant get_value(const std::string &key) const override;

private:
	// The steps of building a definition from its node.
	std::vector<std::string> read_properties(const variant &node);
	void read_palettes(const variant &palettes);
	void read_looks(const variant &node);
	void read_tile_numbers(const variant &tiles);
	void build_solidity(const variant &node, const std::vector<std::string> &shape_words);
	// Records the compiled nodes of a definition built while compiling.
	void record_compiled(const variant &node);

	std::string id_;
	std::string image_;
	std::string info_;
	graphics::texture texture_;
	std::vector<int> tiles_;
	std::vector<bool> solid_;
	// The bitmap's rows as words: 32 plain, then 32 mirrored.
	std::vector<uint32_t> solid_rows_;
	bool all_solid_;
	bool passthrough_;
	bool flip_;
	int damage_;
	int friction_;
	int traction_;
	bool opaque_;
	rect draw_area_;
	boost::intrusive_ptr<graphics::color> solid_color_;
	int tile_index_;
	std::vector<int> zorders_;
	unsigned palettes_recognized_;
	unsigned current_palettes_;
};
