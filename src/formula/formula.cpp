/*
 * Turns formula text into an expression tree and answers how that tree is run. The constructor
 * splits the text into tokens, checks brackets, peels off any base cases and trailing where
 * clause, parses the rest into the root expression, and tries for a flat command form. At run time
 * the base case guards are tried in order before the root is chosen. A shared pointer to the
 * executing formula lets error texts name it. At static initialization the last part registers a
 * runtime through which the value layer compiles and runs formulas.
 */
#include "formula/formula.hpp"

#include <cstddef>
#include <map>
#include <new>
#include <utility>

#include "core/asserts.hpp"
#include "formula/expression_nodes.hpp"
#include "formula/flat_commands.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_parser.hpp"
#include "formula/formula_tokenizer.hpp"
#include "formula/function_definition.hpp"
#include "formula/function_symbol_table.hpp"
#include "formula/scope_expressions.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/formula_runtime.hpp"

namespace game_logic
{
using formula_tokenizer::token;
using namespace formula_tokenizer;

namespace
{
const formula *&executing_formula_ref()
{
	return formula_detail::executing_formula;
}

// Whitespace and comments are dropped here, so the parser never sees them. The iterator is
// declared outside the try because the handler turns its position into an offset for the error's
// source location.
std::vector<token> tokenize(const variant &text)
{
	const std::string &s = text.as_string();
	std::vector<token> tokens;
	iterator i = s.begin();
	try {
		while(i != s.end()) {
			const token t = get_token(i, s.end());
			if(t.type != TOKEN_WHITESPACE && t.type != TOKEN_COMMENT) {
				tokens.push_back(t);
			}
		}
	} catch(const token_error &e) {
		ASSERT_MSG(false, "Token error: ", e.msg, ": ",
		           describe_source_location(text, static_cast<int>(i - s.begin())));
	}
	return tokens;
}
} // namespace

// Construction steps that need the parser's types.
struct formula_builder {
	static void parse_recursive_form(formula &f, const parser::parse_context &ctx, function_symbol_table *symbols,
	                                 const formula_callable_definition *&def, const token *&start, const token *&end);
};

// Narrows `start` and `end` to the recursive case and may replace `def`, so the constructor can go
// on as with an ordinary formula. Base cases and where clauses are stored in the formula on the
// way.
void formula_builder::parse_recursive_form(formula &f, const parser::parse_context &ctx, function_symbol_table *symbols,
                                           const formula_callable_definition *&def, const token *&start,
                                           const token *&end)
{
	const token *i = ctx.tokens_begin;
	const token *const tokens_end = ctx.tokens_end;
	const token *recursive = i;
	ASSERT_MSG(token_pattern(TOKEN_KEYWORD).add_text("recursive").find_next(recursive, tokens_end),
	           "ERROR WHILE PARSING FORMULA: NO RECURSIVE CASE FOUND");
	end = tokens_end;
	// The search starts at the recursive case, so a where inside a base case is not taken for the
	// one covering the whole formula.
	const token *where = recursive;
	if(token_pattern(TOKEN_OPERATOR).add_text("where").find_next(where, tokens_end)) {
		f.where_ = new where_variables_info(def ? def->num_slots() : 0);
		where_clause_table table;
		parser::parse_where_clauses(parser::parser_state{ctx, symbols, def, nullptr}, where + 1, tokens_end, table);
		for(const auto &clause : table) {
			// Names and entries are pushed in pairs: the same index in both belongs to the same
			// clause.
			f.where_->names.push_back(clause.first);
			f.where_->entries.push_back(clause.second);
		}
		const std::shared_ptr<formula_callable_definition> where_def = build_where_definition(table, def);
		// `def` becomes a raw pointer to this definition, and the constructor still parses with it
		// after this block. The formula's share of ownership keeps it alive.
		f.keep_definition(where_def);
		def = where_def.get();
		end = where;
	}
	while(i != end && i->type == TOKEN_KEYWORD && i->equals("base")) {
		// The colon must come before the recursive case.
		const token *colon = i + 1;
		ASSERT_MSG(token_pattern(TOKEN_COLON).find_next(colon, recursive) && colon < recursive,
		           "ERROR WHILE PARSING FORMULA: ':' EXPECTED AFTER BASE");
		const token *next = colon;
		ASSERT_MSG(token_pattern(TOKEN_KEYWORD).add_text("base").add_text("recursive").find_next(next, end),
		           "ERROR WHILE PARSING FORMULA: NO RECURSIVE CASE FOUND");
		const parser::parser_state state{ctx, symbols, def, nullptr};
		// For "base n = 0: 1 recursive: ..." the tokens put base at 0, the colon at 4 and
		// recursive at 6: the guard is tokens 1 to 3 and the expression is token 5.
		expression_ptr guard = parser::parse_and_optimize(state, i + 1, colon);
		expression_ptr expr = parser::parse_and_optimize(state, colon + 1, next);
		// The guard is stored twice because the constructor wraps only `guard` in the where
		// clause; the other copy stays as parsed.
		f.base_cases_.push_back(formula::base_case{guard, guard, expr});
		i = next;
	}
	// The last test demands at least one token after the colon, so an empty recursive case is
	// refused here.
	ASSERT_MSG(i != end && i->equals("recursive") && i + 1 != end && (i + 1)->type == TOKEN_COLON && i + 2 != end,
	           "RECURSIVE CASE NOT FOUND");
	start = i + 2;
}

formula::formula(const variant &text, function_symbol_table *symbols, const formula_callable_definition *def)
    : str_(text)
{
	// The tokenizer needs a string, so a plain value is written out first: the integer 5 becomes
	// the text "5".
	if(str_.is_bool() || str_.is_int() || str_.is_decimal()) {
		str_ = variant(str_.string_cast());
	}
	std::unique_ptr<function_symbol_table> local_symbols;
	if(symbols == nullptr) {
		local_symbols.reset(new function_symbol_table);
		symbols = local_symbols.get();
	}
	const std::vector<token> tokens = tokenize(str_);
	parser::check_brackets(str_, tokens);
	// Text that is empty or holds only whitespace and comments still gets a root, so `expr_` can
	// be used without a null check.
	if(tokens.empty()) {
		expr_ = new nodes::null_expression();
		return;
	}
	// Its constant parts are worked out as it is read: one time budget for
	// all of them (see fold_if_constant).
	const formula_detail::evaluation_budget_scope budget;
	const parser::parse_context ctx{str_, tokens.data(), tokens.data() + tokens.size()};
	const token *start = ctx.tokens_begin;
	const token *end = ctx.tokens_end;
	if(start->type == TOKEN_KEYWORD && start->equals("base")) {
		formula_builder::parse_recursive_form(*this, ctx, symbols, def, start, end);
	}
	expr_ = parser::parse_and_optimize(parser::parser_state{ctx, symbols, def, nullptr}, start, end);
	// Guards are evaluated against the caller's plain variables, so each guard and base expression
	// needs its own wrapper to reach the where variables, just as the root does.
	if(where_) {
		expr_ = new nodes::where_expression(expr_, where_);
		for(base_case &c : base_cases_) {
			c.guard = new nodes::where_expression(c.guard, where_);
			c.expression = new nodes::where_expression(c.expression, where_);
		}
	}
	// The flat form stands for the root alone, which is not the expression to run when a base case
	// matches.
	if(base_cases_.empty()) {
		flat_ = flat_commands::compile(*expr_);
	}
}

// Error texts read the executing formula through a raw pointer, which must not outlive the formula
// it points to.
formula::~formula()
{
	if(executing_formula_ref() == this) {
		executing_formula_ref() = nullptr;
	}
}

void formula::keep_definition(const std::shared_ptr<const formula_callable_definition> &def)
{
	if(def) {
		definitions_.push_back(def);
	}
}

const expression_ptr &formula::expression_for_base_cases(const formula_callable &variables) const
{
	const int base = find_base_case(variables);
	return base == -1 ? expr_ : base_cases_[base].expression;
}

variant formula::execute(const formula_callable &variables) const
{
	return execute_inline(variables);
}

// Must be called from inside a catch handler: the bare throw rethrows the exception in flight to
// sort it by type, and with none in flight it would terminate the program. Other exception types
// pass through.
variant formula::failed_execution() const
{
	try {
		throw;
	} catch(const std::string &thrown) {
		// Some built-ins report failure by throwing text.
		ASSERT_MSG(false, thrown);
	} catch(const std::bad_alloc &) {
		// The values that exhausted memory were released by the unwinding;
		// what is left is enough to report the failure as this formula's.
		ASSERT_MSG(false, "Out of memory while evaluating a formula\n", formula_location_message(str_var()));
	}
	return variant();
}

void formula::failed_elements(command_list &out, std::size_t first) const
{
	try {
		throw;
	} catch(const std::string &thrown) {
		ASSERT_MSG(false, thrown);
	} catch(const std::bad_alloc &) {
		// The list belongs to the caller and so survives the unwinding; cutting it back first
		// releases memory for building the message.
		out.truncate(first);
		ASSERT_MSG(false, "Out of memory while evaluating a formula\n", formula_location_message(str_var()));
	}
}

variant formula::execute() const
{
	executing_formula_ref() = this;
	map_formula_callable_ptr variables(new map_formula_callable);
	return execute(*variables);
}

bool formula::evaluates_to_constant(variant &result) const
{
	return expr_->evaluates_to_constant(result);
}

// The first guard that holds wins and later ones are not evaluated. With guards n = 0 and n < 2, n
// = 0 gives 0, n = 1 gives 1 and n = 5 gives -1.
int formula::find_base_case(const formula_callable &variables) const
{
	for(size_t i = 0; i != base_cases_.size(); ++i) {
		if(base_cases_[i].guard->evaluate(variables).as_bool()) {
			return static_cast<int>(i);
		}
	}
	return -1;
}

callable_ref formula::wrap_callable_with_global_where(const formula_callable &variables) const
{
	if(where_) {
		const boost::intrusive_ptr<where_variables> wrapped(new where_variables(variables, where_));
		return callable_ref(wrapped.get());
	}
	return callable_ref(&variables);
}

// Null or empty text gives a null pointer, while text of only spaces gives a formula with a null
// expression.
formula_ptr make_optional_formula(const variant &text, function_symbol_table *symbols,
                                  const formula_callable_definition *def)
{
	if(text.is_null() || (text.is_string() && text.as_string().empty())) {
		return formula_ptr();
	}
	return std::make_shared<formula>(text, symbols, def);
}

// Text "n + 1" without debug info gives "FORMULA: (UNKNOWN LOCATION): n + 1" and a newline.
std::string formula_location_message(const variant &formula_text)
{
	const variant::debug_info *info = formula_text.get_debug_info();
	const std::string text = formula_text.is_string() ? formula_text.as_string() : formula_text.string_cast();
	return "FORMULA: " + (info ? info->message() : std::string("(UNKNOWN LOCATION): ")) + text + "\n";
}

std::string current_formula_message()
{
	const formula *f = executing_formula_ref();
	return f ? formula_location_message(f->str_var()) : std::string();
}

namespace
{
// The value layer runs formulas (function values, delayed values, "@eval")
// and names the running formula in its error texts through this runtime.
class language_runtime : public formula_runtime
{
public:
	formula_ptr compile(const variant &text) const override { return std::make_shared<formula>(text); }
	variant execute(const formula &f, const formula_callable *variables) const override
	{
		// Without variables the formula runs against a fresh, empty map.
		return variables ? f.execute(*variables) : f.execute();
	}
	variant call_function(const formula &body, const formula_callable *closure, int base_slot,
	                      const std::vector<variant> &args) const override
	{
		return call_function_value(body, closure, base_slot, args);
	}
	std::string formula_text(const formula &f) const override { return f.str(); }
	std::string current_formula_message() const override { return game_logic::current_formula_message(); }
};

// The constant exists so that its initializer runs at startup. The runtime is a static local, so
// the registered pointer stays valid after the lambda returns.
const bool runtime_registered = [] {
	static const language_runtime runtime;
	set_formula_runtime(&runtime);
	return true;
}();
} // namespace
} // namespace game_logic
