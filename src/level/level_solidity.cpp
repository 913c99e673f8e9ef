// The level's solidity: the queries objects ask of the solid and standable
// grids, and the writers that build them from tiles, the document's solid
// rectangles and the scripts' solid areas.

#include "level/level.hpp"

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry.hpp"
#include "level/level_solid_map.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "tiles/level_object.hpp"
#include "values/variant.hpp"
#include "values/variant_utils.hpp"

bool level::standable(int x, int y, const surface_info **info) const
{
	return solidity_.solid.pixel(x, y, info) || solidity_.standable.pixel(x, y, info);
}

bool level::solid(const rect &r, const surface_info **info) const
{
	for(int y = r.y(); y < r.y2(); ++y) {
		for(int x = r.x(); x < r.x2(); ++x) {
			if(solidity_.solid.pixel(x, y, info)) {
				return true;
			}
		}
	}
	return false;
}

bool level::standable(const rect &r, const surface_info **info) const
{
	for(int y = r.y(); y < r.y2(); ++y) {
		for(int x = r.x(); x < r.x2(); ++x) {
			if(standable(x, y, info)) {
				return true;
			}
		}
	}
	return false;
}

bool level::solid(int x, int y, int w, int h, const surface_info **info) const
{
	for(int yy = 0; yy < h; ++yy) {
		for(int xx = 0; xx < w; ++xx) {
			if(solidity_.solid.pixel(x + xx, y + yy, info)) {
				return true;
			}
		}
	}
	return false;
}

bool level::solid(const entity &e, const std::vector<point> &points, const surface_info **info) const
{
	const bool right = e.face_right();
	const int width = e.current_frame().width();
	const int ex = e.x(), ey = e.y();
	// The last cell visited and the offset of the previous point in it;
	// neighbouring points mostly share a cell.
	const tile_solid_info *cell = nullptr;
	int prev_x = INT_MIN, prev_y = 0, ox = 0, oy = 0;
	for(const point &p : points) {
		const int px = right ? p.x : width - p.x - 1;
		if(prev_x != INT_MIN) {
			ox += px - prev_x;
			oy += p.y - prev_y;
		}
		if(prev_x == INT_MIN || ox < 0 || ox > 31 || oy < 0 || oy > 31) {
			const int lx = ex + px, ly = ey + p.y;
			cell = solidity_.solid.cell_at_pixel(lx, ly);
			ox = lx & 31;
			oy = ly & 31;
		}
		prev_x = px;
		prev_y = p.y;
		if(cell && (cell->bits[oy] >> ox & 1u)) {
			if(info) {
				*info = cell->info;
			}
			return true;
		}
	}
	return false;
}

bool level::may_be_solid_in_rect(const rect &r) const
{
	return solidity_.solid.any_cell_in_span(r);
}

bool level::may_be_ground_in_rect(const rect &r) const
{
	return solidity_.solid.any_pixel_in(r) || solidity_.standable.any_pixel_in(r);
}

namespace
{
// Whether no cell in the columns cx1 to cx2 and rows cy1 to cy2 of the grid
// holds a pixel.
bool cells_empty(const level_solid_map &grid, int cx1, int cx2, int cy1, int cy2)
{
	return !grid.any_cell_in(cx1, cx2, cy1, cy2, [](int, int, const tile_solid_info &c) { return c.any_pixel(); });
}
// Every pixel of [x1, x2) x [y1, y2) made solid with the surface, or cleared
// (the damage still taken as the smaller).
void set_solid_pixels(level_solid_map &grid, int x1, int y1, int x2, int y2, int friction, int traction, int damage,
                      const std::string &info, bool solid)
{
	const std::string *text = info.empty() ? nullptr : intern_surface_text(info);
	// Cell by cell: a cell's surface comes out the same whichever of its
	// pixels is written last, so one change per cell gives what one per
	// pixel would.
	for(int cy = level_solid_map::floor_div(y1); y1 < y2 && cy <= level_solid_map::floor_div(y2 - 1); ++cy) {
		const int top = std::max(y1, cy * 32) - cy * 32, bottom = std::min(y2, cy * 32 + 32) - cy * 32;
		for(int cx = level_solid_map::floor_div(x1); x1 < x2 && cx <= level_solid_map::floor_div(x2 - 1); ++cx) {
			const int left = std::max(x1, cx * 32) - cx * 32, right = std::min(x2, cx * 32 + 32) - cx * 32;
			const uint32_t columns = right - left == 32 ? ~0u : ((1u << (right - left)) - 1u) << left;
			grid.edit(point(cx, cy), [&](solid_cell_value &cell) {
				cell.info.damage = cell.info.damage < 0 ? damage : std::min(cell.info.damage, damage);
				if(solid) {
					cell.info.friction = friction;
					cell.info.traction = traction;
				}
				for(int row = top; row != bottom; ++row) {
					cell.bits[size_t(row)] =
					    solid ? cell.bits[size_t(row)] | columns : cell.bits[size_t(row)] & ~columns;
				}
				if(text) {
					cell.info.info = text;
				}
			});
		}
	}
}

} // namespace

