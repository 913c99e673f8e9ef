#include "functions/sort_function.hpp"

#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "functions/list_iteration_functions.hpp"

namespace game_logic
{
// The scope a sort criteria is evaluated in: "a" and "b", the rest from the
// enclosing callable (which it keeps a share of).
class variant_comparator : public formula_callable
{
public:
	variant_comparator(const expression_ptr &criteria, const formula_callable &enclosing)
	    : criteria_(criteria), enclosing_(&enclosing)
	{
	}

	// Whether x goes before y.
	bool operator()(const variant &x, const variant &y)
	{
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
	expression_ptr criteria_;
	callable_ref enclosing_;
	variant a_, b_;
};

namespace
{
variant sort_function(const function_expression &f, const formula_callable &variables)
{
	std::vector<variant> values = list_elements(f.args()[0]->evaluate(variables));
	variant *first = values.data();
	variant *last = first + values.size();
	if(f.args().size() == 1) {
		introsort(first, last, [](const variant &a, const variant &b) { return a < b; });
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
