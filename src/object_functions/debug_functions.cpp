#include "object_functions/debug_functions.hpp"

#include "core/debug_console.hpp"
#include "formula/formula_function.hpp"
#include "object_functions/function_arguments.hpp"
#include "object_functions/level_commands.hpp"
#include "object_functions/object_function_table.hpp"
#include "object_functions/scene_host.hpp"
#include "objects/level_view.hpp"
#include "values/variant.hpp"

using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;

void add_debug_rect_command::execute(formula_callable &) const
{
	get_scene_host().add_debug_rect(area_);
}

void add_debug_chart_command::execute(formula_callable &) const
{
	const level_view *lvl = current_level_hook() ? current_level_hook()() : nullptr;
	debug_console::add_graph_sample(id_, lvl ? lvl->cycle() : 0, value_);
}

void begin_script_command::execute(level_view &lvl, entity &obj) const
{
	if(level_commands *commands = level_commands::find(lvl)) {
		commands->begin_movement_script(id_, obj);
	}
}

void end_script_command::execute(level_view &lvl, entity &) const
{
	if(level_commands *commands = level_commands::find(lvl)) {
		commands->end_movement_script();
	}
}

namespace
{
class debug_rect_function : public function_expression
{
public:
	explicit debug_rect_function(const args_list &args) : function_expression("debug_rect", args, 2, 4) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const int x = int_arg(*this, variables, 0);
		const int y = int_arg(*this, variables, 1);
		// 100 pixels each way unless given, whatever the help text says.
		const int w = args().size() > 2 ? int_arg(*this, variables, 2) : 100;
		const int h = args().size() > 3 ? int_arg(*this, variables, 3) : 100;
		return variant(new add_debug_rect_command(rect(x, y, w, h)));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, debug_rect,
                      "debug_rect(int x, int y, (optional)int w=1, (optional) int h=1) -> Draws, for one frame, a "
                      "rectangle on the level");

class debug_chart_function : public function_expression
{
public:
	explicit debug_chart_function(const args_list &args) : function_expression("debug_chart", args, 2, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const std::string id = args()[0]->evaluate(variables).as_string();
		return variant(new add_debug_chart_command(id, args()[1]->evaluate(variables).as_decimal()));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, debug_chart,
                      "debug_chart(string id, decimal value): plots a sample in a graph");

class plot_x_function : public function_expression
{
public:
	explicit plot_x_function(const args_list &args) : function_expression("plot_x", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new add_debug_rect_command(rect(int_arg(*this, variables, 0), -32000, 2, 64000)));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, plot_x,
                      "plot_x(int x): plots a vertical debug line at the given position");

class plot_y_function : public function_expression
{
public:
	explicit plot_y_function(const args_list &args) : function_expression("plot_y", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new add_debug_rect_command(rect(-32000, int_arg(*this, variables, 0), 64000, 2)));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, plot_y,
                      "plot_y(int x): plots a horizontal debug line at the given position");

class begin_script_function : public function_expression
{
public:
	explicit begin_script_function(const args_list &args) : function_expression("begin_script", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new begin_script_command(args()[0]->evaluate(variables).as_string()));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, begin_script,
                      "begin_script(string id): begins the script with the given ID.");

class end_script_function : public function_expression
{
public:
	explicit end_script_function(const args_list &args) : function_expression("end_script", args, 0, 0) {}

private:
	variant execute(const formula_callable &) const override { return variant(new end_script_command); }
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, end_script, "end_script(): ends the most recent script to have begun.");
} // namespace
