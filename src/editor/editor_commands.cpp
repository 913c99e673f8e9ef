// The editor's object commands. Each builds a redo and an undo action from
// the per-level primitives and applies them to every level the editor holds,
// finding an object in each by its label; objects spawned by another change
// only together with their parent.

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "editor/editor_panels.hpp"
#include "level/level.hpp"
#include "level/screen_position.hpp"
#include "objects/collision_utils.hpp"
#include "objects/editor_variable_info.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace
{
// The list is captured by value, so the command keeps its own steps after the caller's local list
// is gone.
boost::function<void()> as_one(const editor::action_list &actions)
{
	return [actions] { editor::execute_functions(actions); };
}

// A copy carrying the same label, for placing one object in every level.
entity_ptr copy_with_same_label(const entity &e)
{
	return e.backup();
}

// The object's "vars" value must be a callable, as the result is dereferenced at once.
variant vars_value(const entity_ptr &e, const std::string &attr)
{
	const variant vars = e->get_value("vars");
	return vars.as_callable()->get_value(attr);
}
} // namespace

// Rounds down to a multiple of 32, for negative values too, so that grid cells keep the same width
// across zero. 70 gives 70 - 6 = 64. For -10 the remainder is -10, which becomes 22, and -10 - 22
// = -32. A value such as -32 stays put.
int editor::snap32(int v)
{
	return v >= 0 ? v - v % 32 : v - ((v % 32) + 32) % 32;
}

void editor::add_object_to_level(level_ptr lvl, entity_ptr e)
{
	const current_level_scope current(lvl.get());
	lvl->add_character(e);
	e->handle_event("editor_added");
}

void editor::add_multi_object_to_level(level_ptr lvl, entity_ptr e)
{
	const current_level_scope current(lvl.get());
	lvl->add_multi_player(e);
	e->handle_event("editor_added");
}

void editor::remove_object_from_level(level_ptr lvl, entity_ptr e)
{
	const current_level_scope current(lvl.get());
	// Sent while the object is still in the level, so its handler runs before the removal takes
	// effect.
	e->handle_event("editor_removed");
	lvl->remove_character(e);
	// A player object leaves the players too, so none is left behind that
	// the level no longer holds.
	lvl->remove_player(e);
	lvl->set_active_chars(last_draw_position());
}

void editor::move_object(level_ptr lvl, entity_ptr e, int x, int y)
{
	const current_level_scope current(lvl.get());
	lvl->relocate_object(e, x, y);
}

void editor::mutate_object_value(level_ptr lvl, entity_ptr e, const std::string &key, variant value)
{
	const current_level_scope current(lvl.get());
	e->handle_event("editor_changing_variable");
	e->set_value(key, value);
	e->handle_event("editor_changed_variable");
	if(in_command_ == 0) {
		// A change made outside the history still has to be saved.
		++level_changed_;
	}
}

// Pairs each level with its own object of the same label, skipping levels that have none. A null
// or spawned object yields an empty list, so the generate functions add no steps for it: a spawned
// object changes only through its parent.
std::vector<std::pair<level_ptr, entity_ptr>> editor::command_targets(const entity_ptr &obj) const
{
	std::vector<std::pair<level_ptr, entity_ptr>> found;
	if(!obj || !obj->spawned_by().empty()) {
		return found;
	}
	for(const level_ptr &lvl : levels_) {
		if(const entity_ptr o = lvl->get_entity_by_label(obj->label())) {
			found.emplace_back(lvl, o);
		}
	}
	return found;
}

void editor::generate_remove_commands(entity_ptr obj, action_list &undo, action_list &redo)
{
	for(const auto &target : command_targets(obj)) {
		const level_ptr lvl = target.first;
		const entity_ptr o = target.second;
		redo.push_back([this, lvl, o] { remove_object_from_level(lvl, o); });
		undo.push_back([this, lvl, o] { add_object_to_level(lvl, o); });
		// Objects that were not spawned have an empty spawned_by, so an empty label would match
		// all of them in the loop below and remove them as children.
		if(o->label().empty()) {
			continue;
		}
		// The loop only records steps and removes nothing yet, so the list it walks does not
		// change. Each child is captured by pointer, and undo brings back the same objects.
		for(const entity_ptr &c : lvl->get_chars()) {
			if(c->spawned_by() != o->label()) {
				continue;
			}
			std::cerr << "REMOVING CHILD OBJECT: " << c->debug_description() << " " << c->label() << "\n";
			redo.push_back([this, lvl, c] { remove_object_from_level(lvl, c); });
			undo.push_back([this, lvl, c] { add_object_to_level(lvl, c); });
		}
	}
}

