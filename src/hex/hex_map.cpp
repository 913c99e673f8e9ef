#include "hex/hex_map.hpp"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <utility>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "functions/hex_services.hpp"
#include "graphics/raster.hpp"
#include "hex/hex_tile.hpp"
#include "values/geometry_values.hpp"
#include "values/variant_utils.hpp"

namespace hex
{
namespace
{
// The long name of each direction, in enumerator order.
const char *const DIRECTION_NAMES[] = {"north", "south", "north_west", "north_east", "south_west", "south_east"};

struct direction_name {
	const char *name;
	direction d;
};

const direction_name ALL_DIRECTION_NAMES[] = {
    {"north", NORTH},           {"n", NORTH},
    {"south", SOUTH},           {"s", SOUTH},
    {"north_west", NORTH_WEST}, {"nw", NORTH_WEST},
    {"northwest", NORTH_WEST},  {"north_east", NORTH_EAST},
    {"ne", NORTH_EAST},         {"northeast", NORTH_EAST},
    {"south_west", SOUTH_WEST}, {"sw", SOUTH_WEST},
    {"southwest", SOUTH_WEST},  {"south_east", SOUTH_EAST},
    {"se", SOUTH_EAST},         {"southeast", SOUTH_EAST},
};

// The pieces of text between separators, empty ones included.
std::vector<std::string> split_keeping_empty(const std::string &text, char separator)
{
	std::vector<std::string> pieces;
	std::string::size_type begin = 0;
	for(;;) {
		const std::string::size_type end = text.find(separator, begin);
		pieces.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
		if(end == std::string::npos) {
			return pieces;
		}
		begin = end + 1;
	}
}

// " at FILE line L (column C)" for a node read from a document; empty
// otherwise.
std::string place_of(const variant &node)
{
	const variant::debug_info *info = node.get_debug_info();
	return info && info->filename && !info->filename->empty() ? " at " + info->message() : std::string();
}

bool within_coordinates(int64_t v)
{
	return v >= -MAX_DOCUMENT_COORDINATE && v <= MAX_DOCUMENT_COORDINATE;
}

// What a map's text holds: its rows (the lines up to the last one with a
// cell), and the cells, an empty row counting as one as in a tile layer.
struct text_extent {
	uint64_t rows = 0, cells = 0, widest = 0;
};

text_extent measure(const std::string &text)
{
	text_extent e;
	uint64_t rows = 0, cells = 0, width = 0;
	bool empty = true;
	for(size_t i = 0; i <= text.size(); ++i) {
		if(i == text.size() || text[i] == '\n') {
			++rows;
			if(!empty) {
				// The trailing empty lines add no row.
				e.rows = rows;
				e.widest = std::max(e.widest, width + 1);
				cells += width + 1;
				e.cells = cells;
			} else {
				++cells;
			}
			width = 0;
			empty = true;
		} else {
			empty = false;
			width += text[i] == ',';
		}
	}
	return e;
}

// The largest integer not above a / b, for b > 0.
long floor_div(long a, long b)
{
	return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

hex_map::hex_map() {}

hex_map::hex_map(const variant &node, uint64_t cells_before)
    : x_(document_coordinate(node, "x", 0)), y_(document_coordinate(node, "y", 0)),
      zorder_(node["zorder"].as_int(-1000)), source_(place_of(node))
{
	const variant &tiles = node["tiles"];
	std::string text = tiles.is_null() ? std::string() : tiles.string_cast();
	text.erase(std::remove_if(text.begin(), text.end(),
	                          [](char c) { return c == '\t' || c == '\v' || c == ' ' || c == '\r'; }),
	           text.end());
	// Bounded as a tile layer is, and measured before any cell is made.
	const text_extent extent = measure(text);
	const uint64_t max_cells = preferences::max_layer_tiles();
	ASSERT_MSG(extent.cells <= max_cells, "Hex map too large: ", extent.cells, " cells, more than ", max_cells,
	           " (--max-layer-tiles)", source_);
	ASSERT_MSG(extent.cells <= max_cells - std::min(cells_before, max_cells), "Hex maps too large: this one's ",
	           extent.cells, " cells after the level's other ", cells_before, " make more than ", max_cells,
	           " (--max-layer-tiles)", source_);
	ASSERT_MSG(extent.rows == 0 || (within_coordinates(int64_t(y_) + int64_t(extent.rows) - 1) &&
	                                within_coordinates(int64_t(x_) + int64_t(extent.widest) - 1)),
	           "Hex map cells out of range: rows ", y_, " to ", int64_t(y_) + int64_t(extent.rows) - 1, " and columns ",
	           x_, " to ", int64_t(x_) + int64_t(extent.widest) - 1, " reach beyond +/-", MAX_DOCUMENT_COORDINATE,
	           source_);
	std::vector<std::string> lines = split_keeping_empty(text, '\n');
	// Line i is row y_ + i: an empty line is an empty row, and only the
	// empty lines after the last cell add nothing.
	while(!lines.empty() && lines.back().empty()) {
		lines.pop_back();
	}
	for(size_t i = 0; i != lines.size(); ++i) {
		tiles_.emplace_back();
		if(lines[i].empty()) {
			continue;
		}
		const std::vector<std::string> codes = split_keeping_empty(lines[i], ',');
		for(size_t j = 0; j != codes.size(); ++j) {
			tiles_.back().push_back(new hex_object(codes[j], x_ + int(j), y_ + int(i), this));
		}
		width_ = std::max(width_, int(codes.size()));
	}
	height_ = int(tiles_.size());
}

hex_map::~hex_map() {}

uint64_t hex_map::cells() const
{
	uint64_t n = 0;
	for(const auto &row : tiles_) {
		n += std::max<uint64_t>(1, row.size());
	}
	return n;
}

std::string hex_map::make_tile_string() const
{
	std::string text;
	for(const auto &row : tiles_) {
		for(size_t i = 0; i != row.size(); ++i) {
			text += row[i]->type();
			text += i + 1 == row.size() ? "\n" : ",";
		}
		if(row.empty()) {
			text += "\n";
		}
	}
	return text;
}

variant hex_map::write() const
{
	variant_map_builder res;
	res.set("x", variant(x_));
	res.set("y", variant(y_));
	res.set("zorder", variant(zorder_));
	res.set("tiles", variant(make_tile_string()));
	return res.build();
}

point hex_map::tile_to_pixel_pos(int x, int y)
{
	return hex::tile_to_pixel_pos(x, y);
}

point hex_map::pixel_to_tile_pos(int x, int y)
{
	return hex::pixel_to_tile_pos(x, y);
}

bool hex_map::parse_direction(const std::string &name, direction *d)
{
	for(const direction_name &entry : ALL_DIRECTION_NAMES) {
		if(name == entry.name) {
			*d = entry.d;
			return true;
		}
	}
	return false;
}

point hex_map::loc_in_dir(int x, int y, direction d)
{
	ASSERT_MSG(d >= NORTH && d <= SOUTH_EAST, "Unrecognised direction: ", int(d));
	return hex::loc_in_dir(x, y, DIRECTION_NAMES[d]);
}

point hex_map::loc_in_dir(int x, int y, const std::string &name)
{
	return hex::loc_in_dir(x, y, name);
}

hex_object_ptr hex_map::get_tile_at(int x, int y) const
{
	const long row = long(y) - y_, col = long(x) - x_;
	if(row < 0 || row >= long(tiles_.size()) || col < 0 || col >= long(tiles_[row].size())) {
		return hex_object_ptr();
	}
	return tiles_[row][col];
}

variant hex_map::get_tile_from_pixel_pos(int x, int y) const
{
	const point cell = pixel_to_tile_pos(x, y);
	return variant(get_tile_at(cell.x, cell.y).get());
}

std::string hex_map::get_tile_code_from_pixel_pos(int x, int y) const
{
	const point cell = pixel_to_tile_pos(x, y);
	const hex_object_ptr tile = get_tile_at(cell.x, cell.y);
	return tile ? tile->type() : std::string();
}

hex_object_ptr hex_map::get_hex_tile(direction d, int x, int y) const
{
	const point p = loc_in_dir(x, y, d);
	return get_tile_at(p.x, p.y);
}

bool hex_map::set_tile(int x, int y, const std::string &code)
{
	const point cell = pixel_to_tile_pos(x, y);
	const int c = cell.x, r = cell.y;
	if(!can_grow_to(c, r)) {
		return false;
	}
	bool grown = false;
	if(r < y_) {
		tiles_.insert(tiles_.begin(), size_t(y_ - r), std::vector<hex_object_ptr>());
		y_ = r;
	}
	if(c < x_) {
		const int added = x_ - c;
		for(size_t row = 0; row != tiles_.size(); ++row) {
			std::vector<hex_object_ptr> fillers;
			for(int i = 0; i != added; ++i) {
				fillers.push_back(new hex_object(HEX_FILLER_CODE, c + i, y_ + int(row), this));
			}
			tiles_[row].insert(tiles_[row].begin(), fillers.begin(), fillers.end());
		}
		x_ = c;
	}
	while(long(r) - y_ >= long(tiles_.size())) {
		tiles_.emplace_back();
		grown = true;
	}
	std::vector<hex_object_ptr> &row = tiles_[r - y_];
	const size_t col = size_t(c - x_);
	while(row.size() <= col) {
		row.push_back(new hex_object(HEX_FILLER_CODE, x_ + int(row.size()), r, this));
		grown = true;
	}
	if(row[col]->type() == code) {
		return grown;
	}
	row[col] = new hex_object(code, c, r, this);
	return true;
}

bool hex_map::can_grow_to(int c, int r) const
{
	if(!within_coordinates(c) || !within_coordinates(r)) {
		std::cerr << "HEX MAP: no tile placed at cell (" << c << ", " << r << "): beyond +/-" << MAX_DOCUMENT_COORDINATE
		          << "\n";
		return false;
	}
	// The cells the map would hold once grown as set_tile grows it (new rows
	// on top, then fillers in front of every row, then new rows below), an
	// empty row counting as one.
	const int64_t widen = std::max<int64_t>(0, int64_t(x_) - c);
	const int64_t needed = int64_t(c) - std::min<int64_t>(x_, c) + 1;
	const auto count = [](int64_t length) { return uint64_t(std::max<int64_t>(length, 1)); };
	uint64_t wanted = 0;
	for(size_t i = 0; i != tiles_.size(); ++i) {
		const int64_t length = int64_t(tiles_[i].size()) + widen;
		wanted += count(int64_t(y_) + int64_t(i) == r ? std::max(length, needed) : length);
	}
	if(r < y_) {
		wanted += uint64_t(int64_t(y_) - r - 1) * count(widen) + count(std::max(widen, needed));
	}
	const int64_t last = int64_t(y_) + int64_t(tiles_.size()) - 1;
	if(r > last) {
		wanted += uint64_t(r - last - 1) + count(needed);
	}
	const uint64_t max_cells = preferences::max_layer_tiles();
	if(wanted > max_cells) {
		std::cerr << "HEX MAP: no tile placed at cell (" << c << ", " << r << "): the map would hold more than "
		          << max_cells << " cells (--max-layer-tiles)\n";
		return false;
	}
	return true;
}

void hex_map::build()
{
	// A map without cells has nothing to apply rules to and needs no rules file.
	if(std::all_of(tiles_.begin(), tiles_.end(), [](const std::vector<hex_object_ptr> &row) { return row.empty(); })) {
		return;
	}
	// Each build puts the overlays anew, as the first did.
	for(const auto &row : tiles_) {
		for(const hex_object_ptr &cell : row) {
			cell->clear_transitions();
		}
	}
	for(const std::string &rule : hex_object::get_rules()) {
		for(const auto &row : tiles_) {
			for(const hex_object_ptr &cell : row) {
				cell->apply_rule(rule);
			}
		}
	}
	report_unknown_codes();
}

// A code that names no tile type is drawn as the rules decide (mostly as
// nothing), which an author would not notice: each is reported with the
// first cell that has it.
void hex_map::report_unknown_codes() const
{
	struct unknown {
		int x, y, more;
	};
	std::map<std::string, unknown> found;
	std::map<std::string, bool> known;
	for(const auto &row : tiles_) {
		for(const hex_object_ptr &cell : row) {
			const std::string &code = cell->type();
			if(code.empty()) {
				continue;
			}
			auto k = known.find(code);
			if(k == known.end()) {
				k = known.emplace(code, bool(hex_object::get_hex_tile(code))).first;
			}
			if(k->second) {
				continue;
			}
			const auto f = found.find(code);
			if(f == found.end()) {
				found.emplace(code, unknown{cell->x(), cell->y(), 0});
			} else {
				++f->second.more;
			}
		}
	}
	for(const auto &entry : found) {
		std::cerr << "HEX MAP: unknown tile id '" << entry.first << "' at cell (" << entry.second.x << ", "
		          << entry.second.y << ")" << source_;
		if(entry.second.more > 0) {
			std::cerr << " and " << entry.second.more << " more cells";
		}
		std::cerr << "\n";
	}
}

void hex_map::draw(const rect &area) const
{
	if(area.w() <= 0 || area.h() <= 0 || tiles_.empty()) {
		return;
	}
	// Cell (c, r) draws within reach moved to its box at (54 c, 72 r), or
	// 36 lower in odd columns. The ranges below hold every cell that meets
	// the area, and at most a column or row more on each side.
	const rect &reach = basic_hex_tile::reach();
	const long first_col = floor_div(long(area.x()) - reach.x() - reach.w(), 54);
	const long last_col = floor_div(long(area.x2()) - reach.x(), 54);
	const long first_row = floor_div(long(area.y()) - reach.y() - reach.h() - 36, 72);
	const long last_row = floor_div(long(area.y2()) - reach.y(), 72);
	const long row_begin = std::max(first_row - y_, 0L);
	const long row_end = std::min(last_row - y_ + 1, long(tiles_.size()));
	for(long r = row_begin; r < row_end; ++r) {
		const std::vector<hex_object_ptr> &row = tiles_[size_t(r)];
		const long col_begin = std::max(first_col - x_, 0L), col_end = std::min(last_col - x_ + 1, long(row.size()));
		for(long c = col_begin; c < col_end; ++c) {
			row[size_t(c)]->draw();
		}
	}
	// The cells queue their images: mostly one texture, so one draw call.
	graphics::flush_blit_texture();
}

variant hex_map::get_value(const std::string &key) const
{
	if(key == "x_size") {
		return variant(width_);
	} else if(key == "y_size") {
		return variant(height_);
	} else if(key == "size") {
		std::vector<variant> size{variant(width_), variant(height_)};
		return variant(&size);
	} else if(key == "map" || key == "maplist") {
		const bool codes = key == "maplist";
		std::vector<variant> rows;
		for(const auto &row : tiles_) {
			std::vector<variant> cells;
			for(const hex_object_ptr &cell : row) {
				cells.push_back(codes ? variant(cell->type()) : variant(cell.get()));
			}
			rows.push_back(variant(&cells));
		}
		return variant(&rows);
	} else if(key == "mapstring") {
		return variant(make_tile_string());
	}
	return variant();
}
} // namespace hex
