#pragma once
// The editor's tests drive it through its public operations, as the level
// runner does, and come here only for states those operations never reach:
// an index past the palette or the tilesets, another screen size than
// "data/editor.cfg" gave, a history emptied between the cases of a table, a
// save's mark without a write, a forgotten ghost list, a drag's anchor and a
// chosen segment without a mouse press, another active level for a call.

#include <utility>

#include "editor/editor.hpp"

struct editor_test_access {
	static void set_object_index(editor &e, int index) { e.cur_object_ = index; }
	static void set_tileset_index(editor &e, int index) { e.cur_tileset_ = index; }
	static void set_xres(editor &e, int xres) { e.xres_ = xres; }
	static void clear_history(editor &e)
	{
		e.undo_.clear();
		e.redo_.clear();
		e.level_changed_ = 0;
	}
	static void mark_saved(editor &e)
	{
		e.level_changed_ = 0;
		e.saved_position_ = e.history_position();
	}
	static void forget_ghosts(editor &e) { e.ghost_objects_.clear(); }
	static void set_anchor(editor &e, int x, int y)
	{
		e.anchorx_ = x;
		e.anchory_ = y;
	}
	static void select_segment(editor &e, int segment) { e.selected_segment_ = segment; }
	// The level the edits go to, for one call; the old one is returned.
	static level_ptr set_active_level(editor &e, level_ptr lvl)
	{
		std::swap(e.lvl_, lvl);
		return lvl;
	}
	static void forget_mouse(editor &e) { e.prev_mousex_ = e.prev_mousey_ = -1; }
};

// Zooms as the keys do, one step at a time, to that zoom (1, 2, 4 or 8).
inline void zoom_to(editor &e, int zoom)
{
	while(e.zoom() < zoom) {
		e.zoom_out();
	}
	while(e.zoom() > zoom) {
		e.zoom_in();
	}
}
