// Sub-levels and the shift of the whole level, and the level's side of the
// object functions' commands.
//
// While sub-levels are used the level's solid grids are its own ground and
// the active sub-levels' grids, each moved by its offset rounded toward zero
// to whole tile cells.

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "level/level_solid_map.hpp"
#include "level/screen_position.hpp"
#include "object_functions/level_commands.hpp"
#include "objects/collision_utils.hpp"
#include "objects/editor_variable_info.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_events.hpp"
#include "tiles/level_object.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"

namespace
{
// The shift of a position-valued editor variable; null when the variable is
// not one or its value is not of its kind.
variant shifted_editor_value(const editor_variable_info &var, const variant &value, int dx, int dy)
{
	if(var.type() == editor_variable_info::VAR_X && value.is_int()) {
		return variant(value.as_int() + dx);
	}
	if(var.type() == editor_variable_info::VAR_Y && value.is_int()) {
		return variant(value.as_int() + dy);
	}
	if(var.type() == editor_variable_info::VAR_POINTS && value.is_list()) {
		// Elements that are not pairs of numbers are kept as they are.
		std::vector<variant> points;
		for(int n = 0; n != value.num_elements(); ++n) {
			const variant &p = value[size_t(n)];
			if(p.is_list() && p.num_elements() == 2 && p[0].is_numeric() && p[1].is_numeric()) {
				std::vector<variant> moved{p[0] + variant(dx), p[1] + variant(dy)};
				points.push_back(variant(&moved));
			} else {
				points.push_back(p);
			}
		}
		return variant(&points);
	}
	return variant();
}
} // namespace

void level::add_sub_level(const std::string &name, int x, int y, bool add_objects)
{
	const auto found = sub_levels_.find(name);
	ASSERT_MSG(found != sub_levels_.end(), "SUB LEVEL NOT FOUND: ", name);
	if(found->second.active && add_objects) {
		remove_sub_level(name);
	}
	sub_level_data &data = found->second;
	const int previous_xoffset = data.xoffset, previous_yoffset = data.yoffset;
	data.xoffset = x - data.xbase;
	data.yoffset = y - data.ybase;
	std::cerr << "ADDING SUB LEVEL: " << name << "(" << data.lvl->boundaries() << ") " << data.xbase << ", "
	          << data.ybase << " -> " << data.xoffset << ", " << data.yoffset << "\n";
	data.active = true;

	if(add_objects) {
		const int difficulty = current_difficulty();
		for(const entity_ptr &e : data.lvl->chars_) {
			if(e->is_human()) {
				continue;
			}
			const entity_ptr copy = e->clone();
			if(!copy) {
				continue;
			}
			relocate_object(copy, copy->x() + data.xoffset, copy->y() + data.yoffset);
			if(copy->exists_at_difficulty(difficulty)) {
				add_character(copy);
				copy->handle_event(OBJECT_EVENT_START_LEVEL);
				data.objects.push_back(copy);
			}
		}
	}

	for(solid_rect &r : data.lvl->solid_rects_) {
		r.area = rect(x + r.area.x() - previous_xoffset, y + r.area.y() - previous_yoffset, r.area.w(), r.area.h());
	}
	merge_sub_level_solidity();
}

void level::remove_sub_level(const std::string &name)
{
	const auto found = sub_levels_.find(name);
	ASSERT_MSG(found != sub_levels_.end(), "SUB LEVEL NOT FOUND: ", name);
	sub_level_data &data = found->second;
	if(data.active) {
		for(const entity_ptr &e : data.objects) {
			if(std::find(active_chars_.begin(), active_chars_.end(), e) == active_chars_.end()) {
				remove_character(e);
			}
		}
		data.objects.clear();
	}
	data.active = false;
	// Without this the ground of the removed sub-level would stay solid.
	merge_sub_level_solidity();
}

void level::merge_sub_level_solidity()
{
	// The level's own ground stays under what its sub-levels bring: a
	// segmented level keeps its tiles, and a segment added elsewhere must
	// not leave them without ground.
	solid_.clear();
	standable_.clear();
	for(const level_tile &t : tiles_) {
		add_tile_solid(t);
	}
	add_extra_solids();
	add_sub_level_solidity();
}

void level::add_sub_level_solidity()
{
	for(const auto &entry : sub_levels_) {
		const sub_level_data &data = entry.second;
		if(data.active) {
			solid_.merge(data.lvl->solid_, data.xoffset / 32, data.yoffset / 32);
			standable_.merge(data.lvl->standable_, data.xoffset / 32, data.yoffset / 32);
		}
	}
}

