#pragma once
// What the objects ask of the folders above them. Each member says who
// fills it and when; an empty member means the service is not there.
//
// The folder's other seam is an interface: level_view, what an object sees
// of its level, which the level derives from (objects/level_view.hpp, with
// the current level's plain pointer, current_level_slot()).

#include <functional>

namespace game_logic
{
class function_symbol_table;
}

struct objects_services {
	// The table of object script functions that object types compile their
	// handlers and properties with (object_function_symbols()). Filled at
	// start-up with object_functions' get_custom_object_functions_symbol_table.
	// Empty: formulas reach only the core functions.
	std::function<game_logic::function_symbol_table *()> function_symbols;

	// The one set of the process.
	static objects_services &instance();
};
