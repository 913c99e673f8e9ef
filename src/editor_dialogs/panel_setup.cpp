#include "editor_dialogs/panel_setup.hpp"

#include "editor/editor_panels.hpp"
#include "editor_dialogs/hex_tileset_editor_dialog.hpp"
#include "editor_dialogs/property_editor_dialog.hpp"

namespace editor_dialogs
{
void install_panels()
{
	editor_panels::factories &f = editor_panels::get_factories();
	f.property = [](editor &e) { return editor_panels::property_panel_ptr(new property_editor_dialog(e)); };
	f.hex_tileset = [](editor &e) { return editor_panels::hex_tileset_panel_ptr(new hex_tileset_editor_dialog(e)); };
}
} // namespace editor_dialogs
