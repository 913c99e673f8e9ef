// The editor's keyboard commands. A key is tested against a fixed sequence
// of conditions, so one key may do two things (F) and a few keys end the
// sequence; the key is never claimed, so the game loop sees it too. Shift is
// never tested: Shift+= is "=".

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "core/geometry.hpp"
#include "core/png_writer.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "editor/editor_panels.hpp"
#include "graphics/raster.hpp"
#include "level/level.hpp"
#include "objects/collision_utils.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "tiles/object_collision.hpp"

namespace
{
// Sorts ascending, so after std::sort the front of the list is the object with the lowest zsub
// order and the back the one with the highest. Objects with equal orders may come out either way
// round.
bool compare_zsub_order(const entity_ptr &a, const entity_ptr &b)
{
	return a->zsub_order() < b->zsub_order();
}
} // namespace

void editor::handle_key_press(const SDL_KeyboardEvent &event)
{
	const SDLKey key = event.keysym.sym;
	const bool ctrl = (event.keysym.mod & KMOD_CTRL) != 0;
	const bool alt = (event.keysym.mod & KMOD_ALT) != 0;

	// With two or more levels Alt+E ends the sequence at once, so no later test sees the key.
	if(key == SDLK_e && alt && levels_.size() >= 2) {
		done_ = true;
		return;
	}
	if(key == SDLK_s && alt) {
		// Reported on standard error either way; the editor goes on.
		(void)save_screenshot(preferences::user_data_path() + "screenshot.png", 5);
	}
	if(key == SDLK_1 && ctrl) {
		duplicate_selected_objects();
	}
	if(key == SDLK_u) {
		undo_command();
	}
	// Plain R redoes. Ctrl is excluded here because Ctrl+R is the restart tested further down.
	if(key == SDLK_r && !ctrl) {
		redo_command();
	}
	if(key == SDLK_z) {
		zoom_in();
	}
	if(key == SDLK_h) {
		preferences::toggle_debug_hitboxes();
	}

	// The keypad moves in steps of 2 level pixels. Up is negative y, so keypad 8 gives (0, -2).
	const std::pair<SDLKey, point> nudges[] = {
	    {SDLK_KP8, point(0, -2)}, {SDLK_KP5, point(0, 2)}, {SDLK_KP4, point(-2, 0)}, {SDLK_KP6, point(2, 0)}};
	for(const auto &nudge : nudges) {
		if(key == nudge.first) {
			nudge_selected_objects(nudge.second);
		}
	}
	// Restacking needs at least two objects: it moves one past the others, and
	// restack_selected_objects takes the front and back of the selection without testing for an
	// empty one.
	if((key == SDLK_MINUS || key == SDLK_EQUALS) && lvl_->editor_selection().size() >= 2) {
		restack_selected_objects(key == SDLK_EQUALS);
	}

	if(key == SDLK_x) {
		zoom_out();
	}
	if(key == SDLK_f) {
		lvl_->set_show_foreground(!lvl_->show_foreground());
	}
	if(key == SDLK_b) {
		lvl_->set_show_background(!lvl_->show_background());
	}
	// The two deletions are independent. With an object tool in use and both objects and tiles
	// selected, one key press deletes both.
	const bool deleting = key == SDLK_BACKSPACE || key == SDLK_DELETE;
	if(deleting && (tool_ == TOOL_ADD_OBJECT || tool_ == TOOL_SELECT_OBJECT) && !lvl_->editor_selection().empty()) {
		delete_selected_objects();
	}
	if(deleting && !tile_selection_.empty()) {
		delete_selected_tiles();
	}
	// O, with or without Ctrl: the level chooser.
	if(key == SDLK_o) {
		editor_menu_dialog_->open_level();
		return;
	}
	// Plain S and Alt+S stop here, the latter after its screenshot above. With Ctrl and Alt both
	// held the screenshot is taken and the level saved as well.
	if(key == SDLK_s) {
		if(!ctrl) {
			return;
		}
		save_level();
	}
	if(key == SDLK_f) {
		toggle_facing();
	}
	if(key == SDLK_i) {
		toggle_upside_down();
	}
	// The restart applies only when there are exactly two levels and the active one is the last of
	// them.
	if(key == SDLK_r) {
		if(!ctrl || levels_.size() != 2 || lvl_ != levels_.back()) {
			return;
		}
		reset_playing_level(true);
	}
	if(key == SDLK_c) {
		centre_on_colliding_object();
	}
}

// Works on a copy of the selection, so the loop does not depend on the level's own list while
// objects move. All the moves go into one command group.
void editor::nudge_selected_objects(const point &by)
{
	const std::vector<entity_ptr> selection = lvl_->editor_selection();
	begin_command_group();
	for(const entity_ptr &e : selection) {
		move_object_by(e, by.x, by.y);
	}
	end_command_group();
}

// Moves a single object: raising puts the lowest just above the highest, lowering puts the highest
// just below the lowest. With orders 3, 5 and 9, raising turns 3 into 10 and lowering turns 9 into
// 2. The selection must not be empty.
void editor::restack_selected_objects(bool raise)
{
	std::vector<entity_ptr> sel = lvl_->editor_selection();
	std::sort(sel.begin(), sel.end(), compare_zsub_order);
	const int lowest_z = sel.front()->zsub_order(), highest_z = sel.back()->zsub_order();
	const std::string label = (raise ? sel.front() : sel.back())->label();
	const int to = raise ? highest_z + 1 : lowest_z - 1, from = raise ? lowest_z : highest_z;
	begin_command_group();
	// The object is looked up by label in each level, so its counterparts get the same order. Undo
	// gives them all the order read from the active level's object.
	for(const level_ptr &lvl : levels_) {
		if(const entity_ptr o = lvl->get_entity_by_label(label)) {
			execute_command([o, to] { o->set_zsub_order(to); }, [o, from] { o->set_zsub_order(from); });
		}
	}
	end_command_group();
}

// Stops at the first colliding object in the order of get_chars(). When none collides the view
// stays where it is.
void editor::centre_on_colliding_object()
{
	for(const entity_ptr &e : lvl_->get_chars()) {
		if(entity_collides_with_level(*lvl_, *e, MOVE_NONE)) {
			xpos_ = e->x() - graphics::screen_width() / 2;
			ypos_ = e->y() - graphics::screen_height() / 2;
			break;
		}
	}
}

void editor::toggle_facing()
{
	face_right_ = !face_right_;
	if(character_dialog_) {
		character_dialog_->init();
	}
}

void editor::toggle_upside_down()
{
	upside_down_ = !upside_down_;
	if(character_dialog_) {
		character_dialog_->init();
	}
}
