// The built-ins that choose between alternatives: if and switch evaluate
// only the branch they pick; choose picks the best-scoring element of a
// list (or a random one); find picks the first element that meets a
// condition.
//
// if(constant, a, b) is replaced by a or b when the formula is parsed.
// choose(list) draws from the C library's rand and is never folded into a
// constant; with a scoring expression it is an ordinary pure function.

#include <cstdlib>
#include <memory>
#include <string>

#include "core/reference_counted_object.hpp"
#include "formula/expression_nodes.hpp"
#include "formula/flat_commands.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "functions/list_iteration_functions.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace game_logic
{
namespace
{
class if_function : public conditional_expression
{
public:
	explicit if_function(const args_list &args) : conditional_expression(args) {}

	// A constant condition leaves only the chosen branch in the tree.
	expression_ptr optimize() const override
	{
		variant condition;
		if(!args()[0]->evaluates_to_constant(condition)) {
			return expression_ptr();
		}
		if(condition.as_bool()) {
			return args()[1];
		}
		return args().size() == 3 ? args()[2] : expression_ptr(new variant_expression(variant()));
	}

	// In a flat list: its condition and branches, as execute_item runs them.
	bool flat_form(flat_command_form &form) const override
	{
		form.condition = args()[0].get();
		form.then_branch = args()[1].get();
		form.else_branch = args().size() == 3 ? args()[2].get() : nullptr;
		return true;
	}

private:
	// For a caller running the value as a command: the chosen branch yields
	// its command as a list element would, so that one it can leave unmade
	// (set(velocity_y, v)) is not made. With no branch chosen the value is
	// null, which runs as nothing: nothing is added.
	void execute_item(const formula_callable &variables, command_list &out) const override
	{
		const bool condition = nodes::evaluate_field_operand(*args()[0], variables).as_bool();
		const formula_expression *branch = condition ? args()[1].get() : args().size() == 3 ? args()[2].get() : nullptr;
		if(branch) {
			branch->evaluate_item(variables, out);
		}
	}
};

// Cases are evaluated left to right, each at most once; an even argument
// count ends in a default.
variant switch_function(const function_expression &f, const formula_callable &variables)
{
	const variant value = f.args()[0]->evaluate(variables);
	const size_t n = f.args().size();
	for(size_t i = 1; i + 1 < n; i += 2) {
		if(f.args()[i]->evaluate(variables) == value) {
			return f.args()[i + 1]->evaluate(variables);
		}
	}
	return n % 2 == 0 ? f.args()[n - 1]->evaluate(variables) : variant();
}

// The earliest of the highest-scoring elements wins.
variant choose_function(const function_expression &f, const formula_callable &variables)
{
	const bool random = f.args().size() == 1;
	if(random) {
		fail_if_static_context();
	}
	const variant list = f.args()[0]->evaluate(variables);
	const int n = list.num_elements();
	boost::intrusive_ptr<map_callable> scope(new map_callable(variables));
	int best = -1;
	variant best_score;
	for(int i = 0; i != n; ++i) {
		variant score;
		if(random) {
			count_evaluation_work(1);
			score = variant(std::rand());
		} else {
			scope->set(list[i], i);
			score = f.args()[1]->evaluate(*scope);
		}
		if(best == -1 || score > best_score) {
			best = i;
			best_score = score;
		}
	}
	return best == -1 ? variant() : list[best];
}

class find_function : public function_expression
{
public:
	explicit find_function(const args_list &args)
	    : function_expression("find", args, 2, 3), loop_name_(loop_name_of(args))
	{
	}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant list = args()[0]->evaluate(variables);
		return args().size() == 3 ? named_form(list, variables) : element_form(list, variables);
	}

	variant element_form(const variant &list, const formula_callable &variables) const
	{
		const int n = list.num_elements();
		boost::intrusive_ptr<map_callable> scope(new map_callable(variables));
		for(int i = 0; i != n; ++i) {
			scope->set(list[i], i);
			if(args()[1]->evaluate(*scope).as_bool()) {
				return list[i];
			}
		}
		return variant();
	}

	// No "index" in this form.
	variant named_form(const variant &list, const formula_callable &variables) const
	{
		variant found;
		for_each_named_element(list, variables, resolve_loop_name(loop_name_, args(), variables), false, args()[2],
		                       [&](const variant &element, const variant &r) {
			                       if(r.as_bool()) {
				                       found = element;
				                       return false;
			                       }
			                       return true;
		                       });
		return found;
	}

	std::string loop_name_;
};

BUILTIN_FUNCTION(if);
BUILTIN_FUNCTION(find);

const function_table_entry selection_table[] = {
    {"switch", 3, -1, plain_function<switch_function>,
     "switch(value, case1, result1, case2, result2 ... casen, resultn, default) -> value: returns "
     "resultn where value = casen, or default otherwise."},
    {"choose", 1, 2, plain_function<choose_function>,
     "choose(list, (optional)scoring_expr) -> value: choose an item from the list according to which "
     "scores the highest according to the scoring expression, or at random by default."},
};
const int selection_registered = register_function_table("core", selection_table);
} // namespace
} // namespace game_logic
