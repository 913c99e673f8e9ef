/*
 * Turns the tokens of where clauses and function definitions into parsed expressions. A definition
 * is handled in stages: the parameter list is read, the tokens up to the next semicolon are cut
 * out as the body's text, a definition of the parameters' slots is built, and only then is the
 * body made into a formula against it. Calls the body makes to itself are left open meanwhile and
 * bound to the finished formula at the end. A named function then goes into the symbol table,
 * while an anonymous one is returned as a lambda node.
 */
#include "formula/function_definition.hpp"

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_tokenizer.hpp"
#include "formula/function_symbol_table.hpp"
#include "formula/scope_expressions.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

#include <memory>
#include <vector>

namespace game_logic
{
namespace parser
{
using namespace formula_tokenizer;

// Splits the range at commas and equals signs outside all brackets: in «a = f(x, y), b = 2» the
// comma between x and y is met at depth 1 and skipped, giving entries a and b. A name given twice
// keeps its last expression. An empty range or a trailing comma adds nothing.
void parse_where_clauses(const parser_state &state, const token *i1, const token *i2,
                         std::map<std::string, expression_ptr> &table)
{
	int depth = 0;
	std::string name;
	const token *begin = i1;
	for(const token *t = i1; t != i2; ++t) {
		if(t->type == TOKEN_LPARENS || t->type == TOKEN_LSQUARE || t->type == TOKEN_LBRACE) {
			++depth;
		} else if(t->type == TOKEN_RPARENS || t->type == TOKEN_RSQUARE || t->type == TOKEN_RBRACE) {
			--depth;
		} else if(depth == 0 && t->type == TOKEN_COMMA) {
			if(name.empty()) {
				state.syntax_error("There is 'where <expression>,; 'where name=<expression>,' was needed.\n", t, t + 1);
			}
			table[name] = parse_and_optimize(state, begin, t);
			name.clear();
			begin = t + 1;
		} else if(depth == 0 && t->type == TOKEN_OPERATOR && t->equals("=")) {
			// A name still pending means a second equals sign in one clause: «a = b = 2» is
			// refused at the second sign, although «b =» alone would fit.
			if(t != begin + 1 || begin->type != TOKEN_IDENTIFIER || !name.empty()) {
				state.syntax_error("Unexpected tokens after where\n", t, t + 1);
			}
			name = begin->text();
			begin = t + 1;
		}
	}
	if(begin != i2) {
		if(name.empty()) {
			state.syntax_error("Unexpected tokens after where\n", begin, begin + 1);
		}
		table[name] = parse_and_optimize(state, begin, i2);
	}
}

namespace
{
// names and types run in parallel, an empty type marking an untyped parameter. defaults belongs to
// the last names only: (a, b = 2) gives two names and one default.
struct parameters {
	std::vector<std::string> names, types;
	std::vector<variant> defaults;
};

// Reads «(a, b = 2, list *, point p)», leaving i1 on the ")".
parameters parse_parameters(const parse_context &ctx, const token *&i1, const token *i2)
{
	parameters params;
	const auto invalid = [&](const char *why) { ctx.syntax_error(why, i1, i2); };
	for(;;) {
		if(i1 == i2) {
			invalid("Invalid function definition\n");
		}
		if(i1->type == TOKEN_RPARENS) {
			return params;
		}
		if(i1->type == TOKEN_COMMA) {
			++i1;
			continue;
		}
		if(i1->type != TOKEN_IDENTIFIER) {
			invalid("Invalid function definition\n");
		}
		const token *next = i1 + 1 != i2 ? i1 + 1 : nullptr;
		if(next && next->type == TOKEN_OPERATOR && next->equals("=")) {
			params.names.push_back(i1->text());
			params.types.emplace_back();
			i1 += 2;
			if(i1 == i2) {
				invalid("Invalid function definition\n");
			}
			const token *end = i1;
			if(!token_pattern(TOKEN_COMMA).add_kind(TOKEN_RPARENS).find_next(end, i2)) {
				invalid("Invalid function definition\n");
			}
			// Defaults are computed once, now, against no variables at all.
			expression_ptr e = parse_and_optimize(parser_state{ctx, nullptr, nullptr, nullptr}, i1, end);
			map_formula_callable_ptr nothing(new map_formula_callable);
			params.defaults.push_back(e->evaluate(*nothing));
			// end rests on the comma or closing parenthesis, which the next round handles.
			i1 = end;
			continue;
		}
		// generate_function_expression matches defaults to parameters from the end: with two names
		// and one default, a call with one argument takes default 1 - (2 - 1) = 0. A gap would
		// shift values onto the wrong parameter.
		if(!params.defaults.empty()) {
			invalid("Invalid function definition: some args do not have a default value after some args do\n");
		}
		if(next && next->type == TOKEN_OPERATOR && next->equals("*")) {
			// The star stays part of the name here; formula_function_expression strips it and
			// makes that argument the fallback of the call's arguments.
			params.names.push_back(i1->text() + "*");
			params.types.emplace_back();
			i1 += 2;
		} else if(next && next->type == TOKEN_IDENTIFIER) {
			params.types.push_back(i1->text());
			params.names.push_back(next->text());
			i1 += 2;
		} else {
			params.names.push_back(i1->text());
			params.types.emplace_back();
			++i1;
		}
	}
}

// The body's own text value, positioned where the body starts in the document.
variant body_text(const parse_context &ctx, const token *begin, const token *end)
{
	variant text(ctx.text_of(begin, end));
	const variant::debug_info *info = ctx.text.get_debug_info();
	if(info && begin != end) {
		variant::debug_info moved = *info;
		const std::string &whole = ctx.text.as_string();
		for(auto c = whole.begin(); c != begin->begin; ++c) {
			if(*c == '\n') {
				++moved.line;
				moved.column = 0;
			} else {
				++moved.column;
			}
		}
		text.set_debug_info(moved);
	}
	return text;
}

void resolve_parameter_types(const parse_context &ctx, const parameters &params, formula_callable_definition *body_def,
                             const token *end_token)
{
	for(size_t i = 0; i != params.names.size(); ++i) {
		if(params.types[i].empty()) {
			continue;
		}
		// The token that ends the definition, or the end of the formula.
		const token *const where_end = end_token != ctx.tokens_end ? end_token + 1 : end_token;
		formula_callable_definition::entry *entry =
		    body_def ? body_def->get_entry(body_def->get_slot(params.names[i])) : nullptr;
		if(!entry) {
			ctx.syntax_error("FORMULA FUNCTION TYPE ARGS MIS-MATCH\n", end_token, where_end);
		}
		const formula_callable_definition *type = get_callable_definition(params.types[i]);
		if(!type) {
			ctx.syntax_error("TYPE NOT FOUND: " + params.types[i] + "\n", end_token, where_end);
		}
		entry->type_definition = type;
	}
}
} // namespace

expression_ptr parse_function_def(const parser_state &state, const token *&i1, const token *i2)
{
	const parse_context &ctx = state.ctx;
	function_symbol_table *const symbols = state.symbols;
	const formula_callable_definition *const def = state.def;
	ASSERT_MSG(i1->type == TOKEN_KEYWORD && i1->equals("def"), "function definition expected");
	++i1;
	std::string name;
	if(i1 != i2 && i1->type == TOKEN_IDENTIFIER) {
		name = i1->text();
		++i1;
	}
	const bool anonymous = name.empty();
	if(i1 == i2 || i1->type != TOKEN_LPARENS) {
		ctx.syntax_error("Invalid function definition\n", i1, i2);
	}
	++i1;
	const parameters params = parse_parameters(ctx, i1, i2);

	const token *const body_begin = i1 + 1;
	// Brackets are not counted, so the first semicolon ends the body even inside them.
	for(i1 = body_begin; i1 != i2 && i1->type != TOKEN_SEMICOLON; ++i1) {
	}
	const variant text = body_text(ctx, body_begin, i1);

	// Only an anonymous function sees the surrounding variables; a named one is parsed against its
	// parameters alone.
	const formula_callable_definition *closure = anonymous ? def : nullptr;
	// No formula exists yet for a self-call to refer to, so this table answers the function's own
	// name, or "recurse", with call nodes it remembers, and passes other names on to symbols.
	recursive_function_symbol_table recursive_symbols(anonymous ? "recurse" : name, params.names, params.defaults,
	                                                  symbols, closure);
	std::shared_ptr<formula_callable_definition> body_def;
	if(!params.names.empty()) {
		body_def = create_callable_definition(params.names.data(), params.names.data() + params.names.size(), closure);
	}
	if(!anonymous) {
		// Has to precede the construction of the formula, which reads the definition these types
		// are written into.
		resolve_parameter_types(ctx, params, body_def.get(), i1);
	}
	const formula_callable_definition *body_definition = body_def ? body_def.get() : closure;
	auto body = std::make_shared<formula>(text, &recursive_symbols, body_definition);
	// The constructor got a raw pointer; this hands over shared ownership before the local owner
	// goes away.
	body->keep_definition(body_def);
	// The remembered calls take a raw pointer to the body that contains them, so no ownership
	// cycle arises.
	recursive_symbols.resolve_recursive_calls(body);

	if(!anonymous) {
		symbols->add_function(name, body, nullptr, params.names, params.defaults);
		return expression_ptr();
	}
	// The slot count of the surrounding definition is the base of the lambda's own slots: with 3
	// slots outside, its first parameter is slot 3.
	return new nodes::lambda_function_expression(params.names, body, def ? def->num_slots() : 0, params.defaults);
}
} // namespace parser
} // namespace game_logic