bool level::empty_area_around(const rect &r, rect *area) const
{
	if(may_be_ground_in_rect(r)) {
		return false;
	}
	*area = r;
	// The empty cells holding r and, where they are empty too, those
	// around them: an object that keeps the area answers its next moves
	// from it. The area is confirmed as any area is, in one query.
	const int far = 1 << 28;
	if(r.w() <= 0 || r.h() <= 0 || r.x() <= -far || r.x2() >= far || r.y() <= -far || r.y2() >= far) {
		return true;
	}
	int cx1 = level_solid_map::floor_div(r.x()), cx2 = level_solid_map::floor_div(r.x2() - 1);
	int cy1 = level_solid_map::floor_div(r.y()), cy2 = level_solid_map::floor_div(r.y2() - 1);
	const auto empty = [this](int x1, int x2, int y1, int y2) {
		return cells_empty(solidity_.solid, x1, x2, y1, y2) && cells_empty(solidity_.standable, x1, x2, y1, y2);
	};
	if(!empty(cx1, cx2, cy1, cy2)) {
		return true;
	}
	if(empty(cx1, cx2, cy1 - 1, cy1 - 1)) {
		--cy1;
	}
	if(empty(cx1, cx2, cy2 + 1, cy2 + 1)) {
		++cy2;
	}
	if(empty(cx1 - 1, cx1 - 1, cy1, cy2)) {
		--cx1;
	}
	if(empty(cx2 + 1, cx2 + 1, cy1, cy2)) {
		++cx2;
	}
	const rect cells(cx1 * 32, cy1 * 32, (cx2 - cx1 + 1) * 32, (cy2 - cy1 + 1) * 32);
	if(!may_be_ground_in_rect(cells)) {
		*area = cells;
	}
	return true;
}

bool level::solid_row(int x1, int x2, int y) const
{
	if(x2 <= x1) {
		return false;
	}
	const int cy = level_solid_map::floor_div(y);
	const int cx1 = level_solid_map::floor_div(x1), cx2 = level_solid_map::floor_div(x2 - 1);
	for(int cx = cx1; cx <= cx2; ++cx) {
		const tile_solid_info *cell = solidity_.solid.get(point(cx, cy));
		if(!cell) {
			return false;
		}
		if(cell->all_solid()) {
			continue;
		}
		const int left = std::max(x1, cx * 32) - cx * 32, right = std::min(x2, cx * 32 + 32) - cx * 32;
		const uint32_t columns = right - left == 32 ? ~0u : ((1u << (right - left)) - 1u) << left;
		if((cell->bits[y - cy * 32] & columns) != columns) {
			return false;
		}
	}
	return true;
}

void level::add_solid(int x, int y, int friction, int traction, int damage, const std::string &info)
{
	set_solid_pixels(solidity_.solid, x, y, x + 1, y + 1, friction, traction, damage, info, true);
}

void level::add_standable(int x, int y, int friction, int traction, int damage, const std::string &info)
{
	set_solid_pixels(solidity_.standable, x, y, x + 1, y + 1, friction, traction, damage, info, true);
}

void level::add_solid_rect(int x1, int y1, int x2, int y2, int friction, int traction, int damage,
                           const std::string &info)
{
	set_solid_pixels(solidity_.solid, x1, y1, x2, y2, friction, traction, damage, info, true);
}

void level::set_solid_area(const rect &r, bool solid)
{
	solidity_.areas.emplace_back(r, solid);
	set_solid_pixels(solidity_.solid, r.x(), r.y(), r.x2(), r.y2(), 0, 0, 0, std::string(), solid);
}

