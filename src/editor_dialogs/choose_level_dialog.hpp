#pragma once
// The level chooser: a modal, full-screen list of the level files.

#include <string>

namespace editor_dialogs
{
// Blocks until a row is clicked (its level name, module prefix kept as the
// level list gives it) or the dialog is left with Enter or Escape ("").
std::string show_choose_level_dialog(const std::string &title);
} // namespace editor_dialogs
