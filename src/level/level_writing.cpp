// Writing a level back as its document, and the level compiler's part of
// it: the compiled tile grids and the opaque rectangles.

#include "level/level.hpp"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/surface_palette.hpp"
#include "level/hex_layer.hpp"
#include "level/movement_script.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "scenery/water.hpp"
#include "tiles/compiled_tiles.hpp"
#include "tiles/level_object.hpp"
#include "tiles/tile_map.hpp"
#include "values/formula_fwd.hpp"
#include "values/pml_formula_callable.hpp"
#include "values/variant.hpp"
#include "values/variant_utils.hpp"

namespace
{
variant rect_list(const rect &r)
{
	std::vector<variant> v{variant(r.x()), variant(r.y()), variant(r.x2() - 1), variant(r.y2() - 1)};
	return variant(&v);
}

variant point_list(const point &p)
{
	std::vector<variant> v{variant(p.x), variant(p.y)};
	return variant(&v);
}
} // namespace

variant level::write() const
{
	// Objects referred to from the written objects and variables but not
	// written among them are added under "serialized_objects" at the end.
	game_logic::pml_formula_callable_serialization_scope serialization;
	variant_map_builder res;
	res.add("id", variant(id_));
	res.add("version", variant(preferences::version()));
	// Object nodes not yet made into objects are written as they were read,
	// so that writing a level before it finished loading loses none.
	for(const variant &node : vod_chars_) {
		res.add("character", node);
	}
	for(const entity_ptr &e : chars_) {
		if(e->serializable()) {
			res.add("character", e->write());
			game_logic::register_serialized_object(e);
		}
	}
	if(dark_) {
		res.add("dark", variant(1));
	}
	if(dark_color_.to_string() != graphics::color_transform(0, 0, 0, 0).to_string()) {
		res.add("dark_color", dark_color_.write());
	}
	res.add("vars", vars_);
	res.add("segment_width", variant(segment_width_));
	res.add("segment_height", variant(segment_height_));
	res.add("music", variant(music_));
	if(cycle_) {
		res.add("cycle", variant(cycle_));
	}
	if(x_resolution_ || y_resolution_) {
		res.add("x_resolution", variant(x_resolution_));
		res.add("y_resolution", variant(y_resolution_));
	}
	res.add("title", variant(title_));
	res.add("dimensions", rect_list(boundaries_));
	if(lock_screen_) {
		res.add("lock_screen", variant(lock_screen_->to_string()));
	}
	res.add("xscale", variant(xscale_));
	res.add("yscale", variant(yscale_));
	res.add("auto_move_camera", point_list(auto_move_camera_));
	res.add("air_resistance", variant(air_resistance_));
	res.add("water_resistance", variant(water_resistance_));
	if(camera_rotation_) {
		res.add("camera_rotation", variant(camera_rotation_text_));
	}
	std::string preloads;
	for(const std::string &p : preloads_) {
		preloads += (preloads.empty() ? "" : ",") + p;
	}
	res.add("preloads", variant(preloads));
	for(const solid_rect &r : solid_rects_) {
		variant_map_builder node;
		node.set("rect", rect_list(r.area));
		node.set("friction", variant(r.friction));
		node.set("traction", variant(r.traction));
		node.set("damage", variant(r.damage));
		res.add("solid_rect", node.build());
	}
	for(const auto &layer : tile_maps_) {
		variant node = layer.second.write();
		if(compiling_tiles()) {
			// The compiled tile grid carries the tiles.
			node = node.add_attr(variant("tiles"), variant("")).add_attr(variant("unique_tiles"), variant(""));
		}
		res.add("tile_map", node);
	}
	if(compiling_tiles() && !tiles_.empty()) {
		write_compiled(res);
	}
	if(num_compiled_tiles_ > 0) {
		res.add("num_compiled_tiles", variant(num_compiled_tiles_));
		for(const variant &c : compiled_tiles_) {
			res.add("compiled_tiles", c);
		}
	}
	for(const auto &h : hex_maps_) {
		res.add("hex_tile_map", h.second->write());
	}
	if(palettes_used_) {
		std::vector<variant> names;
		for(int id = 0; id != 32; ++id) {
			if(palettes_used_ & (1u << id)) {
				names.push_back(variant(get_palette_name(id)));
			}
		}
		res.add("palettes", variant(&names));
	}
	if(background_palette_ != -1) {
		res.add("background_palette", variant(get_palette_name(background_palette_)));
	}
	for(const portal &p : portals_) {
		variant_map_builder node;
		node.set("rect", rect_list(p.area));
		node.set("level", variant(p.level_dest));
		node.set("dest", variant(p.dest.to_string()));
		node.set("dest_starting_pos", variant(p.dest_starting_pos ? 1 : 0));
		node.set("automatic", variant(p.automatic ? 1 : 0));
		node.set("transition", variant(p.transition));
		res.add("portal", node.build());
	}
	if(!right_portal_.level_dest.empty()) {
		res.add("next_level", variant(right_portal_.level_dest));
	}
	std::cerr << "PREVIOUS LEVEL: " << left_portal_.level_dest << "\n";
	if(!left_portal_.level_dest.empty()) {
		res.add("previous_level", variant(left_portal_.level_dest));
	}
	if(!background_.is_null()) {
		res.add("background", background_);
		if(background_.is_string()) {
			res.add("background_offset", point_list(background_offset_));
		}
	}
	if(water_) {
		res.add("water", water_->write());
	}
	for(const auto &s : movement_scripts_) {
		res.add("script", s.second.write());
	}
	if(gui_algorithm_names_.empty()) {
		// Left out, the key would read back as the default display: a level
		// that shows none (a title screen) would gain it at its first save.
		std::vector<variant> none;
		res.add("gui", variant(&none));
	} else if(!(gui_algorithm_names_.size() == 1 && gui_algorithm_names_.front() == "default")) {
		for(const std::string &name : gui_algorithm_names_) {
			res.add("gui", variant(name));
		}
	}
	if(!sub_levels_text_.empty()) {
		res.add("sub_levels", variant(sub_levels_text_));
	}
	res.add("touch_controls", variant(allow_touch_controls_ ? 1 : 0));
	variant doc = res.build();
	// Before finish_loading the referenced objects are still the nodes read.
	const variant serialized = serialized_objects_.is_map()
	                               ? serialized_objects_
	                               : game_logic::pml_formula_callable_serialization_scope::write_objects(doc);
	return doc.add_attr(variant("serialized_objects"), serialized);
}

