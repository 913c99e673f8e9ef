/*
 * Provides script functions that either answer at once or return a command for later. time,
 * translate, performance and eval compute their result during evaluation, while report and execute
 * only store their evaluated arguments in a command object. Statistics go through the scene host,
 * both when report's command runs and when performance is evaluated.
 */
#include "object_functions/general_object_functions.hpp"

#include <ctime>
#include <iostream>
#include <memory>

#include "core/asserts.hpp"
#include "core/i18n.hpp"
#include "formula/formula.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "object_functions/function_arguments.hpp"
#include "object_functions/object_function_table.hpp"
#include "object_functions/scene_host.hpp"
#include "values/formula_fwd.hpp"
#include "values/type_error.hpp"

using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;
using game_logic::register_function_table;

// Both parameters are ignored: the receiver was fixed when the command was built, so it makes no
// difference which object runs it.
void execute_on_command::execute(level_view &, entity &) const
{
	target_->execute_command(command_);
}

void report_command::execute(level_view &, entity &) const
{
	get_scene_host().report(value_);
}

namespace
{
variant time_function(const function_expression &, const formula_callable &)
{
	// The answer changes from call to call, so this check comes before the clock is read.
	game_logic::fail_if_static_context();
	return variant(static_cast<int>(std::time(nullptr)));
}

variant translate_function(const function_expression &f, const formula_callable &variables)
{
	const variant text = f.args()[0]->evaluate(variables);
	return variant(::translate(text.as_string()));
}

variant performance_function(const function_expression &, const formula_callable &)
{
	game_logic::fail_if_static_context();
	return get_scene_host().performance();
}

variant report_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new report_command(f.args()[0]->evaluate(variables)));
}

variant execute_function(const function_expression &f, const formula_callable &variables)
{
	entity &target = entity_argument(f.args()[0]->evaluate(variables));
	return variant(new execute_on_command(entity_ptr(&target), f.args()[1]->evaluate(variables)));
}

// Compiles the text with the custom object functions and runs it in the caller's context, so it
// sees the same variables as the calling expression. Text that gives no formula yields null
// without an error message.
variant eval_function(const function_expression &call, const formula_callable &variables)
{
	// Evaluated outside the try block, so an error in the argument expression itself reaches the
	// caller.
	const variant text = call.args()[0]->evaluate(variables);
	try {
		// Covers compiling as well as running, and ends before either handler is entered.
		assert_recover_scope recover;
		const game_logic::formula_ptr f =
		    game_logic::make_optional_formula(text, get_custom_object_functions_symbol_table());
		return f ? f->execute(variables) : variant();
	} catch(const type_error &) {
	} catch(const validation_failure_exception &) {
	}
	// Reached only after one of the two caught exception types; the script carries on with null.
	// Other exceptions pass through.
	std::cerr << "ERROR IN EVAL\n";
	return variant();
}

const function_table_entry general_object_table[] = {
    {"time", 0, 0, plain_function<time_function>, "time() -> timestamp: returns the current real time"},
    {"translate", 1, 1, plain_function<translate_function>,
     "translate(str): returns the translated version of the given string"},
    {"performance", 0, 0, plain_function<performance_function>,
     "performance(): returns an object with current performance stats"},
    {"report", 1, 1, plain_function<report_function>, "report(): Write a key and a value into [custom] in the stats."},
    {"execute", 2, 2, plain_function<execute_function>,
     "execute(object context, command cmd): this function will execute the command or list of commands given by cmd on "
     "the object given by context. For instance, animation('foo') will set the current object to animation 'foo'. "
     "execute(obj, animation('foo')) can be used to set the object given by obj to the animation 'foo'."},
    {"eval", 1, 1, plain_function<eval_function>, "eval(str): evaluate the given string as KSL"},
};
const int general_object_registered = register_function_table(OBJECT_FUNCTIONS_MODULE, general_object_table);
} // namespace
