#pragma once
// A level for tests and benchmarks of the object layer: a real level of an
// area whose ground is painted in rectangles, whose objects get a label
// when they have none, and whose cycle and active objects the test sets.
// Water is plain rectangles until the level has water of its own. Scripts
// that see the level hold it by reference count: a level that a script may
// reach lives on the heap.

#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "level/level.hpp"
#include "values/json_parser.hpp"

namespace test_support
{
class fixture_level : public level
{
public:
	// Keys are added to the level's document, as in "dark: true".
	explicit fixture_level(const rect &area, const std::string &keys = "") : level("fixture.cfg", document(area, keys))
	{
	}

	// Paints the pixels of r inside the level with a surface; platform
	// pixels are standable but not solid. Surfaces are kept per 32 x 32
	// cell, the last painted winning.
	void set_solid(const rect &r, const surface_info &surface, bool platform = false)
	{
		const rect area = intersection_rect(r, boundaries());
		const std::string text = surface.info ? *surface.info : std::string();
		if(platform) {
			for(int y = area.y(); y < area.y2(); ++y) {
				for(int x = area.x(); x < area.x2(); ++x) {
					add_standable(x, y, surface.friction, surface.traction, surface.damage, text);
				}
			}
			return;
		}
		add_solid_rect(area.x(), area.y(), area.x2(), area.y2(), surface.friction, surface.traction, surface.damage,
		               text);
	}
	void clear(const rect &r) { set_solid_area(intersection_rect(r, boundaries()), false); }

	void add_character(const entity_ptr &e)
	{
		if(e->label().empty()) {
			e->set_random_label();
		}
		level::add_character(e);
	}
	void advance_cycle() { set_cycle(cycle() + 1); }
	void set_in_editor(bool value) { set_editor(value); }
	// The objects of this cycle, given outright.
	void set_active_chars(const std::vector<entity_ptr> &chars) { level::set_active_chars(chars, boundaries()); }
	// The objects of this cycle: those whose is_active() accepts the screen
	// area, in the level's order.
	void set_active_chars(const rect &screen_area)
	{
		active_.clear();
		for(const entity_ptr &e : chars()) {
			if(e->is_active(screen_area)) {
				active_.push_back(e);
			}
		}
		level::set_active_chars(active_, screen_area);
	}

	void add_water(const rect &area) { water_.push_back(area); }
	bool is_underwater(const rect &r, rect *water_area = nullptr, variant * /*water_object*/ = nullptr) const override
	{
		const point p((r.x() + r.x2()) / 2, r.y2() - 20);
		for(const rect &w : water_) {
			if(point_in_rect(p, w)) {
				if(water_area) {
					*water_area = w;
				}
				return true;
			}
		}
		return false;
	}

private:
	static variant document(const rect &area, const std::string &keys)
	{
		return json::parse("{preloads: '', auto_move_camera: [0, 0], dimensions: [" + std::to_string(area.x()) + ", " +
		                       std::to_string(area.y()) + ", " + std::to_string(area.x2() - 1) + ", " +
		                       std::to_string(area.y2() - 1) + "]" + (keys.empty() ? "" : ", " + keys) + "}",
		                   json::JSON_PARSE_PLAIN);
	}

	std::vector<rect> water_;
	std::vector<entity_ptr> active_;
};
} // namespace test_support
