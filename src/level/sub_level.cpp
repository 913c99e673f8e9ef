// Sub-levels: the levels a level's document names and the segments cut from
// it, brought in and taken back; the shift of the whole level, and the
// level's side of the object functions' commands. The sub-levels' ground
// joins the level's in level_solidity.cpp.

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
#include "core/string_utils.hpp"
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

// --- Loading the sub-levels and cutting the segments. ---

void level::load_sub_levels(const variant &node, const std::vector<std::string> &loading)
{
	sub_levels_.text = node["sub_levels"].as_string_or_default("");
	for(const std::string &name : split(sub_levels_.text)) {
		const std::string file = name + ".cfg";
		if(std::find(loading.begin(), loading.end(), file) != loading.end()) {
			std::string path;
			for(const std::string &outer : loading) {
				path += outer + " -> ";
			}
			ASSERT_MSG(false, "sub_levels of ", id_, " lead back to a level being loaded: ", path + file);
		}
		sub_level_data &data = sub_levels_.levels[name];
		data.lvl.reset(new level(file, variant()));
		layers_.insert(data.lvl->layers_.begin(), data.lvl->layers_.end());
		data.xbase = data.ybase = data.xoffset = data.yoffset = 0;
		data.active = false;
	}
}

std::vector<rect> level::cut_segments()
{
	const int w = segment_width_ < 1 ? boundaries_.w() : segment_width_;
	const int h = segment_height_ < 1 ? boundaries_.h() : segment_height_;
	std::vector<rect> areas;
	std::vector<sub_level_data> segments;
	for(int y = boundaries_.y(); y < boundaries_.y2(); y += h) {
		for(int x = boundaries_.x(); x < boundaries_.x2(); x += w) {
			level_ptr segment(new level(*this));
			const rect area(x, y, w, h);
			segment->boundaries_ = area;
			// The objects reach the segments once made; the nodes stay here.
			segment->vod_chars_.clear();
			segment->serialized_objects_ = variant();
			std::vector<level_tile> &tiles = segment->tiles_;
			tiles.erase(std::remove_if(tiles.begin(), tiles.end(),
			                           [&area](const level_tile &t) {
				                           return t.x < area.x() || t.y < area.y() || t.x >= area.x2() ||
				                                  t.y >= area.y2();
			                           }),
			            tiles.end());
			segment->tiles_by_position_.clear();
			segment->solidity_.clear();
			for(const level_tile &t : tiles) {
				segment->add_tile_solid(t);
			}
			sub_level_data data;
			data.lvl = segment;
			data.xbase = x;
			data.ybase = y;
			segments.push_back(data);
			areas.push_back(area);
		}
	}
	// The segments are copies: the level keeps its own tiles, solidity and
	// objects, so that it draws, plays, saves and is edited whole, as an
	// uncut level is. A script that adds a segment somewhere gets a copy of
	// it there.
	for(size_t n = 0; n != segments.size(); ++n) {
		sub_levels_.levels[std::to_string(n)] = segments[n];
	}
	return areas;
}

// --- Adding, removing and shifting. ---

void level::add_sub_level(const std::string &name, int x, int y, bool add_objects)
{
	const auto found = sub_levels_.levels.find(name);
	ASSERT_MSG(found != sub_levels_.levels.end(), "SUB LEVEL NOT FOUND: ", name);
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

	data.lvl->solidity_.move_rects(x - previous_xoffset, y - previous_yoffset);
	merge_sub_level_solidity();
}

void level::remove_sub_level(const std::string &name)
{
	const auto found = sub_levels_.levels.find(name);
	ASSERT_MSG(found != sub_levels_.levels.end(), "SUB LEVEL NOT FOUND: ", name);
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
	for(auto &entry : sub_levels_.levels) {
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

void level::shift_whole_level(int dx, int dy)
{
	shift_level_position(dx, dy);
}
