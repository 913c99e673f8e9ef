/*
 * Lets formulas run, postpone, time and print other formulas. The built-ins receive their
 * arguments unevaluated and decide themselves which to evaluate, when and how often: benchmark
 * repeats its argument, and debug skips its own outside debug mode. Printed text ends in
 * show_debug_text, reached at once through debug_fn or later, when a debug_command is executed.
 * The table at the end registers the functions in module core.
 */
#include "functions/evaluation_functions.hpp"

#include <iostream>
#include <memory>
#include <vector>

#include "core/asserts.hpp"
#include "core/debug_console.hpp"
#include "core/preferences.hpp"
#include "core/test_registry.hpp"
#include "formula/formula.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"

namespace game_logic
{
namespace
{
void show_debug_text(const std::string &text)
{
	debug_console::add_message(text);
	std::cerr << "CONSOLE: " << text << "\n";
}

bool is_empty_text(const variant &v)
{
	return v.is_null() || (v.is_string() && v.as_string().empty());
}

// Throws the type error for a value that is not an object, so a caller needs no test of its own.
// query calls it for that check alone and drops the pointer.
const formula_callable *required_object(const variant &v)
{
	if(!v.is_callable()) {
		v.throw_type_error(variant::VARIANT_TYPE_CALLABLE);
	}
	return v.as_callable();
}
} // namespace

void debug_command::execute(formula_callable &) const
{
	show_debug_text(text_);
}

void debug_output(const variant &message)
{
	// Lists are taken apart recursively, so a command nested in a list is still executed, and an
	// empty list prints nothing.
	if(message.is_list()) {
		for(const variant &element : message.as_list()) {
			debug_output(element);
		}
		return;
	}
	if(message.is_callable()) {
		if(const auto *command = dynamic_cast<const command_callable *>(message.as_callable())) {
			// Each command gets a fresh target, so what one command adds to it cannot reach the
			// next.
			map_formula_callable_ptr target(new map_formula_callable);
			command->execute(*target);
			return;
		}
	}
	show_debug_text(message.to_debug_string());
}

void benchmark_loop(const formula_expression &expression, const formula_callable &variables, int n)
{
	for(int i = 0; i < n; ++i) {
		expression.evaluate(variables);
	}
}

variant eval_function(const function_expression &f, const formula_callable &variables)
{
	const variant text = f.args()[0]->evaluate(variables);
	// This test comes before the static-context check, so null or empty text gives null in either
	// context.
	if(is_empty_text(text)) {
		return variant();
	}
	// The text is parsed and run anew on every evaluation, never once at
	// parse time.
	fail_if_static_context();
	// The recovery scope covers parsing as well as running and ends before a handler is entered.
	// Exceptions of other kinds pass through to the caller.
	try {
		assert_recover_scope recover;
		return make_optional_formula(text)->execute(variables);
	} catch(const type_error &) {
	} catch(const validation_failure_exception &) {
	}
	std::cerr << "ERROR IN EVAL\n";
	return variant();
}

variant query_function(const function_expression &f, const formula_callable &variables)
{
	const variant object = f.args()[0]->evaluate(variables);
	const variant key = f.args()[1]->evaluate(variables);
	const std::string &name = key.as_string();
	required_object(object);
	return object.get_member(name);
}

variant bind_closure_function(const function_expression &f, const formula_callable &variables)
{
	const variant fn = f.args()[0]->evaluate(variables);
	const variant object = f.args()[1]->evaluate(variables);
	return fn.bind_closure(required_object(object));
}

variant delay_until_end_of_loading_function(const function_expression &f, const formula_callable &variables)
{
	fail_if_static_context();
	const variant text = f.args()[0]->evaluate(variables);
	const formula_ptr delayed = make_optional_formula(text);
	if(!delayed) {
		return variant();
	}
	// The delayed value shares the variables until loading ends; ones
	// that nobody shares live only as long as this call.
	if(variables.refcount() == 0) {
		raise_variant_error("delay_until_end_of_loading: the variables of the call are not shared, so they "
		                    "would be gone before loading ends");
	}
	return variant::create_delayed(delayed, &variables);
}

variant debug_function(const function_expression &f, const formula_callable &variables)
{
	// Outside debug mode the arguments are not evaluated at all, so neither their cost nor their
	// errors appear.
	if(!preferences::debug()) {
		return variant();
	}
	std::string text;
	for(size_t i = 0; i != f.args().size(); ++i) {
		text += (i ? " " : "") + f.args()[i]->evaluate(variables).to_debug_string();
	}
	// Nothing is shown yet: the text is fixed now and appears when the returned command is
	// executed.
	return variant(new debug_command(text));
}

variant debug_fn_function(const function_expression &f, const formula_callable &variables)
{
	// expr is evaluated first and in either mode, msg only in debug mode, so anything expr prints
	// comes before msg.
	const variant result = f.args()[1]->evaluate(variables);
	if(preferences::debug()) {
		debug_output(f.args()[0]->evaluate(variables));
	}
	return result;
}

variant benchmark_function(const function_expression &f, const formula_callable &variables)
{
	// Timing runs for a second or more: never inside the parser.
	fail_if_static_context();
	// The expression is passed on unevaluated; a value computed here would leave the harness
	// nothing to time.
	const formula_expression &expression = *f.args()[0];
	return variant(test::run_benchmark("benchmark", [&](int n) { benchmark_loop(expression, variables, n); }));
}

variant null_function(const function_expression &, const formula_callable &)
{
	return variant();
}

// The numbers are the least and greatest argument counts, -1 leaving debug's open. The functions
// index args() without testing its size, so a minimum must cover the indices used: bind_closure
// reads args()[1] and needs 2.
const function_table_entry evaluation_table[] = {
    {"bind_closure", 2, 2, plain_function<bind_closure_function>,
     "bind_closure(fn, obj): binds the given lambda fn to the given object closure"},
    {"delay_until_end_of_loading", 1, 1, plain_function<delay_until_end_of_loading_function>,
     "delay_until_end_of_loading(string): delays evaluation of the enclosed until loading is finished"},
    {"eval", 1, 1, plain_function<eval_function>, "eval(str): evaluate the given string as KSL"},
    {"query", 2, 2, plain_function<query_function>, "query(object, str): evaluates object.str"},
    {"benchmark", 1, 1, plain_function<benchmark_function>,
     "benchmark(expr): Executes expr in a benchmark harness and returns a string describing its "
     "benchmark performance"},
    {"debug", 1, -1, plain_function<debug_function>, "debug(...): outputs arguments to the console"},
    {"debug_fn", 2, 2, plain_function<debug_fn_function>,
     "debug_fn(msg, expr): evaluates and returns expr. Will print 'msg' to stderr if it's printable, "
     "or execute it if it's an executable command."},
    {"null", 0, 0, plain_function<null_function>, nullptr, IN_BUILTIN_MAP},
};
// The constant exists for its initializer, which registers the table during static initialization.
const int evaluation_registered = register_function_table("core", evaluation_table);
} // namespace game_logic
