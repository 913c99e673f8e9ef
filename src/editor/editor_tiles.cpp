// The editor's tile commands: filling and emptying rectangles of tile and
// hex layers, the preview of a dragged rectangle, deleting and moving the
// selected tiles and selecting solid regions. Each builds one redo and one
// undo action over every level the editor holds; every change of tiles asks
// the level for a background rebuild of its tile drawing data, in both
// directions.

#include <algorithm>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "editor/editor_panels.hpp"
#include "hex/hex_object.hpp"
#include "hex/hex_tile.hpp"
#include "level/hex_layer.hpp"
#include "level/level.hpp"
#include "level/rect_cells.hpp"
#include "tiles/tile_map.hpp"

namespace
{
// The hex layer the editor paints.
const int HEX_ZORDER = -1000;

typedef std::map<int, std::vector<std::string>> layer_ids;

boost::function<void()> joined(const editor::action_list &actions)
{
	return [actions] { editor::execute_functions(actions); };
}

void order_corners(int &x1, int &y1, int &x2, int &y2)
{
	if(x2 < x1) {
		std::swap(x1, x2);
	}
	if(y2 < y1) {
		std::swap(y1, y2);
	}
}

// The shift of a layer moving at speed percent of the camera at pos.
int parallax_offset(int speed, int pos)
{
	return (100 - speed) * pos / 100;
}

boost::function<void()> rebuild(const level_ptr &lvl, const std::vector<int> &layers)
{
	return [lvl, layers] { lvl->start_rebuild_tiles_in_background(layers); };
}

boost::function<void()> rebuild_hex(const level_ptr &lvl, int zorder)
{
	return [lvl, zorder] { lvl->rebuild_hex_tile_layer(std::vector<int>(1, zorder)); };
}

boost::function<void()> write_ids(const level_ptr &lvl, int zorder, int x1, int y1, int x2, int y2,
                                  const std::vector<std::string> &ids)
{
	return [=] { lvl->add_tile_rect_vector(zorder, x1, y1, x2, y2, ids); };
}

const std::vector<std::string> one_empty_id(1);
const std::vector<std::string> filler_id(1, HEX_FILLER_CODE);
} // namespace

void editor::add_tile_rect(int zorder, const std::string &tile_id, int x1, int y1, int x2, int y2)
{
	order_corners(x1, y1, x2, y2);
	action_list redo, undo;
	const std::vector<int> layer(1, zorder);
	for(const level_ptr &lvl : levels_) {
		std::vector<std::string> old;
		lvl->get_tile_rect(zorder, x1, y1, x2, y2, old);
		redo.push_back([=] { lvl->add_tile_rect(zorder, x1, y1, x2, y2, tile_id); });
		undo.push_back(write_ids(lvl, zorder, x1, y1, x2, y2, old));
		redo.push_back(rebuild(lvl, layer));
		undo.push_back(rebuild(lvl, layer));
	}
	execute_command(joined(redo), joined(undo));
	if(layers_dialog_) {
		layers_dialog_->init();
	}
}

void editor::add_tile_rect(int x1, int y1, int x2, int y2)
{
	const tileset &ts = all_tilesets()[size_t(cur_tileset_)];
	const int ox = parallax_offset(ts.x_speed, xpos_), oy = parallax_offset(ts.y_speed, ypos_);
	add_tile_rect(ts.zorder, ts.type, x1 + ox, y1 + oy, x2 + ox, y2 + oy);
	for(const level_ptr &lvl : levels_) {
		lvl->set_tile_layer_speed(ts.zorder, ts.x_speed, ts.y_speed);
	}
}

void editor::remove_tile_rect(int x1, int y1, int x2, int y2)
{
	// Shifted by the current tileset's parallax, as a fill with it would
	// be, although every visible layer is emptied.
	const tileset &ts = all_tilesets()[size_t(cur_tileset_)];
	const int ox = parallax_offset(ts.x_speed, xpos_), oy = parallax_offset(ts.y_speed, ypos_);
	x1 += ox;
	x2 += ox;
	y1 += oy;
	y2 += oy;
	order_corners(x1, y1, x2, y2);
	action_list redo, undo;
	for(const level_ptr &lvl : levels_) {
		layer_ids layers;
		lvl->get_all_tile_rect(x1, y1, x2, y2, layers);
		for(const auto &layer : layers) {
			undo.push_back(write_ids(lvl, layer.first, x1, y1, x2, y2, layer.second));
			redo.push_back(write_ids(lvl, layer.first, x1, y1, x2, y2, one_empty_id));
		}
		undo.push_back(rebuild(lvl, std::vector<int>()));
		redo.push_back(rebuild(lvl, std::vector<int>()));
	}
	execute_command(joined(redo), joined(undo));
}

