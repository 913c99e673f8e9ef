// The built-in self-test and benchmark of the list iteration functions,
// run by "--tests" and "--benchmarks".

#include <vector>

#include "core/test_registry.hpp"
#include "formula/formula.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"

namespace game_logic
{
namespace
{
UNIT_TEST(map_function)
{
	const variant result = formula(variant("map([2,3,4], value+index)")).execute();
	CHECK_EQ(result, formula(variant("[2,4,6]")).execute());
}

BENCHMARK(map_function)
{
	map_formula_callable_ptr object(new map_formula_callable);
	object->add("x", variant(0));
	std::vector<variant> items(1000, variant(object.get()));
	map_formula_callable_ptr variables(new map_formula_callable);
	variables->add("items", variant(&items));
	const formula f(variant("map(items, 'obj', 0)"));
	while(benchmark_iterations--) {
		test::benchmark_sink(f.execute(*variables).num_elements());
	}
}
} // namespace
} // namespace game_logic
