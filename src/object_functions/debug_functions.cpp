/*
 * Turns script calls into command objects: evaluating a call reads its arguments and returns a
 * command, and the drawing, charting or script change happens when that command is executed.
 * Rectangles and plot lines share one command, which hands its area to the scene host, while chart
 * samples go to the debug console. The script commands look up the level's command interface at
 * execution and do nothing when there is none.
 */
#include "object_functions/debug_functions.hpp"

#include "core/debug_console.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "object_functions/function_arguments.hpp"
#include "object_functions/level_commands.hpp"
#include "object_functions/object_function_table.hpp"
#include "object_functions/scene_host.hpp"
#include "objects/level_view.hpp"
#include "values/variant.hpp"

using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;
using game_logic::register_function_table;

void add_debug_rect_command::execute(formula_callable &) const
{
	get_scene_host().add_debug_rect(area_);
}

void add_debug_chart_command::execute(formula_callable &) const
{
	debug_console::add_graph_sample(id_, value_.value());
}

void begin_script_command::execute(level_view &lvl, entity &obj) const
{
	if(level_commands *commands = level_commands::find(lvl)) {
		commands->begin_movement_script(id_, obj);
	}
}

void end_script_command::execute(level_view &lvl, entity &) const
{
	// No id is passed on, so this command cannot choose which script ends.
	if(level_commands *commands = level_commands::find(lvl)) {
		commands->end_movement_script();
	}
}

namespace
{
variant debug_rect_function(const function_expression &f, const formula_callable &variables)
{
	// The table requires two arguments, so x and y are read without a check, while w and h depend
	// on the count: debug_rect(10, 20, 50) gives rect(10, 20, 50, 100).
	const int x = int_arg(f, variables, 0);
	const int y = int_arg(f, variables, 1);
	// 100 pixels each way unless given, whatever the help text says.
	const int w = f.args().size() > 2 ? int_arg(f, variables, 2) : 100;
	const int h = f.args().size() > 3 ? int_arg(f, variables, 3) : 100;
	return variant(new add_debug_rect_command(rect(x, y, w, h)));
}

variant debug_chart_function(const function_expression &f, const formula_callable &variables)
{
	const std::string id = f.args()[0]->evaluate(variables).as_string();
	return variant(new add_debug_chart_command(id, f.args()[1]->evaluate(variables).as_decimal()));
}

variant plot_x_function(const function_expression &f, const formula_callable &variables)
{
	// The line is a rectangle 2 wide, running from y -32000 to 32000: plot_x(100) gives rect(100,
	// -32000, 2, 64000). Its left edge, not its centre, lies on the given x.
	return variant(new add_debug_rect_command(rect(int_arg(f, variables, 0), -32000, 2, 64000)));
}

variant plot_y_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new add_debug_rect_command(rect(-32000, int_arg(f, variables, 0), 64000, 2)));
}

variant begin_script_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new begin_script_command(f.args()[0]->evaluate(variables).as_string()));
}

variant end_script_function(const function_expression &, const formula_callable &)
{
	return variant(new end_script_command);
}

// The two numbers are the fewest and most arguments accepted; the functions above index their
// arguments relying on them.
const function_table_entry debug_table[] = {
    {"debug_rect", 2, 4, plain_function<debug_rect_function>,
     "debug_rect(int x, int y, (optional)int w=1, (optional) int h=1) -> Draws, for one frame, a rectangle on the "
     "level"},
    {"debug_chart", 2, 2, plain_function<debug_chart_function>,
     "debug_chart(string id, decimal value): plots a sample in a graph"},
    {"plot_x", 1, 1, plain_function<plot_x_function>,
     "plot_x(int x): plots a vertical debug line at the given position"},
    {"plot_y", 1, 1, plain_function<plot_y_function>,
     "plot_y(int x): plots a horizontal debug line at the given position"},
    {"begin_script", 1, 1, plain_function<begin_script_function>,
     "begin_script(string id): begins the script with the given ID."},
    {"end_script", 0, 0, plain_function<end_script_function>,
     "end_script(): ends the most recent script to have begun."},
};
const int debug_registered = register_function_table(OBJECT_FUNCTIONS_MODULE, debug_table);
} // namespace
