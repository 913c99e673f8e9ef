// The code panel's frame step: the edited text applied to the running
// game, the result line, the replace row and the animation preview with
// its write-backs into the text.

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/module.hpp"
#include "core/string_utils.hpp"
#include "editing_widgets/code_editor_widget.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "editor_dialogs/animation_preview_widget.hpp"
#include "editor_dialogs/code_editor_dialog.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/surface_cache.hpp"
#include "gui/label.hpp"
#include "level/level.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/frame.hpp"
#include "tiles/tile_map.hpp"
#include "values/geometry_values.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"

namespace
{
const unsigned APPLY_DELAY_MS = 200;

unsigned now()
{
	const auto &source = gui::text_editor_widget::ticks_source();
	return source ? source() : SDL_GetTicks();
}

// The tiles of every view built from the tile definitions: the palettes
// (through the hook) and every live level.
void rebuild_tile_views()
{
	if(code_editor_dialog::tiles_rebuilt_hook()) {
		code_editor_dialog::tiles_rebuilt_hook()();
	}
	for(level *lvl : get_all_levels_set()) {
		lvl->rebuild_tiles();
	}
}

// The names the document is read by: its own and, for a document shown by
// its resolved path (as the editor opens them), the module name under
// "data/tiles/" that the tile definitions read, when that name leads to
// this very file.
std::vector<std::string> tile_document_names(const std::string &fname)
{
	std::vector<std::string> names(1, fname);
	const std::string::size_type at = fname.rfind("data/tiles/");
	if(at == std::string::npos || at == 0) {
		return names;
	}
	const std::string name = fname.substr(at);
	std::error_code error;
	if(std::filesystem::equivalent(module::map_file(name), fname, error)) {
		names.push_back(name);
	}
	return names;
}
} // namespace

void code_editor_dialog::process()
{
	applies_ = true;
	if(last_edit_ != 0 && now() > last_edit_ + APPLY_DELAY_MS) {
		apply_text();
	} else if(const std::string *error = custom_object::last_event_error()) {
		error_label_->set_text("Runtime Error");
		set_result_tooltip(readable_failure(*error));
	}
	const bool matches = editor_widget_->has_search_matches();
	replace_label_->set_visible(matches);
	replace_->set_visible(matches);

	const gui::code_editor_widget::ObjectInfo info = editor_widget_->get_current_object();
	refresh_suggestions(info);
	keep_preview(info.obj);
}

std::string code_editor_dialog::document_fault(const std::string &text)
{
	try {
		const assert_recover_scope recover;
		json::parse(text);
	} catch(const json::parse_error &e) {
		return "line " + std::to_string(e.line_number) + " col " + std::to_string(e.column_number) + ": " + e.message;
	} catch(const validation_failure_exception &e) {
		return readable_failure(e.msg);
	}
	return std::string();
}

void code_editor_dialog::apply_text()
{
	custom_object::clear_last_event_error();
	const std::string text = editor_widget_->text();
	applied_text_ = text;
	// A text that is not a document reaches neither the document cache nor
	// the object types: the game goes on with the last one that was.
	applied_failure_ = document_fault(text);
	if(applied_failure_.empty()) {
		try {
			// Only the application reports its failed assertions as exceptions.
			const assert_recover_scope recover;
			if(fname_.find("/tiles/") != std::string::npos) {
				apply_tiles(text);
			} else {
				std::cerr << "SET FILE: " << fname_ << "\n";
				custom_object_type::set_file_contents(fname_, text);
			}
		} catch(const validation_failure_exception &e) {
			applied_failure_ = readable_failure(e.msg);
		} catch(const json::parse_error &e) {
			applied_failure_ = e.error_message();
		} catch(const type_error &e) {
			applied_failure_ = readable_failure(e.message);
		} catch(...) {
			applied_failure_ = "Unknown error";
		}
	}
	error_label_->set_text(applied_failure_.empty() ? "Ok" : "Error");
	set_result_tooltip(applied_failure_);
	last_edit_ = 0;
}

void code_editor_dialog::set_result_tooltip(const std::string &text)
{
	// Broken into lines at spaces, so that the tip stays inside the window.
	const int columns = std::max(20, (graphics::screen_width() - 40) / std::max(1, font::char_width(18)));
	error_label_->set_tooltip(wrap_at_spaces(text, size_t(columns)), 18);
}

