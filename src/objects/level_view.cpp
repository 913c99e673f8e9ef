/*
 * Supplies the fallback answers of a level view and the terrain probes that work on its standable
 * pixels. The defaults reach one another through virtual calls: the platform and meeting queries
 * go through solid_chars_near, the label lookup through chars() and player() through players(), so
 * overriding the inner one changes the outer ones too. The probes treat y as growing downward and
 * count platforms as ground.
 */
#include "objects/level_view.hpp"

#include <atomic>
#include <climits>
#include <cstdlib>

#include "core/asserts.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"

uint64_t ground_stamp::next()
{
	// Levels may be built on other threads.
	static std::atomic<uint64_t> last{0};
	// fetch_add gives the old value, so the first stamp is 1 and 0 stays free to mean none taken.
	// Relaxed order is enough because only uniqueness matters.
	return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

level_view::~level_view() {}

bool level_view::solid(const entity &e, const std::vector<point> &points, const surface_info **info) const
{
	const int x = e.x(), y = e.y();
	if(e.face_right()) {
		for(const point &p : points) {
			if(solid(x + p.x, y + p.y, info)) {
				return true;
			}
		}
		return false;
	}
	// At x 100 with a width of 32, right is 131: p.x 0 tests 131 and p.x 31 tests 100.
	const int right = x + e.current_frame().width() - 1;
	for(const point &p : points) {
		if(solid(right - p.x, y + p.y, info)) {
			return true;
		}
	}
	return false;
}

bool level_view::empty_area_around(const rect &r, rect *area) const
{
	if(may_be_ground_in_rect(r)) {
		return false;
	}
	*area = r;
	return true;
}

void level_view::solid_chars_near(const rect &, std::vector<entity *> &out) const
{
	out.clear();
	for(const entity_ptr &e : get_solid_chars()) {
		// The raw pointers hold no reference, so something else must keep the objects alive.
		out.push_back(e.get());
	}
}

void level_view::platform_chars_near(const rect &r, std::vector<entity *> &out) const
{
	solid_chars_near(r, out);
}

void level_view::solid_chars_meeting(const rect &r, const entity &, std::vector<entity *> &out) const
{
	solid_chars_near(r, out);
}

const std::string &level_view::id() const
{
	static const std::string none;
	return none;
}

entity_ptr level_view::player() const
{
	const std::vector<entity_ptr> &p = players();
	return p.empty() ? entity_ptr() : p.front();
}

void level_view::add_character(const entity_ptr &)
{
	ASSERT_MSG(false, "This level view cannot add objects");
}

void level_view::add_player(const entity_ptr &)
{
	ASSERT_MSG(false, "This level view cannot add players");
}

void level_view::remove_character(entity_ptr)
{
	ASSERT_MSG(false, "This level view cannot remove objects");
}

const std::vector<entity_ptr> &level_view::chars() const
{
	static const std::vector<entity_ptr> none;
	return none;
}

entity_ptr level_view::get_entity_by_label(const std::string &label) const
{
	for(const entity_ptr &e : chars()) {
		if(e->label() == label) {
			return e;
		}
	}
	return entity_ptr();
}

bool cliff_edge_within(const level_view &lvl, int x, int y, int dx)
{
	// Only two pixels are sampled: with dx -10, those at y and y + 15.
	return !lvl.standable(x + dx, y) && !lvl.standable(x + dx, y + std::abs(dx) + 5);
}

int distance_to_cliff(const level_view &lvl, int x, int y, int facing)
{
	int d = y;
	while(!lvl.standable(x, d)) {
		if(++d > y + 2) {
			return 1000;
		}
	}
	while(lvl.standable(x, d - 1)) {
		--d;
	}
	// d stays on the top ground pixel of each column. A rise of 4 is climbed and a fall of 1
	// followed; a fall of 2 matches neither branch and ends the walk.
	for(int steps = 0; steps != 1000; ++steps, x += facing) {
		if(lvl.standable(x, d) || lvl.standable(x, d - 1)) {
			int rise = 0;
			while(lvl.standable(x, d - 1)) {
				if(++rise > 4) {
					return 1000;
				}
				--d;
			}
		} else if(lvl.standable(x, d + 1)) {
			++d;
		} else {
			return steps;
		}
	}
	return 1000;
}

int find_ground_level(const level_view &lvl, int x, int y, int max_search)
{
	if(lvl.standable(x, y)) {
		// Each pixel climbed uses one unit of the search.
		for(int left = max_search; lvl.standable(x, y - 1); --y) {
			if(--left <= 0) {
				return INT_MIN;
			}
		}
		return y;
	}
	for(int i = 1; i < max_search; ++i) {
		if(lvl.standable(x, y + i)) {
			// From a free y of 100 with ground starting at 103, i reaches 3 and the result is 102.
			return y + i - 1;
		}
		if(lvl.standable(x, y - i) && !lvl.standable(x, y - i - 1)) {
			return y - i;
		}
	}
	return INT_MIN;
}

bool entity_in_current_level(const entity *e)
{
	const level_view *lvl = current_level();
	return lvl && e && lvl->has_character(*e);
}

const std::vector<std::string> &level_view::debug_properties() const
{
	static const std::vector<std::string> none;
	return none;
}
