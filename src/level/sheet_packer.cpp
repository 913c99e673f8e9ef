/*
 * Assigns image areas to sheet rectangles without touching pixels. placement_order yields the
 * indices that pack walks; pack keeps a list of disjoint free rectangles, using up one and adding
 * at most two per area. find_overlap checks a finished layout separately by marking owners in a
 * pixel grid. No state survives between calls.
 */
#include "level/sheet_packer.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/asserts.hpp"

namespace sheet_packer
{
namespace
{
struct free_rect {
	int sheet;
	rect area;
};

int64_t waste(const free_rect &f, const area_request &a)
{
	return int64_t(f.area.w()) * f.area.h() - int64_t(a.width) * a.height;
}

// The free rectangle with the least waste that holds the area; -1 when none
// does.
int best_fit(const std::vector<free_rect> &free_list, const area_request &a)
{
	int best = -1;
	for(size_t i = 0; i != free_list.size(); ++i) {
		const rect &r = free_list[i].area;
		if(r.w() >= a.width && r.h() >= a.height && (best < 0 || waste(free_list[i], a) < waste(free_list[best], a))) {
			best = int(i);
		}
	}
	return best;
}
} // namespace

std::vector<size_t> placement_order(const std::vector<area_request> &areas)
{
	std::vector<size_t> order(areas.size());
	for(size_t i = 0; i != order.size(); ++i) {
		order[i] = i;
	}
	std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
		if(areas[a].translucent != areas[b].translucent) {
			return areas[a].translucent;
		}
		return areas[a].height > areas[b].height;
	});
	return order;
}

std::vector<placement> pack(const std::vector<area_request> &areas, const std::vector<size_t> &order, int *sheets)
{
	// An area whose index is missing from order keeps sheet -1.
	std::vector<placement> result(areas.size());
	std::vector<free_rect> free_list{{0, rect(0, 0, SHEET_SIZE, SHEET_SIZE)}};
	int count = 1;
	for(const size_t index : order) {
		const area_request &a = areas[index];
		// Checked first because the fallback below takes a fresh sheet without testing the fit.
		ASSERT_MSG(a.width >= 0 && a.height >= 0 && a.width <= SHEET_SIZE && a.height <= SHEET_SIZE, "AREA OF ",
		           a.width, "x", a.height, " DOES NOT FIT A ", SHEET_SIZE, "x", SHEET_SIZE, " SHEET");
		int chosen = best_fit(free_list, a);
		if(chosen < 0) {
			free_list.push_back({count++, rect(0, 0, SHEET_SIZE, SHEET_SIZE)});
			chosen = int(free_list.size()) - 1;
		}
		// A copy, since the erase would invalidate a reference and both cuts still need the
		// rectangle.
		const free_rect f = free_list[chosen];
		free_list.erase(free_list.begin() + chosen);
		result[index] = {f.sheet, rect(f.area.x(), f.area.y(), a.width, a.height)};
		// A 100x50 area on a fresh sheet leaves 1024x974 at (0, 50) and 924x50 at (100, 0); an
		// exact fit leaves nothing.
		if(a.height < f.area.h()) {
			free_list.push_back({f.sheet, rect(f.area.x(), f.area.y() + a.height, f.area.w(), f.area.h() - a.height)});
		}
		if(a.width < f.area.w()) {
			free_list.push_back({f.sheet, rect(f.area.x() + a.width, f.area.y(), f.area.w() - a.width, a.height)});
		}
	}
	*sheets = count;
	return result;
}

bool find_overlap(const std::vector<placement> &placements, int sheets, size_t *first, size_t *second)
{
	// Which placement covers each pixel of one sheet at a time.
	std::vector<int> owner;
	for(int sheet = 0; sheet < sheets; ++sheet) {
		owner.assign(size_t(SHEET_SIZE) * SHEET_SIZE, -1);
		for(size_t i = 0; i != placements.size(); ++i) {
			if(placements[i].sheet != sheet) {
				continue;
			}
			// Clipping keeps the grid index in range for placements reaching past the sheet.
			const rect r = intersection_rect(placements[i].area, rect(0, 0, SHEET_SIZE, SHEET_SIZE));
			for(int y = r.y(); y < r.y2(); ++y) {
				for(int x = r.x(); x < r.x2(); ++x) {
					int &o = owner[size_t(y) * SHEET_SIZE + x];
					// Any owner found here has a smaller index than i, as placements are painted
					// in ascending order.
					if(o >= 0) {
						*first = size_t(o);
						*second = i;
						return true;
					}
					o = int(i);
				}
			}
		}
	}
	// Both outputs are left unwritten here.
	return false;
}
} // namespace sheet_packer
