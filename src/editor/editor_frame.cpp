// The editor's part of each frame and of each input event: the side panels'
// steps, panning with the middle button, dragging the selection, the ghost
// copies of the object under the mouse, strokes, the dispatch of events to
// the editor's dialogs and handlers, and the camera's scrolling and zoom.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "editor/editor.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "editor/editor_mode_dialog.hpp"
#include "editor/editor_panels.hpp"
#include "editor/editor_resolution_manager.hpp"
#include "editor/external_text_editor.hpp"
#include "graphics/raster.hpp"
#include "gui/dialog.hpp"
#include "input/key_state.hpp"
#include "level/level.hpp"
#include "objects/collision_utils.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_events.hpp"
#include "tiles/object_collision.hpp"
#include "values/variant.hpp"

namespace
{
// Fires an event on the ghosts alone: the level's objects are the ghosts
// while it runs.
class ghost_scope
{
public:
	// For the life of a scope the caller's vector holds the level's real objects, because
	// construction and destruction each swap the two lists. Code inside a scope must not use that
	// vector as the ghost list, and the scope has to end before anything looks for the real
	// objects in the level.
	ghost_scope(level &lvl, std::vector<entity_ptr> &ghosts) : lvl_(lvl), ghosts_(ghosts) { lvl_.swap_chars(ghosts_); }
	~ghost_scope() { lvl_.swap_chars(ghosts_); }
	ghost_scope(const ghost_scope &) = delete;
	ghost_scope &operator=(const ghost_scope &) = delete;

private:
	level &lvl_;
	std::vector<entity_ptr> &ghosts_;
};
} // namespace

bool editor::ctrl_held()
{
	return (gui::text_editor_widget::modifiers() & KMOD_CTRL) != 0;
}

bool editor::shift_held()
{
	return (gui::text_editor_widget::modifiers() & KMOD_SHIFT) != 0;
}

bool editor::alt_held()
{
	return (gui::text_editor_widget::modifiers() & KMOD_ALT) != 0;
}

std::function<int(int *, int *)> &editor::mouse_reader()
{
	static std::function<int(int *, int *)> reader;
	return reader;
}

// Converts window pixels to screen coordinates: with a virtual width of 1600 and a screen width of
// 800, a mouse at 400 is reported at 200. The lower limit of 1 avoids a division by zero. A
// function installed through mouse_reader takes SDL's place.
int editor::get_mouse_state(int *x, int *y)
{
	int mx = 0, my = 0;
	const int buttons = mouse_reader() ? mouse_reader()(&mx, &my) : SDL_GetMouseState(&mx, &my);
	*x = mx * graphics::screen_width() / std::max(1, preferences::virtual_screen_width());
	*y = my * graphics::screen_height() / std::max(1, preferences::virtual_screen_height());
	return buttons & 0xff;
}

void editor::set_pos(int x, int y)
{
	xpos_ = x;
	ypos_ = y;
}

