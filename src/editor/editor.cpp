/*
 * Opens, keeps and switches level editors. get_editor finds an editor by level file or constructs
 * one, and the first construction also loads the tilesets that all editors share. The constructor
 * loads the editor's own copy of the level into levels_[0]; set_playing_level puts the running
 * game's level after it, and lvl_ points at whichever of the two is active. setup_for_editing must
 * run at each opening, since it frees stuck objects, rebuilds two side panels and ends in
 * change_tool. change_tool picks the panel for the tool and has position_dialogs lay everything
 * out again.
 */
#include "editor/editor.hpp"

#include <algorithm>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/debug_console.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "editor/editor_mode_dialog.hpp"
#include "editor/editor_resolution_manager.hpp"
#include "editor/editor_script.hpp"
#include "editor/external_text_editor.hpp"
#include "graphics/raster.hpp"
#include "input/controls.hpp"
#include "net/stats.hpp"
#include "objects/collision_utils.hpp"
#include "objects/entity.hpp"
#include "objects/player_info.hpp"
#include "tiles/object_collision.hpp"
#include "tiles/tile_map.hpp"
#include "values/code_editor_settings.hpp"
#include "values/json_file.hpp"

namespace
{
// The editor of each level file, for the whole run. Editors are never
// destroyed: their levels and dialogs would outlive the registries they use
// at the end of the program.
std::map<std::string, editor *> &editors_by_file()
{
	static std::map<std::string, editor *> *editors = new std::map<std::string, editor *>;
	return *editors;
}

// Set until the first editor has read "data/editor.cfg".
bool first_editor = true;

std::string &last_edited_level_storage()
{
	static std::string name;
	return name;
}

// Zero means that no code panel is open. It is shared by all editors because sidebar_width is
// static.
int sidebar_width_override = 0;

// The editor size of "resolution": two positive integers; any other value
// is reported and leaves the default (0, 0).
void read_resolution(const variant &value, int &xres, int &yres)
{
	// For example, [1280, 720] is taken, while [1280, 0] or a list of three numbers is reported
	// and leaves xres and yres as the caller set them.
	if(value.is_list() && value.num_elements() == 2 && value[0].is_int() && value[1].is_int() &&
	   value[0].as_int() > 0 && value[1].as_int() > 0) {
		xres = value[0].as_int();
		yres = value[1].as_int();
		return;
	}
	std::cerr << "EDITOR: \"resolution\" in data/editor.cfg is not two positive integers: "
	          << value.write_json_for_message() << "; the default size is used\n";
}

// Converts hundredths of a pixel to whole pixels. Plain division would round toward zero; here
// -150 gives -(249 / 100) = -2, and -100 gives -(199 / 100) = -1.
int pixel(int centi)
{
	// Rounded toward minus infinity.
	return centi >= 0 ? centi / 100 : -((-centi + 99) / 100);
}
} // namespace

// Indexed by EDIT_TOOL, as tool_strings is, so both lists must follow the enum's order. A list
// that is too short still compiles and leaves null pointers at its end.
const char *const editor::tool_icons[editor::NUM_TOOLS] = {
    "editor_draw_rect",  "editor_rect_select",   "editor_wand",        "editor_pencil",     "editor_eyedropper",
    "editor_add_object", "editor_select_object", "editor_rect_select", "editor_draw_hexes",
};

const char *const editor::tool_strings[editor::NUM_TOOLS] = {
    "Add tiles by drawing rectangles",
    "Select Tiles",
    "Select connected regions of tiles",
    "Add tiles by drawing pencil strokes",
    "Pick tiles or objects",
    "Add Objects",
    "Select Objects",
    "Edit Level Segments",
    "Draw Hexagonal Tiles",
};

editor *editor::get_editor(const char *level_cfg)
{
	// The lookup itself inserts a null entry for a new file, which the handler below has to take
	// out again if construction throws.
	editor *&entry = editors_by_file()[level_cfg];
	if(!entry) {
		try {
			entry = new editor(level_cfg);
		} catch(...) {
			editors_by_file().erase(level_cfg);
			throw;
		}
	}
	// A reused editor still has the flag from its last exit, and the level runner would close it
	// again at once.
	entry->done_ = false;
	return entry;
}

