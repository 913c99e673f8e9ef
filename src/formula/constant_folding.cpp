// Constant folding: every sub-expression is tried against a callable that
// refuses every variable; a node whose evaluation read nothing, drew no
// random number and let nothing keep the callable becomes its value.
#include "core/asserts.hpp"
#include "core/random.hpp"
#include "formula/formula_parser.hpp"
#include "values/formula_callable.hpp"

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

constexpr int MAX_PARSE_DEPTH = 5000;

thread_local int parse_depth = 0;

struct parse_depth_scope {
	parse_depth_scope() { ++parse_depth; }
	~parse_depth_scope() { --parse_depth; }
	bool ok() const { return parse_depth <= MAX_PARSE_DEPTH; }
};

void try_to_fold(expression_ptr &node)
{
	const uint32_t seed = rng_get_seed();
	try {
		boost::intrusive_ptr<static_formula_callable> callable(new static_formula_callable);
		variant value;
		{
			static_evaluation_scope scope;
			value = node->evaluate(*callable);
		}
		if(rng_get_seed() == seed && callable->refcount() == 1) {
			node = new variant_expression(value);
		}
	} catch(const non_static_expression_exception &) {
	}
}
} // namespace

void fail_if_static_context()
{
	if(static_evaluation_depth() != 0) {
		throw non_static_expression_exception();
	}
}

namespace parser
{
expression_ptr parse_and_optimize(const parse_context &ctx, const token *i1, const token *i2,
                                  function_symbol_table *symbols, const formula_callable_definition *def,
                                  bool *can_optimize)
{
	// Every level splits its whole range again, so the depth is bounded
	// (a chain of thousands of operators) as well as the native stack.
	const parse_depth_scope depth;
	ASSERT_MSG(depth.ok() && !formula_detail::stack_nearly_exhausted(), "Formula nested too deeply\n",
	           ctx.location(i1, i2));
	bool optimizable = true;
	expression_ptr node = parse_expression(ctx, i1, i2, symbols, def, &optimizable);
	node->set_debug_info(ctx.text, ctx.offset(i1->begin), ctx.offset((i2 - 1)->end));
	const expression_ptr parsed = node;
	if(optimizable) {
		try_to_fold(node);
	}
	if(expression_ptr replacement = node->optimize()) {
		node = replacement;
	}
	if(node != parsed) {
		node->copy_debug_info_from(*parsed);
	}
	if(can_optimize && !optimizable) {
		*can_optimize = false;
	}
	return node;
}
} // namespace parser
} // namespace game_logic
