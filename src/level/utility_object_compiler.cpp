// The "compile_objects" utility: prepares the top module for compiled mode
// ("--compiled"). Every animation image region that the object types and the
// GUI documents use is copied, trimmed of its transparent border, onto
// 1024 x 1024 sheets ("images/compiled-N.png"), and compiled copies of the
// documents point their animation nodes into the sheets:
// "data/compiled/objects/ID.cfg" (prototypes merged), "data/compiled/gui.cfg"
// and "data/compiled/gui/NAME".
//
// Nothing is written until everything has been read, packed, drawn and
// rewritten; then every output goes beside its target as a ".tmp" file, and
// only when all of them are written are they renamed over the old ones. A
// failure on the way leaves the earlier sheets and documents as they were.
//
// Animation nodes are rewritten in place: a node record shared by several
// documents is rewritten for all of them.

#include <SDL.h>

#include <algorithm>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/geometry.hpp"
#include "core/module.hpp"
#include "core/png_writer.hpp"
#include "core/string_utils.hpp"
#include "core/surface_lock.hpp"
#include "core/test_registry.hpp"
#include "graphics/surface.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/texture.hpp"
#include "level/sheet_packer.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/frame.hpp"
#include "values/geometry_values.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_utils.hpp"

namespace
{
// One distinct image region, shared by every node that shows it.
struct animation_area {
	std::shared_ptr<frame> anim;
	// The trimmed frames side by side.
	int width = 0, height = 0;
	std::string src_image;
	bool translucent = false;
	// Where packing put it.
	int dst_image = -1;
	rect dst_area;
};
using animation_area_ptr = std::shared_ptr<animation_area>;

// What makes two nodes show the same region: image, cell rectangle, pad,
// frame count, frames per row and whether borders are trimmed.
using region_key = std::tuple<std::string, int, int, int, int, int, int, int, bool>;

// The frames per row of the source: all frames in one row unless the node
// asks for fewer.
int frames_per_row(const frame &f)
{
	const int n = f.num_frames(), r = f.num_frames_per_row();
	return r > 0 && r < n ? r : n;
}

region_key key_of(const animation_area &a)
{
	const frame &f = *a.anim;
	const rect &r = f.area();
	return region_key(a.src_image, r.x(), r.y(), r.w(), r.h(), f.pad(), f.num_frames(), frames_per_row(f),
	                  f.no_remove_alpha_borders());
}

std::vector<std::string> image_list(const variant &v)
{
	return v.is_null() ? std::vector<std::string>() : split(v.as_string(), ',', REMOVE_EMPTY | STRIP_SPACES);
}

graphics::surface load_source_image(const std::string &image)
{
	try {
		return graphics::get_surface_from_cache(image);
	} catch(const graphics::load_image_error &) {
		return graphics::surface();
	}
}

// True when a pixel of a trimmed frame is neither clear nor opaque.
bool has_translucent_pixel(const animation_area &a)
{
	const graphics::surface s = load_source_image(a.src_image);
	if(!s || s->format->BytesPerPixel != 4 || s->format->Amask == 0) {
		return false;
	}
	const Uint32 mask = s->format->Amask;
	const surface_lock lock(s.get());
	for(const frame::frame_info &f : a.anim->frame_layout()) {
		const rect r = intersection_rect(f.area, rect(0, 0, s->w, s->h));
		for(int y = r.y(); y < r.y2(); ++y) {
			const auto *row = reinterpret_cast<const Uint32 *>(static_cast<const Uint8 *>(s->pixels) + y * s->pitch);
			for(int x = r.x(); x < r.x2(); ++x) {
				const Uint32 alpha = row[x] & mask;
				if(alpha != 0 && alpha != mask) {
					return true;
				}
			}
		}
	}
	return false;
}

// A frame for the node; framed GUI elements are sliced from their whole
// rectangle, so their borders stay untrimmed.
std::shared_ptr<frame> make_frame(variant node, bool untrimmed)
{
	if(untrimmed) {
		node = node.add_attr(variant("no_remove_alpha_borders"), variant::from_bool(true));
	}
	try {
		return std::make_shared<frame>(node);
	} catch(const frame::error &) {
		const variant::debug_info *where = node.get_debug_info();
		ASSERT_MSG(false, "BAD ANIMATION ", where ? where->message() : node.write_json(false));
	}
	return nullptr;
}

class object_compiler
{
public:
	void gather_documents();
	void collect_areas();
	void pack();
	std::vector<graphics::surface> draw_sheets() const;
	void rewrite_nodes() const;
	void write(const std::vector<graphics::surface> &sheets) const;

private:
	void add_no_compile_images(const variant &doc);
	void collect_node(const variant &node, bool untrimmed);