void editor::close_all()
{
	// A set, so that an editor is deleted once however many names lead to it. The registry is
	// emptied before the deletions and so never holds a dangling pointer.
	std::set<editor *> open;
	for(const auto &entry : editors_by_file()) {
		open.insert(entry.second);
	}
	editors_by_file().clear();
	for(editor *e : open) {
		delete e;
	}
	// This goes together with resetting first_editor: tileset::init appends, so reading the
	// document again over the old list would double every tileset.
	all_tilesets().clear();
	first_editor = true;
	last_edited_level_storage().clear();
	// The object palette goes as at the end of a run.
	manager();
	editor_script::forget_scripts();
	editor_resolution_manager::forget_size();
}

std::string editor::last_edited_level()
{
	return last_edited_level_storage();
}

void editor::request_level(const std::string &name)
{
	// The name is stored before the flag is raised because the level runner, on finding the editor
	// done, opens the level named here.
	last_edited_level_storage() = name;
	done_ = true;
}

std::vector<std::string> editor::edited_levels()
{
	std::vector<std::string> names;
	for(const auto &entry : editors_by_file()) {
		names.push_back(entry.first);
	}
	return names;
}

int editor::sidebar_width()
{
	return sidebar_width_override != 0 ? sidebar_width_override : 180;
}

int editor::codebar_height()
{
	return 0;
}

editor::editor(const char *level_cfg) : filename_(level_cfg)
{
	std::cerr << "BEGIN EDITOR::EDITOR\n";
	const Uint32 start = SDL_GetTicks();
	preferences::set_time_travel_enabled(true);

	if(first_editor) {
		try {
			// Only the editor that reads this document gets its xres_ and yres_ from it; editors
			// opened later keep 0.
			const variant doc = json::parse_from_file("data/editor.cfg");
			Uint32 t = SDL_GetTicks();
			tile_map::load_all();
			std::cerr << "tile_map::load_all(): " << (SDL_GetTicks() - t) << "ms\n";
			t = SDL_GetTicks();
			tileset::init(doc);
			std::cerr << "tileset::init(): " << (SDL_GetTicks() - t) << "ms\n";
			if(doc.is_map() && !doc["resolution"].is_null()) {
				read_resolution(doc["resolution"], xres_, yres_);
			}
		} catch(...) {
			// Read again, whole, by the next editor.
			all_tilesets().clear();
			throw;
		}
		// A document without tilesets is read again by the next editor.
		first_editor = all_tilesets().empty();
	}
	// When this fails, first_editor is still true and get_editor drops the entry, so the next
	// attempt reads the document again.
	ASSERT_MSG(!all_tilesets().empty(), "!tilesets.empty()");

	// The editor flag first, so the editor's copy is not cut into segments.
	lvl_.reset(new level(filename_, variant()));
	lvl_->set_editor();
	lvl_->rebuild_tiles();
	lvl_->finish_loading();
	lvl_->set_as_current_level();
	// The editor's own copy stays at the front for the editor's whole life; set_playing_level,
	// playing_level_active and reset_playing_level depend on that.
	levels_.push_back(lvl_);

	editor_menu_dialog_.reset(new editor_menu_dialog(*this));
	editor_mode_dialog_.reset(new editor_mode_dialog(*this));
	property_dialog_ = editor_panels::get_factories().property(*this);

	const variant code_editor = preferences::code_editor_settings();
	if(!code_editor.is_null() && !external_code_editor_) {
		// A malformed setting leaves the editor with its own code panel.
		try {
			const assert_recover_scope recover;
			external_code_editor_ = external_text_editor::create_from_settings(code_editor);
		} catch(const validation_failure_exception &e) {
			// Only validation failures are absorbed here; any other exception leaves the
			// constructor and makes get_editor fail.
			std::cerr << "IGNORING THE code_editor PREFERENCE: " << e.msg << "\n";
		}
	}

	std::cerr << "END EDITOR::EDITOR: " << (SDL_GetTicks() - start) << "ms\n";
}

