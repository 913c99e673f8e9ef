#pragma once
// The general reader of documents: every document that the descent reader
// (json_descent_reader.hpp) leaves, directives and macros included, and
// every error, with its text and position. A non-recursive parser over an
// explicit stack of open containers (json_general_reader_stack.hpp).

#include <string>

#include "values/formula_fwd.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace json
{
// Reads `doc`, named by `name` (an interned document name, see
// record_positions); `macros` and `callable` may be null. Every error
// throws parse_error.
variant read_by_general_reader(const std::string &doc, const std::string *name, JSON_PARSE_OPTIONS options,
                               macro_table *macros, const game_logic::formula_callable *callable);
} // namespace json