void editor::add_hex_tile_rect(int x1, int y1, int x2, int y2)
{
	const std::vector<hex::hex_tile_ptr> &types = hex::hex_object::get_editor_tiles();
	if(cur_hex_tileset_ < 0 || size_t(cur_hex_tileset_) >= types.size()) {
		return;
	}
	order_corners(x1, y1, x2, y2);
	const std::string name = types[size_t(cur_hex_tileset_)]->get_editor_info().type;
	action_list redo, undo;
	for(const level_ptr &lvl : levels_) {
		std::vector<std::string> old;
		lvl->get_hex_tile_rect(HEX_ZORDER, x1, y1, x2, y2, old);
		// Where the layer had no cell, the undo leaves a filler cell (the
		// layer keeps the size the fill gave it), not an empty code.
		std::replace(old.begin(), old.end(), std::string(), std::string(HEX_FILLER_CODE));
		redo.push_back([=] { lvl->add_hex_tile_rect(HEX_ZORDER, x1, y1, x2, y2, name); });
		undo.push_back([=] { lvl->add_hex_tile_rect_vector(HEX_ZORDER, x1, y1, x2, y2, old); });
		redo.push_back(rebuild_hex(lvl, HEX_ZORDER));
		undo.push_back(rebuild_hex(lvl, HEX_ZORDER));
	}
	execute_command(joined(redo), joined(undo));
	if(layers_dialog_) {
		layers_dialog_->init();
	}
}

void editor::remove_hex_tile_rect(int x1, int y1, int x2, int y2)
{
	order_corners(x1, y1, x2, y2);
	action_list redo, undo;
	for(const level_ptr &lvl : levels_) {
		layer_ids layers;
		lvl->get_all_hex_tile_rect(x1, y1, x2, y2, layers);
		for(const auto &layer : layers) {
			const int zorder = layer.first;
			const std::vector<std::string> ids = layer.second;
			undo.push_back([=] { lvl->add_hex_tile_rect_vector(zorder, x1, y1, x2, y2, ids); });
			// Only the cells that hold a tile lose it, and become filler
			// cells as those a layer grows by: writing a cell where the layer
			// has none would grow it, and an empty code names no type.
			size_t i = 0;
			rect_cells::for_each(rect_cells::hex_cells(x1, y1, x2, y2), [&](int x, int y) {
				if(i < ids.size() && !ids[i].empty() && ids[i] != HEX_FILLER_CODE) {
					redo.push_back([=] { lvl->add_hex_tile_rect_vector(zorder, x, y, x, y, filler_id); });
				}
				++i;
			});
		}
		// The emptied hex cells are built again, as after a fill.
		for(const auto &layer : layers) {
			undo.push_back(rebuild_hex(lvl, layer.first));
			redo.push_back(rebuild_hex(lvl, layer.first));
		}
		undo.push_back(rebuild(lvl, std::vector<int>()));
		redo.push_back(rebuild(lvl, std::vector<int>()));
	}
	execute_command(joined(redo), joined(undo));
}