void editor::process()
{
	finish_stats_download();
	if(code_dialog_) {
		code_dialog_->process();
	}
	if(external_code_editor_) {
		external_code_editor_->pump();
	}
	if(layers_dialog_) {
		layers_dialog_->process();
	}
	if(external_code_editor_ && external_code_editor_->replace_in_game_editor() && editor_menu_dialog_) {
		const std::vector<entity_ptr> &selection = lvl_->editor_selection();
		const std::string type =
		    selection.empty() ? std::string() : selection.back()->get_value("type").as_string_or_default("");
		editor_menu_dialog_->set_code_button_text(type.empty() ? std::string() : "edit " + type);
	}
	editor_mode_dialog_->refresh_tool_highlight();
	if(code_dialog_) {
		set_code_panel(code_dialog_);
		// While the code panel has the keyboard the frame ends here, so ghosts, panning, dragging,
		// strokes and the background tile rebuild all wait.
		if(code_dialog_->has_keyboard_focus()) {
			return;
		}
	}

	process_ghost_objects();

	int mx = 0, my = 0;
	const int buttons = get_mouse_state(&mx, &my);
	if(buttons == 0) {
		drawing_rect_ = false;
	}
	// A previous position of -1 means there is none to measure from. The camera moves against the
	// mouse, scaled by the zoom, so the level point under the cursor stays there: at zoom 2 with
	// xpos_ 100, mouse 50 is level 200; moving to 60 makes xpos_ 80, and 80 + 120 is 200 again.
	if(prev_mousex_ != -1 && prev_mousey_ != -1 && (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE))) {
		xpos_ -= (mx - prev_mousex_) * zoom_;
		ypos_ -= (my - prev_mousey_) * zoom_;
	}
	prev_mousex_ = mx;
	prev_mousey_ = my;

	const EDIT_TOOL current = tool();
	const bool object_tools = current == TOOL_ADD_OBJECT || current == TOOL_SELECT_OBJECT;
	// Computed after panning, so that the hit tests below use the camera position of this frame.
	const int level_x = xpos_ + zoom_ * mx, level_y = ypos_ + zoom_ * my;
	// A dragged handle follows the mouse, with or without a button held,
	// until the next release; the objects stay where they are meanwhile.
	const bool handle_dragged = property_dialog_ && variable_handle_dragged();
	if(handle_dragged) {
		drag_variable_handle(mx, my);
	}
	if(object_tools && !handle_dragged) {
		if(buttons != 0) {
			if(lvl_->editor_highlight()) {
				for(const level_ptr &lvl : levels_) {
					lvl->set_editor_dragging_objects();
				}
				if(mx < editor_mode_dialog_->x()) {
					drag_selected_objects(mx, my);
				}
			} else if(drawing_rect_) {
				preview_tile_rect(mx, my);
			}
		} else {
			// The ghosts leave the level for the hit test, so that it finds a real object and not
			// a copy lying over it. They are put back before the highlight is set.
			remove_ghost_objects();
			const entity_ptr found = lvl_->get_next_character_at_point(level_x, level_y, xpos_, ypos_);
			for(const entity_ptr &g : ghost_objects_) {
				lvl_->add_character(g);
			}
			lvl_->set_editor_highlight(found);
			// A ghost is made only when none exists. Moving straight from one object to another
			// therefore keeps the old ghosts until a frame finds nothing under the mouse.
			if(ghost_objects_.empty() && found && !found->is_human() && !playing_level_active()) {
				const entity_ptr ghost = found->backup();
				ghost->set_random_label();
				if(!entity_collides_with_level(*lvl_, *ghost, MOVE_NONE)) {
					// The ghost has to be in the list before the scope swaps that list into the
					// level, or its start event would run in a level without it.
					ghost_objects_.push_back(ghost);
					lvl_->add_character(ghost);
					const ghost_scope alone(*lvl_, ghost_objects_);
					ghost->handle_event(OBJECT_EVENT_START_LEVEL);
				}
			} else if(!ghost_objects_.empty() && !found) {
				remove_ghost_objects();
				ghost_objects_.clear();
			}
		}
	} else if(!object_tools) {
		if(drawing_rect_ && !handle_dragged) {
			preview_tile_rect(mx, my);
		}
		if(current == TOOL_PICKER) {
			lvl_->set_editor_highlight(lvl_->get_next_character_at_point(level_x, level_y, xpos_, ypos_));
		} else {
			lvl_->set_editor_highlight(entity_ptr());
		}
		remove_ghost_objects();
		ghost_objects_.clear();
	}
	stroke_step(mx, my, buttons);

	for(const level_ptr &lvl : levels_) {
		lvl->complete_rebuild_tiles_in_background();
	}
}

void editor::process_ghost_objects()
{
	if(playing_level_active() || ghost_objects_.empty()) {
		return;
	}
	{
		// The inner block ends the scope before the clean-up below, which needs ghost_objects_ to
		// hold the ghosts again.
		const ghost_scope alone(*lvl_, ghost_objects_);
		// A copy, because processing a ghost or handling its event may change the level's list
		// during the loop.
		const std::vector<entity_ptr> ghosts = lvl_->get_chars();
		for(const entity_ptr &g : ghosts) {
			g->process(*lvl_);
		}
		for(const entity_ptr &g : ghosts) {
			g->handle_event(OBJECT_EVENT_DRAW);
		}
	}
	std::vector<entity_ptr> alive;
	for(const entity_ptr &g : ghost_objects_) {
		if(g->destroyed()) {
			lvl_->remove_character(g);
		} else {
			alive.push_back(g);
		}
	}
	ghost_objects_.swap(alive);
}

// Takes the ghosts out of the level but leaves ghost_objects_ as it is, so a caller can add them
// back. To drop them for good, call this first and clear the list afterwards.
void editor::remove_ghost_objects()
{
	for(const entity_ptr &g : ghost_objects_) {
		lvl_->remove_character(g);
	}
}

