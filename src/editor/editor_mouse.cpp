// The editor's mouse buttons: resizing the level boundaries by an edge, the
// segment tool, the picker, the tile tools (rectangles, selection, magic
// wand, pencil, hex tiles), moving the tile selection and the wheel's zoom.
// What a press or release does with objects is the object steps'.

#include <algorithm>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "editor/editor_panels.hpp"
#include "graphics/raster.hpp"
#include "level/level.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace
{
bool object_tool(int tool)
{
	return tool == editor::TOOL_ADD_OBJECT || tool == editor::TOOL_SELECT_OBJECT;
}

bool within(int v, int low, int high)
{
	return v >= low && v <= high;
}

bool is_wheel(int button)
{
	return button == SDL_BUTTON_WHEELUP || button == SDL_BUTTON_WHEELDOWN;
}
} // namespace

// One set of flags for the whole program, shared by all editors. A press fills it,
// dragged_boundaries reads it and the release clears it; the reference lets callers assign to it.
editor::boundary_drag &editor::resizing_boundaries()
{
	static boundary_drag flags;
	return flags;
}

// The band is 6 screen pixels to each side, 12 level pixels at zoom 2. Near a corner two flags are
// set, and the drag then moves both edges.
editor::boundary_drag editor::edges_near(const rect &r, int x, int y, int zoom)
{
	// Each edge's band reaches e past both of its ends.
	const int e = 6 * zoom;
	const bool across = within(x, r.x() - e, r.x2() + e), down = within(y, r.y() - e, r.y2() + e);
	boundary_drag near;
	near.top = across && within(y, r.y() - e, r.y() + e);
	near.bottom = across && within(y, r.y2() - e, r.y2() + e);
	near.left = down && within(x, r.x() - e, r.x() + e);
	near.right = down && within(x, r.x2() - e, r.x2() + e);
	return near;
}

// Gives the rectangle a drag to (x, y) would make, without changing the level. The edge opposite
// the dragged one stays put, and a corner drag applies its two edges one after the other to the
// same rectangle.
rect editor::dragged_boundaries(const rect &bounds, int x, int y) const
{
	const boundary_drag &flags = resizing_boundaries();
	if(!flags.any()) {
		return bounds;
	}
	ASSERT_MSG(lvl_, "lvl_");
	const int sx = snap32(x), sy = snap32(y);
	const int sw = lvl_->segment_width(), sh = lvl_->segment_height();
	rect r = bounds;
	if(flags.left) {
		// The width takes up what the left edge gave: from x 0 and width 640, an edge at -32 gives
		// width 672.
		r = rect(sx, r.y(), r.w() + r.x() - sx, r.h());
		while(sw > 0 && r.w() % sw != 0) {
			r = rect(r.x() - 1, r.y(), r.w() + 1, r.h());
		}
	}
	if(flags.right) {
		r = rect(r.x(), r.y(), sx - r.x(), r.h());
		// Grows outward until the width is a whole number of segments: 672 with segments of 320
		// becomes 960. A segment width of 0 skips the loop before the remainder is computed, which
		// would otherwise divide by zero.
		while(sw > 0 && r.w() % sw != 0) {
			r = rect(r.x(), r.y(), r.w() + 1, r.h());
		}
	}
	if(flags.top) {
		r = rect(r.x(), sy, r.w(), r.h() + r.y() - sy);
		while(sh > 0 && r.h() % sh != 0) {
			r = rect(r.x(), r.y() - 1, r.w(), r.h() + 1);
		}
	}
	if(flags.bottom) {
		r = rect(r.x(), r.y(), r.w(), sy - r.y());
		while(sh > 0 && r.h() % sh != 0) {
			r = rect(r.x(), r.y(), r.w(), r.h() + 1);
		}
	}
	return r;
}

