#pragma once
// A compiled formula: built once from its text, executed many times against
// script-visible objects.
//
// Construction tokenises the text, checks its brackets, splits token ranges
// at their loosest operator and builds the expression tree, folding
// constant sub-trees and turning identifiers the callable definition knows
// into slot reads. Any syntax error is an assertion failure carrying the
// position (an exception inside an assert_recover_scope); no partial
// formula is ever returned. A formula never changes after construction.
//
// The recursive form: «base guard: expr ... recursive: expr [where ...]».
// Execution takes the first base case whose guard holds, else the main
// expression.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/reference_counted_object.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/scope_expressions.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace game_logic
{
class formula_callable_definition;
class function_symbol_table;
class where_variables_info;
typedef boost::intrusive_ptr<where_variables_info> where_variables_info_ptr;

class formula;
class flat_commands;

namespace formula_detail
{
// The formula executing now (or last, until it is destroyed), and how many
// executions are running.
inline const formula *executing_formula = nullptr;
inline int execution_depth = 0;

// Restores the executing formula when an execution ends, normally or not.
struct execution_scope {
	explicit execution_scope(const formula *f) : previous(execution_depth != 0 ? executing_formula : nullptr)
	{
		++execution_depth;
		executing_formula = f;
	}
	~execution_scope()
	{
		--execution_depth;
		if(previous) {
			executing_formula = previous;
		}
	}
	execution_scope(const execution_scope &) = delete;
	execution_scope &operator=(const execution_scope &) = delete;
	const formula *previous;
};

// The scopes an execution of a function's body opens, for the body of a
// plain call (formula::execute_body_in). A body entered again from its own
// execution (a recursive call) finds them open already: executing_formula is
// it, and the scopes outside, which open the budget with the execution,
// have made both depths non-zero, all they are read for. Such an entry
// opens nothing and only puts the body back as the executing formula when
// it leaves, as the execution scope would.
class body_execution_scope
{
public:
	explicit body_execution_scope(const formula *f)
	    : body_(f), reentered_(executing_formula == f && execution_depth != 0)
	{
		if(!reentered_) {
			new(&outer_) outer_scopes(f);
		}
	}
	~body_execution_scope()
	{
		if(reentered_) {
			executing_formula = body_;
		} else {
			outer_.~outer_scopes();
		}
	}
	body_execution_scope(const body_execution_scope &) = delete;
	body_execution_scope &operator=(const body_execution_scope &) = delete;

private:
	struct outer_scopes {
		explicit outer_scopes(const formula *f) : execution(f) {}
		execution_scope execution;
		evaluation_budget_scope budget;
	};
	const formula *body_;
	bool reentered_;
	union {
		outer_scopes outer_;
	};
};
} // namespace formula_detail

class formula
{
public:
	struct base_case {
		// The guard as parsed; guard and expression are wrapped in the
		// formula's global where clause when it has one.
		expression_ptr raw_guard, guard, expression;
	};

	// `text` is a string value (bool, int and decimal are taken as their
	// text). Functions defined with "def" go into `symbols`, which must
	// outlive the formula; without one they are visible only to the rest
	// of this formula's text. Identifiers `def` knows become slot reads.
	explicit formula(const variant &text, function_symbol_table *symbols = nullptr,
	                 const formula_callable_definition *def = nullptr);
	~formula();
	formula(const formula &) = delete;
	formula &operator=(const formula &) = delete;

	variant execute(const formula_callable &variables) const;
	// The same, inlined into a caller that runs formulas one after another
	// (the calls of a user function).
	__attribute__((always_inline)) variant execute_inline(const formula_callable &variables) const
	{
		formula_detail::execution_scope scope(this);
		const formula_detail::evaluation_budget_scope budget;
		try {
			const expression_ptr &e = base_cases_.empty() ? expr_ : expression_for_base_cases(variables);
			return evaluate_root(*e, variables);
		} catch(...) {
			return failed_execution();
		}
	}
	// execute_inline, for a formula without base cases, against the
	// callable of `scope` read through it (see nodes::evaluate_operand_in):
	// the body of a plain call of a user function. Counted as for
	// evaluate_root_in.
	template <bool Counted = false, typename Scope>
	__attribute__((always_inline)) variant execute_body_in(const Scope &scope) const
	{
		const formula_detail::body_execution_scope execution(this);
		try {
			return evaluate_root_in<Counted>(*expr_, scope);
		} catch(...) {
			return failed_execution();
		}
	}
	// Against a fresh, empty map callable.
	variant execute() const;
	// As execute, appending the result to `out` as the elements of a list
	// (see formula_expression::evaluate_elements), for callers that execute
	// the commands it holds, in order, and show them to nobody.
	// Inlined into the handler runner, which calls it for every handler.
	__attribute__((always_inline)) void execute_elements(const formula_callable &variables, command_list &out) const
	{
		formula_detail::execution_scope scope(this);
		const formula_detail::evaluation_budget_scope budget;
		const std::size_t first = out.size();
		try {
			const expression_ptr &e = base_cases_.empty() ? expr_ : expression_for_base_cases(variables);
			// A handler's list, the usual root, with the bookkeeping
			// evaluate_elements gives it but without its virtual call.
			if(e->compound() == formula_expression::compound_kind::list) {
				const auto &list = static_cast<const nodes::list_expression &>(*e);
				e->evaluate_as([&] {
					list.add_elements(variables, out);
					return variant();
				});
			} else {
				e->evaluate_elements(variables, out);
			}
		} catch(...) {
			failed_elements(out, first);
		}
	}
	// The flat form of a handler's list of plain commands (see
	// flat_commands.hpp), or null.
	const flat_commands *flat() const { return flat_.get(); }
	// True only when the whole formula folded into one constant.
	bool evaluates_to_constant(variant &result) const;

	// The first base case whose guard holds, or -1.
	int find_base_case(const formula_callable &variables) const;
	// The callable seen through the global where clause, or the callable itself.
	callable_ref wrap_callable_with_global_where(const formula_callable &variables) const;

	const variant &str_var() const { return str_; }
	const std::string &str() const { return str_.as_string(); }
	const expression_ptr &expr() const { return expr_; }
	const std::vector<base_case> &base_cases() const { return base_cases_; }

	// Keeps a definition the formula was parsed against alive as long as the
	// formula: its slot nodes point into it. Called before the formula is shared.
	void keep_definition(const std::shared_ptr<const formula_callable_definition> &def);

private:
	friend struct formula_builder;

	// The expression of the first base case whose guard holds, else expr_.
	const expression_ptr &expression_for_base_cases(const formula_callable &variables) const;
	// Inside the handler of a failed execution: reports the failures some
	// built-ins throw as text, and running out of memory, as this
	// formula's; rethrows everything else.
	variant failed_execution() const;
	// The same for execute_elements, which first drops what it appended
	// from place `first` on when memory ran out.
	void failed_elements(command_list &out, std::size_t first) const;

	variant str_;
	expression_ptr expr_;
	std::vector<base_case> base_cases_;
	where_variables_info_ptr where_;
	std::vector<std::shared_ptr<const formula_callable_definition>> definitions_;
	std::unique_ptr<const flat_commands> flat_;
};

// Null for a null text or an empty string; otherwise a new formula.
formula_ptr make_optional_formula(const variant &text, function_symbol_table *symbols = nullptr,
                                  const formula_callable_definition *def = nullptr);

// "FORMULA: <position or (UNKNOWN LOCATION): ><text>\n".
std::string formula_location_message(const variant &formula_text);
// The message naming the formula now executing; empty when none.
std::string current_formula_message();
} // namespace game_logic
