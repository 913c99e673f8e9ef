#include "tiles/compiled_tiles.hpp"

#include <SDL.h>

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/module.hpp"
#include "core/png_writer.hpp"
#include "core/reference_counted_object.hpp"
#include "core/string_utils.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/surface.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/surface_palette.hpp"
#include "graphics/texture.hpp"
#include "tiles/level_object.hpp"
#include "values/json_file.hpp"
#include "values/variant.hpp"
#include "values/variant_utils.hpp"

namespace
{
const int SHEET_SIZE = 1024;
const int SLOTS_PER_ROW = SHEET_SIZE / BaseTileSize;
const int SLOTS_PER_SHEET = SLOTS_PER_ROW * SLOTS_PER_ROW;
const int NODES_PER_DOCUMENT = 64;

typedef boost::shared_ptr<variant> node_ptr;

struct compile_state {
	std::vector<node_ptr> nodes;
	// Entry k: the document of the definition that produced node k; shared
	// by all nodes of one definition.
	std::vector<node_ptr> sources;
	// (image path, palette id, image cell number) -> strip number, from 1.
	std::map<std::tuple<std::string, int, int>, int> image_numbers;
	std::map<std::string, int> tiles_text_palette;
	// Node index -> zorder; ordered by index so that sheets come out the
	// same on every run.
	std::map<int, int> node_zorders;
	std::map<std::pair<const variant *, int>, level_object_ptr> zorder_copies;
	std::vector<level_object_ptr> cache;
};

compile_state &state()
{
	static compile_state *s = new compile_state;
	return *s;
}

// What the compiled nodes say of one 16 x 16 image cell.
struct cell_facts {
	bool uses_alpha = false;
	bool opaque = true;
	bool one_colour = true;
	unsigned char colour[4] = {0, 0, 0, 0};
	rect used;
};

// Cell m of an image of s x s cells, in RGBA bytes; pixels outside the
// image count as transparent.
cell_facts examine_cell(const graphics::surface &rgba, int m)
{
	cell_facts f;
	const int s = std::max(rgba->w, rgba->h) / BaseTileSize;
	const int x0 = s ? (m % s) * BaseTileSize : 0, y0 = s ? (m / s) * BaseTileSize : 0;
	int left = BaseTileSize, top = BaseTileSize, right = 0, bottom = 0;
	for(int y = 0; y != BaseTileSize; ++y) {
		for(int x = 0; x != BaseTileSize; ++x) {
			unsigned char p[4] = {0, 0, 0, 0};
			if(x0 + x < rgba->w && y0 + y < rgba->h) {
				std::memcpy(p, static_cast<const unsigned char *>(rgba->pixels) + (y0 + y) * rgba->pitch + (x0 + x) * 4,
				            4);
			}
			if(p[3] != 0 && p[3] != 255) {
				f.uses_alpha = true;
			}
			if(p[3] == 0) {
				f.opaque = false;
			} else {
				left = std::min(left, x);
				top = std::min(top, y);
				right = std::max(right, x + 1);
				bottom = std::max(bottom, y + 1);
			}
			if(x == 0 && y == 0) {
				std::memcpy(f.colour, p, 4);
			}
			if(p[3] != 255 || std::memcmp(p, f.colour, 4) != 0) {
				f.one_colour = false;
			}
		}
	}
	f.used = right > left ? rect(left, top, right - left, bottom - top) : rect(0, 0, 0, 0);
	return f;
}

void copy_cell(const graphics::surface &from, int fx, int fy, const graphics::surface &to, int tx, int ty)
{
	for(int y = 0; y != BaseTileSize; ++y) {
		if(fy + y >= from->h || ty + y >= to->h) {
			break;
		}
		const int w = std::min({BaseTileSize, from->w - fx, to->w - tx});
		if(w <= 0) {
			return;
		}
		std::memcpy(static_cast<unsigned char *>(to->pixels) + (ty + y) * to->pitch + tx * 4,
		            static_cast<const unsigned char *>(from->pixels) + (fy + y) * from->pitch + fx * 4, size_t(w) * 4);
	}
}

std::vector<int> palette_ids(unsigned mask)
{
	std::vector<int> ids;
	for(int id = 0; id != 32; ++id) {
		if(mask & (1u << id)) {
			ids.push_back(id);
		}
	}
	return ids;
}

std::string sheet_name(int k)
{
	return "tiles-compiled-" + std::to_string(k) + ".png";
}

struct sheet {
	int used = 0, next = 0;
	graphics::surface pixels;
};

// What the zorders of the recorded nodes need: image slots per zorder, and
// which zorders have images with partial transparency.
struct zorder_needs {
	std::map<int, int> counts;
	std::set<int> alpha_zorders;
};

zorder_needs needs_of_zorders(const compile_state &s)
{
	zorder_needs needs;
	for(const auto &entry : s.node_zorders) {
		const variant &node = *s.nodes[entry.first];
		needs.counts[entry.second] += int(split(node["tiles"].as_string(), '|').size());
		if(!node["uses_alpha_channel"].is_null()) {
			needs.alpha_zorders.insert(entry.second);
		}
	}
	return needs;
}

// Gives each zorder its first sheet, making sheets as they are needed: the
// zorders with partial transparency first, then the others, each in the
// first sheet with room for all its slots.
std::map<int, int> allocate_sheets(const zorder_needs &needs, std::vector<sheet> &sheets)
{
	std::map<int, int> first_sheet;
	for(int pass = 0; pass != 2; ++pass) {
		std::cerr << "ZORDER_PROC\n";
		for(const auto &entry : needs.counts) {
			const int z = entry.first, c = entry.second;
			if((needs.alpha_zorders.count(z) != 0) != (pass == 0)) {
				continue;
			}
			std::cerr << "ZORDER_PROC: " << z << " " << c << "\n";
			int i = 0;
			while(i != int(sheets.size()) && sheets[i].used + c > SLOTS_PER_SHEET) {
				++i;
			}
			if(i != int(sheets.size())) {
				std::cerr << "ZORDER_ALLOC " << z << " (" << c << ") -> " << i << "\n";
				sheets[i].used += c;
			} else {
				const int k = c / SLOTS_PER_SHEET + 1;
				std::cerr << "ZORDER_ALLOC " << z << " (" << c << ") -> NEW SHEET " << i << "(" << k << ")\n";
				// No sheet holds more than its 4096 slots: a zorder that
				// needs more is spread over k of them.
				for(int n = 0; n != k; ++n) {
					sheet fresh;
					fresh.used = std::min(c, SLOTS_PER_SHEET);
					fresh.pixels = graphics::surface::create_rgba(SHEET_SIZE, SHEET_SIZE);
					sheets.push_back(fresh);
				}
			}
			if(c > SLOTS_PER_SHEET || sheets[i].used > SLOTS_PER_SHEET) {
				std::cerr << "TOO MANY TILES IN SHEET " << i << "/" << sheets.size() << ": " << c << "/"
				          << SLOTS_PER_SHEET << " (zorder = " << z << ")\n";
			}
			first_sheet[z] = i;
		}
	}
	return first_sheet;
}

// Every numbered image cell (palette applied) in one strip, image n at slot n.
graphics::surface build_image_strip(const compile_state &s)
{
	int highest = 0;
	for(const auto &entry : s.image_numbers) {
		highest = std::max(highest, entry.second);
	}
	const graphics::surface strip =
	    graphics::surface::create_rgba(SHEET_SIZE, (highest / SLOTS_PER_ROW + 1) * BaseTileSize);
	for(const auto &entry : s.image_numbers) {
		const int p = std::get<1>(entry.first), m = std::get<2>(entry.first), n = entry.second;
		std::cerr << "WRITING PALETTE: " << p << "\n";
		graphics::surface image = graphics::get_surface_from_cache(std::get<0>(entry.first));
		if(p >= 0) {
			image = map_palette(image, p);
		}
		// Converted to the strip's layout and copied byte for byte, alpha
		// included.
		image = graphics::surface::convert_opengl_format(image);
		const int cells = std::max(image->w, image->h) / BaseTileSize;
		if(cells == 0) {
			continue;
		}
		copy_cell(image, (m % cells) * BaseTileSize, (m / cells) * BaseTileSize, strip,
		          (n % SLOTS_PER_ROW) * BaseTileSize, (n / SLOTS_PER_ROW) * BaseTileSize);
	}
	graphics::clear_transparent_colors(strip, 0);
	return strip;
}

// The sheet a node's images go to, among the k sheets of its zorder from
// `first`: one with room for all of its distinct images.
int sheet_for_node(compile_state &s, const variant &node, const std::vector<sheet> &sheets, int first, int k,
                   const std::vector<std::string> &items)
{
	if(k <= 1) {
		return first;
	}
	std::vector<std::string> distinct = items;
	std::sort(distinct.begin(), distinct.end());
	distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
	int f = 0;
	if(node["uses_alpha_channel"].is_null()) {
		f = std::abs(s.tiles_text_palette[node["tiles"].as_string()]) % k;
	}
	// A sheet with room for all of the node's images.
	int probes = 0;
	while(sheets[first + f].next + int(distinct.size()) > sheets[first + f].used) {
		ASSERT_MSG(++probes <= k, "COULD NOT PLACE TILES IN SHEET");
		f = (f + 1) % k;
	}
	return first + f;
}

// Copies each of the node's strip images to the next free slot of the
// sheet (once per image) and makes the node name the sheet and its slots.
void move_node_to_sheet(variant &node, const std::vector<std::string> &items, const graphics::surface &strip, sheet &sh,
                        int target, int z)
{
	std::map<int, int> slots;
	std::string tiles;
	for(const std::string &item : items) {
		ASSERT_MSG(!item.empty() && item[0] == '+', "tiles_str[0] == '+'");
		const int n = std::atoi(item.c_str() + 1);
		auto found = slots.find(n);
		if(found == slots.end()) {
			const int d = sh.next++;
			ASSERT_MSG(d < sh.used, "TOO MANY TILES ON SHEET: ", target, ": ", sh.used, " ZORDER: ", z);
			copy_cell(strip, (n % SLOTS_PER_ROW) * BaseTileSize, (n / SLOTS_PER_ROW) * BaseTileSize, sh.pixels,
			          (d % SLOTS_PER_ROW) * BaseTileSize, (d / SLOTS_PER_ROW) * BaseTileSize);
			found = slots.emplace(n, d).first;
		}
		tiles += (tiles.empty() ? "+" : "|+") + std::to_string(found->second);
	}
	node = node.add_attr(variant("tiles"), variant(tiles));
	node = node.add_attr(variant("image"), variant(sheet_name(target)));
}

// Every node with a zorder takes its images from the strip into its sheet.
void place_nodes_on_sheets(compile_state &s, const zorder_needs &needs, std::map<int, int> &first_sheet,
                           const graphics::surface &strip, std::vector<sheet> &sheets)
{
	for(const auto &entry : s.node_zorders) {
		variant &node = *s.nodes[entry.first];
		const int z = entry.second, first = first_sheet[z];
		const int k = needs.counts.at(z) / SLOTS_PER_SHEET + 1;
		const std::vector<std::string> items = split(node["tiles"].as_string(), '|');
		const int target = sheet_for_node(s, node, sheets, first, k, items);
		std::cerr << "NODE: " << node.write_json(true) << " -> " << z << "\n";
		move_node_to_sheet(node, items, strip, sheets[target], target, z);
	}
}

void save_sheets(const std::vector<sheet> &sheets)
{
	for(size_t k = 0; k != sheets.size(); ++k) {
		const std::string path = module::map_file("images/" + sheet_name(int(k)));
		// A sheet that was not written would leave the compiled levels
		// without their images.
		ASSERT_MSG(save_png_file(path, sheets[k].pixels.get(), 5) == 0, "COULD NOT WRITE TILE SHEET ", path, ": ",
		           SDL_GetError());
	}
}

// The compiled tile documents, NODES_PER_DOCUMENT nodes in each.
void write_compiled_documents(const compile_state &s)
{
	for(size_t n = 0; n <= s.nodes.size() / NODES_PER_DOCUMENT; ++n) {
		variant_map_builder doc;
		for(size_t i = n * NODES_PER_DOCUMENT; i < std::min(s.nodes.size(), (n + 1) * NODES_PER_DOCUMENT); ++i) {
			doc.add("tiles", *s.nodes[i]);
		}
		const std::string path = "data/compiled/tiles/" + std::to_string(n) + ".cfg";
		ASSERT_MSG(module::write_file(path, doc.build().write_json(true)), "COULD NOT WRITE COMPILED TILES ", path);
	}
}
} // namespace