void editor::handle_mouse_button_down(const SDL_MouseButtonEvent &event)
{
	const int button = event.button;
	// The wheel acts on release, so its press is dropped here. The middle button counts only with
	// Alt.
	if(is_wheel(button) || (button == SDL_BUTTON_MIDDLE && !editor::alt_held())) {
		return;
	}
	// The press event's button decides, not the buttons held when the frame
	// gets to it: a press and release within one frame (a tap, a quick
	// click) holds none by then.
	int mx = 0, my = 0;
	get_mouse_state(&mx, &my);
	// The press point in level pixels: a view at 100, the mouse at 50 and zoom 2 give 200. It
	// stays until the next press, and the release measures its rectangles and moves from it.
	anchorx_ = xpos_ + mx * zoom_;
	anchory_ = ypos_ + my * zoom_;

	boundary_drag &edges = resizing_boundaries();
	const rect &bounds = lvl_->boundaries();
	edges = edges_near(bounds, anchorx_, anchory_, zoom_);
	if(edges.any()) {
		// The press only begins a resize.
		return;
	}

	// A release that ended a resize or a handle drag returns before clearing these flags, so each
	// press starts by clearing them.
	drawing_rect_ = false;
	dragging_ = false;
	stroking_ = false;

	// While points are being added to an object, the press goes to that instead of the current
	// tool.
	if(!adding_points_.empty()) {
		if(points_adding_press(event)) {
			return;
		}
	} else {
		switch(tool()) {
		case TOOL_EDIT_SEGMENTS:
			segment_press(button);
			break;
		case TOOL_PICKER:
			if(picker_press()) {
				return;
			}
			break;
		default:
			if(!tile_tools_press(event)) {
				return;
			}
			break;
		}
	}
	object_press_tail(event);
}

// True lets the caller go on to object_press_tail; false means object_press has dealt with the
// press completely.
bool editor::tile_tools_press(const SDL_MouseButtonEvent &event)
{
	if(!object_tool(tool_) && !tile_selection_.empty()) {
		const point cell(snap32(anchorx_) / 32, snap32(anchory_) / 32);
		// The binary search relies on tile_selection_ being sorted by point, which is why
		// select_tile_rect sorts before it stores a selection.
		if(std::binary_search(tile_selection_.begin(), tile_selection_.end(), cell)) {
			// A move of the selection begins instead of the tool's press.
			dragging_ = true;
			return true;
		}
	}
	const bool left = event.button == SDL_BUTTON_LEFT;
	const EDIT_TOOL t = tool();
	switch(t) {
	case TOOL_ADD_RECT:
	case TOOL_SELECT_RECT:
		// A leftover preview stays as it is.
		rect_preview_command_.reset();
		drawing_rect_ = true;
		last_preview_tile_rect_ = rect();
		break;
	case TOOL_PENCIL:
	case TOOL_EDIT_HEXES:
		stroking_ = true;
		// The left button adds and the others remove. Kept for the whole stroke, because later
		// steps know only that some button is held.
		stroke_adds_ = left;
		// The press paints its own point, which then becomes the sole entry of the stroke's list,
		// so stroke_step will not paint it again.
		paint_stroke_point(t == TOOL_EDIT_HEXES, left, point(anchorx_, anchory_));
		(t == TOOL_PENCIL ? pencil_stroke_points_ : hex_stroke_points_).assign(1, point(anchorx_, anchory_));
		break;
	case TOOL_ADD_OBJECT:
	case TOOL_SELECT_OBJECT:
		return !object_press(event);
	default:
		break;
	}
	return true;
}

// The first press inside the level selects a segment, and a later left or middle press on another
// one links or unlinks the two. The selection stays until a press outside the boundaries resets it
// to -1.
void editor::segment_press(int button)
{
	ASSERT_MSG(segment_dialog_, "segment_dialog_");
	const rect &bounds = lvl_->boundaries();
	if(!point_in_rect(point(anchorx_, anchory_), bounds)) {
		selected_segment_ = -1;
		segment_dialog_->set_segment(-1);
		return;
	}
	const int sw = lvl_->segment_width(), sh = lvl_->segment_height();
	if(sw <= 0 && sh <= 0) {
		// A level without segments has none to name.
		return;
	}
	// Segments count along x when they have a width, else along y. With bounds starting at 0 and a
	// width of 320, a press at 700 is in segment 2.
	const int seg = sw > 0 ? (anchorx_ - bounds.x()) / sw : (anchory_ - bounds.y()) / sh;
	if(selected_segment_ == -1) {
		selected_segment_ = seg;
		segment_dialog_->set_segment(seg);
	} else if((button == SDL_BUTTON_LEFT || button == SDL_BUTTON_MIDDLE) && seg != selected_segment_) {
		toggle_segment_link(selected_segment_, seg);
	}
}

// Adds `to` to the list of segments that may follow `from`, or takes it out when present. The list
// is read from the active level and the same result is written to every level.
void editor::toggle_segment_link(int from, int to)
{
	const variant key("segments_after_" + std::to_string(from));
	const variant vars = lvl_->vars().is_map() ? lvl_->vars() : variant(variant_map_type());
	std::vector<variant> links;
	if(vars[key].is_list()) {
		links = vars[key].as_list();
	}
	const auto found = std::find(links.begin(), links.end(), variant(to));
	if(found != links.end()) {
		links.erase(found);
	} else {
		links.push_back(variant(to));
	}
	const variant list(&links);
	action_list redo, undo;
	for(const level_ptr &lvl : levels_) {
		// The old and the changed variables are captured whole for each level, so undo and redo
		// just put one or the other back. Variables that are not a map are replaced by a map
		// holding only this key, and undo restores them.
		const variant old = lvl->vars();
		variant changed = old.is_map() ? old : variant(variant_map_type());
		changed = changed.add_attr(key, list);
		redo.push_back([lvl, changed] { lvl->set_vars(changed); });
		undo.push_back([lvl, old] { lvl->set_vars(old); });
	}
	execute_command([redo] { execute_functions(redo); }, [undo] { execute_functions(undo); });
}

