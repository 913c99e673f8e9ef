#pragma once
// A level for tests of the graph and path functions: an area and a few
// solid rectangles, optionally installed as the running level.

#include <vector>

#include "core/geometry.hpp"
#include "functions/level_services.hpp"
#include "values/variant.hpp"

namespace test_support
{
class grid_level : public pathfinding::level_view
{
public:
	explicit grid_level(const rect &area) : area_(area) {}

	grid_level &add_solid(const rect &r)
	{
		solid_.push_back(r);
		return *this;
	}

	rect dimensions() const override { return area_; }
	bool solid(int x, int y, int w, int h) const override
	{
		const rect box(x, y, w, h);
		for(const rect &r : solid_) {
			if(rects_intersect(box, r)) {
				return true;
			}
		}
		return false;
	}
	variant get_value(const std::string &) const override { return variant(); }

private:
	rect area_;
	std::vector<rect> solid_;
};

// Makes a level the running one for the scope's lifetime.
class current_level_scope
{
public:
	explicit current_level_scope(const pathfinding::level_view *level)
	{
		pathfinding::current_level_hook() = [level]() { return level; };
	}
	~current_level_scope() { pathfinding::current_level_hook() = nullptr; }
	current_level_scope(const current_level_scope &) = delete;
	current_level_scope &operator=(const current_level_scope &) = delete;
};
} // namespace test_support
