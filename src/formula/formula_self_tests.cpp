// The formula language's built-in self-tests and benchmarks: small formulas
// that pin the language down (slices, membership, function values, default
// arguments, where clauses, recursion with base cases, comprehensions,
// decimal printing, q-strings), run by "--tests" and "--benchmarks".

#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/test_registry.hpp"
#include "formula/formula.hpp"
#include "formula/function_symbol_table.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"

namespace
{
using game_logic::formula;
using game_logic::map_formula_callable;
using game_logic::map_formula_callable_ptr;

// The value of a formula compiled with no symbols and run with no variables.
variant run(const char *text)
{
	return formula(variant(text)).execute();
}

// A benchmark's variables: one callable per benchmark, made on first use.
map_formula_callable *benchmark_variables(map_formula_callable_ptr &holder)
{
	// Each benchmark passes its own static holder, so the callable lives on between runs and a
	// later run sets its entries again.
	if(!holder) {
		holder = new map_formula_callable;
	}
	return holder.get();
}

UNIT_TEST(recursive_call_lambda)
{
	// factt is a nameless function bound by where, so it calls itself through recurse. factt(5,1)
	// adds up 1+5, 5+4, 20+3, 60+2, 120+1 and, once m is 0, 120: 341 in all. The check asks only
	// for a value that is not null.
	formula f(variant("def fact_tail(n,a,b) factt(n,1) where factt = def(m,x) if(m > 0, x + m + "
	                  "recurse(m-1,x*m),x); fact_tail(5,0,0)"));
	CHECK(!f.execute().is_null(), "test failed");
}

UNIT_TEST(formula_slice)
{
	// The end index is left out: [2:4] takes the elements at 2 and 3, which are 3 and 4.
	CHECK_EQ(run("myList[2:4] where myList = [1,2,3,4,5,6]"), run("[3,4]"));
	CHECK_EQ(run("myList[0:2] where myList = [1,2,3,4,5,6]"), run("[1,2]"));
	CHECK_EQ(run("myList[1:4] where myList = [0,2,4,6,8,10,12,14]"), run("[2,4,6]"));
}

UNIT_TEST(formula_in)
{
	CHECK(run("1 in [4,5,6]") == variant(0), "test failed");
	CHECK(run("5 in [4,5,6]") == variant(1), "test failed");
}

UNIT_TEST(formula_fn)
{
	game_logic::function_symbol_table symbols;
	// fn is handed over as a value, so g(5) is 5*5 and f gives 25 + 1 = 26.
	formula f(variant("def f(g) g(5) + 1; def fn(n) n*n; f(fn)"), &symbols);
	CHECK(f.execute() == variant(26), "test failed");
}

UNIT_TEST(array_index)
{
	// where binds more loosely than =, so elements is known on both sides. map rebuilds the list
	// index by index, and two equal lists compare as 1.
	formula f(variant("map(range(6), 'n', elements[n]) = elements where elements = [5, 6, 7, 8, 9, 10]"));
	CHECK(f.execute() == variant(1), "test failed");
}

UNIT_TEST(dot_precedence)
{
	map_formula_callable_ptr obj(new map_formula_callable);
	std::vector<variant> items;
	for(int k = 0; k != 10; ++k) {
		map_formula_callable_ptr item(new map_formula_callable);
		item->add("value", variant(k));
		items.emplace_back(item.get());
	}
	obj->add("item", variant(&items));
	map_formula_callable_ptr callable(new map_formula_callable);
	callable->add("obj", variant(obj.get()));
	// Has to group as ((obj.item)[n]).value. Item k holds the value k, so index 2 gives 2.
	const variant result = formula(variant("obj.item[n].value where n = 2")).execute(*callable);
	CHECK(result == variant(2), "test failed: " << result.to_debug_string());
}

UNIT_TEST(short_circuit)
{
	map_formula_callable_ptr callable(new map_formula_callable);
	callable->add("x", variant(0));
	// With x at 0, the and must stop at its left side. There is no CHECK: the test passes when the
	// run ends without needing 5/0.
	formula(variant("x and (5/x)")).execute(*callable);
}

UNIT_TEST(formula_decimal)
{
	CHECK_EQ(run("0.0005").string_cast(), "0.0005");
	CHECK_EQ(run("0.005").string_cast(), "0.005");
	CHECK_EQ(run("0.05").string_cast(), "0.05");
	CHECK_EQ(run("0.5").string_cast(), "0.5");
	// A decimal that comes out whole still prints one zero after the point.
	CHECK_EQ(run("8.5 + 0.5").string_cast(), "9.0");
	CHECK_EQ(run("4 * (-1.1)").string_cast(), "-4.4");
}

UNIT_TEST(formula_quotes)
{
	// Round brackets nest inside q(...), so the first string ends at the third closing bracket and
	// holds (4+2()). The ^ form ends at the next ^ and adds the a.
	CHECK_EQ(run("q((4+2())) + q^a^").string_cast(), "(4+2())a");
}

// Skipped unless "--failing-tests" is given.
UNIT_TEST(map_to_maps_FAILS)
{
	CHECK_EQ(run("{'a' -> ({'b' -> 2})}").string_cast(), run("{'a' -> {'b' -> 2}}").string_cast());
}

UNIT_TEST(formula_test_recursion)
{
	// b is not a parameter: the where clause makes it from c, and the base test sees it too. Each
	// call moves 1 from b to a, giving 50 + 5000.
	formula f(variant("def silly_add(a, c)base b <= 0: a recursive: silly_add(a+1, b-1) where b = c;silly_add(50, "
	                  "5000)"));
	CHECK_EQ(f.execute().as_int(), 5050);
}

UNIT_TEST(formula_test_recurse_sort)
{
	// The base case also catches the empty list, which has no items[0]. The first pivot is 4:
	// [2,1] goes left, [4] stays in the middle and [10,9] goes right.
	formula f(variant("def my_qsort(items) base size(items) <= 1: items recursive: my_qsort(filter(items, i, i < "
	                  "items[0])) +           filter(items, i, i = items[0]) +           my_qsort(filter(items, i, i "
	                  "> items[0]));my_qsort([4,10,2,9,1])"));
	CHECK_EQ(f.execute(), run("[1,2,4,9,10]"));
}

UNIT_TEST(formula_where_map)
{
	// The quoted 'a' stays a string key, while the bare a is looked up and gives 4.
	CHECK_EQ(run("{'a': a} where a = 4")[variant("a")], variant(4));
}

UNIT_TEST(formula_function_default_args)
{
	CHECK_EQ(run("def f(x=5) x ; f() + f(1)"), variant(6));
	CHECK_EQ(run("f(5) where f = def(x,y=2) x*y"), variant(10));
}

UNIT_TEST(formula_list_comprehension)
{
	std::vector<variant> expected{variant(0), variant(1), variant(2), variant(3)};
	CHECK_EQ(run("[x | x <- [0,1,2,3]]"), variant(&expected));
	CHECK_EQ(run("[x | x <- [0,1,2,3], x%2 = 1]"), run("[1,3]"));
}

BENCHMARK(formula_list_comprehension_bench)
{
	static map_formula_callable_ptr holder;
	map_formula_callable *callable = benchmark_variables(holder);
	callable->add("input", variant(1000));
	// Compiled before the loop, so an iteration costs an execution and no compilation.
	formula f(variant("[x*x + 5 | x <- range(input)]"));
	while(benchmark_iterations--) {
		f.execute(*callable);
	}
}

BENCHMARK(formula_map_bench)
{
	static map_formula_callable_ptr holder;
	map_formula_callable *callable = benchmark_variables(holder);
	callable->add("input", variant(1000));
	// With no name argument, map calls the element value. The arithmetic matches the comprehension
	// benchmark's.
	formula f(variant("map(range(input), value*value + 5)"));
	while(benchmark_iterations--) {
		f.execute(*callable);
	}
}

// The ints 0 to n-1, shuffled by the C library's generator.
std::vector<variant> shuffled_ints(int n)
{
	std::vector<variant> ints;
	// n must not be negative, as the loop stops only when i equals n.
	for(int i = 0; i != n; ++i) {
		ints.emplace_back(i);
	}
	for(size_t i = 1; i < ints.size(); ++i) {
		// The remainder by i + 1 picks a place from 0 to i, so an element may stay where it is. At
		// i = 3 the choice is among 0, 1, 2 and 3.
		std::swap(ints[i], ints[std::rand() % (i + 1)]);
	}
	return ints;
}

BENCHMARK(formula_recurse_sort)
{
	const int SIZE = 100000;
	static map_formula_callable_ptr holder;
	map_formula_callable *callable = benchmark_variables(holder);
	std::vector<variant> input = shuffled_ints(SIZE);
	callable->add("input", variant(&input));
	std::vector<variant> sorted;
	for(int i = 0; i != SIZE; ++i) {
		sorted.emplace_back(i);
	}
	const variant expected_result_v(&sorted);
	formula f(variant("def my_qsort(items) if(size(items) <= 1, items, my_qsort(filter(items, i, i < items[0])) + "
	                  "         filter(items, i, i = items[0]) + my_qsort(filter(items, i, i > "
	                  "items[0])));my_qsort(input)"));
	while(benchmark_iterations--) {
		CHECK_EQ(f.execute(*callable), expected_result_v);
	}
}

BENCHMARK(formula_recursion)
{
	static map_formula_callable_ptr holder;
	map_formula_callable *callable = benchmark_variables(holder);
	callable->add("pos", variant(100000));
	// The base cases are tried in order, so the empty list is caught before ls[0] is read. Each
	// call drops the head and counts it in n, so 100000 is found after 100000 recursive steps.
	formula f(variant("def my_index(ls, item, n)base ls = []: -1 base ls[0] = item: n recursive: my_index(ls[1:], "
	                  "item, n+1);my_index(range(1000001), pos, 0)"));
	const formula unused(variant("def silly_add(a, b)base b <= 0: a recursive: silly_add(a+1, b-1);silly_add(0, pos)"));
	while(benchmark_iterations--) {
		CHECK_EQ(f.execute(*callable), variant(100000));
	}
}

BENCHMARK(formula_if)
{
	static map_formula_callable_ptr holder;
	map_formula_callable *callable = benchmark_variables(holder);
	callable->add("x", variant(1));
	// Static, so the text is compiled on the first run and kept for later ones.
	static const formula f(variant("if(x, 1, 0)"));
	while(benchmark_iterations--) {
		f.execute(*callable);
	}
}

BENCHMARK(formula_add)
{
	static map_formula_callable_ptr holder;
	map_formula_callable *callable = benchmark_variables(holder);
	callable->add("x", variant(1));
	static const formula f(variant("x+1"));
	while(benchmark_iterations--) {
		f.execute(*callable);
	}
}
} // namespace
