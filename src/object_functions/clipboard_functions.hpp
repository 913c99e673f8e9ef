#pragma once
// get_clipboard_text and set_clipboard_text: the windowing system's
// clipboard (its CLIPBOARD selection, not the mouse selection) from scripts.
//
// The script functions reach the clipboard only through the two hooks
// below, which the window system's clipboard (editing_widgets/x11_clipboard)
// fills at static initialisation. Empty hooks copy nothing and paste "".

#include <functional>
#include <string>

#include "values/formula_callable.hpp"

namespace clipboard_hooks
{
// Offers a text on a selection: the mouse selection when the flag is set,
// the clipboard otherwise.
std::function<void(const std::string &text, bool mouse_selection)> &copy();
// The text of a selection, "" when there is none.
std::function<std::string(bool mouse_selection)> &paste();
} // namespace clipboard_hooks

// Puts its text on the clipboard, in whatever context executes it.
class set_clipboard_text_command : public game_logic::command_callable
{
public:
	explicit set_clipboard_text_command(const std::string &text) : text_(text) {}
	void execute(game_logic::formula_callable &target) const override;

private:
	std::string text_;
};