// Defined here because destroying the unique_ptr to stats_download needs the complete type, which
// the header only declares.
editor::~editor() = default;

void editor::register_as(const std::string &id)
{
	std::map<std::string, editor *> &registry = editors_by_file();
	// Every name this editor had is removed first, so it ends up under the new id alone. erase
	// returns the next entry, which keeps the loop valid.
	for(auto i = registry.begin(); i != registry.end();) {
		i = i->second == this ? registry.erase(i) : std::next(i);
	}
	registry[id] = this;
	last_edited_level_storage() = id;
}

void editor::setup_for_editing()
{
	flush_stats();
	lvl_->set_as_current_level();

	for(const level_ptr &lvl : levels_) {
		for(const entity_ptr &c : lvl->get_chars()) {
			if(!entity_collides_with_level(*lvl, *c, MOVE_NONE)) {
				continue;
			}
			// Taken before the placement below moves the object, so that the message can show the
			// old position.
			const int x = pixel(c->centi_x()), y = pixel(c->centi_y());
			if(place_entity_in_level_nearby(*lvl, *c)) {
				ASSERT_MSG(c->allow_level_collisions() || !entity_collides_with_level(*lvl, *c, MOVE_NONE),
				           "c->allow_level_collisions() || !entity_collides_with_level(*lvl, *c, MOVE_NONE)");
				// The same object may be moved in both levels; reporting only the active level
				// avoids a second message.
				if(lvl == lvl_) {
					std::ostringstream msg;
					msg << "Adjusted position of " << c->debug_description() << " to fit: (" << x << "," << y
					    << ") -> (" << pixel(c->centi_x()) << "," << pixel(c->centi_y()) << ")";
					debug_console::add_message(msg.str());
				}
			} else {
				debug_console::add_message(c->debug_description() +
				                           " is in an illegal position and can't be auto-corrected");
			}
		}
	}

	last_edited_level_storage() = filename_;

	tileset_dialog_ = editor_panels::get_factories().tileset(*this);
	layers_dialog_ = editor_panels::get_factories().layers(*this);

	// current_dialog_ owns nothing and may still point at the tileset panel just replaced, so it
	// is redirected before change_tool runs. Passing tool_ back in keeps the user's tool from the
	// last session.
	current_dialog_ = tileset_dialog_.get();
	change_tool(EDIT_TOOL(tool_));
}

void editor::set_playing_level(level_ptr lvl)
{
	// Drops an earlier playing level but keeps the editor's copy, so the list never exceeds two
	// levels.
	levels_.resize(1);
	levels_.push_back(lvl);
	lvl_ = lvl;
}

void editor::toggle_active_level()
{
	for(size_t n = 0; n != levels_.size(); ++n) {
		if(levels_[n] == lvl_) {
			// With two levels this alternates between them; with one, (0 + 1) % 1 = 0 and the same
			// level stays active.
			lvl_ = levels_[(n + 1) % levels_.size()];
			break;
		}
	}
	lvl_->set_as_current_level();
}

bool editor::playing_level_active() const
{
	return levels_.size() == 2 && lvl_ != levels_.front();
}

void editor::reset_playing_level(bool keep_player)
{
	if(levels_.size() != 2 || lvl_ != levels_.back()) {
		return;
	}
	// This reference keeps the player object alive while the state of its level is replaced. If
	// the player no longer fits into the restored level, it is not added and the restored state
	// stands as it is.
	entity_ptr player;
	if(keep_player && lvl_->player() && lvl_->player()->is_human()) {
		player = entity_ptr(&lvl_->player()->is_human()->get_entity());
	}
	levels_.front()->transfer_state_to(*lvl_);
	if(player && place_entity_in_level(*lvl_, *player)) {
		lvl_->add_player(player);
	}
	controls::new_level(lvl_->cycle(), lvl_->players().empty() ? 1 : int(lvl_->players().size()),
	                    controls::local_player());
}

