#pragma once
// The object function table: the one symbol table that object handlers,
// object properties, eval, the user functions of "data/functions.cfg" and
// the other scripts acting on game objects are compiled with.
//
// A call name(args) in a formula compiled with it finds, in this order: the
// assignments "set" and "add"; a built-in of the module "custom_object"; a
// user function of this table; the core functions. So a built-in hides a
// user function of its name, and a user function hides a core function.
// Object types with functions of their own compile with their own table,
// which falls back on this one.

#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_symbol_table.hpp"

#include <string>

// The module the object functions register their creators and help texts in.
extern const char *const OBJECT_FUNCTIONS_MODULE;

class custom_object_function_symbol_table : public game_logic::function_symbol_table
{
public:
	// The built-in of the module by exact name, else a user function of this
	// table, else null.
	game_logic::expression_ptr create_function(const std::string &name, const game_logic::args_list &args,
	                                           const game_logic::formula_callable_definition *def) const override;
};

// The single table, made on first use and kept until the program exits.
game_logic::function_symbol_table *get_custom_object_functions_symbol_table();
