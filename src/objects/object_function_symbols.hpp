#pragma once
// The table of object script functions, as object types see it.
//
// Object types compile their handlers and properties with the table that
// the object functions keep; those live above this folder and give it
// through objects_services when the program starts. A program without them
// has no table, and formulas then reach only the core functions.

namespace game_logic
{
class function_symbol_table;
}

// The installed table, or null.
game_logic::function_symbol_table *object_function_symbols();
