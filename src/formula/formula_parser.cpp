/*
 * Turns a token sequence into an expression tree by recursion over half-open token ranges [i1,
 * i2). parse_and_optimize handles one range: it calls parse_expression, which asks choose_split
 * for an operator and goes on to parse_split, or to parse_unsplit when there is none to split at.
 * Those two cut the range and call parse_and_optimize again on the pieces. The text, tokens and
 * precedences sit in one shared parse_context, while parser_state is passed down with changes for
 * the sub-range. Nodes come back as results, and a flag beside them tells whether a range read a
 * variable.
 */
#include "formula/formula_parser.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <utility>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/constant_folding.hpp"
#include "formula/expression_nodes.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_constants.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_definition.hpp"
#include "formula/function_symbol_table.hpp"
#include "formula/scope_expressions.hpp"
#include "formula/string_expression.hpp"

namespace game_logic
{
namespace parser
{
using namespace formula_tokenizer;
using namespace nodes;

parse_context::parse_context(const variant &text, const token *begin, const token *end)
    : text(text), tokens_begin(begin), tokens_end(end)
{
	precedences.reserve(end - begin);
	for(const token *t = begin; t != end; ++t) {
		// The token type is checked before the text, so a string or identifier spelled like an
		// operator still gets -1. Index k belongs to token begin + k, which precedence() relies
		// on.
		const bool can_split = t->type == TOKEN_OPERATOR || t->type == TOKEN_LSQUARE || t->type == TOKEN_LPARENS;
		precedences.push_back(static_cast<signed char>(can_split ? operator_precedence(*t) : -1));
	}
}

int parse_context::offset(iterator i) const
{
	// The iterator must point into the string held by text, since subtracting iterators of two
	// different strings is undefined.
	return static_cast<int>(i - text.as_string().begin());
}

std::string parse_context::location(const token *i1, const token *i2) const
{
	if(i1 == i2) {
		// An empty range has no token of its own to point at, and i1 may be one past the end, so
		// the end of the token before it is used, or 0 at the start of the formula.
		return describe_source_location(text, i1 > tokens_begin ? offset((i1 - 1)->end) : 0);
	}
	return describe_source_location(text, offset(i1->begin), offset((i2 - 1)->end));
}

std::string parse_context::text_of(const token *i1, const token *i2) const
{
	return i1 == i2 ? std::string() : std::string(i1->begin, (i2 - 1)->end);
}

void parse_context::syntax_error(const std::string &message, const token *i1, const token *i2) const
{
	ASSERT_MSG(false, message, location(i1, i2));
	// Keeps the [[noreturn]] promise on every path: callers have no return statement after a
	// syntax error.
	std::abort();
}

namespace
{
bool is_space(char c)
{
	// The range from tab to carriage return covers the five ASCII control characters that count as
	// white space. Unlike std::isspace, this is defined for negative char values and does not
	// depend on the locale.
	return c == ' ' || (c >= '\t' && c <= '\r');
}

// Counts brackets open at the same time, not brackets in total: 1000 open ones pass and the next
// one fails.
constexpr size_t MAX_NESTING = 1000;

// The line holding the error token, cut to fit, and a caret under the token.
void fail_bracket_check(const variant &text, const std::vector<token> &tokens, size_t error_index,
                        const std::string &error)
{
	// Needs at least one token; check_brackets calls this only after it has recorded an error at
	// some token.
	const iterator first = tokens.front().begin, last = tokens.back().end;
	const iterator at = tokens[error_index].begin;
	iterator line_start = first;
	for(iterator i = first; i != at; ++i) {
		if(*i == '\n') {
			line_start = i + 1;
		}
	}
	iterator line_end = std::find(line_start, last, '\n');
	// Indentation is dropped, but never past the error token, so the caret distance computed below
	// cannot become negative.
	while(line_start != at && is_space(*line_start)) {
		++line_start;
	}
	std::string line(line_start, line_end);
	std::string caret(at - line_start, ' ');
	// Keeps the caret within 40 columns by cutting the same amount from both strings. With the
	// token at column 100, cut is 60: the line loses its first 60 characters, its new start is
	// overwritten by dots, and the caret stands at column 40, still under the token.
	if(caret.size() > 40) {
		const size_t cut = caret.size() - 40;
		ASSERT_MSG(line.size() >= cut, "ERROR WHILE PARSING ERROR MESSAGE");
		caret.erase(0, cut);
		line.erase(0, cut);
		line.replace(0, std::min<size_t>(3, line.size()), "...");
	}
	// Runs after the left cut. The caret is at column 40 at most, so shortening the right side to
	// 75 characters plus dots cannot remove the place it points to.
	if(line.size() > 78) {
		line.resize(78);
		line.replace(75, 3, "...");
	}
	const variant::debug_info *info = text.get_debug_info();
	const std::string location =
	    info ? " AT " + (info->filename ? *info->filename : std::string()) + " " + std::to_string(info->line) : "";
	ASSERT_MSG(false, "ERROR WHILE PARSING FORMULA", location, ": ", error, "\n", line, "\n", caret, "^\n");
}
} // namespace

void check_brackets(const variant &text, const std::vector<token> &tokens)
{
	// Parallel stacks: the type of each open bracket and its token index. They must be pushed and
	// popped together.
	std::vector<int> kinds;
	std::vector<size_t> indexes;
	std::string error;
	size_t error_index = 0;
	for(size_t i = 0; i != tokens.size(); ++i) {
		const int kind = tokens[i].type;
		if(kind == TOKEN_LPARENS || kind == TOKEN_LSQUARE || kind == TOKEN_LBRACE) {
			kinds.push_back(kind);
			indexes.push_back(i);
			// Parsing splits every level again: deeper nesting than any script
			// uses would take time quadratic in its depth.
			ASSERT_MSG(kinds.size() <= MAX_NESTING, "Formula nested too deeply: more than ", MAX_NESTING,
			           " brackets open\n",
			           describe_source_location(text, static_cast<int>(tokens[i].begin - text.as_string().begin())));
		} else if(kind == TOKEN_RPARENS || kind == TOKEN_RSQUARE || kind == TOKEN_RBRACE) {
			if(kinds.empty()) {
				error = "UNEXPECTED TOKEN: " + tokens[i].text();
				// The walk goes on after an error, and a later error replaces this one; the report
				// is made once, after the loop.
				error_index = i;
			} else if(kind == kinds.back() + 1) {
				kinds.pop_back();
				indexes.pop_back();
			} else {
				// The open bracket is blamed, not the closer that failed to match, and it stays on
				// the stack. For "( [ )" the report therefore points at "[".
				error = "UNMATCHED BRACKET: " + tokens[indexes.back()].text();
				error_index = indexes.back();
			}
		}
	}
	// Whatever is still open at the end takes over from an error found during the walk; the
	// innermost open bracket is the one shown.
	if(!kinds.empty()) {
		error = "UNMATCHED BRACKET: " + tokens[indexes.back()].text();
		error_index = indexes.back();
	}
	if(!error.empty()) {
		fail_bracket_check(text, tokens, error_index, error);
	}
}

int operator_precedence(const token &t)
{
	// A higher number binds tighter, and choose_split cuts at the lowest. As "/" stands above "*",
	// a * b / c becomes a * (b / c), whereas a / b * c becomes (a / b) * c.
	static const struct {
		const char *op;
		int precedence;
	} table[] = {
	    {"->", 1}, {"not", 2}, {"where", 3}, {"or", 4}, {"and", 5}, {"in", 6}, {"=", 7}, {"!=", 7},
	    {"<", 7},  {">", 7},   {"<=", 7},    {">=", 7}, {"+", 8},   {"-", 8},  {"*", 9}, {"/", 10},
	    {"%", 11}, {"^", 12},  {"d", 13},    {"[", 14}, {"(", 14},  {".", 14},
	};
	for(const auto &entry : table) {
		if(t.equals(entry.op)) {
			return entry.precedence;
		}
	}
	return -1;
}

namespace
{
bool is_opener(const token *t)
{
	return t->type == TOKEN_LPARENS || t->type == TOKEN_LSQUARE || t->type == TOKEN_LBRACE;
}
bool is_closer(const token *t)
{
	return t->type == TOKEN_RPARENS || t->type == TOKEN_RSQUARE || t->type == TOKEN_RBRACE;
}
bool is_operator(const token *t, const char *text)
{
	return t->type == TOKEN_OPERATOR && t->equals(text);
}

// The precedence of a token the split walk must compare.
int precedence_of(const parse_context &ctx, const token *t)
{
	const int p = ctx.precedence(t);
	if(p < 0) {
		ctx.syntax_error("unknown operator '" + t->text() + "' in formula\n", t, t + 1);
	}
	return p;
}

// op is the loosest operator found, or a subscript's "[". trailing_call is the "(" of a call whose
// ")" ends the range. split is where parse_split should cut, and stays null when parse_unsplit has
// to decide by the outer tokens.
struct split_choice {
	const token *op = nullptr;
	const token *trailing_call = nullptr;
	const token *split = nullptr;
};

// The loosest operator of the range; of equal ones the rightmost.
split_choice choose_split(const parse_context &ctx, const token *i1, const token *i2)
{
	split_choice c;
	int depth = 0;
	for(const token *t = i1; t != i2; ++t) {
		// A call is trailing only if its ")" is the last token; any other last token rules it out.
		if(c.trailing_call && t == i2 - 1 && t->type != TOKEN_RPARENS) {
			c.trailing_call = nullptr;
		}
		if(t->type == TOKEN_LPARENS) {
			if(depth == 0 && t != i1) {
				c.trailing_call = t;
			}
			++depth;
		} else if(t->type == TOKEN_LSQUARE) {
			// A "[" after an operator, or at the start, opens a list and is no split point, as in
			// a in [1, 2]. After a value it is a subscript, and it replaces only operators that
			// bind as tightly: a.b[0] subscripts a.b, while a + b[0] keeps "+".
			if(depth == 0 && t != i1 && (t - 1)->type != TOKEN_OPERATOR && (!c.op || precedence_of(ctx, c.op) >= 14)) {
				c.op = t;
			}
			++depth;
		} else if(t->type == TOKEN_LBRACE) {
			++depth;
		} else if(is_closer(t)) {
			// Something follows this closing bracket, so a call that ended here is not the last
			// thing in the range: in f(x) + 1 the candidate is dropped at ")".
			if(--depth == 0 && t != i2 - 1) {
				c.trailing_call = nullptr;
			}
		} else if(t->type == TOKEN_OPERATOR && depth == 0) {
			// Using >= moves the choice to the rightmost of equal operators, which groups to the
			// left: a - b - c splits at the second "-". A "not" counts only as the first token, so
			// a and not b splits at "and", and "not b" is met again as its own range.
			if((!c.op || precedence_of(ctx, c.op) >= precedence_of(ctx, t)) && !(t != i1 && t->equals("not"))) {
				c.op = t;
			}
		}
	}
	// For a subscript split stays null: parse_unsplit finds the bracket pair again from the
	// closing end of the range.
	if(!c.op || c.op->type == TOKEN_LSQUARE) {
		return c;
	}
	// When nothing looser than member access is present, the call applies to the whole left part:
	// a.b(c) is cut at "(" and calls a.b. In a + b(c) the "+" is looser and is cut first.
	c.split = c.trailing_call && precedence_of(ctx, c.op) >= 14 ? c.trailing_call : c.op;
	return c;
}

int operator_code(const token &op)
{
	// Operators of several characters need codes of their own, because their first character alone
	// could clash: "<=" would read as "<". A one-character operator is its own code, so "+" gives
	// '+'.
	static const struct {
		const char *text;
		int code;
	} words[] = {{"in", OP_IN}, {"and", OP_AND}, {"or", OP_OR}, {"!=", OP_NEQ}, {"<=", OP_LTE}, {">=", OP_GTE}};
	for(const auto &w : words) {
		if(op.equals(w.text)) {
			return w.code;
		}
	}
	return static_cast<unsigned char>(*op.begin);
}

expression_ptr parse_trailing_call(const parser_state &p, const token *i1, const token *op, const token *i2,
                                   std::vector<expression_ptr> *parsed_args)
{
	if(op == i2 - 1) {
		p.syntax_error("MISSING PARENS IN FORMULA\n", op, op + 1);
	}
	std::vector<expression_ptr> args;
	// parse_unsplit may already have parsed these arguments while looking for a named function;
	// they are taken over instead of being parsed a second time.
	if(parsed_args) {
		args.swap(*parsed_args);
	} else {
		parse_args(p, op + 1, i2 - 1, &args);
	}
	expression_ptr callee = parse_and_optimize(p, i1, op);
	return new function_call_expression(callee, args);
}

expression_ptr parse_where(const parser_state &p, const token *i1, const token *op, const token *i2)
{
	boost::intrusive_ptr<where_variables_info> info(new where_variables_info(p.def ? p.def->num_slots() : 0));
	where_clause_table table;
	// The clauses stand to the right of the body but have to be parsed first: the body's
	// identifiers are resolved against the definition built from them.
	parse_where_clauses(p, op + 1, i2, table);
	for(const auto &clause : table) {
		info->names.push_back(clause.first);
		info->entries.push_back(clause.second);
	}
	// parser_state holds only a raw pointer to the definition, so this owner must outlive the
	// parse of the body. It is then handed to the node as well.
	const std::shared_ptr<formula_callable_definition> where_def = build_where_definition(table, p.def);
	expression_ptr body = parse_and_optimize(p.with_definition(where_def.get()), i1, op);
	return new where_expression(body, info, where_def);
}

expression_ptr parse_split(const parser_state &p, const token *i1, const token *op, const token *i2)
{
	if(op == i1) {
		// The message is only a hint; the empty operand range on the next step is what raises the
		// syntax error.
		if(op == i2 - 1) {
			std::cerr << "No expression for operator '" << op->text() << "' to operate on\n";
		}
		expression_ptr operand = parse_and_optimize(p, i1 + 1, i2);
		if(op->equals("not") || op->equals("-")) {
			return new unary_operator_expression(
			    op->equals("not") ? unary_operator_expression::NOT : unary_operator_expression::NEGATE, operand);
		}
		p.syntax_error("illegal unary operator: '" + op->text() + "'\n", op, i2);
	}
	if(op->type == TOKEN_LPARENS) {
		return parse_trailing_call(p, i1, op, i2, nullptr);
	}
	if(is_operator(op, ".")) {
		// The left side goes first because its type definition becomes the scope for the right
		// side.
		expression_ptr left = parse_and_optimize(p, i1, op);
		// The right side names members of the left's type, not functions.
		const parser_state member{p.ctx, nullptr, left->get_type_definition(), p.can_optimize};
		expression_ptr right = parse_and_optimize(member, op + 1, i2);
		return new dot_expression(left, right);
	}
	if(is_operator(op, "where")) {
		return parse_where(p, i1, op, i2);
	}
	expression_ptr left = parse_and_optimize(p, i1, op);
	expression_ptr right = parse_and_optimize(p, op + 1, i2);
	return new operator_expression(operator_code(*op), left, right);
}

// «[ result | x <- list, ..., filter, ... ]»
expression_ptr parse_list_comprehension(const parser_state &p, const token *i1, const token *pipe, const token *i2)
{
	std::map<std::string, expression_ptr> generators;
	std::vector<std::string> names;
	std::vector<expression_ptr> filters;
	std::shared_ptr<formula_callable_definition> generator_def;
	const auto make_definition = [&] {
		// Built once, at the first filter or, without filters, just before the result. The names
		// are final by then, since a generator after a filter is rejected. Sorting puts them in
		// the same order as the keys of the generators map.
		if(!generator_def) {
			std::sort(names.begin(), names.end());
			generator_def = create_callable_definition(names.data(), names.data() + names.size(), p.def);
		}
	};

	const token *const last = i2 - 1;
	for(const token *part = pipe + 1;;) {
		const token *part_end = part;
		token_pattern(TOKEN_COMMA).find_next(part_end, last);
		std::cerr << "ARGUMENT: (((" << p.ctx.text_of(part, part_end) << ")))\n";
		const token *arrow = part;
		if(token_pattern(TOKEN_LEFT_POINTER).find_next(arrow, part_end)) {
			// The arrow has to be the second token of its part, after one plain identifier.
			if(arrow != part + 1 || part->type != TOKEN_IDENTIFIER) {
				p.syntax_error("expected identifier to the left of <- in list comprehension\n", part, arrow + 1);
			}
			if(!filters.empty()) {
				p.syntax_error("found <- after finding a filter in list comprehension\n", part, arrow + 1);
			}
			const std::string name = part->text();
			if(generators.count(name) != 0) {
				p.syntax_error("repeated identifier in list generator: " + name + "\n", part, arrow + 1);
			}
			// Parsed against the outer definition, so one generator's list cannot refer to another
			// generator's name. In [x + y | x <- a, y <- b, x < y] only the filter and the result
			// see x and y.
			generators[name] = parse_and_optimize(p, arrow + 1, part_end);
			names.push_back(name);
		} else {
			make_definition();
			filters.push_back(parse_and_optimize(p.with_definition(generator_def.get()), part, part_end));
		}
		if(part_end == last) {
			break;
		}
		part = part_end + 1;
	}
	make_definition();
	// The result is written first but parsed last, once all generator names are known.
	expression_ptr result = parse_and_optimize(p.with_definition(generator_def.get()), i1 + 1, pipe);
	return new list_comprehension_expression(result, generators, filters, p.def ? p.def->num_slots() : 0,
	                                         generator_def);
}

expression_ptr parse_subscript(const parser_state &p, const token *i1, const token *open, const token *i2)
{
	const token *const close = i2 - 1;
	// Called just for its error: a[] has an empty range between the brackets, and this reports it
	// at the "[" before the value is parsed.
	if(open + 1 == close) {
		parse_and_optimize(p, open + 1, close);
	}
	const token *colon = nullptr;
	int depth = 0;
	for(const token *t = close - 1; t > open; --t) {
		if(t->type == TOKEN_RPARENS || t->type == TOKEN_RSQUARE) {
			++depth;
		} else if(t->type == TOKEN_LPARENS || t->type == TOKEN_LSQUARE) {
			--depth;
		} else if(t->type == TOKEN_COLON) {
			const char *complaint = depth != 0 ? "mismatching brackets or parentheses inside [ ]: '"
			                        : colon    ? "more than one colon inside a slice [:]: '"
			                                   : nullptr;
			if(complaint) {
				std::cerr << complaint << p.ctx.text_of(i1 + 1, i2) << "'\n";
			} else {
				colon = t;
			}
		}
	}
	if(colon) {
		// A missing bound becomes a null pointer: a[:3] has no start, a[1:] no end, and a[:]
		// neither.
		expression_ptr start = open + 1 < colon ? parse_and_optimize(p, open + 1, colon) : expression_ptr();
		expression_ptr end = colon + 1 < close ? parse_and_optimize(p, colon + 1, close) : expression_ptr();
		expression_ptr value = parse_and_optimize(p, i1, open);
		return new slice_square_bracket_expression(value, start, end);
	}
	expression_ptr value = parse_and_optimize(p, i1, open);
	expression_ptr key = parse_and_optimize(p, open + 1, close);
	return new square_bracket_expression(value, key);
}

// «{ key: value, ... }»; a lone identifier as a key is its own name.
expression_ptr parse_map(const parser_state &p, const token *i1, const token *i2)
{
	std::vector<expression_ptr> items;
	const token *const close = i2 - 1;
	const parser_state items_state = p.without_optimize_flag();
	const auto piece = [&](const token *b, const token *e) { return parse_and_optimize(items_state, b, e); };
	// begin marks the start of the current piece. Keys and values go into items alternately, so
	// {a: 1, b: 2} yields a, 1, b, 2.
	const token *begin = i1 + 1;
	bool key_ended = false;
	int depth = 0;
	for(const token *t = i1 + 1; t != close; ++t) {
		if(is_opener(t)) {
			++depth;
		} else if(is_closer(t)) {
			--depth;
		} else if(depth == 0 && (t->type == TOKEN_COLON || t->type == TOKEN_POINTER)) {
			// key_ended is reset by each comma at depth 0, so a second separator within one entry,
			// as in {a: b: c}, is an error. Separators inside nested brackets do not count.
			if(key_ended) {
				p.syntax_error("Too many ':' operators.\n", t, close);
			}
			// Only a key made of one identifier is taken as text. Parentheses make it an ordinary
			// expression: {(a): 1} uses the value of a as the key.
			if(t == begin + 1 && begin->type == TOKEN_IDENTIFIER) {
				expression_ptr key = new string_expression(begin->text(), false, p.symbols);
				// This node does not pass through parse_and_optimize, which would otherwise record
				// its source range.
				key->set_debug_info(p.ctx.text, p.ctx.offset(begin->begin), p.ctx.offset(begin->end));
				items.push_back(key);
			} else {
				items.push_back(piece(begin, t));
			}
			key_ended = true;
			begin = t + 1;
		} else if(depth == 0 && t->type == TOKEN_COMMA) {
			items.push_back(piece(begin, t));
			key_ended = false;
			begin = t + 1;
		}
	}
	// Skips the empty piece after a trailing comma, and makes {} an empty map. An empty piece
	// between two commas is still parsed and fails.
	if(begin != close) {
		items.push_back(piece(begin, close));
	}
	return new map_expression(items);
}

int parse_integer(const token &t)
{
	const std::string text = t.text();
	// Base 0 accepts a prefix, so 0x1F is 31. Values that do not fit are pinned to the int range
	// instead of wrapping: 3000000000 becomes 2147483647.
	const long long v = std::strtoll(text.c_str(), nullptr, 0);
	return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Returns null for a token that is no expression by itself, leaving the error to parse_unsplit.
expression_ptr parse_single_token(const parser_state &p, const token *t)
{
	switch(t->type) {
	case TOKEN_KEYWORD:
		if(t->equals("functions")) {
			return new function_list_expression(p.symbols ? p.symbols->get_function_names()
			                                              : std::vector<std::string>());
		}
		if(t->equals("null")) {
			return new null_expression();
		}
		if(t->equals("true") || t->equals("false")) {
			return new variant_expression(variant(t->equals("true")));
		}
		return expression_ptr();
	case TOKEN_CONST_IDENTIFIER:
		return const_identifier_expression(get_constant(t->text()));
	case TOKEN_IDENTIFIER: {
		// A variable's value is not known while parsing, so the ranges around it must not be
		// folded to a constant.
		if(p.can_optimize) {
			*p.can_optimize = false;
		}
		const std::string name = t->text();
		expression_ptr fallback;
		// A name that is also a known function carries a lambda made from that function, which
		// lets a function be named without calling it.
		if(const formula_function *fn = p.symbols ? p.symbols->get_function(name) : nullptr) {
			fallback = new lambda_function_expression(fn->args, fn->formula, 0, fn->default_args);
		}
		return new identifier_expression(name, p.def, fallback);
	}
	case TOKEN_INTEGER:
		return integer_expression(parse_integer(*t));
	case TOKEN_DECIMAL:
		// The end pointer is computed from the start, because dereferencing t->end would be
		// undefined for a token that ends the text.
		return decimal_expression(decimal::from_string(&*t->begin, &*t->begin + (t->end - t->begin)));
	case TOKEN_STRING_LITERAL: {
		// Strips the delimiters: one character at each end, plus the q prefix where there is one,
		// so 'ab' and q'ab' both give ab.
		const bool q = *t->begin == 'q';
		const std::string text(t->begin + (q ? 2 : 1), t->end - 1);
		return new string_expression(text, *t->begin == '~', p.symbols);
	}
	default:
		return expression_ptr();
	}
}

const token *find_matching_square(const token *i1, const token *i2)
{
	int depth = 0;
	// Starts just left of the closing "]" at i2 - 1 and walks backwards. In a[b[0]] the inner pair
	// cancels out and the first "[" is returned; in [1, 2][0] it is the second one.
	for(const token *t = i2 - 2; t >= i1; --t) {
		if(t->type == TOKEN_RSQUARE) {
			++depth;
		} else if(t->type == TOKEN_LSQUARE) {
			if(depth == 0) {
				return t;
			}
			--depth;
		}
		// Stops before t would step in front of i1, which may be the first element of the token
		// array.
		if(t == i1) {
			break;
		}
	}
	return nullptr;
}

bool balanced_parens(const token *i1, const token *i2)
{
	// Compares totals only and says nothing about order.
	int opened = 0, closed = 0;
	for(const token *t = i1; t != i2; ++t) {
		opened += t->type == TOKEN_LPARENS;
		closed += t->type == TOKEN_RPARENS;
	}
	return opened == closed;
}

[[noreturn]] void fail_call_syntax(const parser_state &p, const token *i1, const token *i2)
{
	int depth = 0;
	const token *close = nullptr;
	// Starts behind the call's own "(", so the first ")" met at depth 0 is its partner. For f(x) y
	// that is not the last token, and the second message applies.
	for(const token *t = i1 + 2; t != i2 && !close; ++t) {
		if(t->type == TOKEN_LPARENS) {
			++depth;
		} else if(t->type == TOKEN_RPARENS && depth-- == 0) {
			close = t;
		}
	}
	if(!close) {
		p.syntax_error("no closing parenthesis to function call\n", i1, i2);
	}
	if(close != i2 - 1) {
		p.syntax_error("unexpected tokens after function call\n", i1, i2);
	}
	p.syntax_error("could not parse expression\n", i1, i2);
}

// The ranges of the comma-separated arguments in [i1, i2).
std::vector<std::pair<const token *, const token *>> split_args(const token *i1, const token *i2)
{
	// An empty range gives no arguments, and one trailing comma is tolerated: "a, b," gives two
	// ranges. "a,,b" gives an empty middle range, which fails once it is parsed.
	std::vector<std::pair<const token *, const token *>> ranges;
	int depth = 0;
	const token *begin = i1;
	for(const token *t = i1; t != i2; ++t) {
		if(is_opener(t)) {
			++depth;
		} else if(is_closer(t)) {
			--depth;
		} else if(t->type == TOKEN_COMMA && depth == 0) {
			ranges.emplace_back(begin, t);
			begin = t + 1;
		}
	}
	if(begin != i2) {
		ranges.emplace_back(begin, i2);
	}
	return ranges;
}

// «name(arguments)», the arguments in [i1, i2). A built-in with an element
// scope gets its scoped argument parsed against that scope; a call of any
// other function within an element scope gets its arguments parsed against
// the scope's hiding definition, since it may evaluate them in a scope of
// its own. Null when no function has the name.
expression_ptr parse_call(const parser_state &p, const std::string &name, const token *i1, const token *i2,
                          std::vector<expression_ptr> &args)
{
	const auto ranges = split_args(i1, i2);
	// The form depends on the number of arguments as well as the name, so the ranges are counted
	// before anything is parsed.
	if(const element_scope_form *form = find_element_scope(name, static_cast<int>(ranges.size()))) {
		const auto scope = std::make_shared<element_scope_definition>(form->names, p.def, p.scope);
		parser_state inside = p.with_definition(scope.get());
		inside.scope = scope.get();
		for(size_t i = 0; i != ranges.size(); ++i) {
			args.push_back(
			    parse_and_optimize(int(i) == form->argument ? inside : p, ranges[i].first, ranges[i].second));
		}
		expression_ptr fn = create_function(name, args, p.symbols, p.def);
		auto *call = dynamic_cast<function_expression *>(fn.get());
		// Whether the scope is wanted is known only now, since create_function needs parsed
		// arguments. A null result also fails the cast and takes the path below.
		if(call && call->adopt_element_scope(scope)) {
			return fn;
		}
		// A function of that name from elsewhere: its arguments are parsed again.
		args.clear();
	}
	const parser_state outside = p.scope ? p.with_definition(p.scope->hiding(p.def)) : p;
	for(const auto &range : ranges) {
		args.push_back(parse_and_optimize(outside, range.first, range.second));
	}
	return create_function(name, args, p.symbols, outside.def);
}

// The forms recognised by their first and last tokens.
expression_ptr parse_unsplit(const parser_state &p, const token *i1, const token *i2, const token *trailing_call)
{
	const token *last = i2 - 1;
	// No operator outside brackets was found to split at, so the parentheses are removed and their
	// content is parsed as a range of its own; "()" therefore fails as an empty expression.
	if(i1->type == TOKEN_LPARENS && last->type == TOKEN_RPARENS) {
		return parse_and_optimize(p, i1 + 1, last);
	}
	if(last->type == TOKEN_RSQUARE) {
		if(const token *open = find_matching_square(i1, i2)) {
			// If the matching "[" opens the range, this is a list or a comprehension; otherwise
			// everything before it is the value being subscripted.
			if(open != i1) {
				return parse_subscript(p, i1, open, i2);
			}
			const token *pipe = i1 + 1;
			if(token_pattern(TOKEN_PIPE).find_next(pipe, last)) {
				return parse_list_comprehension(p, i1, pipe, i2);
			}
			std::vector<expression_ptr> items;
			parse_args(p, i1 + 1, last, &items);
			return new list_expression(items);
		}
	} else if(i1->type == TOKEN_LBRACE && last->type == TOKEN_RBRACE) {
		return parse_map(p, i1, i2);
	} else if(i1 + 1 == i2) {
		if(expression_ptr e = parse_single_token(p, i1)) {
			return e;
		}
	}

	std::vector<expression_ptr> args;
	bool args_parsed = false;
	// Tried before the general call: a name followed by arguments is first looked up as a
	// function. If none has that name, args keeps the parsed nodes for the trailing call, where
	// the name is read as a variable.
	if(i2 - i1 >= 3 && i1->type == TOKEN_IDENTIFIER && (i1 + 1)->type == TOKEN_LPARENS && last->type == TOKEN_RPARENS &&
	   balanced_parens(i1, i2)) {
		args_parsed = true;
		if(expression_ptr fn = parse_call(p, i1->text(), i1 + 2, last, args)) {
			return fn;
		}
	}
	if(trailing_call) {
		return parse_trailing_call(p, i1, trailing_call, i2, args_parsed && trailing_call == i1 + 1 ? &args : nullptr);
	}
	if(i2 - i1 >= 2 && i1->type == TOKEN_IDENTIFIER && (i1 + 1)->type == TOKEN_LPARENS) {
		fail_call_syntax(p, i1, i2);
	}
	p.syntax_error("could not parse expression\n", i1, i2);
}

// A chain of operators nests on its left side, one level per operator: a - b - c reaches depth 3
// at a. The bracket limit does not catch this, as no bracket is open.
constexpr int MAX_PARSE_DEPTH = 5000;

// One count per thread, so parses running on different threads do not use up each other's depth.
thread_local int parse_depth = 0;

// Tied to a scope so that the count drops again on every way out, including an exception passing
// through.
struct parse_depth_scope {
	parse_depth_scope() { ++parse_depth; }
	~parse_depth_scope() { --parse_depth; }
	bool ok() const { return parse_depth <= MAX_PARSE_DEPTH; }
};
} // namespace

expression_ptr parse_and_optimize(const parser_state &state, const token *i1, const token *i2)
{
	const parse_context &ctx = state.ctx;
	// Every level splits its whole range again, so the depth is bounded
	// (a chain of thousands of operators) as well as the native stack.
	const parse_depth_scope depth;
	if(!depth.ok() || formula_detail::stack_nearly_exhausted()) {
		ctx.syntax_error("Formula nested too deeply\n", i1, i2);
	}
	// Each range starts with a flag of its own, which lets a constant part fold beside a variable
	// one: in 2 * 3 + x, the range 2 * 3 is folded, while x clears the flag of the whole sum.
	bool optimizable = true;
	expression_ptr node =
	    parse_expression(parser_state{ctx, state.symbols, state.def, &optimizable, state.scope}, i1, i2);
	// Dereferencing i1 and i2 - 1 is valid here because parse_expression has already refused an
	// empty range.
	node->set_debug_info(ctx.text, ctx.offset(i1->begin), ctx.offset((i2 - 1)->end));
	// Holds on to the node as first parsed, so that a folded or rewritten replacement can take
	// over its source range below.
	const expression_ptr parsed = node;
	if(optimizable) {
		fold_if_constant(node);
	}
	if(expression_ptr replacement = node->optimize()) {
		node = replacement;
	}
	if(node != parsed) {
		node->copy_debug_info_from(*parsed);
	}
	// The outer flag is only ever cleared, never set: a constant right operand must not undo what
	// a variable on the left has reported.
	if(state.can_optimize && !optimizable) {
		*state.can_optimize = false;
	}
	return node;
}

expression_ptr parse_expression(const parser_state &p, const token *i1, const token *i2)
{
	if(i1 == i2) {
		p.syntax_error("Empty expression in formula\n", i1, i2);
	}

	// The length test comes before the look at i1 + 1, which would otherwise read past a lone def.
	if(p.symbols && i1->type == TOKEN_KEYWORD && i1->equals("def") && i2 - i1 >= 2 &&
	   ((i1 + 1)->type == TOKEN_LPARENS || (i1 + 1)->type == TOKEN_IDENTIFIER)) {
		const token *i = i1;
		if(expression_ptr lambda = parse_function_def(p, i, i2)) {
			return lambda;
		}
		// No lambda came back, so the definition was a statement and i has moved on. With nothing
		// behind it the result is the list of function names; otherwise i + 1 skips the separator
		// and the rest becomes the value.
		if(i == i2 || i == i2 - 1) {
			return new function_list_expression(p.symbols->get_function_names());
		}
		return parse_and_optimize(p, i + 1, i2);
	}

	const split_choice choice = choose_split(p.ctx, i1, i2);
	if(choice.split) {
		return parse_split(p, i1, choice.split, i2);
	}
	return parse_unsplit(p, i1, i2, choice.trailing_call);
}

void parse_args(const parser_state &state, const token *i1, const token *i2, std::vector<expression_ptr> *res)
{
	ASSERT_LE(i1, i2);
	// Appends to res without clearing it; an empty range adds nothing.
	for(const auto &range : split_args(i1, i2)) {
		res->push_back(parse_and_optimize(state, range.first, range.second));
	}
}
} // namespace parser
} // namespace game_logic