// --- Writing for the level compiler: compiled tile grids, opaque areas. ---

namespace
{
bool has_solidity(const level_object &def)
{
	if(def.all_solid()) {
		return true;
	}
	for(int y = 0; y != 32; ++y) {
		for(int x = 0; x != 32; ++x) {
			if(def.is_solid(x, y)) {
				return true;
			}
		}
	}
	return false;
}

// The largest rectangle of whole cells of the set that has a corner at one
// of its points, at least two columns wide; the first found wins ties.
rect largest_rect(const std::set<std::pair<int, int>> &cells)
{
	rect best;
	int64_t best_area = 0;
	for(const auto &p : cells) {
		std::vector<int> columns{p.first};
		// Rows 1 .. full_rows - 1 of all but the newest column are known full.
		int full_rows = 0;
		for(;;) {
			const int next = columns.back() + 32;
			if(!cells.count(std::make_pair(next, p.second))) {
				break;
			}
			columns.push_back(next);
			int h = 1;
			for(;; ++h) {
				const int y = p.second + 32 * h;
				bool full = true;
				if(h < full_rows) {
					full = cells.count(std::make_pair(columns.back(), y)) != 0;
				} else {
					for(int x : columns) {
						if(!cells.count(std::make_pair(x, y))) {
							full = false;
							break;
						}
					}
				}
				if(!full) {
					break;
				}
			}
			const int64_t area = int64_t(32) * int64_t(columns.size()) * 32 * h;
			if(area > best_area) {
				best_area = area;
				best = rect(p.first, p.second, 32 * int(columns.size()), 32 * h);
			}
			full_rows = h;
		}
	}
	return best;
}
} // namespace

