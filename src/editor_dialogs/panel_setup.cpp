/*
 * Fills the editor's table of panel factories with functions that build the concrete dialogs, so
 * the editor can open them through the base types of editor_panels. No dialog is built at this
 * point; that happens when an entry is called. The entries are plain assignments, so a second call
 * of install_panels() just replaces them with equal ones.
 */
#include "editor_dialogs/panel_setup.hpp"

#include "core/geometry.hpp"
#include "editor/editor_panels.hpp"
#include "editor_dialogs/character_editor_dialog.hpp"
#include "editor_dialogs/choose_level_dialog.hpp"
#include "editor_dialogs/code_editor_dialog.hpp"
#include "editor_dialogs/custom_object_dialog.hpp"
#include "editor_dialogs/editor_layers_dialog.hpp"
#include "editor_dialogs/editor_level_properties_dialog.hpp"
#include "editor_dialogs/editor_module_properties_dialog.hpp"
#include "editor_dialogs/editor_stats_dialog.hpp"
#include "editor_dialogs/hex_tileset_editor_dialog.hpp"
#include "editor_dialogs/property_editor_dialog.hpp"
#include "editor_dialogs/segment_editor_dialog.hpp"
#include "editor_dialogs/tileset_editor_dialog.hpp"

#include <functional>
#include <string>

namespace editor_dialogs
{
void install_panels()
{
	// Held by reference, since assignments to a copy would not reach the shared table.
	editor_panels::factories &make = editor_panels::get_factories();
	make.character = [](editor &e) { return editor_panels::character_panel_ptr(new character_editor_dialog(e)); };
	make.tileset = [](editor &e) { return editor_panels::tileset_panel_ptr(new tileset_editor_dialog(e)); };
	make.layers = [](editor &e) { return editor_panels::layers_panel_ptr(new editor_layers_dialog(e)); };
	make.segment = [](editor &e) { return editor_panels::segment_panel_ptr(new segment_editor_dialog(e)); };
	// The code panel needs just its rectangle, so the editor argument goes unused.
	make.code = [](editor &, const rect &r) { return editor_panels::code_panel_ptr(new code_editor_dialog(r)); };
	// The menu actions' dialogs.
	make.level_properties = [](editor &e) {
		return editor_panels::level_properties_dialog_ptr(new editor_level_properties_dialog(e));
	};
	make.stats = [](editor &e) { return editor_panels::stats_dialog_ptr(new editor_stats_dialog(e)); };
	// An empty module name selects the constructor without a name; any other name is passed on to
	// the dialog.
	make.module_properties = [](editor &e, const std::string &module) {
		return editor_panels::module_properties_dialog_ptr(
		    module.empty() ? new editor_module_properties_dialog(e) : new editor_module_properties_dialog(e, module));
	};
	make.custom_object = [](editor &e, const rect &r) {
		return editor_panels::custom_object_dialog_ptr(new custom_object_dialog(e, r.x(), r.y(), r.w(), r.h()));
	};
	// This entry is the function itself, so it needs no wrapper.
	make.choose_level = show_choose_level_dialog;
	// A tile document applied from the code panel rebuilds the palettes.
	code_editor_dialog::tiles_rebuilt_hook() = [] { tileset_editor_dialog::global_tile_update(); };
	make.property = [](editor &e) { return editor_panels::property_panel_ptr(new property_editor_dialog(e)); };
	make.hex_tileset = [](editor &e) { return editor_panels::hex_tileset_panel_ptr(new hex_tileset_editor_dialog(e)); };
}
} // namespace editor_dialogs
