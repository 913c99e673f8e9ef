#pragma once
// The expression parser: a recursive splitter over token ranges. Each range
// is split at its loosest operator (rightmost of equal precedence) or read
// by its first and last tokens. Private to the formula language.
//
// Every sub-range goes through parse_and_optimize, which records the node's
// source range, folds constant sub-trees and runs the node's own rewriting.
// All syntax errors are assertion failures with the location text.

#include <string>
#include <vector>

#include "formula/formula_expression.hpp"
#include "formula/formula_tokenizer.hpp"
#include "values/variant.hpp"

namespace game_logic
{
class formula_callable_definition;
class element_scope_definition;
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

	// Every syntax error of the parser: the message (which ends in a
	// newline), then the location of the tokens [i1, i2).
	[[noreturn]] void syntax_error(const std::string &message, const token *i1, const token *i2) const;
};

// What every level of the parse carries besides its token range.
struct parser_state {
	const parse_context &ctx;
	// Where function names are looked up and "def" stores its functions;
	// null where no function can be called (after ".", in defaults).
	function_symbol_table *symbols;
	// The variables in scope, or null.
	const formula_callable_definition *def;
	// Cleared when the range reads a variable, so that the enclosing range
	// is not folded to a constant; null when nobody asks.
	bool *can_optimize;
	// The innermost element scope the range is in, or null: the arguments
	// of calls within it are parsed against its hiding definition.
	const element_scope_definition *scope = nullptr;

	parser_state with_symbols(function_symbol_table *s) const { return parser_state{ctx, s, def, can_optimize, scope}; }
	parser_state with_definition(const formula_callable_definition *d) const
	{
		return parser_state{ctx, symbols, d, can_optimize, scope};
	}
	parser_state without_optimize_flag() const { return parser_state{ctx, symbols, def, nullptr, scope}; }

	[[noreturn]] void syntax_error(const std::string &message, const token *i1, const token *i2) const
	{
		ctx.syntax_error(message, i1, i2);
	}
};

int operator_precedence(const token &t);

// Fails with the caret report when a bracket is unexpected or unmatched.
void check_brackets(const variant &text, const std::vector<token> &tokens);

expression_ptr parse_and_optimize(const parser_state &state, const token *i1, const token *i2);
expression_ptr parse_expression(const parser_state &state, const token *i1, const token *i2);
// The comma-separated expressions of the range.
void parse_args(const parser_state &state, const token *i1, const token *i2, std::vector<expression_ptr> *res);
} // namespace parser
} // namespace game_logic
