#pragma once
// The pop-up choice lists of the editor's panels: at most one per panel,
// kept in the panel's own slot (null when none is open).

#include <string>
#include <vector>

#include "gui/dialog.hpp"
#include "gui/grid.hpp"
#include "gui/widget.hpp"

namespace editor_dialogs
{
// Shows `menu` in `owner` at the mouse, pulled back so that it ends inside
// the screen, in the owner's coordinates moved by (dx, dy); the list open
// before is taken off first. The slot holds `menu` afterwards.
void show_context_menu(gui::dialog &owner, gui::widget_ptr &slot, const gui::widget_ptr &menu, int dx = 0, int dy = 0);
// A one-column list of the choices (white, size 14) with its background and
// selectable rows; `hpad` and `swallow_clicks` as the grid takes them.
gui::grid_ptr make_choice_list(const std::vector<std::string> &choices, int hpad = 0, bool swallow_clicks = false);
// Takes the open list, if any, off the owner and empties the slot.
void close_context_menu(gui::dialog &owner, gui::widget_ptr &slot);
} // namespace editor_dialogs
