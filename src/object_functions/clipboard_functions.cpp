#include "object_functions/clipboard_functions.hpp"

#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "object_functions/object_function_table.hpp"
#include "values/variant.hpp"

using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;
using game_logic::register_function_table;

namespace clipboard_hooks
{
std::function<void(const std::string &, bool)> &copy()
{
	static std::function<void(const std::string &, bool)> hook;
	return hook;
}

std::function<std::string(bool)> &paste()
{
	static std::function<std::string(bool)> hook;
	return hook;
}
} // namespace clipboard_hooks

void set_clipboard_text_command::execute(game_logic::formula_callable &) const
{
	if(clipboard_hooks::copy()) {
		clipboard_hooks::copy()(text_, false);
	}
}

namespace
{
variant get_clipboard_text_function(const function_expression &, const formula_callable &)
{
	game_logic::fail_if_static_context();
	return variant(clipboard_hooks::paste() ? clipboard_hooks::paste()(false) : std::string());
}

variant set_clipboard_text_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new set_clipboard_text_command(f.args()[0]->evaluate(variables).as_string()));
}

const function_table_entry clipboard_table[] = {
    {"get_clipboard_text", 0, 0, plain_function<get_clipboard_text_function>,
     "get_clipboard_text(): returns the text currentl in the windowing clipboard"},
    {"set_clipboard_text", 1, 1, plain_function<set_clipboard_text_function>,
     "set_clipboard_text(str): sets the clipboard text to the given string"},
};
const int clipboard_registered = register_function_table(OBJECT_FUNCTIONS_MODULE, clipboard_table);
} // namespace
