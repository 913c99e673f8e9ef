#pragma once
// get_clipboard_text and set_clipboard_text: the windowing system's
// clipboard (its CLIPBOARD selection, not the mouse selection) from scripts.
//
// The script functions reach the clipboard only through
// object_functions_services' copy and paste.

#include <string>

#include "values/formula_callable.hpp"

// Puts its text on the clipboard, in whatever context executes it.
class set_clipboard_text_command : public game_logic::command_callable
{
public:
	explicit set_clipboard_text_command(const std::string &text) : text_(text) {}
	void execute(game_logic::formula_callable &target) const override;

private:
	std::string text_;
};