// An object under the pointer wins over tiles. True ends the press; false lets the caller carry on
// with object_press_tail.
bool editor::picker_press()
{
	if(const entity_ptr highlighted = lvl_->editor_highlight()) {
		change_tool(TOOL_ADD_OBJECT);
		// The palette names a module's types with the module's prefix
		// ("e2e:box"); a placed object writes its type without it.
		const auto bare = [](const std::string &name) {
			const size_t colon = name.find(':');
			return colon == std::string::npos ? name : name.substr(colon + 1);
		};
		const std::string type = bare(highlighted->write()["type"].as_string());
		const std::vector<object_palette_entry> &palette = all_characters();
		for(size_t i = 0; i != palette.size(); ++i) {
			// Both names are compared without prefix, and the first match wins. With no match the
			// palette stays as it was, though the tool has changed and the press still counts as
			// handled.
			if(bare(palette[i].node["type"].as_string()) == type) {
				ASSERT_MSG(character_dialog_, "character_dialog_");
				character_dialog_->select_category(palette[i].category);
				character_dialog_->set_character(int(i));
				break;
			}
		}
		return true;
	}

	std::map<int, std::vector<std::string>> tiles;
	lvl_->get_all_tile_rect(anchorx_, anchory_, anchorx_, anchory_, tiles);
	// The map is ordered by its key, so the reverse search finds the highest layer with a tile in
	// it. With {"a"} at 1, {"b", "c"} at 3 and an empty list at 10, the pick is "c".
	const auto top =
	    std::find_if(tiles.rbegin(), tiles.rend(),
	                 [](const std::pair<const int, std::vector<std::string>> &layer) { return !layer.second.empty(); });
	if(top == tiles.rend()) {
		return false;
	}
	const std::string id = top->second.back();
	std::cerr << "picking tile: '" << id << "'\n";
	if(id.empty()) {
		return false;
	}
	const std::vector<tileset> &tilesets = all_tilesets();
	for(size_t i = 0; i != tilesets.size(); ++i) {
		if(tilesets[i].type != id) {
			continue;
		}
		ASSERT_MSG(tileset_dialog_, "tileset_dialog_");
		tileset_dialog_->select_category(tilesets[i].category);
		tileset_dialog_->set_tileset(int(i));
		std::cerr << "pick tile " << i << "\n";
		// Only the object adding tool is exchanged, so that the picked tile can be drawn at once;
		// other tools stay in use.
		if(tool_ == TOOL_ADD_OBJECT) {
			change_tool(TOOL_ADD_RECT);
		}
		return true;
	}
	return false;
}

// The corners may come in any order. A drag of at most 8 pixels both ways selects no cells, so
// without Shift it empties the selection, and with Shift it leaves the old cells.
void editor::select_tile_rect(int x1, int y1, int x2, int y2)
{
	tile_selection selection;
	if(editor::shift_held()) {
		selection = tile_selection_;
	}
	if(x2 < x1) {
		std::swap(x1, x2);
	}
	if(y2 < y1) {
		std::swap(y1, y2);
	}
	if(x2 - x1 > 8 || y2 - y1 > 8) {
		// The cell holding x2 is included: from 64 to 96 the loop runs from 2 to below 4, covering
		// cells 2 and 3.
		for(int cx = snap32(x1) / 32; cx < snap32(x2 + 32) / 32; ++cx) {
			for(int cy = snap32(y1) / 32; cy < snap32(y2 + 32) / 32; ++cy) {
				selection.push_back(point(cx, cy));
			}
		}
		// Needed with Shift above all, where new cells were appended after the old ones.
		std::sort(selection.begin(), selection.end());
	}
	const tile_selection old = tile_selection_;
	execute_command([this, selection] { set_selection(selection); }, [this, old] { set_selection(old); });
}

