#pragma once
// The parser of where clauses and "def" function definitions.

#include <map>
#include <string>

#include "formula/formula_expression.hpp"
#include "formula/formula_parser.hpp"

namespace game_logic
{
namespace parser
{
// «name = expression, ...» into the table.
void parse_where_clauses(const parser_state &state, const token *i1, const token *i2,
                         std::map<std::string, expression_ptr> &table);
// Reads «def [name](parameters) body», leaving i1 on the token that ends
// the definition. Null after storing a named function in the state's
// symbols; the lambda node for an anonymous one.
expression_ptr parse_function_def(const parser_state &state, const token *&i1, const token *i2);
} // namespace parser
} // namespace game_logic