void level::write_compiled(variant_map_builder &res) const
{
	// The indexes written are those of the level's palettes.
	level_object::set_palette_for_all(palettes_used_);
	const size_t end = tiles_.size();
	std::string grid;
	int zorder = INT_MIN, block_x = 0, block_y = 0, last_x = 0, last_y = 0, count = 0;
	const auto add_block = [&]() {
		if(!grid.empty()) {
			variant_map_builder node;
			node.set("zorder", variant(zorder));
			node.set("x", variant(block_x));
			node.set("y", variant(block_y));
			node.set("tiles", variant(grid));
			res.add("compiled_tiles", node.build());
		}
	};
	for(size_t n = 0; n <= end;) {
		if(n < end && tiles_[n].draw_disabled && !has_solidity(*tiles_[n].object)) {
			++n;
			continue;
		}
		if(n == end || tiles_[n].zorder != zorder) {
			add_block();
			if(n == end) {
				break;
			}
			grid.clear();
			zorder = tiles_[n].zorder;
			block_x = block_y = INT_MAX;
			for(size_t k = n; k != end && tiles_[k].zorder == zorder; ++k) {
				block_x = std::min(block_x, tiles_[k].x);
				block_y = std::min(block_y, tiles_[k].y);
			}
			last_x = block_x;
			last_y = block_y;
		}
		bool new_row = false;
		while(last_y < tiles_[n].y) {
			grid += '\n';
			last_y += 32;
			new_row = true;
		}
		if(new_row) {
			last_x = block_x;
		}
		while(last_x < tiles_[n].x) {
			grid += ',';
			last_x += 32;
		}
		ASSERT_EQ(last_x, tiles_[n].x);
		ASSERT_EQ(last_y, tiles_[n].y);
		if(tiles_[n].face_right) {
			grid += '~';
		}
		const level_tile &first = tiles_[n];
		for(size_t k = n; k != end && tiles_[k].x == first.x && tiles_[k].y == first.y && tiles_[k].zorder == zorder;
		    ++k, ++n) {
			char index[4];
			tiles_[k].object->write_compiled_index(index);
			if(&tiles_[k] != &first) {
				grid += '|';
			}
			grid += index;
			++count;
		}
		grid += ',';
		last_x += 32;
	}
	res.add("num_compiled_tiles", variant(count));

	std::set<std::pair<int, int>> cells;
	for(const level_tile &t : tiles_) {
		if(!t.object->opaque()) {
			continue;
		}
		const auto layer = tile_maps_.find(t.zorder);
		ASSERT_MSG(layer != tile_maps_.end(), "COULD NOT FIND TILE LAYER IN MAP");
		if(layer->second.x_speed() == 100 && layer->second.y_speed() == 100) {
			cells.insert(std::make_pair(t.x, t.y));
		}
	}
	std::cerr << "BUILDING RECTS...\n";
	std::vector<rect> found;
	while(!cells.empty()) {
		const rect best = largest_rect(cells);
		std::cerr << "LARGEST_RECT: " << best.w() << " x " << best.h() << "\n";
		// Smaller areas save less drawing than the test costs.
		if(int64_t(best.w()) * best.h() < 32768) {
			break;
		}
		found.push_back(best);
		for(auto i = cells.begin(); i != cells.end();) {
			const bool inside =
			    i->first >= best.x() && i->first < best.x2() && i->second >= best.y() && i->second < best.y2();
			i = inside ? cells.erase(i) : std::next(i);
		}
	}
	std::cerr << "DONE BUILDING RECTS...\n";
	if(!found.empty()) {
		std::string text;
		for(const rect &r : found) {
			text += r.to_string() + ":";
		}
		res.add("opaque_rects", variant(text));
		std::cerr << "RECTS: " << id_ << ": " << found.size() << "\n";
	}
}
