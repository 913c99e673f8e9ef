#pragma once
// A tile layer: a grid of short tile texts (up to three characters) at a
// position, with a zorder and scroll speeds. The layer stores no images;
// build_tiles derives the placed tiles from the texts through the tile
// patterns each time the level asks.
//
// Cells hold indices into cell_texts_, whose entry 0 is the empty text and
// whose indices never change while the layer lives. Each entry carries the
// pooled expressions of the layer's active patterns its text satisfies, so
// a neighbour test is a search in a short list.
//
// Every layer is registered in live_tile_maps() (under its mutex: worker
// threads make and drop private copies) and holds one reference on itself,
// so a script handed the layer can never delete it. A layer is used by one
// thread at a time; its pattern caches are refreshed under the pattern lock.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "core/thread.hpp"
#include "tiles/level_object.hpp"
#include "tiles/multi_tile_pattern.hpp"
#include "tiles/tile_pattern.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

class tile_map;

std::set<tile_map *> &live_tile_maps();
threading::mutex &live_tile_maps_mutex();

struct cell_text_entry {
	char text[4] = {0, 0, 0, 0};
	std::vector<regex_handle> matching_regexes;
};

// The working state of one build_tiles call: which definition covers each
// cell (multi-tile patterns place them; the cell is then not matched), and
// the tiles placed at zorders other than the layer's, ordered by column,
// row and zorder. Cells are addressed by any row and column the call can
// reach, the ring around the grid included.
class tile_cover_grid
{
public:
	tile_cover_grid(int col0, int row0, int cols, int rows)
	    : col0_(col0), row0_(row0), cols_(cols), rows_(rows), cells_(size_t(cols) * size_t(rows), nullptr)
	{
	}
	const level_object *at(int col, int row) const
	{
		const int c = col - col0_, r = row - row0_;
		return c < 0 || r < 0 || c >= cols_ || r >= rows_ ? nullptr : cells_[size_t(c) + size_t(r) * cols_];
	}
	void set(int col, int row, const level_object *d);

private:
	int col0_, row0_, cols_, rows_;
	std::vector<const level_object *> cells_;
};

struct extra_tile_key {
	int col, row, zorder;
	bool operator<(const extra_tile_key &o) const
	{
		return col != o.col ? col < o.col : row != o.row ? row < o.row : zorder < o.zorder;
	}
};
typedef std::map<extra_tile_key, const level_object *> extra_tile_map;

// Centre text -> the active patterns whose centre it satisfies, in order.
typedef std::map<std::string, std::vector<const tile_pattern *>> pattern_candidate_cache;

class tile_map : public game_logic::formula_callable
{
public:
	// The tiles document: tile type -> comma-separated pattern file names.
	// Forgets every loaded pattern; files load again when layers ask. Its
	// callers write "tile_map::init()" and "done tile_map::init()" around
	// the whole of their work (a live reload's ends after the layers are
	// read back).
	static void init(const variant &tiles_doc);
	static void load_all();
	static const std::vector<std::string> &files_for_tile_type(const std::string &type);
	// Reload support for every live layer: write each layer's node, then
	// (after init) read every layer back from it in place.
	static void prepare_rebuild_all();
	static void rebuild_all();

	tile_map();
	// Everything but the saved node, which may be shared with another thread.
	tile_map(const tile_map &other);
	explicit tile_map(const variant &node);
	// Copies the contents; the identity (registration, references) stays.
	tile_map &operator=(const tile_map &other);
	~tile_map() override;

	variant write() const;

	// x and y are level pixels on the layer's grid; true when a cell changed.
	bool set_tile(int x, int y, const std::string &tile);
	const char *get_tile_from_pixel_pos(int x, int y) const;
	// Cells outside the grid read as the empty text.
	const char *cell_text_at(int row, int col) const { return cell_entry_at(row, col).text; }
	const cell_text_entry &cell_entry_at(int row, int col) const;
	int cell_text_index(const char *text);

	int variation_at(int col, int row) const;
	// tx and ty are level tile coordinates (level pixels / 32).
	int num_variations_at(int tx, int ty) const;
	void flip_variation(int tx, int ty, int delta);

	// Appends the placed tiles; with r only those of the rows and columns r
	// touches.
	void build_tiles(std::vector<level_tile> *tiles, const rect *r = nullptr) const;

	const std::vector<const tile_pattern *> &get_active_patterns() const;
	const std::vector<const multi_tile_pattern *> &get_active_multi_patterns() const;
	void refresh_active_patterns() const;
	// The pattern that decides the cell, or null; *mirrored is set only when
	// a pattern is returned.
	const tile_pattern *find_matching_pattern(int col, int row, pattern_candidate_cache &cache, bool *mirrored) const;

	// One placement attempt of m with its top-left cell at (*col, row); may
	// advance *col past columns where m cannot fit.
	void place_multi_tile_pattern(const multi_tile_pattern &m, int *col, int row, tile_cover_grid &cover,
	                              extra_tile_map &extra) const;

	int x() const { return x_; }
	int y() const { return y_; }
	int x_speed() const { return x_speed_; }
	int y_speed() const { return y_speed_; }
	int zorder() const { return zorder_; }
	void set_zorder(int z) { zorder_ = z; }
	void set_speed(int x_speed, int y_speed)
	{
		x_speed_ = x_speed;
		y_speed_ = y_speed;
	}

	variant get_value(const std::string &key) const override;

private:
	// Loads the pattern files listed for a tile type (in tile_pattern.cpp).
	static void load_tile_type(const std::string &type);
	void register_self();
	// The reader adds every text first and refreshes the patterns once.
	int add_cell_text(const char *text, bool refresh);

	int x_, y_;
	int x_speed_, y_speed_;
	int zorder_;
	std::vector<std::vector<int>> grid_;
	// Caches of the pattern state: refreshed in const layers.
	mutable std::vector<cell_text_entry> cell_texts_;
	mutable std::vector<const multi_tile_pattern *> active_multi_patterns_;
	mutable std::vector<const tile_pattern *> active_patterns_;
	mutable int patterns_generation_;
	std::vector<std::vector<int>> variations_;
	variant saved_node_;
};
