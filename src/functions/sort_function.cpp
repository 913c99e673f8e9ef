#include "functions/sort_function.hpp"

#include "core/reference_counted_object.hpp"
#include "formula/expression_nodes.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "functions/list_iteration_functions.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"

#include <string>
#include <vector>

namespace game_logic
{
namespace
{
// The name an operand reads from the comparator ("a" or "b"), or null.
const char *name_read(const formula_expression &operand)
{
	std::string id;
	if(dynamic_cast<const nodes::identifier_expression *>(&operand) == nullptr || !operand.is_identifier(&id)) {
		return nullptr;
	}
	return id == "a" ? "a" : id == "b" ? "b" : nullptr;
}
} // namespace

// The scope a sort criteria is evaluated in: "a" and "b", the rest from the
// enclosing callable (which it keeps a share of).
class variant_comparator : public formula_callable
{
public:
	variant_comparator(const expression_ptr &criteria, const formula_callable &enclosing)
	    : criteria_(criteria), enclosing_(&enclosing)
	{
		// «a < b», «b > a» and the like: a comparison of the two by name.
		const auto *op = dynamic_cast<const nodes::operator_expression *>(criteria.get());
		if(op == nullptr) {
			return;
		}
		const char *left = name_read(*op->left());
		const char *right = name_read(*op->right());
		const bool comparison = op->op() == nodes::OP_LT || op->op() == nodes::OP_GT || op->op() == nodes::OP_LTE ||
		                        op->op() == nodes::OP_GTE || op->op() == nodes::OP_EQ || op->op() == nodes::OP_NEQ;
		if(comparison && left && right && left != right) {
			comparison_ = op;
			a_on_left_ = left[0] == 'a';
		}
	}

	// Whether x goes before y.
	bool operator()(const variant &x, const variant &y)
	{
		if(comparison_ && x.is_int() && y.is_int() && compare_ints_inline()) {
			const int l = (a_on_left_ ? x : y).int_payload(), r = (a_on_left_ ? y : x).int_payload();
			return ints_compare(comparison_->op(), l, r);
		}
		a_ = x;
		b_ = y;
		return criteria_->evaluate(*this).as_bool();
	}

	void get_inputs(std::vector<callable_input> *inputs) const override { enclosing_->get_inputs(inputs); }

	variant get_value(const std::string &key) const override
	{
		if(key_is(key, "a")) {
			return a_;
		}
		if(key_is(key, "b")) {
			return b_;
		}
		return query_enclosing(*enclosing_, key);
	}

	variant get_value_by_slot(int slot) const override { return enclosing_->get_value_by_slot(slot); }

private:
	// The bookkeeping of the comparison's three evaluations, done here when
	// none of them is due to look at the clock (see
	// formula_expression::enter_inline); false, with nothing done, otherwise.
	bool compare_ints_inline() const
	{
		return formula_detail::steps_until_clock_check > 3 && comparison_->enter_inline() &&
		       comparison_->left()->enter_inline() && comparison_->right()->enter_inline();
	}

	static bool ints_compare(int op, int l, int r)
	{
		switch(op) {
		case nodes::OP_LT:
			return l < r;
		case nodes::OP_GT:
			return l > r;
		case nodes::OP_LTE:
			return l <= r;
		case nodes::OP_GTE:
			return l >= r;
		case nodes::OP_EQ:
			return l == r;
		default:
			return l != r;
		}
	}

	expression_ptr criteria_;
	callable_ref enclosing_;
	variant a_, b_;
	// The criteria when it is a comparison of a and b by name, else null.
	const nodes::operator_expression *comparison_ = nullptr;
	bool a_on_left_ = true;
};

namespace
{
variant sort_function(const function_expression &f, const formula_callable &variables)
{
	std::vector<variant> values = list_elements(f.args()[0]->evaluate(variables));
	variant *first = values.data();
	variant *last = first + values.size();
	if(f.args().size() == 1) {
		introsort(first, last, [](const variant &a, const variant &b) {
			count_evaluation_work(1);
			return a < b;
		});
	} else {
		// One scope for the whole sort, held so that a closure made by the
		// criteria can keep it.
		boost::intrusive_ptr<variant_comparator> comparator(new variant_comparator(f.args()[1], variables));
		introsort(first, last, [&comparator](const variant &a, const variant &b) { return (*comparator)(a, b); });
	}
	return variant(&values);
}

const function_table_entry sort_table[] = {
    {"sort", 1, 2, plain_function<sort_function>,
     "sort(list, criteria): Returns a nicely-ordered list. If you give it an optional formula such as "
     "'a>b' it will sort it according to that. This example favours larger numbers first instead of "
     "the default of smaller numbers first."},
};
const int sort_registered = register_function_table("core", sort_table);
} // namespace
} // namespace game_logic
