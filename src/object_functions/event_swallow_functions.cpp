// swallow_event() and swallow_mouse_event(): the markers that stop an event
// going further. They carry no data, so folding them changes nothing.

#include "formula/formula_function.hpp"
#include "object_functions/object_function_table.hpp"
#include "objects/object_commands.hpp"

namespace
{
using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;

class swallow_event_function : public function_expression
{
public:
	explicit swallow_event_function(const args_list &args) : function_expression("swallow_event", args, 0, 0) {}

private:
	variant execute(const formula_callable &) const override { return variant(new swallow_object_command_callable); }
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, swallow_event,
                      "swallow_event(): when used in an instance-specific event handler, this causes the event to be "
                      "swallowed and not passed to the object's main event handler.");

class swallow_mouse_event_function : public function_expression
{
public:
	explicit swallow_mouse_event_function(const args_list &args)
	    : function_expression("swallow_mouse_event", args, 0, 0)
	{
	}

private:
	variant execute(const formula_callable &) const override { return variant(new swallow_mouse_command_callable); }
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, swallow_mouse_event,
                      "swallow_mouse_event(): when used in an instance-specific event handler, this causes the mouse "
                      "event to be swallowed and not passed to the next object in the z-order stack.");
} // namespace
