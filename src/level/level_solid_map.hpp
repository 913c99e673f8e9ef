#pragma once
// level_solid_map: a level's solid ground as a sparse grid of 32 x 32-pixel
// cells that grows in all four directions.
//
// Pixel (x, y) lies in cell (floor(x / 32), floor(y / 32)) at offset
// (x mod 32, y mod 32), rounding toward negative infinity, so offsets are
// always 0..31. Rows and cells of negative index live in their own vectors
// at index -1 - i. A lookup is two vector reads and one bit test, and
// queries never grow the grid.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "objects/level_view.hpp"

// One existing cell. Bit c of word r is the pixel at column c of row r.
struct tile_solid_info {
	uint32_t bits[32] = {};
	// Surface of the whole cell; damage -1 means not set yet.
	surface_info info{0, 0, -1, nullptr};
	// The whole cell is solid and bits are ignored.
	bool all_solid = false;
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
		if(c == nullptr || !(c->all_solid || (c->bits[y & 31] >> (x & 31) & 1u))) {
			return false;
		}
		if(info) {
			*info = &c->info;
		}
		return true;
	}

	const tile_solid_info *get(const point &cell) const
	{
		const std::vector<row> &rows = cell.y >= 0 ? pos_rows_ : neg_rows_;
		const size_t ry = cell.y >= 0 ? size_t(cell.y) : size_t(-1 - cell.y);
		if(ry >= rows.size()) {
			return nullptr;
		}
		const row &r = rows[ry];
		const std::vector<std::unique_ptr<tile_solid_info>> &cells = cell.x >= 0 ? r.pos : r.neg;
		const size_t cx = cell.x >= 0 ? size_t(cell.x) : size_t(-1 - cell.x);
		return cx < cells.size() ? cells[cx].get() : nullptr;
	}
	// Calls f(cx, cy, cell) for each existing cell with cx in [cx1, cx2] and
	// cy in [cy1, cy2], row by row from the top and left to right in a row,
	// until f returns true; true when one did. Each row is looked up once, not
	// once per cell, and rows outside the grid are never visited.
	template <typename F> bool any_cell_in(int cx1, int cx2, int cy1, int cy2, F f) const
	{
		cy1 = std::max(cy1, -int(neg_rows_.size()));
		cy2 = std::min(cy2, int(pos_rows_.size()) - 1);
		for(int cy = cy1; cy <= cy2; ++cy) {
			const row &r = cy >= 0 ? pos_rows_[size_t(cy)] : neg_rows_[size_t(-1 - cy)];
			if(any_cell_of(r, cx1, cx2, [&f, cy](int cx, const tile_solid_info &c) { return f(cx, cy, c); })) {
				return true;
			}
		}
		return false;
	}
	tile_solid_info &get_or_create(const point &cell);
	void erase(const point &cell);
	void clear();
	// ORs every cell of other into the cell (x + dx, y + dy) of this grid;
	// surfaces take the larger friction, traction and damage and other's text
	// when it has one.
	void merge(const level_solid_map &other, int dx, int dy);

	// Visits every existing cell with its cell coordinates.
	template <typename F> void for_each_cell(F f) const
	{
		visit_rows(pos_rows_, false, f);
		visit_rows(neg_rows_, true, f);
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

	static int floor_div(int v) { return v >= 0 ? v / 32 : -((-(v + 1)) / 32) - 1; }
	// The left (or top) edge of the cell holding pixel v.
	static int round_down_to_cell(int v) { return floor_div(v) * 32; }

private:
	struct row {
		std::vector<std::unique_ptr<tile_solid_info>> pos, neg;
	};
	template <typename F> static void visit_rows(const std::vector<row> &rows, bool negative, F &f)
	{
		for(size_t y = 0; y != rows.size(); ++y) {
			const int cy = negative ? -1 - int(y) : int(y);
			for(size_t x = 0; x != rows[y].pos.size(); ++x) {
				if(rows[y].pos[x]) {
					f(point(int(x), cy), *rows[y].pos[x]);
				}
			}
			for(size_t x = 0; x != rows[y].neg.size(); ++x) {
				if(rows[y].neg[x]) {
					f(point(-1 - int(x), cy), *rows[y].neg[x]);
				}
			}
		}
	}
	std::unique_ptr<tile_solid_info> &slot(const point &cell);
	static uint64_t next_stamp();
	// any_cell_in's walk over one row: the negative columns from cx1 up
	// to -1 (slot -1 - cx), then the others.
	template <typename F> static bool any_cell_of(const row &r, int cx1, int cx2, F &&f)
	{
		if(cx1 < 0) {
			for(int cx = std::max(cx1, -int(r.neg.size())), last = std::min(cx2, -1); cx <= last; ++cx) {
				const tile_solid_info *c = r.neg[size_t(-1 - cx)].get();
				if(c && f(cx, *c)) {
					return true;
				}
			}
		}
		if(cx2 >= 0) {
			for(int cx = std::max(cx1, 0), last = std::min(cx2, int(r.pos.size()) - 1); cx <= last; ++cx) {
				const tile_solid_info *c = r.pos[size_t(cx)].get();
				if(c && f(cx, *c)) {
					return true;
				}
			}
		}
		return false;
	}

	std::vector<row> pos_rows_, neg_rows_;
	// 0 once a cell may have changed (every change starts in slot() or
	// clear()) until stamp() is asked again.
	mutable uint64_t stamp_ = 0;
};
