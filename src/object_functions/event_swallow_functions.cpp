// swallow_event() and swallow_mouse_event(): the markers that stop an event
// going further. They carry no data, so folding them changes nothing.

#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "object_functions/object_function_table.hpp"
#include "objects/level_view.hpp"
#include "objects/object_commands.hpp"
#include "values/variant.hpp"

namespace
{
using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;
using game_logic::register_function_table;

// Builds a new marker on each call. Neither parameter is named because the result depends on
// neither the call nor its context.
variant swallow_event_function(const function_expression &, const formula_callable &)
{
	return variant(new swallow_object_command_callable);
}

// Returns a different marker type from swallow_event_function, so whoever runs the command can
// tell a swallowed mouse event from another swallowed event.
variant swallow_mouse_event_function(const function_expression &, const formula_callable &)
{
	return variant(new swallow_mouse_command_callable);
}

// Both rows set the least and greatest argument count to zero, which is why the functions can
// ignore their call expression.
const function_table_entry event_swallow_table[] = {
    {"swallow_event", 0, 0, plain_function<swallow_event_function>,
     "swallow_event(): when used in an instance-specific event handler, this causes the event to be "
     "swallowed and not passed to the object's main event handler."},
    {"swallow_mouse_event", 0, 0, plain_function<swallow_mouse_event_function>,
     "swallow_mouse_event(): when used in an instance-specific event handler, this causes the mouse "
     "event to be swallowed and not passed to the next object in the z-order stack."},
};
// The registration happens as a side effect of initializing this constant.
const int event_swallow_registered = register_function_table(OBJECT_FUNCTIONS_MODULE, event_swallow_table);
} // namespace