void editor::generate_mutate_commands(entity_ptr obj, const std::string &attr, const variant &value, action_list &undo,
                                      action_list &redo)
{
	for(const auto &target : command_targets(obj)) {
		const level_ptr lvl = target.first;
		const entity_ptr o = target.second;
		// The old value is read now, before any redo step runs, and separately for each level,
		// since the copies may differ.
		const variant current = vars_value(o, attr);
		redo.push_back([this, lvl, o, attr, value] { mutate_object_value(lvl, o, attr, value); });
		undo.push_back([this, lvl, o, attr, current] { mutate_object_value(lvl, o, attr, current); });
	}
}

void editor::add_object(entity_ptr obj)
{
	// Placement is tested in the active level only. If the object does not fit there, it is added
	// to no level and no command is recorded.
	if(!obj || !place_entity_in_level(*lvl_, *obj)) {
		return;
	}
	// Every level gets a command of its own, and the group joins them so that one undo takes the
	// object out of all of them.
	begin_command_group();
	const bool player = obj->is_human() != nullptr;
	const bool further = editor::shift_held();
	// A second player either joins the first, when shift is held, or replaces it. A first player
	// takes the ordinary branch below.
	if(player && lvl_->player()) {
		for(const level_ptr &lvl : levels_) {
			const entity_ptr copy = copy_with_same_label(*obj);
			const entity_ptr old = lvl->player();
			if(further) {
				execute_command([this, lvl, copy] { add_multi_object_to_level(lvl, copy); },
				                [this, lvl, copy] { remove_object_from_level(lvl, copy); });
				continue;
			}
			// The replaced player leaves the objects and the label index
			// too, and comes back as the player on undo.
			execute_command(
			    [this, lvl, copy, old] {
				    // Only the active level was checked for a player, so another level may have
				    // none to replace.
				    if(old) {
					    lvl->remove_character(old);
				    }
				    add_object_to_level(lvl, copy);
			    },
			    [this, lvl, copy, old] {
				    remove_object_from_level(lvl, copy);
				    if(old) {
					    lvl->remove_character(old);
					    add_object_to_level(lvl, old);
				    }
			    });
		}
	} else {
		for(const level_ptr &lvl : levels_) {
			const entity_ptr copy = copy_with_same_label(*obj);
			execute_command([this, lvl, copy] { add_object_to_level(lvl, copy); },
			                [this, lvl, copy] { remove_object_from_level(lvl, copy); });
			std::cerr << "ADD OBJECT: " << copy->x() << "," << copy->y() << "\n";
		}
	}
	end_command_group();
}

void editor::delete_selected_objects()
{
	// A copy, because the redo clears the level's selection while undo still needs the list to
	// restore it.
	const std::vector<entity_ptr> selection = lvl_->editor_selection();
	if(selection.empty()) {
		return;
	}
	// Level and panel are captured as they are now, so a later undo acts on the same ones even if
	// the editor's members have changed by then.
	const level_ptr active = lvl_;
	const editor_panels::property_panel_ptr panel = property_dialog_;
	action_list undo, redo;
	undo.push_back([active, panel, selection] {
		active->editor_clear_selection();
		if(panel) {
			panel->set_entity_group(selection);
		}
	});
	redo.push_back([active, panel] {
		active->editor_clear_selection();
		if(panel) {
			panel->set_entity_group(std::vector<entity_ptr>());
		}
	});
	for(const entity_ptr &e : selection) {
		generate_remove_commands(e, undo, redo);
		// Queued after the steps that add the object back, so that it is in the level again when
		// it is selected.
		undo.push_back([active, e] { active->editor_select_object(e); });
	}
	execute_command(as_one(redo), as_one(undo));
}

