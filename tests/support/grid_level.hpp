#pragma once
// A level for tests of the graph and path functions: a level of an area and
// a few solid rectangles. One made the running level (current_level_scope)
// lives on the heap: the current level holds it by reference count.

#include <string>

#include "core/geometry.hpp"
#include "level/level.hpp"
#include "values/json_parser.hpp"

namespace test_support
{
class grid_level : public level
{
public:
	explicit grid_level(const rect &area) : level("grid.cfg", document(area)) {}

	grid_level &add_solid(const rect &r)
	{
		set_solid_area(r, true);
		return *this;
	}

private:
	static variant document(const rect &area)
	{
		return json::parse("{preloads: '', auto_move_camera: [0, 0], dimensions: [" + std::to_string(area.x()) + ", " +
		                       std::to_string(area.y()) + ", " + std::to_string(area.x2() - 1) + ", " +
		                       std::to_string(area.y2() - 1) + "]}",
		                   json::JSON_PARSE_PLAIN);
	}
};
} // namespace test_support
