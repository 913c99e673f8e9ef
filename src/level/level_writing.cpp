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

// The steps of writing a level's document, in the order they write it.
struct level::writing_steps {
	// Object nodes not yet made into objects are written as they were read,
	// so that writing a level before it finished loading loses none.
	static void write_objects(const level &l, variant_map_builder &res)
	{
		for(const variant &node : l.vod_chars_) {
			res.add("character", node);
		}
		for(const entity_ptr &e : l.chars_) {
			if(e->serializable()) {
				res.add("character", e->write());
				game_logic::register_serialized_object(e);
			}
		}
	}

	static void write_settings(const level &l, variant_map_builder &res)
	{
		if(l.dark_) {
			res.add("dark", variant(1));
		}
		if(l.dark_color_.to_string() != graphics::color_transform(0, 0, 0, 0).to_string()) {
			res.add("dark_color", l.dark_color_.write());
		}
		res.add("vars", l.vars_);
		res.add("segment_width", variant(l.segment_width_));
		res.add("segment_height", variant(l.segment_height_));
		res.add("music", variant(l.music_));
		if(l.cycle_) {
			res.add("cycle", variant(l.cycle_));
		}
		if(l.x_resolution_ || l.y_resolution_) {
			res.add("x_resolution", variant(l.x_resolution_));
			res.add("y_resolution", variant(l.y_resolution_));
		}
		res.add("title", variant(l.title_));
		res.add("dimensions", rect_list(l.boundaries_));
		if(l.lock_screen_) {
			res.add("lock_screen", variant(l.lock_screen_->to_string()));
		}
		res.add("xscale", variant(l.xscale_));
		res.add("yscale", variant(l.yscale_));
		res.add("auto_move_camera", point_list(l.auto_move_camera_));
		res.add("air_resistance", variant(l.air_resistance_));
		res.add("water_resistance", variant(l.water_resistance_));
		if(l.camera_rotation_) {
			res.add("camera_rotation", variant(l.camera_rotation_text_));
		}
		std::string preloads;
		for(const std::string &p : l.preloads_) {
			preloads += (preloads.empty() ? "" : ",") + p;
		}
		res.add("preloads", variant(preloads));
	}

	static void write_solid_rects(const level &l, variant_map_builder &res)
	{
		for(const solid_rect &r : l.solidity_.rects) {
			variant_map_builder node;
			node.set("rect", rect_list(r.area));
			node.set("friction", variant(r.friction));
			node.set("traction", variant(r.traction));
			node.set("damage", variant(r.damage));
			res.add("solid_rect", node.build());
		}
	}

	// The tile layers (while compiling, their tiles go to the compiled
	// grids), the compiled tiles, the hex layers and the palettes.
	static void write_tiles(const level &l, variant_map_builder &res)
	{
		for(const auto &layer : l.tile_maps_) {
			variant node = layer.second.write();
			if(compiling_tiles()) {
				// The compiled tile grid carries the tiles.
				node = node.add_attr(variant("tiles"), variant("")).add_attr(variant("unique_tiles"), variant(""));
			}
			res.add("tile_map", node);
		}
		if(compiling_tiles() && !l.tiles_.empty()) {
			l.write_compiled(res);
		}
		if(l.num_compiled_tiles_ > 0) {
			res.add("num_compiled_tiles", variant(l.num_compiled_tiles_));
			for(const variant &c : l.compiled_tiles_) {
				res.add("compiled_tiles", c);
			}
		}
		for(const auto &h : l.hex_maps_) {
			res.add("hex_tile_map", h.second->write());
		}
		if(l.palettes_used_) {
			std::vector<variant> names;
			for(int id = 0; id != 32; ++id) {
				if(l.palettes_used_ & (1u << id)) {
					names.push_back(variant(get_palette_name(id)));
				}
			}
			res.add("palettes", variant(&names));
		}
		if(l.background_palette_ != -1) {
			res.add("background_palette", variant(get_palette_name(l.background_palette_)));
		}
	}

	static void write_exits(const level &l, variant_map_builder &res)
	{
		for(const portal &p : l.exits_.portals) {
			variant_map_builder node;
			node.set("rect", rect_list(p.area));
			node.set("level", variant(p.level_dest));
			node.set("dest", variant(p.dest.to_string()));
			node.set("dest_starting_pos", variant(p.dest_starting_pos ? 1 : 0));
			node.set("automatic", variant(p.automatic ? 1 : 0));
			node.set("transition", variant(p.transition));
			res.add("portal", node.build());
		}
		if(!l.exits_.right.level_dest.empty()) {
			res.add("next_level", variant(l.exits_.right.level_dest));
		}
		std::cerr << "PREVIOUS LEVEL: " << l.exits_.left.level_dest << "\n";
		if(!l.exits_.left.level_dest.empty()) {
			res.add("previous_level", variant(l.exits_.left.level_dest));
		}
	}

	// The background, the water and the movement scripts.
	static void write_scenery(const level &l, variant_map_builder &res)
	{
		if(!l.background_.is_null()) {
			res.add("background", l.background_);
			if(l.background_.is_string()) {
				res.add("background_offset", point_list(l.background_offset_));
			}
		}
		if(l.water_) {
			res.add("water", l.water_->write());
		}
		for(const auto &s : l.movement_scripts_) {
			res.add("script", s.second.write());
		}
	}

	static void write_displays(const level &l, variant_map_builder &res)
	{
		const std::vector<std::string> &names = l.gui_algorithm_names_;
		if(names.empty()) {
			// Left out, the key would read back as the default display: a
			// level that shows none (a title screen) would gain it at its
			// first save.
			std::vector<variant> none;
			res.add("gui", variant(&none));
		} else if(!(names.size() == 1 && names.front() == "default")) {
			for(const std::string &name : names) {
				res.add("gui", variant(name));
			}
		}
	}
};