bool &compiling_tiles()
{
	static bool flag = false;
	return flag;
}

void clear_compiled_tiles()
{
	compile_state &s = state();
	s = compile_state();
}

void level_object::record_compiled(const variant &node)
{
	compile_state &s = state();
	tile_index_ = int(s.nodes.size());
	solid_color_.reset();

	const graphics::surface image = graphics::surface::convert_opengl_format(graphics::get_surface_from_cache(image_));
	bool any_alpha = false, all_opaque = true, all_one_colour = true;
	unsigned char colour[4] = {0, 0, 0, 0};
	rect area(0, 0, 0, 0);
	bool first = true;
	for(int m : tiles_) {
		const cell_facts f = examine_cell(image, m);
		any_alpha = any_alpha || f.uses_alpha;
		all_opaque = all_opaque && f.opaque;
		// One colour only when every image is that same colour.
		all_one_colour = all_one_colour && f.one_colour && (first || std::memcmp(colour, f.colour, 4) == 0);
		std::memcpy(colour, f.colour, 4);
		first = false;
		area = rect_union(area, f.used);
	}
	draw_area_ = area;
	const bool own_area = !(area == rect(0, 0, 16, 16));

	const node_ptr source(new variant(node));
	// The plain tile first, then one for each palette.
	std::vector<int> palettes(1, -1);
	for(const int id : palette_ids(palettes_recognized_)) {
		palettes.push_back(id);
	}
	for(int p : palettes) {
		variant out = node;
		out = out.add_attr(variant("palettes"), variant());
		out = out.add_attr(variant("id"), variant(id_));
		if(all_opaque) {
			out = out.add_attr(variant("opaque"), variant(1));
			opaque_ = true;
		}
		if(any_alpha) {
			out = out.add_attr(variant("uses_alpha_channel"), variant(1));
		}
		if(all_one_colour) {
			graphics::color c(colour[0], colour[1], colour[2], colour[3]);
			if(p >= 0) {
				c = map_palette(c, p);
			}
			out = out.add_attr(variant("solid_color"), variant(graphics::color_transform(c).to_string()));
		}
		if(own_area) {
			out = out.add_attr(variant("draw_area"), variant(area.to_string()));
		}
		std::string tiles;
		for(int m : tiles_) {
			const auto key = std::make_tuple(image_, p, m);
			auto found = s.image_numbers.find(key);
			if(found == s.image_numbers.end()) {
				found = s.image_numbers.emplace(key, int(s.image_numbers.size()) + 1).first;
			}
			tiles += (tiles.empty() ? "+" : "|+") + std::to_string(found->second);
		}
		out = out.add_attr(variant("tiles"), variant(tiles));
		s.tiles_text_palette[tiles] = p;
		s.nodes.push_back(node_ptr(new variant(out)));
		s.sources.push_back(source);
	}
}

