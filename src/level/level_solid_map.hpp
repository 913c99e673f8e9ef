#pragma once
// level_solid_map: a level's solid ground as a sparse grid of 32 x 32-pixel
// cells that grows in all four directions.
//
// Pixel (x, y) lies in cell (floor(x / 32), floor(y / 32)) at offset
// (x mod 32, y mod 32), rounding toward negative infinity, so offsets are
// always 0..31. The grid is a run of cell rows from a first row index, each
// a run of cell slots from its own first column, so a lookup is two
// subtractions, two bounds checks and one bit test, an area query walks
// each row's slots in one stretch, and queries never grow the grid.
//
// A slot holds the number of its cell's record, and records are shared by
// value: cells with the same pixels and surface have one record, and
// records share their masks and surfaces likewise. Most cells of a level
// are wholly solid, or hold one of a few tile shapes, so a large level keeps
// a handful of records in four bytes a cell, and a wholly solid cell or one
// without a pixel has no mask of its own.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/geometry.hpp"
#include "objects/level_view.hpp"

// The pixels of one cell. Bit c of word r is the pixel at column c of row r.
typedef std::array<uint32_t, 32> solid_mask;

// The record of existing cells, shared by all the grid's cells with the
// same pixels and surface; change a cell through the grid's edit().
// Records may move when the grid changes: a record read from the grid is
// good until the next change.
struct tile_solid_info {
	// The cells' mask (null only in the record of empty slots).
	const uint32_t *bits = nullptr;
	// Surface of the whole cell; damage -1 means not set yet.
	const surface_info *info = nullptr;
	// Every pixel of the cell is solid.
	bool all_solid() const;
	bool any_pixel() const;
};

// What edit() hands over: a cell's pixels and surface, to change.
struct solid_cell_value {
	solid_mask bits{};
	surface_info info{0, 0, -1, nullptr};
	void make_all_solid() { bits.fill(~0u); }
};

// The interned copy of a surface text; interned texts live as long as the
// process, so surfaces can point at them freely.
const std::string *intern_surface_text(const std::string &text);

class level_solid_map
{
public:
	level_solid_map() = default;
	~level_solid_map() = default;
	// Grids are never copied: a copy starts empty and assigning leaves the
	// target as it was. Cells are owned by exactly one grid.
	level_solid_map(const level_solid_map &) {}
	level_solid_map &operator=(const level_solid_map &) { return *this; }

	// The cell of pixel (x, y), or null.
	const tile_solid_info *cell_at_pixel(int x, int y) const { return get(point(floor_div(x), floor_div(y))); }
	// Whether pixel (x, y) is solid; *info, when asked, receives the surface
	// of the hit cell.
	bool pixel(int x, int y, const surface_info **info = nullptr) const
	{
		const tile_solid_info *c = cell_at_pixel(x, y);
		if(c == nullptr || !(c->bits[y & 31] >> (x & 31) & 1u)) {
			return false;
		}
		if(info) {
			*info = c->info;
		}
		return true;
	}

	const tile_solid_info *get(const point &cell) const
	{
		const uint64_t ry = uint64_t(int64_t(cell.y) - y0_);
		if(ry >= rows_.size()) {
			return nullptr;
		}
		const row &r = rows_[size_t(ry)];
		const uint64_t rx = uint64_t(int64_t(cell.x) - r.x0);
		return rx < r.cells.size() && r.cells[size_t(rx)] ? &records_[r.cells[size_t(rx)]] : nullptr;
	}
	// Calls f(cx, cy, cell) for each existing cell with cx in [cx1, cx2] and
	// cy in [cy1, cy2], row by row from the top and left to right in a row,
	// until f returns true; true when one did. Rows and slots outside the
	// grid are never visited.
	template <typename F> bool any_cell_in(int64_t cx1, int64_t cx2, int64_t cy1, int64_t cy2, F f) const
	{
		const int64_t first = std::max(cy1, y0_), last = std::min(cy2, y0_ + int64_t(rows_.size()) - 1);
		for(int64_t cy = first; cy <= last; ++cy) {
			const row &r = rows_[size_t(cy - y0_)];
			const int64_t left = std::max(cx1, r.x0), right = std::min(cx2, r.x0 + int64_t(r.cells.size()) - 1);
			for(int64_t cx = left; cx <= right; ++cx) {
				const uint32_t c = r.cells[size_t(cx - r.x0)];
				if(c && f(int(cx), int(cy), records_[c])) {
					return true;
				}
			}
		}
		return false;
	}
	// Whether any pixel of r is set.
	bool any_pixel_in(const rect &r) const { return !rows_.empty() && any_pixel_in_rows(r); }
	// Whether a cell exists in the columns from floor(x / 32) to
	// floor((x2 - 1) / 32) of r and the rows likewise: the cells holding
	// r's pixels, and for an empty r whose edge lies inside a cell, that
	// cell.
	bool any_cell_in_span(const rect &r) const;
	// The cell's pixels and surface; those of a missing cell have no pixel
	// and no surface set.
	solid_cell_value value(const point &cell) const;
	// Stores the value as the cell, making the cell when it is missing.
	void set(const point &cell, const solid_cell_value &value);
	// Calls f(solid_cell_value &) with the cell's value and stores what it
	// leaves, making the cell when it is missing.
	template <typename F> void edit(const point &cell, F f)
	{
		solid_cell_value v = value(cell);
		f(v);
		set(cell, v);
	}
	void erase(const point &cell);
	void clear();
	// ORs every cell of other into the cell (x + dx, y + dy) of this grid;
	// surfaces take the larger friction, traction and damage and other's text
	// when it has one.
	void merge(const level_solid_map &other, int dx, int dy);