void editor::handle_mouse_button_up(const SDL_MouseButtonEvent &event)
{
	const int button = event.button;
	int mx = 0, my = 0;
	get_mouse_state(&mx, &my);
	const int x = xpos_ + mx * zoom_, y = ypos_ + my * zoom_;

	if(is_wheel(button) && mx < graphics::screen_width() - sidebar_width()) {
		if(button == SDL_BUTTON_WHEELUP) {
			zoom_in();
		} else {
			zoom_out();
		}
		return;
	}
	// A handle drag comes before a resize, and both before the tools. Each returns, so the current
	// tool never sees the release that ends one of them.
	if(variable_handle_dragged()) {
		commit_variable_handle_drag();
		return;
	}
	if(resizing_boundaries().any()) {
		finish_boundary_resize(x, y);
		return;
	}

	if(object_tool(tool_)) {
		object_release(event, x, y);
	} else if(dragging_) {
		// Cells the pointer travelled, truncated toward zero.
		move_selected_tiles((x - anchorx_) / 32, (y - anchory_) / 32);
	} else if(drawing_rect_) {
		finish_tile_rect(button, x, y);
	} else if(button == SDL_BUTTON_LEFT && tool() == TOOL_MAGIC_WAND) {
		// At the press point.
		select_magic_wand(anchorx_, anchory_);
	}
	dragging_ = false;
	drawing_rect_ = false;
	stroking_ = false;
}

// The new rectangle must be worked out before the flags are cleared, since dragged_boundaries
// reads them. They are cleared even when nothing changed, or the next release would be taken for
// another resize.
void editor::finish_boundary_resize(int x, int y)
{
	const rect resized = dragged_boundaries(lvl_->boundaries(), x, y);
	resizing_boundaries() = boundary_drag();
	if(resized == lvl_->boundaries()) {
		return;
	}
	begin_command_group();
	for(const level_ptr &lvl : levels_) {
		// Each level keeps its own old rectangle for undo, as the levels' boundaries may differ.
		const rect old = lvl->boundaries();
		execute_command([lvl, resized] { lvl->set_boundaries(resized); }, [lvl, old] { lvl->set_boundaries(old); });
	}
	end_command_group();
}

void editor::finish_tile_rect(int button, int x, int y)
{
	const EDIT_TOOL t = tool();
	const bool adding = button == SDL_BUTTON_LEFT && t == TOOL_ADD_RECT;
	const bool removing = button == SDL_BUTTON_RIGHT;
	// The background rebuild is held back while the preview is undone and the real edit made, so
	// both happen within one pause.
	lvl_->pause_background_tile_rebuilds();
	if(rect_preview_command_) {
		// The last preview goes, also when this release makes no rectangle
		// (Alt made the tool the picker): only a real rectangle stays, and
		// in the history.
		rect_preview_command_->undo_action();
		rect_preview_command_.reset();
	}
	// The preview is gone by now, so the edit starts from the tiles as they were before it. The
	// right button removes with either rectangle tool.
	if(adding) {
		add_tile_rect(anchorx_, anchory_, x, y);
	} else if(removing) {
		remove_tile_rect(anchorx_, anchory_, x, y);
	}
	lvl_->resume_background_tile_rebuilds();
	if(button == SDL_BUTTON_LEFT && t == TOOL_SELECT_RECT) {
		select_tile_rect(anchorx_, anchory_, x, y);
	}
}

// Paints the pointer's present position if a stroke is under way and a button is held. A tool
// changed in mid-stroke paints nothing.
void editor::stroke_step(int mousex, int mousey, int buttons)
{
	if(!stroking_ || buttons == 0) {
		return;
	}
	const EDIT_TOOL t = tool();
	if(t != TOOL_PENCIL && t != TOOL_EDIT_HEXES) {
		return;
	}
	const point p(xpos_ + zoom_ * mousex, ypos_ + zoom_ * mousey);
	std::vector<point> &painted = t == TOOL_PENCIL ? pencil_stroke_points_ : hex_stroke_points_;
	// Compares exact points, not tiles, against the whole stroke: a pointer at rest or back on an
	// old spot adds no further edit.
	if(std::find(painted.begin(), painted.end(), p) != painted.end()) {
		return;
	}
	painted.push_back(p);
	// The whole stroke adds, or removes, as its press did.
	paint_stroke_point(t == TOOL_EDIT_HEXES, stroke_adds_, p);
}

// Passes the point as both corners, so the rectangle functions handle the smallest possible area.
void editor::paint_stroke_point(bool hexes, bool add, const point &p)
{
	if(hexes) {
		if(add) {
			add_hex_tile_rect(p.x, p.y, p.x, p.y);
		} else {
			remove_hex_tile_rect(p.x, p.y, p.x, p.y);
		}
	} else if(add) {
		add_tile_rect(p.x, p.y, p.x, p.y);
	} else {
		remove_tile_rect(p.x, p.y, p.x, p.y);
	}
}
