/*
 * Gives formulas access to the clipboard in two ways: reading happens while the formula is
 * evaluated, while writing is put off into a command that changes the clipboard when it is
 * executed. Both look up the host's hook at the moment of use, and without one a write does
 * nothing and a read gives an empty string.
 */
#include "object_functions/clipboard_functions.hpp"

#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "object_functions/object_function_table.hpp"
#include "object_functions/object_functions_services.hpp"
#include "values/variant.hpp"

using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;
using game_logic::register_function_table;

void set_clipboard_text_command::execute(game_logic::formula_callable &) const
{
	if(const auto &copy = object_functions_services::instance().copy) {
		copy(text_, false);
	}
}

namespace
{
variant get_clipboard_text_function(const function_expression &, const formula_callable &)
{
	game_logic::fail_if_static_context();
	const auto &paste = object_functions_services::instance().paste;
	return variant(paste ? paste(false) : std::string());
}

variant set_clipboard_text_function(const function_expression &f, const formula_callable &variables)
{
	// The argument is evaluated now and the command keeps its own copy, so variables that change
	// before it executes do not alter the text.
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