void code_editor_dialog::apply_tiles(const std::string &text)
{
	std::cerr << "INIT TILE MAP\n";
	const std::vector<std::string> names = tile_document_names(fname_);
	std::vector<std::string> old_texts;
	for(const std::string &name : names) {
		old_texts.push_back(json::get_file_contents(name));
	}
	// A text that is not a document changes nothing.
	json::parse(text);
	for(const std::string &name : names) {
		json::set_file_contents(name, text);
	}
	bool prepared = false;
	try {
		const variant tiles = json::parse_from_file("data/tiles.cfg");
		tile_map::prepare_rebuild_all();
		prepared = true;
		std::cerr << "tile_map::init()\n";
		tile_map::init(tiles);
		tile_map::rebuild_all();
		std::cerr << "done tile_map::init()\n";
		rebuild_tile_views();
	} catch(...) {
		// Whatever failed after the new text entered the cache, the old
		// text and the tiles built from it come back.
		for(size_t i = 0; i != names.size(); ++i) {
			json::set_file_contents(names[i], old_texts[i]);
		}
		try {
			tile_map::init(json::parse_from_file("data/tiles.cfg"));
			if(prepared) {
				tile_map::rebuild_all();
			}
			rebuild_tile_views();
		} catch(...) {
			std::cerr << "INIT TILE MAP: COULD NOT REBUILD THE OLD TILES\n";
		}
		throw;
	}
	std::cerr << "INIT TILE MAP OK\n";
}

void code_editor_dialog::keep_preview(const variant &obj)
{
	editor_widget_->set_highlight_current_object(false);
	if(!gui::animation_preview_widget::is_animation(obj)) {
		preview_.reset();
		failed_preview_ = variant();
		return;
	}
	if(obj == failed_preview_) {
		return;
	}
	// A document that cannot be built raises, inside this call only.
	const gui::animation_preview_widget::showing shown = gui::animation_preview_widget::show_safely([this, &obj] {
		if(preview_) {
			preview_->set_object(obj);
		} else {
			const gui::animation_preview_widget_ptr preview(new gui::animation_preview_widget(obj));
			preview->set_rect_handler([this](rect r) { set_animation_rect(r); });
			preview->set_solid_handler([this](int dx, int dy) { move_solid_rect(dx, dy); });
			preview->set_pad_handler([this](int v) { set_animation_value("pad", v); });
			preview->set_num_frames_handler([this](int v) { set_animation_value("frames", v); });
			preview->set_frames_per_row_handler([this](int v) { set_animation_value("frames_per_row", v); });
			preview->set_loc(x() - 520, y() + 100);
			preview->set_dim(500, 400);
			preview->init();
			preview_ = preview;
		}
		editor_widget_->set_highlight_current_object(true);
	});
	if(shown == gui::animation_preview_widget::showing::SHOWN) {
		return;
	}
	// On a frame's refusal the last animation that could be built stays on show.
	if(shown == gui::animation_preview_widget::showing::REFUSED) {
		preview_.reset();
	}
	failed_preview_ = obj;
}

void code_editor_dialog::write_back(const std::string &key, const variant &value)
{
	const gui::code_editor_widget::ObjectInfo info = editor_widget_->get_current_object();
	if(info.obj.is_null()) {
		return;
	}
	variant obj = info.obj;
	obj.add_attr(variant(key), value);
	try {
		const assert_recover_scope recover;
		// Only the changed value's text is rewritten: comments, directives
		// and the layout around it stay as the author wrote them.
		editor_widget_->set_current_object(obj);
		if(preview_) {
			preview_->set_object(obj);
		}
	} catch(const frame::error &) {
	} catch(const validation_failure_exception &e) {
		std::cerr << "COULD NOT WRITE BACK " << key << ": " << e.msg << "\n";
	} catch(const type_error &) {
	} catch(const graphics::load_image_error &) {
	}
}

void code_editor_dialog::set_animation_rect(rect r)
{
	write_back("rect", rect_to_variant(r));
}

void code_editor_dialog::set_animation_value(const char *key, int value)
{
	write_back(key, variant(value));
}

void code_editor_dialog::move_solid_rect(int dx, int dy)
{
	const gui::code_editor_widget::ObjectInfo info = editor_widget_->get_current_object();
	if(info.obj.is_null()) {
		return;
	}
	const variant area = info.obj["solid_area"];
	if(!area.is_list() || area.num_elements() != 4) {
		return;
	}
	for(int i = 0; i != 4; ++i) {
		if(!area[size_t(i)].is_int()) {
			return;
		}
	}
	const rect r = rect_from_variant(area);
	write_back("solid_area", rect_to_variant(rect(r.x() + dx, r.y() + dy, r.w(), r.h())));
}
