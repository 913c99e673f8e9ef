#pragma once
// The expression parser: a recursive splitter over token ranges. Each range
// is split at its loosest operator (rightmost of equal precedence) or read
// by its first and last tokens. Private to the formula language.
//
// Every sub-range goes through parse_and_optimize, which records the node's
// source range, folds constant sub-trees and runs the node's own rewriting.
// All syntax errors are assertion failures with the location text.

#include <map>
#include <string>
#include <vector>

#include "formula/formula_expression.hpp"
#include "formula/formula_tokenizer.hpp"

namespace game_logic
{
class formula_callable_definition;
class function_symbol_table;

namespace parser
{
typedef formula_tokenizer::token token;

// The formula being parsed: its text value and its whole token sequence.
struct parse_context {
	parse_context(const variant &text, const token *begin, const token *end);

	variant text;
	const token *tokens_begin;
	const token *tokens_end;
	// operator_precedence of every token (-1 for none), computed once: the
	// split walk of every level reads it.
	std::vector<signed char> precedences;

	int precedence(const token *t) const { return precedences[t - tokens_begin]; }

	int offset(formula_tokenizer::iterator i) const;
	// The location text of the tokens [i1, i2); of the position after the
	// token before i1 for an empty range.
	std::string location(const token *i1, const token *i2) const;
	std::string text_of(const token *i1, const token *i2) const;
};

int operator_precedence(const token &t);

// Fails with the caret report when a bracket is unexpected or unmatched.
void check_brackets(const variant &text, const std::vector<token> &tokens);

expression_ptr parse_and_optimize(const parse_context &ctx, const token *i1, const token *i2,
                                  function_symbol_table *symbols, const formula_callable_definition *def,
                                  bool *can_optimize);
expression_ptr parse_expression(const parse_context &ctx, const token *i1, const token *i2,
                                function_symbol_table *symbols, const formula_callable_definition *def,
                                bool *can_optimize);
void parse_args(const parse_context &ctx, const token *i1, const token *i2, std::vector<expression_ptr> *res,
                function_symbol_table *symbols, const formula_callable_definition *def, bool *can_optimize);
void parse_where_clauses(const parse_context &ctx, const token *i1, const token *i2,
                         std::map<std::string, expression_ptr> &table, function_symbol_table *symbols,
                         const formula_callable_definition *def, bool *can_optimize);
// Leaves i1 on the token that ends the definition. Null after storing a
// named function in symbols; the lambda node for an anonymous one.
expression_ptr parse_function_def(const parse_context &ctx, const token *&i1, const token *i2,
                                  function_symbol_table *symbols, const formula_callable_definition *def);
} // namespace parser
} // namespace game_logic