variant level::write() const
{
	// Objects referred to from the written objects and variables but not
	// written among them are added under "serialized_objects" at the end.
	game_logic::pml_formula_callable_serialization_scope serialization;
	variant_map_builder res;
	res.add("id", variant(id_));
	res.add("version", variant(preferences::version()));
	writing_steps::write_objects(*this, res);
	writing_steps::write_settings(*this, res);
	writing_steps::write_solid_rects(*this, res);
	writing_steps::write_tiles(*this, res);
	writing_steps::write_exits(*this, res);
	writing_steps::write_scenery(*this, res);
	writing_steps::write_displays(*this, res);
	if(!sub_levels_.text.empty()) {
		res.add("sub_levels", variant(sub_levels_.text));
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
// The compiled tile grids, one block per zorder from its smallest tile
// position: rows of cells split by ',' and '\n', each cell's tiles by '|',
// a '~' before a cell that faces right. Tiles drawn as something else
// that have no solidity are left out.
class compiled_grid_writer
{
public:
	compiled_grid_writer(const std::vector<level_tile> &tiles, variant_map_builder &res) : tiles_(tiles), res_(res) {}
	// Writes every block; the number of tiles written.
	int write()
	{
		const size_t end = tiles_.size();
		for(size_t n = 0; n <= end;) {
			if(n < end && tiles_[n].draw_disabled && !has_solidity(*tiles_[n].object)) {
				++n;
				continue;
			}
			if(n == end || tiles_[n].zorder != zorder_) {
				finish_block();
				if(n == end) {
					break;
				}
				start_block(n);
			}
			move_to(tiles_[n]);
			n = add_cell(n);
		}
		return count_;
	}

private:
	void finish_block()
	{
		if(!grid_.empty()) {
			variant_map_builder node;
			node.set("zorder", variant(zorder_));
			node.set("x", variant(block_x_));
			node.set("y", variant(block_y_));
			node.set("tiles", variant(grid_));
			res_.add("compiled_tiles", node.build());
		}
	}
	// The block of the zorder of the tile at n, which the tiles of that
	// zorder follow.
	void start_block(size_t n)
	{
		grid_.clear();
		zorder_ = tiles_[n].zorder;
		block_x_ = block_y_ = INT_MAX;
		for(size_t k = n; k != tiles_.size() && tiles_[k].zorder == zorder_; ++k) {
			block_x_ = std::min(block_x_, tiles_[k].x);
			block_y_ = std::min(block_y_, tiles_[k].y);
		}
		last_x_ = block_x_;
		last_y_ = block_y_;
	}
	// The rows and cells between the last cell written and t's.
	void move_to(const level_tile &t)
	{
		bool new_row = false;
		while(last_y_ < t.y) {
			grid_ += '\n';
			last_y_ += 32;
			new_row = true;
		}
		if(new_row) {
			last_x_ = block_x_;
		}
		while(last_x_ < t.x) {
			grid_ += ',';
			last_x_ += 32;
		}
		ASSERT_EQ(last_x_, t.x);
		ASSERT_EQ(last_y_, t.y);
	}
	// The tiles of the cell of the tile at n, from n on; the place after
	// them.
	size_t add_cell(size_t n)
	{
		if(tiles_[n].face_right) {
			grid_ += '~';
		}
		const level_tile &first = tiles_[n];
		for(size_t k = n;
		    k != tiles_.size() && tiles_[k].x == first.x && tiles_[k].y == first.y && tiles_[k].zorder == zorder_;
		    ++k, ++n) {
			char index[4];
			tiles_[k].object->write_compiled_index(index);
			if(&tiles_[k] != &first) {
				grid_ += '|';
			}
			grid_ += index;
			++count_;
		}
		grid_ += ',';
		last_x_ += 32;
		return n;
	}

	const std::vector<level_tile> &tiles_;
	variant_map_builder &res_;
	std::string grid_;
	int zorder_ = INT_MIN, block_x_ = 0, block_y_ = 0, last_x_ = 0, last_y_ = 0, count_ = 0;
};

// The cells of the opaque tiles of the layers that scroll with the view.
std::set<std::pair<int, int>> opaque_cells(const std::vector<level_tile> &tiles, const std::map<int, tile_map> &layers)
{
	std::set<std::pair<int, int>> cells;
	for(const level_tile &t : tiles) {
		if(!t.object->opaque()) {
			continue;
		}
		const auto layer = layers.find(t.zorder);
		ASSERT_MSG(layer != layers.end(), "COULD NOT FIND TILE LAYER IN MAP");
		if(layer->second.x_speed() == 100 && layer->second.y_speed() == 100) {
			cells.insert(std::make_pair(t.x, t.y));
		}
	}
	return cells;
}

// The largest rectangles of whole cells, largest first, while they are
// worth their test.
std::vector<rect> opaque_rects_of(std::set<std::pair<int, int>> cells)
{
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
	return found;
}
} // namespace

void level::write_compiled(variant_map_builder &res) const
{
	// The indexes written are those of the level's palettes.
	level_object::set_palette_for_all(palettes_used_);
	const int count = compiled_grid_writer(tiles_, res).write();
	res.add("num_compiled_tiles", variant(count));
	const std::vector<rect> found = opaque_rects_of(opaque_cells(tiles_, tile_maps_));
	if(!found.empty()) {
		std::string text;
		for(const rect &r : found) {
			text += r.to_string() + ":";
		}
		res.add("opaque_rects", variant(text));
		std::cerr << "RECTS: " << id_ << ": " << found.size() << "\n";
	}
}
