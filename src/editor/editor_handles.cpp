// The handles of the edited object's position variables: the hit test, a
// press that starts a drag or removes a point, the value following the
// mouse on every frame, the commit at the release, and the points-adding
// mode in which each left click appends a point.

#include "editor/editor_handles.hpp"

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "editor/editor_panels.hpp"
#include "level/level.hpp"
#include "objects/editor_variable_info.hpp"
#include "objects/entity.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The list is captured by copy, because the command stays in the history after the caller's local
// lists are gone.
boost::function<void()> as_one(const editor::action_list &actions)
{
	return [actions] { editor::execute_functions(actions); };
}
} // namespace

namespace editor_handles
{
// Accepts only a list of exactly two integers. On failure *p is left untouched, so callers must
// check the result before using it.
bool read_point(const variant &element, point *p)
{
	if(!element.is_list() || element.num_elements() != 2 || !element[0].is_int() || !element[1].is_int()) {
		return false;
	}
	*p = point(element[0].as_int(), element[1].as_int());
	return true;
}

// The first match in the order of the variables wins. The result points into the object's editor
// info, so whoever keeps it must keep that info alive too. The index stays -1 unless a point was
// hit.
const editor_variable_info *variable_handle_at(const entity_ptr &e, int x, int y, int zoom, int *point_index)
{
	if(point_index) {
		*point_index = -1;
	}
	if(!e || !e->editor_info()) {
		return nullptr;
	}
	// Lines can be grabbed within 6 screen pixels at every zoom, which is 12 level units at zoom
	// 2. Points use a fixed box in level units instead, as large as the drawn cross: a point at x
	// 100 is hit from 90 to 109.
	const int reach = 6 * zoom;
	for(const editor_variable_info &var : e->editor_info()->vars()) {
		const variant value = e->get_value(var.name());
		switch(var.type()) {
		case editor_variable_info::VAR_X:
			if(value.is_int() && value.as_int() - reach <= x && x <= value.as_int() + reach) {
				return &var;
			}
			break;
		case editor_variable_info::VAR_Y:
			if(value.is_int() && value.as_int() - reach <= y && y <= value.as_int() + reach) {
				return &var;
			}
			break;
		case editor_variable_info::VAR_POINTS:
			if(!value.is_list()) {
				break;
			}
			for(int n = 0; n != value.num_elements(); ++n) {
				point p;
				if(read_point(value[n], &p) && p.x - 10 <= x && x < p.x + 10 && p.y - 10 <= y && y < p.y + 10) {
					if(point_index) {
						*point_index = n;
					}
					return &var;
				}
			}
			break;
		default:
			break;
		}
	}
	return nullptr;
}

variant without_point(const variant &points, int index)
{
	std::vector<variant> list = points.as_list();
	ASSERT_MSG(index >= 0 && size_t(index) < list.size(), "INVALID VALUE WHEN EDITING POINTS: ", index, " / ",
	           list.size());
	list.erase(list.begin() + index);
	return variant(&list);
}

// For example 37 gives 32 and -37 gives -32, while everything from -15 to 15 gives 0.
int snap16(int v)
{
	// The remainder takes the sign of v: toward zero.
	return v - v % 16;
}

// Works from the value at the press and the whole offset since then, so rounding does not add up
// over the frames. The result is snapped, not the offset: 100 moved by 10 is 110, which becomes
// 96.
variant dragged_value(const editor_variable_info &var, const variant &start, int point_index, int dx, int dy, bool snap)
{
	const auto snapped = [snap](int v) { return snap ? snap16(v) : v; };
	if(var.type() == editor_variable_info::VAR_POINTS) {
		std::vector<variant> points = start.as_list();
		ASSERT_MSG(point_index >= 0 && size_t(point_index) < points.size(),
		           "Variable editing points invalid: ", point_index, " / ", points.size());
		point p;
		if(!read_point(points[size_t(point_index)], &p)) {
			return start;
		}
		std::vector<variant> moved{variant(snapped(p.x + dx)), variant(snapped(p.y + dy))};
		points[size_t(point_index)] = variant(&moved);
		return variant(&points);
	}
	return variant(snapped(start.as_int() + (var.type() == editor_variable_info::VAR_X ? dx : dy)));
}
} // namespace editor_handles