void editor::change_tool(EDIT_TOOL tool)
{
	// Every tool change forgets the chosen segment, so the segment panel below is always given -1.
	selected_segment_ = -1;
	tool_ = tool;
	std::cerr << "CHANGE TOOL: " << int(tool) << "\n";
	editor_panels::factories &make = editor_panels::get_factories();
	switch(tool) {
	case TOOL_ADD_OBJECT:
		// Panels are made when their tool is first chosen and then kept. The property panel needs
		// no such check because the constructor makes it.
		if(!character_dialog_) {
			character_dialog_ = make.character(*this);
		}
		current_dialog_ = character_dialog_.get();
		character_dialog_->set_character(cur_object_);
		break;
	case TOOL_SELECT_OBJECT:
		current_dialog_ = property_dialog_.get();
		break;
	case TOOL_EDIT_SEGMENTS:
		if(!segment_dialog_) {
			segment_dialog_ = make.segment(*this);
		}
		current_dialog_ = segment_dialog_.get();
		segment_dialog_->set_segment(selected_segment_);
		break;
	case TOOL_EDIT_HEXES:
		if(!hex_tileset_dialog_) {
			hex_tileset_dialog_ = make.hex_tileset(*this);
		}
		current_dialog_ = hex_tileset_dialog_.get();
		lvl_->editor_clear_selection();
		break;
	case TOOL_ADD_RECT:
	case TOOL_SELECT_RECT:
	case TOOL_MAGIC_WAND:
	case TOOL_PENCIL:
	case TOOL_PICKER:
		if(!tileset_dialog_) {
			tileset_dialog_ = make.tileset(*this);
		}
		current_dialog_ = tileset_dialog_.get();
		lvl_->editor_clear_selection();
		break;
	default:
		break;
	}
	editor_mode_dialog_->init();
	// Runs last because it reads the mode dialog's size and must also place a panel that was only
	// just created.
	position_dialogs();
}

editor::EDIT_TOOL editor::tool() const
{
	// The range test relies on the enum's order: the pencil (3) becomes the picker (4), while the
	// object selection tool (6) and those after it ignore Alt.
	if(alt_held() && tool_ >= TOOL_ADD_RECT && tool_ <= TOOL_ADD_OBJECT) {
		return TOOL_PICKER;
	}
	return EDIT_TOOL(tool_);
}

void editor::position_dialogs()
{
	const int width = graphics::screen_width();
	const int height = preferences::actual_screen_height();
	editor_mode_dialog_->set_loc(width - editor_mode_dialog_->width(), editor_mode_dialog_->y());
	for(gui::dialog *d : std::initializer_list<gui::dialog *>{character_dialog_.get(), property_dialog_.get(),
	                                                          tileset_dialog_.get(), hex_tileset_dialog_.get()}) {
		if(d) {
			d->set_loc(width - d->width(), d->y());
			// The panel reaches from its top to the bottom of the screen: at y 100 on a height of
			// 600 it gets 500, and never less than 10.
			d->set_dim(d->width(), std::max(10, height - d->y()));
		}
	}
	if(layers_dialog_) {
		// Uses the mode dialog's x, so that dialog has to be placed first, as it is above.
		layers_dialog_->set_loc(editor_mode_dialog_->x() - layers_dialog_->width(), 40);
		layers_dialog_->set_dim(layers_dialog_->width(), height - 40);
	}
	editor_menu_dialog_->set_dim(preferences::actual_screen_width() - editor_mode_dialog_->width(),
	                             editor_menu_dialog_->height());
}

void editor::set_code_panel(editor_panels::code_panel_ptr panel)
{
	code_dialog_ = panel;
	// A null panel resets the override to 0, which brings sidebar_width back to 180.
	sidebar_width_override = code_dialog_ ? code_dialog_->width() : 0;
}
