#include "editor/editor_menu_dialog.hpp"

editor_menu_dialog::editor_menu_dialog(editor &e, int x, int y, int w, int h) : gui::dialog(x, y, w, h), editor_(e)
{
	set_clear_bg_amount(0);
}

void editor_menu_dialog::set_code_button_text(const std::string &) {}