void editor::remove_objects_in_rect(int x1, int y1, int x2, int y2)
{
	// The corners may come in any order: a drag from 200,50 to 100,90 becomes the area from 100,50
	// to 200,90.
	const rect area = rect::from_coordinates(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
	action_list undo, redo;
	for(const entity_ptr &c : lvl_->get_characters_in_rect(area, xpos_, ypos_)) {
		// Spawned objects would get no steps from generate_remove_commands anyway. Skipping them
		// here also keeps the log from naming them as removed in their own right.
		if(!c->spawned_by().empty()) {
			continue;
		}
		std::cerr << "REMOVING RECT CHAR: " << c->debug_description() << "\n";
		generate_remove_commands(c, undo, redo);
	}
	// Points are removed only while the property panel is the current dialog, and only those of
	// the first entity it lists. They share the command of the removed objects, so one undo
	// restores both.
	if(property_dialog_ && current_dialog_ == property_dialog_.get() && !property_dialog_->get_entity_list().empty()) {
		const entity_ptr shown = property_dialog_->get_entity_list().front();
		if(const const_editor_entity_info_ptr info = shown->editor_info()) {
			for(const editor_variable_info &var : info->vars()) {
				if(var.type() != editor_variable_info::VAR_POINTS) {
					continue;
				}
				const variant value = vars_value(shown, var.name());
				if(!value.is_list()) {
					continue;
				}
				std::vector<variant> kept;
				for(const variant &p : value.as_list()) {
					// An element that is not a pair is kept as it is, since it has no position to
					// test against the area.
					if(!p.is_list() || p.num_elements() != 2 ||
					   !point_in_rect(point(p[0].as_int(), p[1].as_int()), area)) {
						kept.push_back(p);
					}
				}
				// A change is recorded only if a point was dropped: with five points, two of them
				// inside, kept holds three and the variable is rewritten. With none inside, the
				// counts match and the variable is left alone.
				if(kept.size() != size_t(value.num_elements())) {
					generate_mutate_commands(shown, var.name(), variant(&kept), undo, redo);
				}
			}
		}
	}
	execute_command(as_one(redo), as_one(undo));
}

void editor::begin_object_drag()
{
	// Makes the first step of the new drag a command of its own instead of merging it into the
	// previous drag.
	object_drag_recorded_ = false;
	if(const entity_ptr e = lvl_->editor_highlight()) {
		selected_entity_startx_ = e->x();
		selected_entity_starty_ = e->y();
	}
}

void editor::drag_selected_objects(int mousex, int mousey)
{
	const entity_ptr dragged = lvl_->editor_highlight();
	if(!dragged || !lvl_->editor_selected(*dragged)) {
		return;
	}
	// The distance from the anchor in level coordinates, so it covers the whole drag and not just
	// the last step. With zoom_ 2, mousex 50, xpos_ 100 and anchorx_ 150, dx is 100 + 100 - 150 =
	// 50.
	const int dx = mousex * zoom_ + xpos_ - anchorx_;
	const int dy = mousey * zoom_ + ypos_ - anchory_;
	int new_x = selected_entity_startx_ + dx;
	int new_y = selected_entity_starty_ + dy;
	if(!editor::ctrl_held()) {
		// Toward zero, unlike the grid of placing: the remainder takes the
		// value's sign.
		new_x -= new_x % 32;
		new_y -= new_y % 32;
	}
	// Measured from where the object is now, as earlier steps of the drag may have moved it
	// already.
	const int delta_x = new_x - dragged->x(), delta_y = new_y - dragged->y();
	// Small movements are ignored until the object has left its start. Otherwise a plain click
	// could shift an object that is off the grid: from 70 with dx 3, 73 would snap to 64. Once it
	// has moved, it can be brought back by any amount.
	if(dragged->x() == selected_entity_startx_ && dragged->y() == selected_entity_starty_ && dx >= -4 && dx <= 4 &&
	   dy >= -4 && dy <= 4) {
		return;
	}
	// Between two grid lines the snapped position does not change, and no command is made for it.
	if(delta_x == 0 && delta_y == 0) {
		return;
	}
	action_list undo, redo;
	for(const entity_ptr &s : lvl_->editor_selection()) {
		for(const level_ptr &lvl : levels_) {
			const entity_ptr o = lvl->get_entity_by_label(s->label());
			if(!o) {
				continue;
			}
			// All selected objects move by the same distance, so their spacing holds. The target
			// comes from the active level's object, so copies elsewhere end up at its position,
			// while undo returns each copy to its own.
			const int tx = s->x() + delta_x, ty = s->y() + delta_y, ox = o->x(), oy = o->y();
			redo.push_back([this, lvl, o, tx, ty] { move_object(lvl, o, tx, ty); });
			undo.push_back([this, lvl, o, ox, oy] { move_object(lvl, o, ox, oy); });
		}
	}
	boost::function<void()> undo_action = as_one(undo);
	if(object_drag_recorded_ && !undo_.empty() && undo_.back().kind == COMMAND_KIND_DRAG_OBJECT) {
		// The steps of one drag are one command: this one takes back to
		// where the drag began.
		undo_action = undo_.back().undo_action;
		// The earlier step's undo action has to be copied first, as this call takes that command
		// off the history. The new targets are absolute positions, so going back to the start
		// beforehand does not alter where the objects end up.
		undo_command();
	}
	execute_command(as_one(redo), undo_action, COMMAND_KIND_DRAG_OBJECT);
	object_drag_recorded_ = true;
	remove_ghost_objects();
	ghost_objects_.clear();
}

void editor::move_object_by(entity_ptr e, int dx, int dy)
{
	begin_command_group();
	for(const level_ptr &lvl : levels_) {
		const entity_ptr o = lvl->get_entity_by_label(e->label());
		if(!o) {
			continue;
		}
		const int x = o->x(), y = o->y();
		// Each copy moves relative to its own position, unlike in a drag. The position is captured
		// beforehand, so a redo lands on the same spot and does not add the distance twice.
		execute_command([this, lvl, o, x, y, dx, dy] { move_object(lvl, o, x + dx, y + dy); },
		                [this, lvl, o, x, y] { move_object(lvl, o, x, y); });
	}
	end_command_group();
}

void editor::duplicate_selected_objects()
{
	action_list undo, redo;
	for(const entity_ptr &e : lvl_->editor_selection()) {
		const entity_ptr c = copy_with_same_label(*e);
		// The new label is set once, before the copies for each level are made. They all share it,
		// so later commands can find them together, and it sets them apart from the original.
		c->set_random_label();
		for(const level_ptr &lvl : levels_) {
			const entity_ptr cc = copy_with_same_label(*c);
			// The search for room is made per level. A level without any goes without the
			// duplicate, while the others still get theirs.
			if(!place_entity_in_level_nearby(*lvl, *cc)) {
				continue;
			}
			redo.push_back([this, lvl, cc] { add_object_to_level(lvl, cc); });
			undo.push_back([this, lvl, cc] { remove_object_from_level(lvl, cc); });
		}
	}
	execute_command(as_one(redo), as_one(undo));
}

void editor::group_selection()
{
	action_list undo, redo;
	for(const level_ptr &lvl : levels_) {
		// The group number is taken once, when the command is built, and a redo uses it again.
		// Undo gives the objects their former groups back but does not remove the new group from
		// the level.
		const int group = lvl->add_group();
		for(const entity_ptr &e : lvl_->editor_selection()) {
			const entity_ptr o = lvl->get_entity_by_label(e->label());
			if(!o) {
				continue;
			}
			const int old = o->group();
			undo.push_back([lvl, o, old] { lvl->set_character_group(o, old); });
			redo.push_back([lvl, o, group] { lvl->set_character_group(o, group); });
		}
	}
	execute_command(as_one(redo), as_one(undo));
}

// The name is the variable that add_point appends to. While it is empty, add_point does nothing.
void editor::start_adding_points(const std::string &name)
{
	adding_points_ = name;
	if(property_dialog_) {
		property_dialog_->init();
	}
}

void editor::add_point()
{
	if(adding_points_.empty() || !property_dialog_ || property_dialog_->get_entity_list().empty()) {
		return;
	}
	std::cerr << "ADD POINT: " << anchorx_ << ", " << anchory_ << "\n";
	const entity_ptr shown = property_dialog_->get_entity_list().front();
	const variant value = vars_value(shown, adding_points_);
	// A variable that does not hold a list yet starts as an empty one, so the first point creates
	// it. Undo puts back the value it had before.
	std::vector<variant> points;
	if(value.is_list()) {
		points = value.as_list();
	}
	// Stored as a pair of x and y, the form remove_objects_in_rect looks for when it erases
	// points.
	std::vector<variant> p{variant(anchorx_), variant(anchory_)};
	points.push_back(variant(&p));
	action_list undo, redo;
	generate_mutate_commands(shown, adding_points_, variant(&points), undo, redo);
	execute_command(as_one(redo), as_one(undo));
	property_dialog_->init();
}
