#include "editor_dialogs/panel_setup.hpp"

#include "editor/editor_panels.hpp"
#include "editor_dialogs/code_editor_dialog.hpp"

namespace editor_dialogs
{
void install_panels()
{
	editor_panels::factories &f = editor_panels::get_factories();
	f.code = [](editor &, const rect &r) { return editor_panels::code_panel_ptr(new code_editor_dialog(r)); };
}
} // namespace editor_dialogs
