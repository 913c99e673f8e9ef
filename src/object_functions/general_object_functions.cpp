#include "object_functions/general_object_functions.hpp"

#include <ctime>
#include <iostream>

#include "core/asserts.hpp"
#include "core/i18n.hpp"
#include "formula/formula.hpp"
#include "formula/formula_function.hpp"
#include "object_functions/function_arguments.hpp"
#include "object_functions/object_function_table.hpp"
#include "object_functions/scene_host.hpp"
#include "values/type_error.hpp"

using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;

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
class time_function : public function_expression
{
public:
	explicit time_function(const args_list &args) : function_expression("time", args, 0, 0) {}

private:
	variant execute(const formula_callable &) const override
	{
		game_logic::fail_if_static_context();
		return variant(static_cast<int>(std::time(nullptr)));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, time, "time() -> timestamp: returns the current real time");

class translate_function : public function_expression
{
public:
	explicit translate_function(const args_list &args) : function_expression("translate", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant text = args()[0]->evaluate(variables);
		return variant(::translate(text.as_string()));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, translate,
                      "translate(str): returns the translated version of the given string");

class performance_function : public function_expression
{
public:
	explicit performance_function(const args_list &args) : function_expression("performance", args, 0, 0) {}

private:
	variant execute(const formula_callable &) const override
	{
		game_logic::fail_if_static_context();
		return get_scene_host().performance();
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, performance,
                      "performance(): returns an object with current performance stats");

class report_function : public function_expression
{
public:
	explicit report_function(const args_list &args) : function_expression("report", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new report_command(args()[0]->evaluate(variables)));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, report, "report(): Write a key and a value into [custom] in the stats.");

class execute_function : public function_expression
{
public:
	explicit execute_function(const args_list &args) : function_expression("execute", args, 2, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		entity &target = entity_argument(args()[0]->evaluate(variables));
		return variant(new execute_on_command(entity_ptr(&target), args()[1]->evaluate(variables)));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, execute,
                      "execute(object context, command cmd): this function will execute the command or list of "
                      "commands given by cmd on the object given by context. For instance, animation('foo') will set "
                      "the current object to animation 'foo'. execute(obj, animation('foo')) can be used to set the "
                      "object given by obj to the animation 'foo'.");

class eval_function : public function_expression
{
public:
	explicit eval_function(const args_list &args) : function_expression("eval", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant text = args()[0]->evaluate(variables);
		try {
			assert_recover_scope recover;
			const game_logic::formula_ptr f =
			    game_logic::make_optional_formula(text, get_custom_object_functions_symbol_table());
			return f ? f->execute(variables) : variant();
		} catch(const type_error &) {
		} catch(const validation_failure_exception &) {
		}
		std::cerr << "ERROR IN EVAL\n";
		return variant();
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, eval, "eval(str): evaluate the given string as KSL");
} // namespace