	// Visits every existing cell with its cell coordinates: the rows from 0
	// down, then from -1 up; in each row the columns from 0 rightward, then
	// from -1 leftward.
	template <typename F> void for_each_cell(F f) const
	{
		const int64_t end = y0_ + int64_t(rows_.size());
		for(int64_t y = std::max<int64_t>(0, y0_); y < end; ++y) {
			visit_row(rows_[size_t(y - y0_)], int(y), f);
		}
		for(int64_t y = std::min<int64_t>(-1, end - 1); y >= y0_; --y) {
			visit_row(rows_[size_t(y - y0_)], int(y), f);
		}
	}

	// A number that stays the same only while no cell changes, and that no
	// other grid, nor this grid in another state, ever gives (never 0).
	// Objects keep it to know that ground they were found clear of is as it
	// was. The first read after a change takes a fresh number.
	uint64_t stamp() const
	{
		if(stamp_ == 0) {
			stamp_ = next_stamp();
		}
		return stamp_;
	}
	// Where the stamp is kept: 0 there until stamp() takes a fresh number.
	const uint64_t *kept_stamp() const { return &stamp_; }

	// The masks of a cell with every pixel and with none, shared by all grids.
	static const uint32_t *full_bits();
	static const uint32_t *empty_bits();

	// The shift of a negative value rounds toward negative infinity with g++,
	// the only compiler this builds with.
	static int floor_div(int v) { return v >> 5; }
	// The left (or top) edge of the cell holding pixel v.
	static int round_down_to_cell(int v) { return floor_div(v) * 32; }

private:
	// cells[i] is the slot of column x0 + i: the number of its record, 0 for
	// an empty slot.
	struct row {
		int64_t x0 = 0;
		std::vector<uint32_t> cells;
	};
	template <typename F> void visit_row(const row &r, int cy, F &f) const
	{
		const int64_t end = r.x0 + int64_t(r.cells.size());
		for(int64_t x = std::max<int64_t>(0, r.x0); x < end; ++x) {
			if(const uint32_t c = r.cells[size_t(x - r.x0)]) {
				f(point(int(x), cy), records_[c]);
			}
		}
		for(int64_t x = std::min<int64_t>(-1, end - 1); x >= r.x0; --x) {
			if(const uint32_t c = r.cells[size_t(x - r.x0)]) {
				f(point(int(x), cy), records_[c]);
			}
		}
	}
	uint32_t &slot(const point &cell);
	struct record_hash {
		size_t operator()(const std::pair<const uint32_t *, const surface_info *> &r) const;
	};
	struct mask_hash {
		size_t operator()(const solid_mask &m) const;
	};
	struct surface_hash {
		size_t operator()(const surface_info &s) const;
	};
	struct surface_equal {
		bool operator()(const surface_info &a, const surface_info &b) const;
	};
	static uint64_t next_stamp();
	// The first existing cell in columns [cx1, cx2] and rows [cy1, cy2], row
	// by row from the top; null when there is none. Inline in both queries,
	// whose calls it would otherwise double.
	[[gnu::always_inline]] const tile_solid_info *first_cell(int64_t cx1, int64_t cx2, int64_t cy1, int64_t cy2) const;
	bool any_pixel_in_rows(const rect &r) const;
	// any_pixel_in's answer for a non-empty r, from every cell's bits.
	[[gnu::noinline]] bool any_bit_in(const rect &r) const;

	// The masks and surfaces the cells point at, one of each value; nodes
	// stay where they are as the sets grow. The masks go with the cells (in
	// clear()); the surfaces stay, as surfaces handed out may still be read.
	std::unordered_set<solid_mask, mask_hash> masks_;
	std::unordered_set<surface_info, surface_hash, surface_equal> surfaces_;
	// The records by number (record 0 stands for an empty slot), and the
	// number of each record.
	std::vector<tile_solid_info> records_{tile_solid_info()};
	std::unordered_map<std::pair<const uint32_t *, const surface_info *>, uint32_t, record_hash> record_numbers_;
	// The record set() stored last, 0 for none.
	uint32_t last_record_ = 0;
	// rows_[i] is cell row y0_ + i.
	int64_t y0_ = 0;
	std::vector<row> rows_;
	// 0 once a cell may have changed (every change starts in slot() or
	// clear()) until stamp() is asked again.
	mutable uint64_t stamp_ = 0;
};

inline bool tile_solid_info::all_solid() const
{
	return bits == level_solid_map::full_bits();
}
inline bool tile_solid_info::any_pixel() const
{
	return bits != level_solid_map::empty_bits();
}
