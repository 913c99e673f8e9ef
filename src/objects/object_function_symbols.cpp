#include "objects/object_function_symbols.hpp"

std::function<game_logic::function_symbol_table *()> &object_function_symbols_hook()
{
	static std::function<game_logic::function_symbol_table *()> hook;
	return hook;
}

game_logic::function_symbol_table *object_function_symbols()
{
	const auto &hook = object_function_symbols_hook();
	return hook ? hook() : nullptr;
}
