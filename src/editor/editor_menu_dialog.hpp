#pragma once
// The editor's menu bar along the top of the window. For now an empty
// dialog of its place and size.

#include "gui/dialog.hpp"

class editor;

class editor_menu_dialog : public gui::dialog
{
public:
	editor_menu_dialog(editor &e, int x, int y, int w, int h);
	void set_code_button_text(const std::string &text);

private:
	editor &editor_;
};
