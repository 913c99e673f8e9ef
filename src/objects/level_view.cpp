#include "objects/level_view.hpp"

#include "core/asserts.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"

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
	const int right = x + e.current_frame().width() - 1;
	for(const point &p : points) {
		if(solid(right - p.x, y + p.y, info)) {
			return true;
		}
	}
	return false;
}

void level_view::solid_chars_near(const rect &, std::vector<entity *> &out) const
{
	out.clear();
	for(const entity_ptr &e : get_solid_chars()) {
		out.push_back(e.get());
	}
}

entity_ptr level_view::player() const
{
	const std::vector<entity_ptr> &p = players();
	return p.empty() ? entity_ptr() : p.front();
}

std::function<level_view *()> &current_level_hook()
{
	static std::function<level_view *()> hook;
	return hook;
}

level_view *current_level()
{
	const std::function<level_view *()> &hook = current_level_hook();
	return hook ? hook() : nullptr;
}

bool entity_in_current_level(const entity *e)
{
	const level_view *lvl = current_level();
	return lvl && e && lvl->has_character(*e);
}
