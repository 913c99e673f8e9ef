#include "object_functions/clipboard_functions.hpp"

#include "formula/formula_function.hpp"
#include "object_functions/object_function_table.hpp"
#include "values/variant.hpp"

using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;

namespace
{
// The clipboard's stand-in: the text of each selection (the mouse
// selection second), kept in this process.
std::string &clipboard_stand_in(bool mouse_selection)
{
	static std::string texts[2];
	return texts[mouse_selection ? 1 : 0];
}
} // namespace

void set_clipboard_text_command::execute(game_logic::formula_callable &) const
{
	clipboard_stand_in(false) = text_;
}

namespace
{
class get_clipboard_text_function : public function_expression
{
public:
	explicit get_clipboard_text_function(const args_list &args) : function_expression("get_clipboard_text", args, 0, 0)
	{
	}

private:
	variant execute(const formula_callable &) const override
	{
		game_logic::fail_if_static_context();
		return variant(clipboard_stand_in(false));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, get_clipboard_text,
                      "get_clipboard_text(): returns the text currentl in the windowing clipboard");

class set_clipboard_text_function : public function_expression
{
public:
	explicit set_clipboard_text_function(const args_list &args) : function_expression("set_clipboard_text", args, 1, 1)
	{
	}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new set_clipboard_text_command(args()[0]->evaluate(variables).as_string()));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, set_clipboard_text,
                      "set_clipboard_text(str): sets the clipboard text to the given string");
} // namespace
