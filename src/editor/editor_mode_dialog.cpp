#include "editor/editor_mode_dialog.hpp"

editor_mode_dialog::editor_mode_dialog(editor &e, int x, int y, int w, int h)
    : gui::dialog(x, y, w, h), editor_(e), rebuilds_(0)
{
	set_clear_bg_amount(0);
}

void editor_mode_dialog::init()
{
	++rebuilds_;
}
