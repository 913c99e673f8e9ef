#pragma once
// The functions that game content adds to the object function table: the
// document "data/functions.cfg" lists them, each a map of "name", "args"
// (names separated by commas) and "formula" (the body). The start-up loads
// it once, before any object type, and the functions stay for the run.

#include "formula/function_symbol_table.hpp"
#include "object_functions/object_function_table.hpp"
#include "values/variant.hpp"

// Adds every entry of the document, in order, to the table: a list of maps,
// one map (a list of one) or null (nothing). A body sees its own name, the
// entries before it and the table's built-ins; an entry named like an
// earlier one replaces it. Entries of the wrong kinds raise the type error;
// a body that does not compile fails while it is parsed.
void init_custom_object_functions(
    const variant &document, game_logic::function_symbol_table *table = get_custom_object_functions_symbol_table());