	std::vector<variant> scanned_nodes_;
	variant gui_document_;
	std::map<std::string, variant> gui_documents_;
	// Output path and document, in the object types' order.
	std::vector<std::pair<std::string, variant>> compiled_objects_;
	std::set<std::string> no_compile_images_;

	// In order of first use, until pack() sorts them for placing.
	std::vector<animation_area_ptr> areas_;
	std::map<region_key, animation_area_ptr> regions_;
	// Each node to rewrite with its area. A node equal in value to one met
	// before is left as it is.
	std::vector<std::pair<variant, animation_area_ptr>> nodes_;
	std::set<variant> seen_nodes_;
	int sheet_count_ = 1;
};

void object_compiler::add_no_compile_images(const variant &doc)
{
	for(const std::string &image : image_list(doc["no_compile_image"])) {
		no_compile_images_.insert(image);
	}
}

void object_compiler::gather_documents()
{
	gui_document_ = json::parse_from_file(module::map_file("data/gui.cfg"));
	scanned_nodes_.push_back(gui_document_);

	// A name several modules have resolves to one file: read once.
	std::vector<std::string> names;
	module::get_files_in_dir("data/gui", &names, nullptr, 1);
	names.erase(std::unique(names.begin(), names.end()), names.end());
	for(const std::string &name : names) {
		if(name.empty() || name[0] == '.') {
			continue;
		}
		const variant doc = json::parse_from_file(module::map_file("data/gui/" + name));
		gui_documents_[name] = doc;
		scanned_nodes_.push_back(doc);
		add_no_compile_images(doc);
	}

	// A type that several modules define is listed once per module; every
	// listing resolves to the same document.
	std::set<std::string> compiled_ids;
	for(const const_custom_object_type_ptr &type : custom_object_type::get_all()) {
		const std::string &id = type->id();
		if(!compiled_ids.insert(id).second) {
			continue;
		}
		const std::string *found = custom_object_type::get_object_path(id + ".cfg");
		ASSERT_MSG(found != nullptr, "NO DOCUMENT FOR OBJECT TYPE ", id);
		const std::string path = *found;
		if(path.find("experimental") != std::string::npos) {
			continue;
		}
		std::cerr << "OBJECT: " << id << " -> " << path << "\n";
		variant doc = custom_object_type::merge_prototype(json::parse_from_resolved_file(path));
		doc = doc.remove_attr(variant("prototype"));

		// Every variable the editor offers exists, null unless set.
		std::vector<std::string> editor_vars;
		const variant &info = doc["editor_info"];
		if(info.is_map() && info["var"].is_list()) {
			for(const variant &var : info["var"].as_list()) {
				editor_vars.push_back(var["name"].as_string());
			}
		}
		if(!editor_vars.empty()) {
			variant vars = doc["vars"].is_map() ? doc["vars"] : variant_map_builder().build();
			for(const std::string &name : editor_vars) {
				if(!vars.as_map().count(variant(name))) {
					vars = vars.add_attr(variant(name), variant());
				}
			}
			doc = doc.add_attr(variant("vars"), vars);
		}

		compiled_objects_.emplace_back("data/compiled/objects/" + id + ".cfg", doc);
		add_no_compile_images(doc);
		scanned_nodes_.push_back(doc);
		for(const variant &system : doc["particle_system"].as_list()) {
			scanned_nodes_.push_back(system);
		}
	}
}

void object_compiler::collect_node(const variant &node, bool untrimmed)
{
	const std::string image = node["image"].as_string_or_default("");
	if(image.empty() || !node["palettes"].is_null() || no_compile_images_.count(image)) {
		return;
	}
	auto area = std::make_shared<animation_area>();
	area->anim = make_frame(node, untrimmed);
	area->src_image = image;
	for(const frame::frame_info &f : area->anim->frame_layout()) {
		area->width += f.area.w();
		area->height = std::max(area->height, f.area.h());
	}
	const auto inserted = regions_.emplace(key_of(*area), area);
	if(inserted.second) {
		area->translucent = has_translucent_pixel(*area);
		areas_.push_back(area);
	}
	if(seen_nodes_.insert(node).second) {
		nodes_.emplace_back(node, inserted.first->second);
	}
}

void object_compiler::collect_areas()
{
	// The keys in map order.
	static const char *const LISTS[] = {"animation", "framed_gui_element", "section"};
	for(const variant &doc : scanned_nodes_) {
		if(!doc.is_map()) {
			continue;
		}
		for(const char *key : LISTS) {
			const bool untrimmed = std::string(key) == "framed_gui_element";
			for(const variant &node : doc[key].as_list()) {
				collect_node(node, untrimmed);
			}
		}
	}
}

void object_compiler::pack()
{
	std::vector<sheet_packer::area_request> requests;
	for(const animation_area_ptr &a : areas_) {
		requests.push_back({a->width, a->height, a->translucent});
	}
	const std::vector<size_t> order = sheet_packer::placement_order(requests);
	for(const size_t i : order) {
		const animation_area &a = *areas_[i];
		ASSERT_MSG(a.width <= sheet_packer::SHEET_SIZE && a.height <= sheet_packer::SHEET_SIZE, "Bad animation area ",
		           a.width, "x", a.height, " for ", a.src_image, ". Must be 1024x1024 or less.");
	}
	const std::vector<sheet_packer::placement> placed = sheet_packer::pack(requests, order, &sheet_count_);
	size_t first = 0, second = 0;
	ASSERT_MSG(!sheet_packer::find_overlap(placed, sheet_count_, &first, &second),
	           "RECTANGLES CLASH: ", placed[first].sheet, " ", placed[first].area, " vs ", placed[second].area);

	std::vector<animation_area_ptr> sorted;
	for(const size_t i : order) {
		areas_[i]->dst_image = placed[i].sheet;
		areas_[i]->dst_area = placed[i].area;
		sorted.push_back(areas_[i]);
	}
	areas_.swap(sorted);
}

// Copies pixels with their alpha unchanged: the image's own blending is off
// for the copy and restored after it (the image is the cache's, shared).
void copy_pixels(SDL_Surface *src, SDL_Rect from, SDL_Surface *dst, SDL_Rect to)
{
	const Uint32 flags = src->flags & (SDL_SRCALPHA | SDL_RLEACCEL);
	const Uint8 alpha = src->format->alpha;
	SDL_SetAlpha(src, 0, 255);
	SDL_BlitSurface(src, &from, dst, &to);
	SDL_SetAlpha(src, flags, alpha);
}

std::vector<graphics::surface> object_compiler::draw_sheets() const
{
	std::vector<graphics::surface> surfaces;
	for(int n = 0; n < sheet_count_; ++n) {
		surfaces.push_back(graphics::surface::create_rgba(sheet_packer::SHEET_SIZE, sheet_packer::SHEET_SIZE));
	}
	for(const animation_area_ptr &anim : areas_) {
		ASSERT_INDEX_INTO_VECTOR(anim->dst_image, surfaces);
		const graphics::surface src = load_source_image(anim->src_image);
		ASSERT_MSG(src, "COULD NOT LOAD IMAGE: '", anim->src_image, "'");
		int x = anim->dst_area.x();
		for(const frame::frame_info &f : anim->anim->frame_layout()) {
			const rect blit_dst(x, anim->dst_area.y(), f.area.w(), f.area.h());
			ASSERT_GE(blit_dst.x(), anim->dst_area.x());
			ASSERT_GE(blit_dst.y(), anim->dst_area.y());
			ASSERT_LE(blit_dst.x2(), anim->dst_area.x2());
			ASSERT_LE(blit_dst.y2(), anim->dst_area.y2());
			copy_pixels(src.get(), f.area.sdl_rect(), surfaces[anim->dst_image].get(), blit_dst.sdl_rect());
			x += f.area.w();
		}
	}
	for(const graphics::surface &s : surfaces) {
		graphics::clear_transparent_colors(s, 0);
	}
	return surfaces;
}

void object_compiler::rewrite_nodes() const
{
	for(const auto &entry : nodes_) {
		variant node = entry.first;
		const animation_area_ptr &anim = entry.second;
		const std::vector<frame::frame_info> &layout = anim->anim->frame_layout();
		const frame::frame_info first = layout.empty() ? frame::frame_info() : layout.front();

		node.add_attr_in_place(variant("image"), variant("compiled-" + std::to_string(anim->dst_image) + ".png"));
		for(const char *key : {"x", "y", "w", "h", "pad"}) {
			node.remove_attr_in_place(variant(key));
		}
		const rect &cell = anim->anim->area();
		node.add_attr_in_place(variant("rect"),
		                       rect_to_variant(rect(anim->dst_area.x() - first.x_adjust,
		                                            anim->dst_area.y() - first.y_adjust, cell.w(), cell.h())));
		std::vector<variant> info;
		int x = anim->dst_area.x();
		for(const frame::frame_info &f : layout) {
			ASSERT_EQ(f.area.w() + f.x_adjust + f.x2_adjust, anim->anim->area().w());
			ASSERT_EQ(f.area.h() + f.y_adjust + f.y2_adjust, anim->anim->area().h());
			for(const int v :
			    {f.x_adjust, f.y_adjust, f.x2_adjust, f.y2_adjust, x, anim->dst_area.y(), f.area.w(), f.area.h()}) {
				info.push_back(variant(v));
			}
			x += f.area.w();
		}
		node.add_attr_in_place(variant("frame_info"), variant(&info));
	}
}

// Outputs written beside their targets and renamed over them together.
class output_batch
{
public:
	explicit output_batch(const std::string &base) : base_(base) {}
	~output_batch() { discard(); }
	output_batch(const output_batch &) = delete;
	output_batch &operator=(const output_batch &) = delete;

