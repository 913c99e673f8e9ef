/*
 * Looks a call up among the creators registered for the module, falls back on the base symbol
 * table, and hands out the shared table that does so.
 */
#include "object_functions/object_function_table.hpp"

#include "formula/function_registry.hpp"

#include <map>
#include <utility>

const char *const OBJECT_FUNCTIONS_MODULE = "custom_object";

game_logic::expression_ptr
custom_object_function_symbol_table::create_function(const std::string &name, const game_logic::args_list &args,
                                                     const game_logic::formula_callable_definition *def) const
{
	const game_logic::function_creator_map &creators = game_logic::get_function_creators(OBJECT_FUNCTIONS_MODULE);
	const auto i = creators.find(name);
	if(i != creators.end()) {
		return i->second->create(args);
	}
	return function_symbol_table::create_function(name, args, def);
}

game_logic::function_symbol_table *get_custom_object_functions_symbol_table()
{
	// Never deleted, so the pointer stays valid even while static objects are destroyed at exit.
	static custom_object_function_symbol_table *table = new custom_object_function_symbol_table;
	return table;
}
