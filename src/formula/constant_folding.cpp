#include "formula/constant_folding.hpp"

#include "core/random.hpp"
#include "core/reference_counted_object.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

#include <string>

namespace game_logic
{
namespace
{
struct non_static_expression_exception {
};

int &static_evaluation_depth()
{
	static int depth = 0;
	return depth;
}

bool &static_callable_alive()
{
	static bool alive = false;
	return alive;
}

// At most one exists at a time: a formula compiled while another one is
// being folded is not folded itself.
class static_formula_callable : public formula_callable
{
public:
	static_formula_callable()
	{
		if(static_callable_alive()) {
			throw non_static_expression_exception();
		}
		static_callable_alive() = true;
	}
	~static_formula_callable() override { static_callable_alive() = false; }

	variant get_value(const std::string &) const override { throw non_static_expression_exception(); }
	variant get_value_by_slot(int) const override { throw non_static_expression_exception(); }
};

struct static_evaluation_scope {
	static_evaluation_scope() { ++static_evaluation_depth(); }
	~static_evaluation_scope() { --static_evaluation_depth(); }
};

} // namespace

void fold_if_constant(expression_ptr &node)
{
	const uint32_t seed = rng_get_seed();
	try {
		boost::intrusive_ptr<static_formula_callable> callable(new static_formula_callable);
		variant value;
		{
			static_evaluation_scope scope;
			// Folding runs the formula's constant parts: they get the time
			// budget of an evaluation (the enclosing one's, when a formula is
			// compiled while another runs).
			const formula_detail::evaluation_budget_scope budget;
			value = node->evaluate(*callable);
		}
		if(rng_get_seed() == seed && callable->refcount() == 1) {
			node = new variant_expression(value);
		}
	} catch(const non_static_expression_exception &) {
	}
}

void fail_if_static_context()
{
	if(static_evaluation_depth() != 0) {
		throw non_static_expression_exception();
	}
}
} // namespace game_logic