void level::shift_level_position(int xoffset, int yoffset)
{
	const boost::intrusive_ptr<game_logic::map_formula_callable> arg(new game_logic::map_formula_callable);
	arg->add("xshift", variant(xoffset)).add("yshift", variant(yoffset));
	// Handlers may add or remove objects: the walk is over the list as it was.
	const std::vector<entity_ptr> chars = chars_;
	for(const entity_ptr &e : chars) {
		e->shift_position(xoffset, yoffset);
		e->handle_event(OBJECT_EVENT_COSMIC_SHIFT, arg.get());
	}
	boundaries_ = rect(boundaries_.x() + xoffset, boundaries_.y() + yoffset, boundaries_.w(), boundaries_.h());
	for(auto &entry : sub_levels_) {
		const sub_level_data &data = entry.second;
		if(data.active) {
			add_sub_level(entry.first, xoffset + data.xoffset + data.xbase, yoffset + data.yoffset + data.ybase, false);
		}
	}
	screen_position &camera = last_draw_position();
	camera.x += 100 * xoffset;
	camera.y += 100 * yoffset;
	camera.focus_x += xoffset;
	camera.focus_y += yoffset;
}

bool level::relocate_object(const entity_ptr &e, int x, int y)
{
	const int old_x = e->x(), old_y = e->y();
	const int dx = x - old_x, dy = y - old_y;
	e->set_centi_pos(100 * x, 100 * y);
	e->recalculate_rects();
	if(!place_entity_in_level(*this, *e)) {
		e->set_centi_pos(100 * old_x, 100 * old_y);
		e->recalculate_rects();
		return false;
	}
	const const_editor_entity_info_ptr info = e->editor_info();
	if(!info) {
		return true;
	}
	for(const editor_variable_info &var : info->vars()) {
		const variant moved = shifted_editor_value(var, e->get_value(var.name()), dx, dy);
		if(moved.is_null()) {
			continue;
		}
		e->handle_event("editor_changing_variable");
		e->set_value(var.name(), moved);
		e->handle_event("editor_changed_variable");
	}
	return true;
}

// --- What the object functions do to the level. ---

void level::add_object_to_level(const entity_ptr &e)
{
	add_character(e);
}

void level::remove_object_from_level(const entity_ptr &e)
{
	remove_character(e);
}

entity_ptr level::object_with_label(const std::string &label) const
{
	return get_entity_by_label(label);
}

int level::create_group()
{
	return add_group();
}

void level::move_to_group(const entity_ptr &e, int group)
{
	set_character_group(e, group);
}

int level::active_objects_in_group(int group) const
{
	return num_active_chars_in_group(group);
}

bool level::rect_is_solid(const rect &r) const
{
	return solid(r);
}

bool level::rect_is_standable(const rect &r) const
{
	return standable(r);
}

void level::set_area_solidity(const rect &r, bool solid)
{
	set_solid_area(r, solid);
}

void level::tile_definitions_at(int x, int y, std::vector<const level_object *> &out) const
{
	for(auto tiles = tiles_at(x, y); tiles.first != tiles.second; ++tiles.first) {
		out.push_back(tiles.first->object);
	}
}

void level::request_teleport(const teleport_request &request)
{
	portal p;
	p.area = rect(0, 0, 0, 0);
	p.level_dest = request.level;
	p.dest_label = request.label;
	p.dest = point(0, 0);
	p.dest_starting_pos = true;
	p.automatic = true;
	p.transition = request.transition;
	p.saved_game = false;
	p.new_playable = request.new_playable;
	p.no_move_to_standing = request.no_move_to_standing;
	force_enter_portal(p);
}

void level::enter_title_screen_of_new_modules()
{
	reload_level_paths();
	const std::vector<entity_ptr> players = players_;
	for(const entity_ptr &player : players) {
		remove_character(player);
	}
	portal p;
	p.area = rect(0, 0, 0, 0);
	p.level_dest = "titlescreen.cfg";
	p.dest = point(0, 0);
	p.dest_starting_pos = true;
	p.automatic = true;
	p.transition = "instant";
	// The title screen keeps its own player.
	p.saved_game = true;
	force_enter_portal(p);
}

void level::shift_whole_level(int dx, int dy)
{
	shift_level_position(dx, dy);
}