level_object_ptr level_object::record_zorder(int zorder)
{
	compile_state &s = state();
	ASSERT_MSG(tile_index_ >= 0 && tile_index_ < int(s.sources.size()),
	           "record_zorder: the tile was not built while compiling: ", id_);
	const int nodes = int(palette_ids(palettes_recognized_).size()) + 1;
	const variant *source = s.sources[tile_index_].get();
	const auto known = std::find(zorders_.begin(), zorders_.end(), zorder);
	if(known != zorders_.end()) {
		if(known == zorders_.begin()) {
			return level_object_ptr();
		}
		return s.zorder_copies[std::make_pair(source, zorder)];
	}
	zorders_.push_back(zorder);
	if(zorders_.size() == 1) {
		for(int i = 0; i != nodes; ++i) {
			s.node_zorders[tile_index_ + i] = zorder;
		}
		return level_object_ptr();
	}
	level_object_ptr copy(new level_object(*s.sources[tile_index_]));
	copy->zorders_.push_back(zorder);
	s.zorder_copies[std::make_pair(source, zorder)] = copy;
	for(int i = 0; i != nodes; ++i) {
		s.node_zorders[copy->tile_index_ + i] = zorder;
	}
	return copy;
}

void level_object::write_compiled()
{
	compile_state &s = state();
	const zorder_needs needs = needs_of_zorders(s);
	std::vector<sheet> sheets;
	std::map<int, int> first_sheet = allocate_sheets(needs, sheets);
	std::cerr << "NUM_TILES: " << s.node_zorders.size() << " / " << SLOTS_PER_SHEET << "\n";
	const graphics::surface strip = build_image_strip(s);
	place_nodes_on_sheets(s, needs, first_sheet, strip, sheets);
	save_sheets(sheets);
	write_compiled_documents(s);
}

const_level_object_ptr level_object::get_compiled(const char *index)
{
	compile_state &s = state();
	const int i = read_tile_index(index);
	if(i < int(s.cache.size()) && s.cache[i]) {
		return s.cache[i];
	}
	const int n = i / NODES_PER_DOCUMENT;
	const variant doc = json::parse_from_file("data/compiled/tiles/" + std::to_string(n) + ".cfg");
	const variant &tiles = doc["tiles"];
	std::vector<variant> nodes;
	if(tiles.is_list()) {
		nodes = tiles.as_list();
	} else if(!tiles.is_null()) {
		nodes.push_back(tiles);
	}
	for(size_t j = 0; j != nodes.size(); ++j) {
		const size_t q = size_t(n) * NODES_PER_DOCUMENT + j;
		if(q >= s.cache.size()) {
			s.cache.resize(q + NODES_PER_DOCUMENT);
		}
		s.cache[q] = level_object_ptr(new level_object(nodes[j]));
	}
	ASSERT_MSG(i < int(s.cache.size()) && s.cache[i], "COULD NOT LOAD COMPILED TILE: ", std::string(index, 3), " -> ",
	           i);
	return s.cache[i];
}
