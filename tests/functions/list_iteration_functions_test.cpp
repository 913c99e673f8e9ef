#include "formula/function_symbol_table.hpp"
#include "function_test_support.hpp"
#include "values/evaluation_budget.hpp"

namespace
{
using namespace function_test;
using game_logic::map_formula_callable_ptr;

// Variables holding objects with an "hp" of their own, and an "hp" of the
// enclosing callable that only the element-scope forms must not see first.
map_formula_callable_ptr object_variables()
{
	std::vector<variant> objs;
	for(int hp : {3, 0, 5}) {
		objs.push_back(variant(variables({{"hp", variant(hp)}}).get()));
	}
	return variables(
	    {{"objs", variant(&objs)}, {"hp", variant(99)}, {"x", variant(5)}, {"items", eval_value("[4, 10, 2, 9, 1]")}});
}

TEST(ListIterationFunctions, Map)
{
	const map_formula_callable_ptr vars = object_variables();
	expect_values(
	    {
	        {"map([2,3,4], value+index)", "[2,4,6]"},
	        {"map(range(6), 'n', elements[n]) = elements where elements = [5, 6, 7, 8, 9, 10]", "1"},
	        {"map({'b': 2, 'a': 1}, value)", "[1, 2]"},
	        {"map({'b': 2, 'a': 1}, key)", "['a', 'b']"},
	        {"map({'b': 2, 'a': 1}, index)", "[0, 1]"},
	        {"map({'a': 1}, context.x)", "[5]"},
	        {"map([1, 2], context.x + value)", "[6, 7]"},
	        {"map([1, 2], n, n * index)", "[0, 2]"},
	        {"map([1, 2], 'n', context.x + n)", "[6, 7]"},
	        // The named form sees no members of the element.
	        {"map(objs, o, hp)", "[99, 99, 99]"},
	        {"map(objs, o, o.hp)", "[3, 0, 5]"},
	        // A null element is not seen under the loop name: the name passes on.
	        {"map([null], 'x', x)", "[5]"},
	        {"map(null, value)", "[]"},
	        {"size(map(objs[0], value))", "1"},
	        {"map([], 'n', n)", "[]"},
	    },
	    vars.get());
}

TEST(ListIterationFunctions, Filter)
{
	const map_formula_callable_ptr vars = object_variables();
	expect_values(
	    {
	        {"filter({'a': 1, 'b': 2}, value > 1)", "{'b': 2}"},
	        {"filter({'a': 1, 'b': 2}, key = 'a')", "{'a': 1}"},
	        {"filter([1, 2, 3, 4], value % 2 = 0)", "[2, 4]"},
	        {"filter([5, 6, 7], index != 1)", "[5, 7]"},
	        {"filter([], value)", "[]"},
	        {"filter(items, i, i < items[0])", "[2, 1]"},
	        {"filter(items, 'i', i < items[0])", "[2, 1]"},
	        {"filter(items, 'i', index < 2)", "[4, 10]"},
	        // The named form sees the element's own members before the enclosing ones.
	        {"map(filter(objs, o, hp > 0), o, o.hp)", "[3, 5]"},
	        {"filter([{'a': 1}, {'a': 2}], m, a = 2)", "[{'a': 2}]"},
	        {"filter([1, 2], n, context.x = 5)", "[1, 2]"},
	    },
	    vars.get());
}

TEST(ListIterationFunctions, RecursiveQuickSortThroughFilter)
{
	expect_values({
	    {"def qsort(items) if(size(items) <= 1, items, qsort(filter(items, i, i < items[0])) + filter(items, i, i = "
	     "items[0]) + qsort(filter(items, i, i > items[0]))); qsort([4,10,2,9,1])",
	     "[1,2,4,9,10]"},
	});
}

TEST(ListIterationFunctions, TransformFoldSum)
{
	expect_values({
	    {"transform([1,2,3], v+2)", "[3,4,5]"},
	    {"transform([1,2,3], i)", "[0,1,2]"},
	    {"transform(null, v)", "[]"},
	    {"fold([1, 2, 3], a + b)", "6"},
	    {"fold([], a + b)", "null"},
	    {"fold([], a + b, 0)", "0"},
	    {"fold([7], a + b, 0)", "7"},
	    {"fold([7], 1 / 0 + x.y, 0)", "7"},
	    {"fold(['a', 'b', 'c'], b + a)", "'cba'"},
	    {"fold([1, 2], a + b, 100)", "3"},
	    {"sum([1, 2, 3])", "6"},
	    {"sum([])", "0"},
	    {"sum([1.5, 2])", "3.5"},
	    {"sum(['a', 'b'], '')", "'ab'"},
	    {"sum([[1], [2]], [])", "[1, 2]"},
	    {"sum([1, 2], 10)", "13"},
	    {"sum(['a', 'b'])", "'0ab'"},
	    {"sum(null)", "0"},
	    // A run of ints, then other kinds: the run's total carries on, wrapped.
	    {"sum([1, 2, 0.5, 3])", "6.5"},
	    {"sum([2147483647, 1, 'x'])", "'-2147483648x'"},
	    {"sum([1, null, 2])", "3"},
	});
}

// sum(map(...)) adds the results up as the map makes them: the sum must be
// that of the list they would make (read here from a where clause, which
// the sum cannot see through), across kinds, wrapping and work chunks.
TEST(ListIterationFunctions, SumOfAMapIsTheSumOfItsList)
{
	for(const std::string args :
	    {"[1, 2, 3], value * 2", "[], value", "[2147483647, 1], value", "[1, 2, 0.5, 3], value", "[0.5, 1], value",
	     "[2147483647, 1, 'x', 2], value", "[1, null, 2], value", "{'b': 2, 'a': 1}, key + str(value)",
	     "range(5000), value", "range(9000), if(value = 8500, 0.5, value)"}) {
		EXPECT_EQ(eval_value("sum(map(" + args + "))"), eval_value("sum(r) where r = map(" + args + ")")) << args;
	}
	// Every result is made before any is added: a result the sum cannot add
	// fails only after the map has made the rest.
	expect_errors({
	    {"sum(map([[2], 0], if(index = 1, [1][value + 3], value)))", "invalid index of 3 into [1]"},
	    {"sum(map([1, [2]], value))", "type error"},
	    {"sum(map(5, value))", "expected a list or a map but found int"},
	});
}

// fold and sum extend their running value in place while nothing else holds
// it; every value another holder sees stays as it was.
TEST(ListIterationFunctions, FoldAndSumNeverChangeSharedValues)
{
	const map_formula_callable_ptr vars = variables({{"m", eval_value("{}")},
	                                                 {"s", variant("p")},
	                                                 {"maps", eval_value("[{}, {'x': 1}, {'y': 2}]")},
	                                                 {"strs", eval_value("['x', 'y']")}});
	expect_values(
	    {
	        {"fold([{}] + range(4), a + {(b): b * 2})", "{0: 0, 1: 2, 2: 4, 3: 6}"},
	        {"fold(range(5), a + str(b))", "'01234'"},
	        {"fold([{}, 1, 1], a + {(b): b, (b + 1): 0})", "{1: 1, 2: 0}"},
	        // The first value belongs to the list or a variable.
	        {"[fold([m, 1, 2], a + {(b): b}), m]", "[{1: 1, 2: 2}, {}]"},
	        {"[fold([s, 'x', 'y'], a + b), s]", "['pxy', 'p']"},
	        {"[fold(maps, a + b), maps]", "[{'x': 1, 'y': 2}, [{}, {'x': 1}, {'y': 2}]]"},
	        // The operand reads the running value, or keeps a share of it.
	        {"fold(['a', 'b', 'c'], a + a)", "'aaaa'"},
	        {"fold([{}, 1, 2], a + {(b): a})", "{1: {}, 2: {1: {}}}"},
	        {"fold([[0], 1, 2], a + [size(a)])", "[0, 1, 2]"},
	        // The running map added on the right keeps its own entries over
	        // the operand's.
	        {"fold([{}, 1, 2], {(b): 0} + a)", "{1: 0, 2: 0}"},
	        {"[fold([m, 1, 2], {(b): b} + a), m]", "[{1: 1, 2: 2}, {}]"},
	        {"fold([{}, 1, 2, 1], {(b): size(a)} + a)", "{1: 0, 2: 1}"},
	        {"fold([{'x': 0}, 1], {'x': 9, (b): 1} + a)", "{'x': 0, 1: 1}"},
	        {"fold([{}, 1, 2], {(b): a} + a)", "{1: {}, 2: {1: {}}}"},
	        {"[fold(maps, b + a), maps]", "[{'x': 1, 'y': 2}, [{}, {'x': 1}, {'y': 2}]]"},
	        {"fold([[0], 1, 2], [b] + a)", "[2, 1, 0]"},
	        {"fold(['a', 'b', 'c'], b + a)", "'cba'"},
	        // Other shapes of step run as before.
	        {"fold(['a', 'b'], (a + b) + a)", "'aba'"},
	        {"fold([1, 2, 3], a + b)", "6"},
	        {"fold([null, 'x'], a + b)", "'nullx'"},
	        {"def f(a) fold([{}, 1], a + {(b): b}); f({'y': 0})", "{'y': 0, 1: 1}"},
	        // sum starts from its counter, which other holders keep.
	        {"[sum(strs, s), s]", "['pxy', 'p']"},
	        {"[sum(maps, m), m]", "[{'x': 1, 'y': 2}, {}]"},
	        {"sum([{'a': 1}, {'b': 2}, {'a': 3}], {})", "{'a': 3, 'b': 2}"},
	        {"sum(['a', 1, [2]], '')", "'a1[2]'"},
	    },
	    vars.get());
	// Constants of a formula are shared by its runs.
	for(const char *text : {"fold(['', 'a', 'b'], a + b)", "sum(['a', 'b'], '')"}) {
		const game_logic::formula f{variant(text)};
		EXPECT_EQ(f.execute(*vars), variant("ab")) << text;
		EXPECT_EQ(f.execute(*vars), variant("ab")) << text;
	}
	const game_logic::formula keyed{variant("fold([{}, 1, 2], a + {(b): b})")};
	EXPECT_EQ(keyed.execute(*vars), eval_value("{1: 1, 2: 2}"));
	EXPECT_EQ(keyed.execute(*vars), eval_value("{1: 1, 2: 2}"));
	// Room made for the steps that did not add an entry is given back.
	for(const char *text : {"fold([{}] + range(300), a + {(b): b})", "fold([{}] + [5] * 300, a + {(b): b})",
	                        "fold([{}] + range(300), a + {(b % 3): b})"}) {
		const variant built = game_logic::formula(variant(text)).execute(*vars);
		EXPECT_LE(built.as_map().capacity(), 2 * built.as_map().size()) << text;
	}
	// A map literal added in place still refuses bool keys.
	expect_errors({{"fold([{}, 1], a + {(true): b})", "A map may not have a bool key"}});
}

// A fold whose running map is on the right of the `+` extends it in place
// too: forty thousand steps take a small part of a second (even in a
// sanitizer build), where copying the map at every step took most of a
// minute.
TEST(ListIterationFunctions, MapsBuiltOnEitherSideAreLinear)
{
	const map_formula_callable_ptr vars = variables({});
	for(const char *step : {"{(b): 1} + a", "{(b): b, (-b - 1): b} + a"}) {
		const game_logic::evaluation_limit_scope limit(8000);
		const std::string formula = std::string("size(fold([{}] + range(40000), ") + step + "))";
		const std::string size = eval(formula, vars.get());
		EXPECT_TRUE(size == "40000" || size == "80000") << formula << ": " << size.substr(0, 300);
	}
}

// A fold adding a map literal of one entry at every step adds the entry in
// place from its third element on: every value that shares the running map
// (a variable, an entry holding it) keeps what it held, and a key given
// again is replaced as `+` replaces it.
TEST(ListIterationFunctions, MapsBuiltInPlaceKeepTheirValues)
{
	const map_formula_callable_ptr vars = variables({{"m", eval_value("{'k': 0}")}});
	expect_values(
	    {
	        {"[fold([m, 1, 2, 3], a + {(b): b}), m]", "[{1: 1, 2: 2, 3: 3, 'k': 0}, {'k': 0}]"},
	        {"[fold([m, 'j', 'k', 'j'], a + {(b): size(a)}), m]", "[{'j': 2, 'k': 2}, {'k': 0}]"},
	        {"fold([{}, 1, 2, 1, 2, 3], a + {(b): size(a)})", "{1: 2, 2: 2, 3: 2}"},
	        // The entry keeps a share of the running map.
	        {"fold([{}, 1, 2, 3], a + {(b): a})", "{1: {}, 2: {1: {}}, 3: {1: {}, 2: {1: {}}}}"},
	        {"fold([{}, 1, 2, 3], a + {(b): [a]})", "{1: [{}], 2: [{1: [{}]}], 3: [{1: [{}], 2: [{1: [{}]}]}]}"},
	        {"[fold([m, 1, 2, 3], a + {(b): m}), m]", "[{1: {'k': 0}, 2: {'k': 0}, 3: {'k': 0}, 'k': 0}, {'k': 0}]"},
	        // A map read in a loop gives copies of its values.
	        {"[map([1, 2, 1], n[value]), n] where n = {1: [7], 2: 'x'}", "[[[7], 'x', [7]], {1: [7], 2: 'x'}]"},
	        // Keys that are not a slot read, and literals of two entries.
	        {"fold([{}, 1, 2, 3], a + {(b * 10): b})", "{10: 1, 20: 2, 30: 3}"},
	        {"fold([{}, 1, 2, 3], a + {(b): 0, (-b): 1})", "{-3: 1, -2: 1, -1: 1, 1: 0, 2: 0, 3: 0}"},
	    },
	    vars.get());
	expect_errors({{"fold([{}, 1, true], a + {(b): b})", "A map may not have a bool key"}});
}

// A fold adding {(b): v} with v read straight from the element takes its
// steps a run at a time: across clock checks, and where an element stops a
// run (a decimal under an int operator, a key out of order or given again,
// a list key, a running map shared at first), the map must be the one that
// steps taken in full make (a key that is not a slot read takes them so).
TEST(ListIterationFunctions, StepsTakenInRunsBuildTheSameMap)
{
	const char *const lists[] = {
	    "[{}] + range(5000)",
	    "[{}] + range(3000) + [0.5, -1] + range(3000, 6000)",
	    "[{}] + range(4500, 0)",
	    "[{}] + range(2500) + range(5000)",
	    "[{}] + range(2000) + [[1, 2]] + range(2000, 2100)",
	    "[m] + range(5000)",
	};
	const map_formula_callable_ptr vars = variables({{"m", eval_value("{'k': 0}")}});
	for(const char *list : lists) {
		for(const char *value : {"b", "b * 2", "7"}) {
			const std::string step = std::string("{(b): ") + value + "}";
			const std::string full = std::string("{([b][0]): ") + value + "}";
			const std::string in_runs = eval(std::string("fold(") + list + ", a + " + step + ")", vars.get());
			EXPECT_EQ(in_runs, eval(std::string("fold(") + list + ", a + " + full + ")", vars.get()))
			    << list << " with " << step;
			EXPECT_EQ(in_runs.find("FAILED"), std::string::npos) << list << " with " << step;
		}
	}
	EXPECT_EQ(eval("m", vars.get()), "{'k': 0}");
	expect_errors({{"fold([{}] + range(3000) + [true], a + {(b): b})", "A map may not have a bool key"}});
}

// map(list, m[value]) looks a run of elements up as they stand: across
// clock checks and past keys the map lacks, and where the indexed value is
// not a map, the results must be those of the lookup evaluated in full
// (a key that is not a slot read is).
TEST(ListIterationFunctions, LookupsTakenInRunsGiveTheSameResults)
{
	const map_formula_callable_ptr vars =
	    variables({{"m", eval_value("fold([{}] + range(0, 6000, 2), a + {(b): b * 3})")},
	               {"l", eval_value("range(100)")},
	               {"s", eval_value("{'a': 1, 'b': 2}")}});
	const char *const reads[] = {
	    "range(5000), m",
	    "range(6000), m",
	    "range(3000, 9000), m",
	    "range(100), l",
	    "['a', 'x', 'b'], s",
	    "[0.5, 2, 'a'], m",
	    "range(4000) + [[1]] + range(4000), m",
	};
	for(const std::string read : reads) {
		const std::string list = read.substr(0, read.find(", ")), map = read.substr(read.find(", ") + 2);
		const std::string in_runs = eval("map(" + list + ", " + map + "[value])", vars.get());
		EXPECT_EQ(in_runs, eval("map(" + list + ", " + map + "[[value][0]])", vars.get())) << read;
		EXPECT_EQ(in_runs.find("FAILED"), std::string::npos) << read;
		EXPECT_EQ(eval("sum(map(" + list + ", " + map + "[value]))", vars.get()),
		          eval("sum(r) where r = map(" + list + ", " + map + "[[value][0]])", vars.get()))
		    << read;
	}
}

TEST(ListIterationFunctions, VisitObjects)
{
	expect_values({
	    {"visit_objects({'a': {'b': 1}, 'c': [{'d': 2}]})", "[{'a': {'b': 1}, 'c': [{'d': 2}]}, {'b': 1}, {'d': 2}]"},
	    {"visit_objects([1, 'x', null])", "[]"},
	    {"visit_objects(5)", "[]"},
	    {"visit_objects([[{}], {'k': [{'z': 0}]}])", "[{}, {'k': [{'z': 0}]}, {'z': 0}]"},
	});
	// A map edited in place to hold itself has no finite answer: an error, not
	// an endless walk. The same map twice side by side is fine.
	variant looped = eval_value("{'a': 1}");
	looped.add_attr_in_place(variant("me"), looped);
	const game_logic::map_formula_callable_ptr vars = variables({{"m", looped}});
	expect_errors({{"visit_objects(m)", "visit_objects: the value contains itself"}}, vars.get());
	expect_values({{"size(visit_objects([n, n])) where n = {'b': {}}", "4"}});
	looped.remove_attr_in_place(variant("me"));
}

TEST(ListIterationFunctions, BadArguments)
{
	expect_errors({
	    {"map('abc', value)", "expected a list or a map but found string"},
	    {"map(5, value)", "expected a list or a map but found int"},
	    {"map({'a': 1}, 'n', n)", "expected list but found map"},
	    {"transform({'a': 1}, v)", "expected list but found map"},
	    {"filter([1], 5, 1)", "expected string but found int"},
	    {"fold(true, a)", "expected a list or a map but found bool"},
	    {"sum([1, [2]])", "type error"},
	    {"map([1])", "incorrect number of arguments to function 'map': expected between 2 and 3, found 1"},
	    {"sum()", "incorrect number of arguments to function 'sum': expected between 1 and 2, found 0"},
	    {"transform([1], v, i)", "incorrect number of arguments to function 'transform'"},
	});
}

// A function value made inside the per-element expression keeps the scope
// it was made in - and so what the scope reads through - alive after the
// call. Under AddressSanitizer this is the check that nothing is read after
// it was freed.
// fold's, map's and filter's names are read by slot: in every nesting each
// name must still reach the scope that a lookup by name would reach.
TEST(ListIterationFunctions, ScopeNamesReachTheirOwnScope)
{
	expect_values({
	    // A built-in nested in the step keeps its own names.
	    {"map([1, 2], find([5, 6], value > 5))", "[6, 6]"},
	    {"fold([[2, 1], [4, 3]], a + sort(b, a < b))", "[2, 1, 3, 4]"},
	    {"map([[3, 1]], filter(value, value > 2))", "[[3]]"},
	    // An inner scope sees the outer one's names that it does not answer.
	    {"map([1, 2], fold([10, 20], a + b + value))", "[31, 32]"},
	    {"map({'b': 2, 'a': 1}, key + str(value * 10 + index))", "['a10', 'b21']"},
	    {"map({'a': 1}, map([7], value + index))", "[[7]]"},
	    // Scopes over where clauses and function arguments, and where clauses inside.
	    {"fold([1, 2, 3], a + b + n) where n = 10", "26"},
	    {"f(4) where f = def(n) fold(range(n), a + b + n)", "18"},
	    {"fold([1, 2, 3], a + c where c = b * 2)", "11"},
	    {"filter([1, 2, 3], value > n) where n = 1", "[2, 3]"},
	    // A map built in place reads its running value by slot.
	    {"size(fold([{}] + range(2000), a + {(b): b}))", "2000"},
	    // Keys out of order and again: inserted where they belong, or replaced,
	    // also once the map is large enough to change its storage.
	    {"fold([{}, 3, 1, 2, 1, 3], a + {(b): size(a)})", "{1: 3, 2: 2, 3: 3}"},
	    {"[size(m), m[-5], m[70], m[149]] where m = fold([{}] + range(100) + [-5] + range(50, 150), a + {(b): b + "
	     "size(a)})",
	     "[151, 95, 171, 299]"},
	    // A map of a where clause, indexed by the element of a map over it.
	    {"sum(map(range(5), m[value])) where m = fold([{}] + range(5), a + {(b): b * 2})", "20"},
	    {"map(range(3), m[value]) where m = {1: 'x'}", "[null, 'x', null]"},
	    // The indexed map is the element itself, another one at every step.
	    {"map([{0: 'a'}, {1: 'b'}, {0: 'c'}], value[index])", "['a', 'b', null]"},
	    // The same reads where the indexed value is not a map.
	    {"map(range(3), l[value]) where l = [5, 6, 7]", "[5, 6, 7]"},
	    {"map(['a', 'b'], m[value]) where m = {'b': 1}", "[null, 1]"},
	});
	// A user function named like a built-in takes its arguments as written.
	game_logic::function_symbol_table symbols;
	game_logic::formula{variant("def fold(x, y) x - y"), &symbols};
	EXPECT_EQ(game_logic::formula(variant("fold(5, 2)"), &symbols).execute(), variant(3));
}

TEST(ListIterationFunctions, ClosuresOutliveTheirCall)
{
	expect_values({
	    {"g() where g = fs[2] where fs = map([1,2,3], def() value)", "3"},
	    {"g() where g = (f(3))[0] where f = def(k) map([1], def() value + k)", "4"},
	    {"g() where g = (f(3))[1] where f = def(k) map([1, 2], 'n', def() n * k)", "6"},
	    {"g() where g = fs[1] where fs = map({'a': 1, 'b': 2}, def() key)", "'b'"},
	    // Function values made and dropped inside the named forms' chains.
	    {"filter([1, 2], 'n', g(n) = 4 where g = def(m) m * 2)", "[2]"},
	    {"find([1, 2], 'n', g(n) = 4 where g = def(m) m * 2)", "2"},
	    {"sort([1, 3, 2], g(a) > g(b) where g = def(m) m * 2)", "[3, 2, 1]"},
	});
}
} // namespace
