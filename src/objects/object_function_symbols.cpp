/*
 * Calls the installed hook afresh each time, or answers null without one.
 */
#include "objects/object_function_symbols.hpp"

#include "objects/objects_services.hpp"

game_logic::function_symbol_table *object_function_symbols()
{
	const auto &hook = objects_services::instance().function_symbols;
	return hook ? hook() : nullptr;
}
