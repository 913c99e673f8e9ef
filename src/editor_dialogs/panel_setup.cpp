#include "editor_dialogs/panel_setup.hpp"

#include "editor/editor_panels.hpp"
#include "editor_dialogs/property_editor_dialog.hpp"

namespace editor_dialogs
{
void install_panels()
{
	editor_panels::factories &f = editor_panels::get_factories();
	f.property = [](editor &e) { return editor_panels::property_panel_ptr(new property_editor_dialog(e)); };
}
} // namespace editor_dialogs
