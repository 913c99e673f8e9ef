// The tileset list and the object palette shared by every editor, and the
// editor's choices in them.
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/module.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "editor/editor_panels.hpp"
#include "hex/hex_object.hpp"
#include "level/level.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_utils.hpp"

namespace
{
// index wrapped once at each end of a list of count entries.
int wrapped_index(int index, int count)
{
	if(index < 0) {
		return count - 1;
	}
	return index >= count ? 0 : index;
}
} // namespace

std::vector<editor::tileset> &editor::all_tilesets()
{
	// Kept to the end, like the editors that use it.
	static std::vector<tileset> *tilesets = new std::vector<tileset>;
	return *tilesets;
}

void editor::tileset::init(const variant &doc)
{
	for(const variant &node : doc["tileset"].as_list()) {
		all_tilesets().emplace_back(node);
	}
}

editor::tileset::tileset(const variant &node)
    : category(node["category"].as_string()), type(node["type"].as_string()), zorder(node["zorder"].as_int(0)),
      x_speed(node["x_speed"].as_int(100)), y_speed(node["y_speed"].as_int(100)), sloped(node["sloped"].as_bool(false)),
      node(node)
{
}

std::shared_ptr<tile_map> editor::tileset::preview() const
{
	if(!preview_) {
		// Without a "preview" the picture is an empty layer, which the
		// dialogs draw as nothing.
		const variant &doc = node["preview"];
		preview_ = std::make_shared<tile_map>(
		    doc.is_null() ? json::parse("{tiles: '', zorder: " + std::to_string(zorder) + "}", json::JSON_PARSE_PLAIN)
		                  : doc);
	}
	return preview_;
}

void editor::set_tileset(int index)
{
	const std::vector<tileset> &tilesets = all_tilesets();
	cur_tileset_ = wrapped_index(index, int(tilesets.size()));
	if(tilesets.empty()) {
		cur_tileset_ = 0;
		return;
	}
	const tileset &t = tilesets[size_t(cur_tileset_)];
	for(const level_ptr &lvl : levels_) {
		lvl->set_tile_layer_speed(t.zorder, t.x_speed, t.y_speed);
	}
}

namespace
{
// Emptied by the manager at the end of `main`, never destroyed.
std::vector<editor::object_palette_entry> &palette_storage()
{
	static std::vector<editor::object_palette_entry> *entries = new std::vector<editor::object_palette_entry>;
	return *entries;
}
} // namespace

std::vector<editor::object_palette_entry> &editor::all_characters()
{
	std::vector<object_palette_entry> &palette = palette_storage();
	if(palette.empty()) {
		// A map: already in byte order of the ids.
		for(const auto &entry : custom_object_type::get_all_editor_info()) {
			palette.emplace_back(entry.first, entry.second.category, entry.second.first_frame);
			palette.back().help = entry.second.help;
		}
	}
	return palette;
}

// Without building a palette that was never asked for.
editor::manager::~manager()
{
	palette_storage().clear();
}

void editor::set_object(int index)
{
	const int count = int(all_characters().size());
	cur_object_ = count == 0 ? 0 : wrapped_index(index, count);
}

void editor::set_hex_tileset(int index)
{
	// Wrapped by the list the hex tool paints from.
	const int count = int(hex::hex_object::get_editor_tiles().size());
	cur_hex_tileset_ = count == 0 ? 0 : wrapped_index(index, count);
}

editor::object_palette_entry::object_palette_entry(const std::string &type_id, const std::string &category,
                                                   const variant &animation)
    : category(category), animation(animation)
{
	variant_map_builder doc;
	doc.add("type", variant(type_id));
	doc.add("custom", variant(1));
	doc.add("face_right", variant(0));
	doc.add("x", variant(1500));
	doc.add("y", variant(0));
	node = doc.build();
}

entity_ptr &editor::object_palette_entry::preview_object()
{
	if(!preview_object_) {
		preview_object_ = entity::create_from_variant(node);
	}
	return preview_object_;
}

std::shared_ptr<const frame> &editor::object_palette_entry::preview_frame()
{
	if(preview_frame_) {
		return preview_frame_;
	}
	if(animation.is_map() && !preview_object_) {
		preview_frame_ = std::make_shared<const frame>(animation);
	} else {
		std::cerr << "COULD NOT READ FROM FRAME: " << animation.write_json(true) << "\n";
		// Frames are not copied: the picture shares the object's current
		// frame and keeps the object, and with it the frame, alive.
		const entity_ptr &obj = preview_object();
		preview_frame_ = std::shared_ptr<const frame>(std::make_shared<entity_ptr>(obj), &obj->current_frame());
	}
	return preview_frame_;
}

void editor::set_code_file()
{
	if(tool_ < TOOL_PICKER) {
		std::cerr << "SET TILESET..\n";
		if(cur_tileset_ < 0 || cur_tileset_ >= int(all_tilesets().size())) {
			return;
		}
		const std::string &type = all_tilesets()[size_t(cur_tileset_)].type;
		const std::vector<std::string> &files = tile_map::files_for_tile_type(type);
		std::cerr << "TILESET: " << files.size() << " FOR " << type << "\n";
		for(const std::string &file : files) {
			std::map<std::string, std::string> paths;
			module::get_unique_filenames_under_dir("data/tiles", paths);
			const auto found = module::find(paths, file);
			if(found != paths.end() && code_dialog_) {
				std::cerr << "TILESET FNAME: " << found->second << "\n";
				code_dialog_->load_file(found->second, true);
			}
		}
		return;
	}

	std::string type;
	if(!lvl_->editor_selection().empty()) {
		type = lvl_->editor_selection().back()->get_value("type").as_string();
	} else if(lvl_->player()) {
		type = lvl_->player()->get_value("type").as_string();
	}
	if(type.empty()) {
		return;
	}
	// A nested type lives in its outer type's document.
	type = type.substr(0, type.find('.'));
	const std::string *path = custom_object_type::get_object_path(type + ".cfg");
	if(path && code_dialog_) {
		code_dialog_->load_file(*path, true);
	}
}