entity_ptr editor::edited_object() const
{
	if(!property_dialog_ || property_dialog_->get_entity_list().empty()) {
		return entity_ptr();
	}
	return property_dialog_->get_entity_list().front();
}

bool editor::variable_handle_press(const SDL_MouseButtonEvent &event)
{
	const entity_ptr e = edited_object();
	// This first lookup leaves handle_drag_ unchanged on a miss, and it also covers a null object.
	// The anchor must already hold the level position of the press.
	if(!editor_handles::variable_handle_at(e, anchorx_, anchory_, zoom_, nullptr)) {
		return false;
	}
	// The variable found next lies inside this editor info, so the info is held for as long as the
	// drag runs.
	handle_drag_.owner = e->editor_info();
	handle_drag_.variable = editor_handles::variable_handle_at(e, anchorx_, anchory_, zoom_, &handle_drag_.point_index);
	handle_drag_.start_value = e->get_value(handle_drag_.variable->name());
	// A right press on a point removes it as an undoable command and clears the drag, so nothing
	// follows the mouse afterwards. On a line, any button starts a drag.
	if(handle_drag_.variable->type() == editor_variable_info::VAR_POINTS && event.button == SDL_BUTTON_RIGHT) {
		const variant points = editor_handles::without_point(handle_drag_.start_value, handle_drag_.point_index);
		action_list undo, redo;
		generate_mutate_commands(e, handle_drag_.variable->name(), points, undo, redo);
		execute_command(as_one(redo), as_one(undo));
		handle_drag_ = handle_drag();
	}
	return true;
}

bool editor::variable_handle_dragged() const
{
	return handle_drag_.variable != nullptr;
}

void editor::drag_variable_handle(int mousex, int mousey)
{
	const entity_ptr e = edited_object();
	if(!handle_drag_.variable || !e) {
		return;
	}
	// The mouse is turned into a level position before the anchor is subtracted: at zoom 2 with
	// xpos_ 100, mouse 60 is level 220, which is 20 from an anchor at 200.
	const int dx = mousex * zoom_ + xpos_ - anchorx_, dy = mousey * zoom_ + ypos_ - anchory_;
	const variant value = editor_handles::dragged_value(*handle_drag_.variable, handle_drag_.start_value,
	                                                    handle_drag_.point_index, dx, dy, !editor::ctrl_held());
	action_list undo, redo;
	generate_mutate_commands(e, handle_drag_.variable->name(), value, undo, redo);
	// Applied to every level, kept out of the history: the release records
	// the whole drag as one step.
	execute_command(as_one(redo), as_one(undo));
	undo_.pop_back();
}

void editor::commit_variable_handle_drag()
{
	if(const entity_ptr e = edited_object()) {
		if(handle_drag_.variable) {
			const std::string name = handle_drag_.variable->name();
			// The object already holds the dragged value here, so the undo has to use the value
			// saved at the press.
			const variant now = e->get_value(name), start = handle_drag_.start_value;
			// The group makes the change to all targets a single undo step.
			begin_command_group();
			for(const auto &target : command_targets(e)) {
				const level_ptr lvl = target.first;
				const entity_ptr o = target.second;
				execute_command([this, lvl, o, name, now] { mutate_object_value(lvl, o, name, now); },
				                [this, lvl, o, name, start] { mutate_object_value(lvl, o, name, start); });
			}
			end_command_group();
		}
		property_dialog_->init();
	}
	// Clearing the variable is what ends the drag for variable_handle_dragged, and it happens even
	// if no object is being edited any more.
	handle_drag_.variable = nullptr;
	handle_drag_.owner.reset();
}

bool editor::points_adding_press(const SDL_MouseButtonEvent &event)
{
	if(event.button == SDL_BUTTON_LEFT && edited_object()) {
		// Keeps the mode and rebuilds the panel.
		add_point();
	} else {
		start_adding_points("");
	}
	// The press goes on to the common tail.
	return false;
}