	void add_document(const std::string &path, const variant &doc)
	{
		written(path, sys::write_file(temporary(base_ + path), doc.write_json(true)));
	}
	void add_image(const std::string &path, const graphics::surface &image)
	{
		written(path, save_png_file(temporary(base_ + path), image.get(), -1) == 0);
	}
	void commit()
	{
		for(const std::string &target : targets_) {
			ASSERT_MSG(sys::rename_file(temporary(target), target) == 0, "COULD NOT REPLACE ", target);
		}
		targets_.clear();
	}

private:
	static std::string temporary(const std::string &target) { return target + ".tmp"; }
	void written(const std::string &path, bool ok)
	{
		targets_.push_back(base_ + path);
		if(!ok) {
			discard();
			ASSERT_MSG(false, "COULD NOT WRITE ", base_ + path, "; NOTHING WAS REPLACED");
		}
	}
	void discard()
	{
		for(const std::string &target : targets_) {
			sys::remove_file(temporary(target));
		}
		targets_.clear();
	}

	std::string base_;
	std::vector<std::string> targets_;
};

void object_compiler::write(const std::vector<graphics::surface> &sheets) const
{
	output_batch batch(module::get_module_path("", 0));
	for(size_t n = 0; n != sheets.size(); ++n) {
		batch.add_image("images/compiled-" + std::to_string(n) + ".png", sheets[n]);
	}
	for(const auto &object : compiled_objects_) {
		batch.add_document(object.first, object.second);
	}
	batch.add_document("data/compiled/gui.cfg", gui_document_);
	for(const auto &gui : gui_documents_) {
		batch.add_document("data/compiled/gui/" + gui.first, gui.second);
	}
	batch.commit();
}
} // namespace

VIDEO_UTILITY(compile_objects)
{
	object_compiler compiler;
	try {
		compiler.gather_documents();
	} catch(const json::parse_error &e) {
		ASSERT_MSG(false, "COULD NOT READ A DOCUMENT TO COMPILE: ", e.error_message());
	}
	compiler.collect_areas();
	compiler.pack();
	const std::vector<graphics::surface> sheets = compiler.draw_sheets();
	compiler.rewrite_nodes();
	compiler.write(sheets);
}