bool editor::handle_event(const SDL_Event &event, bool swallowed)
{
	// No command, save or rectangle may take a ghost for a real object: the
	// ghosts are out of the level while the event is handled, and come back
	// (going on where they were) unless the handling dropped them.
	remove_ghost_objects();
	std::vector<entity_ptr> ghosts;
	ghosts.swap(ghost_objects_);
	// Remembered because handling the event may switch levels, and the old ghosts must not be
	// added to a different one.
	const level_ptr ghost_level = lvl_;
	const bool claimed = dispatch_event(event, swallowed);
	if(ghost_objects_.empty() && lvl_ == ghost_level && !playing_level_active()) {
		for(const entity_ptr &g : ghosts) {
			lvl_->add_character(g);
		}
		ghost_objects_.swap(ghosts);
	}
	return claimed;
}

bool editor::dispatch_event(const SDL_Event &event, bool swallowed)
{
	// Read before any dialog sees the event, since handling it can change the focus or close the
	// dialog. A press or release that began with a focused dialog is then not also applied to the
	// level.
	const bool dialog_started_with_focus =
	    (code_dialog_ && code_dialog_->has_focus()) || (current_dialog_ && current_dialog_->has_focus());
	// The code panel is offered even events that were already swallowed; the other dialogs are
	// not. After that the first dialog to claim an event hides it from those behind it.
	if(code_dialog_ && code_dialog_->process_event(event, swallowed)) {
		return true;
	}
	if(swallowed) {
		return true;
	}
	if(editor_menu_dialog_->process_event(event, false) || editor_mode_dialog_->process_event(event, false) ||
	   (current_dialog_ && current_dialog_->process_event(event, false)) ||
	   (layers_dialog_ && layers_dialog_->process_event(event, false))) {
		return true;
	}

	switch(event.type) {
	case SDL_KEYDOWN:
		if(event.key.keysym.sym == SDLK_ESCAPE) {
			// Claimed either way: a cancelled question keeps the editor open.
			if(confirm_quit(true)) {
				done_ = true;
			}
			return true;
		}
		handle_key_press(event.key);
		break;
	case SDL_MOUSEBUTTONDOWN:
		if(!dialog_started_with_focus) {
			handle_mouse_button_down(event.button);
		}
		break;
	case SDL_MOUSEBUTTONUP:
		if(!dialog_started_with_focus) {
			handle_mouse_button_up(event.button);
		}
		break;
	case SDL_QUIT:
		// Closing the window asks first; a cancelled question keeps it open.
		// Once leaving (a request made while the question was shown is
		// queued again), nothing is asked twice.
		if(!done_ && !confirm_quit(true)) {
			return true;
		}
		done_ = true;
		break;
	case SDL_VIDEORESIZE: {
		const int w = event.resize.w, h = event.resize.h;
		int flags = SDL_OPENGL | SDL_RESIZABLE;
		if(preferences::fullscreen()) {
			flags |= SDL_FULLSCREEN;
		}
		// The new size is recorded and the dialogs are moved only if the mode change succeeds;
		// otherwise the old layout stays.
		if(graphics::set_video_mode(w, h, 0, flags)) {
			editor_resolution_manager::resized(w, h);
			preferences::set_actual_screen_width(w);
			preferences::set_actual_screen_height(h);
			position_dialogs();
		}
		break;
	}
	default:
		break;
	}
	return false;
}

void editor::handle_scrolling()
{
	if(code_dialog_ && code_dialog_->has_keyboard_focus()) {
		return;
	}
	// Steps grow with the zoom, so the view moves equally far on the screen at every zoom. At zoom
	// 1 a call scrolls 24 level units, or 24 + 384 = 408 with keypad 0 held; at zoom 2 these are
	// 48 and 816. Opposite arrows cancel out.
	const int step = 24 * zoom_, leap = 384 * zoom_;
	const bool far = key_[SDLK_KP0];
	if(key_[SDLK_LEFT]) {
		xpos_ -= step + (far ? leap : 0);
	}
	if(key_[SDLK_RIGHT]) {
		xpos_ += step + (far ? leap : 0);
	}
	if(key_[SDLK_UP]) {
		ypos_ -= step + (far ? leap : 0);
	}
	if(key_[SDLK_DOWN]) {
		ypos_ += step + (far ? leap : 0);
	}
}

void editor::zoom_in()
{
	// Halving stops at 1, because the overlay divides by zoom_ and must never meet a zero.
	if(zoom_ > 1) {
		zoom_ /= 2;
	}
}

void editor::zoom_out()
{
	// Starting from 1 the zoom runs through 2 and 4 to 8, where doubling stops.
	if(zoom_ <= 7) {
		zoom_ *= 2;
	}
}

bool editor::has_keyboard_focus() const
{
	if(code_dialog_ && code_dialog_->has_keyboard_focus()) {
		return true;
	}
	return current_dialog_ && current_dialog_->has_focus();
}