void editor::preview_tile_rect(int mousex, int mousey)
{
	int mx = 0, my = 0;
	const int buttons = get_mouse_state(&mx, &my);
	const int curx = xpos_ + mousex * zoom_, cury = ypos_ + mousey * zoom_;
	const rect r = rect::from_coordinates(snap32(std::min(anchorx_, curx)), snap32(std::min(anchory_, cury)),
	                                      snap32(std::max(anchorx_, curx)) + 31, snap32(std::max(anchory_, cury)) + 31);
	if(r == last_preview_tile_rect_) {
		return;
	}
	if(tool() == TOOL_ADD_RECT) {
		lvl_->pause_background_tile_rebuilds();
		if(rect_preview_command_) {
			rect_preview_command_->undo_action();
		}
		if(buttons == SDL_BUTTON(SDL_BUTTON_LEFT)) {
			add_tile_rect(anchorx_, anchory_, curx, cury);
		} else {
			remove_tile_rect(anchorx_, anchory_, curx, cury);
		}
		rect_preview_command_.reset(new executable_command(undo_.back()));
		undo_.pop_back();
		lvl_->resume_background_tile_rebuilds();
	}
	last_preview_tile_rect_ = r;
}

void editor::select_magic_wand(int x, int y)
{
	tile_selection selection;
	if(editor::ctrl_held()) {
		selection = tile_selection_;
	}
	const std::vector<point> region = lvl_->solid_tile_region_at(x, y);
	selection.insert(selection.end(), region.begin(), region.end());
	// Kept in order: a press finds its cell in the selection by bisection.
	std::sort(selection.begin(), selection.end());
	const tile_selection old = tile_selection_;
	execute_command([this, selection] { set_selection(selection); }, [this, old] { set_selection(old); });
}

void editor::set_selection(const tile_selection &selection)
{
	tile_selection_ = selection;
}

void editor::delete_selected_tiles()
{
	action_list redo, undo;
	for(const level_ptr &lvl : levels_) {
		for(const point &cell : tile_selection_) {
			const int x = cell.x * 32, y = cell.y * 32;
			redo.push_back([lvl, x, y] { lvl->clear_tile_rect(x, y, x, y); });
			layer_ids layers;
			lvl->get_all_tile_rect(x, y, x, y, layers);
			for(const auto &layer : layers) {
				undo.push_back(write_ids(lvl, layer.first, x, y, x, y, layer.second));
			}
		}
		undo.push_back(rebuild(lvl, std::vector<int>()));
		redo.push_back(rebuild(lvl, std::vector<int>()));
	}
	execute_command(joined(redo), joined(undo));
}

void editor::move_selected_tiles(int dx, int dy)
{
	std::cerr << "MAKE DIFF: " << dx << "," << dy << "\n";
	const tile_selection &cells = tile_selection_;
	action_list redo, undo;
	for(const level_ptr &lvl : levels_) {
		const auto src = [](const point &p) { return point(p.x * 32, p.y * 32); };
		const auto dst = [dx, dy](const point &p) { return point((p.x + dx) * 32, (p.y + dy) * 32); };
		for(const point &p : cells) {
			const point d = dst(p);
			undo.push_back([lvl, d] { lvl->clear_tile_rect(d.x, d.y, d.x, d.y); });
		}
		// Every source and target cell is emptied before the sources are
		// written to their targets, so overlapping cells keep their tiles.
		action_list writes;
		for(const point &p : cells) {
			for(const point &c : {src(p), dst(p)}) {
				layer_ids layers;
				lvl->get_all_tile_rect(c.x, c.y, c.x, c.y, layers);
				for(const auto &layer : layers) {
					undo.push_back(write_ids(lvl, layer.first, c.x, c.y, c.x, c.y, layer.second));
					redo.push_back(write_ids(lvl, layer.first, c.x, c.y, c.x, c.y, one_empty_id));
				}
			}
			const point s = src(p), d = dst(p);
			layer_ids layers;
			lvl->get_all_tile_rect(s.x, s.y, s.x, s.y, layers);
			for(const auto &layer : layers) {
				writes.push_back(write_ids(lvl, layer.first, d.x, d.y, d.x, d.y, layer.second));
			}
		}
		redo.insert(redo.end(), writes.begin(), writes.end());
		if(!cells.empty()) {
			undo.push_back(rebuild(lvl, std::vector<int>()));
			redo.push_back(rebuild(lvl, std::vector<int>()));
		}
	}
	tile_selection moved = cells;
	for(point &p : moved) {
		p = point(p.x + dx, p.y + dy);
	}
	const tile_selection old = cells;
	redo.push_back([this, moved] { set_selection(moved); });
	undo.push_back([this, old] { set_selection(old); });
	execute_command(joined(redo), joined(undo));
}
