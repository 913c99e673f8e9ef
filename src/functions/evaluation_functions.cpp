#include "functions/evaluation_functions.hpp"

#include <iostream>

#include "core/asserts.hpp"
#include "core/debug_console.hpp"
#include "core/preferences.hpp"
#include "core/test_registry.hpp"
#include "formula/formula.hpp"
#include "formula/formula_function.hpp"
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
	if(message.is_list()) {
		for(const variant &element : message.as_list()) {
			debug_output(element);
		}
		return;
	}
	if(message.is_callable()) {
		if(const auto *command = dynamic_cast<const command_callable *>(message.as_callable())) {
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

class eval_function : public function_expression
{
public:
	explicit eval_function(const args_list &args) : function_expression("eval", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant text = args()[0]->evaluate(variables);
		if(is_empty_text(text)) {
			return variant();
		}
		// The text is parsed and run anew on every evaluation, never once at
		// parse time.
		fail_if_static_context();
		try {
			assert_recover_scope recover;
			return make_optional_formula(text)->execute(variables);
		} catch(const type_error &) {
		} catch(const validation_failure_exception &) {
		}
		std::cerr << "ERROR IN EVAL\n";
		return variant();
	}
};

class query_function : public function_expression
{
public:
	explicit query_function(const args_list &args) : function_expression("query", args, 2, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant object = args()[0]->evaluate(variables);
		const variant key = args()[1]->evaluate(variables);
		const std::string &name = key.as_string();
		required_object(object);
		return object.get_member(name);
	}
};

class bind_closure_function : public function_expression
{
public:
	explicit bind_closure_function(const args_list &args) : function_expression("bind_closure", args, 2, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant fn = args()[0]->evaluate(variables);
		const variant object = args()[1]->evaluate(variables);
		return fn.bind_closure(required_object(object));
	}
};

class delay_until_end_of_loading_function : public function_expression
{
public:
	explicit delay_until_end_of_loading_function(const args_list &args)
	    : function_expression("delay_until_end_of_loading", args, 1, 1)
	{
	}

private:
	variant execute(const formula_callable &variables) const override
	{
		fail_if_static_context();
		const variant text = args()[0]->evaluate(variables);
		const formula_ptr f = make_optional_formula(text);
		if(!f) {
			return variant();
		}
		// The delayed value shares the variables until loading ends; ones
		// that nobody shares live only as long as this call.
		if(variables.refcount() == 0) {
			raise_variant_error("delay_until_end_of_loading: the variables of the call are not shared, so they "
			                    "would be gone before loading ends");
		}
		return variant::create_delayed(f, &variables);
	}
};

class debug_function : public function_expression
{
public:
	explicit debug_function(const args_list &args) : function_expression("debug", args, 1, -1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		if(!preferences::debug()) {
			return variant();
		}
		std::string text;
		for(size_t i = 0; i != args().size(); ++i) {
			text += (i ? " " : "") + args()[i]->evaluate(variables).to_debug_string();
		}
		return variant(new debug_command(text));
	}
};

class debug_fn_function : public function_expression
{
public:
	explicit debug_fn_function(const args_list &args) : function_expression("debug_fn", args, 2, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant result = args()[1]->evaluate(variables);
		if(preferences::debug()) {
			debug_output(args()[0]->evaluate(variables));
		}
		return result;
	}
};

class benchmark_function : public function_expression
{
public:
	explicit benchmark_function(const args_list &args) : function_expression("benchmark", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		// Timing runs for a second or more: never inside the parser.
		fail_if_static_context();
		const formula_expression &expression = *args()[0];
		return variant(test::run_benchmark("benchmark", [&](int n) { benchmark_loop(expression, variables, n); }));
	}
};

class null_function : public function_expression
{
public:
	explicit null_function(const args_list &args) : function_expression("null", args, 0, 0) {}

private:
	variant execute(const formula_callable &) const override { return variant(); }
};

FUNCTION_REGISTRATION("core", bind_closure,
                      "bind_closure(fn, obj): binds the given lambda fn to the given object closure");
FUNCTION_REGISTRATION(
    "core", delay_until_end_of_loading,
    "delay_until_end_of_loading(string): delays evaluation of the enclosed until loading is finished");
FUNCTION_REGISTRATION("core", eval, "eval(str): evaluate the given string as KSL");
FUNCTION_REGISTRATION("core", query, "query(object, str): evaluates object.str");
FUNCTION_REGISTRATION("core", benchmark,
                      "benchmark(expr): Executes expr in a benchmark harness and returns a string describing its "
                      "benchmark performance");
FUNCTION_REGISTRATION("core", debug, "debug(...): outputs arguments to the console");
FUNCTION_REGISTRATION("core", debug_fn,
                      "debug_fn(msg, expr): evaluates and returns expr. Will print 'msg' to stderr if it's printable, "
                      "or execute it if it's an executable command.");
BUILTIN_FUNCTION(null);
} // namespace game_logic