void level::add_tile_solid(const level_tile &t)
{
	if(t.zorder > 999 || t.object == nullptr) {
		return;
	}
	const level_object &def = *t.object;
	solidity_.widest_tile = std::max(solidity_.widest_tile, def.width());
	solidity_.highest_tile = std::max(solidity_.highest_tile, def.height());
	if(def.all_solid()) {
		add_solid_rect(t.x, t.y, t.x + def.width(), t.y + def.height(), def.friction(), def.traction(), def.damage(),
		               def.info());
		return;
	}
	level_solid_map &grid = def.passthrough() ? solidity_.standable : solidity_.solid;
	const int cell_x = level_solid_map::floor_div(t.x), offset = t.x & 31;
	const std::string *info = def.info().empty() ? nullptr : intern_surface_text(def.info());
	// The tile's pixels in the two cells of each cell row it crosses,
	// gathered and then stored with one change per cell. A cell's surface
	// is that of its last solid pixel, and its damage the smallest seen; one
	// update per cell touched gives the same.
	solid_mask low{}, high{};
	bool any_low = false, any_high = false;
	int row_of_cells = INT_MIN;
	const auto store = [&](int cx, solid_mask &bits, bool &any) {
		if(!any) {
			return;
		}
		grid.edit(point(cx, row_of_cells), [&](solid_cell_value &cell) {
			for(size_t r = 0; r != bits.size(); ++r) {
				cell.bits[r] |= bits[r];
			}
			cell.info.friction = def.friction();
			cell.info.traction = def.traction();
			cell.info.damage = cell.info.damage < 0 ? def.damage() : std::min(cell.info.damage, def.damage());
			if(info) {
				cell.info.info = info;
			}
		});
		bits.fill(0);
		any = false;
	};
	for(int r = 0; r != def.height(); ++r) {
		const uint32_t word = def.solid_row(r, !t.face_right);
		if(!word) {
			continue;
		}
		const int y = t.y + r, cell_y = level_solid_map::floor_div(y);
		if(cell_y != row_of_cells) {
			store(cell_x, low, any_low);
			store(cell_x + 1, high, any_high);
			row_of_cells = cell_y;
		}
		const uint32_t low_word = word << offset;
		if(low_word) {
			low[size_t(y & 31)] |= low_word;
			any_low = true;
		}
		if(offset) {
			const uint32_t high_word = word >> (32 - offset);
			if(high_word) {
				high[size_t(y & 31)] |= high_word;
				any_high = true;
			}
		}
	}
	store(cell_x, low, any_low);
	store(cell_x + 1, high, any_high);
}

void level_solidity::add_extras()
{
	for(const level_solid_rect &r : rects) {
		set_solid_pixels(solid, r.area.x(), r.area.y(), r.area.x2(), r.area.y2(), r.friction, r.traction, r.damage,
		                 std::string(), true);
	}
	for(const auto &area : areas) {
		set_solid_pixels(solid, area.first.x(), area.first.y(), area.first.x2(), area.first.y2(), 0, 0, 0,
		                 std::string(), area.second);
	}
}

std::vector<point> level::solid_tile_region_at(int x, int y) const
{
	std::vector<point> res;
	const auto has_solid = [this](const point &p) {
		const tile_solid_info *c = solidity_.solid.get(p);
		return c && c->any_pixel();
	};
	const point start(level_solid_map::floor_div(x), level_solid_map::floor_div(y));
	if(!has_solid(start)) {
		return res;
	}
	std::set<point> region{start};
	std::vector<point> frontier{start};
	while(!frontier.empty()) {
		std::vector<point> next;
		for(const point &p : frontier) {
			const point around[] = {point(p.x - 1, p.y), point(p.x + 1, p.y), point(p.x, p.y - 1), point(p.x, p.y + 1)};
			for(const point &n : around) {
				if(!region.count(n) && has_solid(n)) {
					region.insert(n);
					next.push_back(n);
				}
			}
		}
		frontier.swap(next);
	}
	res.assign(region.begin(), region.end());
	return res;
}

// --- The solid rectangles, the grids' clearing and the sub-levels' ground. ---

void level_solidity::read_rects(const variant &node)
{
	for(const variant &r : variant_as_node_list(node["solid_rect"])) {
		level_solid_rect s;
		s.area = rect(r["rect"].as_list_int());
		s.friction = r["friction"].as_int(100);
		s.traction = r["traction"].as_int(100);
		s.damage = r["damage"].as_int(0);
		rects.push_back(s);
	}
}

void level_solidity::move_rects(int dx, int dy)
{
	for(level_solid_rect &r : rects) {
		r.area = rect(r.area.x() + dx, r.area.y() + dy, r.area.w(), r.area.h());
	}
}

void level_solidity::clear()
{
	solid.clear();
	standable.clear();
}

void level_solidity::clear_cells_in(const rect &r)
{
	for(int x = r.x(); x < r.x2(); x += 32) {
		for(int y = r.y(); y < r.y2(); y += 32) {
			const point cell(level_solid_map::floor_div(x), level_solid_map::floor_div(y));
			solid.erase(cell);
			standable.erase(cell);
		}
	}
}

// While sub-levels are used the level's solid grids are its own ground and
// the active sub-levels' grids, each moved by its offset rounded toward zero
// to whole tile cells.

void level::merge_sub_level_solidity()
{
	// The level's own ground stays under what its sub-levels bring: a
	// segmented level keeps its tiles, and a segment added elsewhere must
	// not leave them without ground.
	solidity_.clear();
	for(const level_tile &t : tiles_) {
		add_tile_solid(t);
	}
	solidity_.add_extras();
	add_sub_level_solidity();
}

void level::add_sub_level_solidity()
{
	for(const auto &entry : sub_levels_.levels) {
		const sub_level_data &data = entry.second;
		if(data.active) {
			solidity_.solid.merge(data.lvl->solidity_.solid, data.xoffset / 32, data.yoffset / 32);
			solidity_.standable.merge(data.lvl->solidity_.standable, data.xoffset / 32, data.yoffset / 32);
		}
	}
}
