/*
 * Checks the list, map and string built-ins of the formula language, mostly through tables that
 * pair a formula with the text of its expected value or with a part of its error. Both sides of a
 * value case are evaluated and compared as values. Several cases pass [][q+5], which fails if it
 * is evaluated, to prove that an argument is skipped. Shuffling draws from the shared random
 * generator, so that test sets the seed itself before results that must repeat. The last test
 * checks in which of the two function tables each name is registered.
 */
#include <algorithm>

#include "core/random.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_registry.hpp"
#include "function_test_support.hpp"

namespace
{
using namespace function_test;
using game_logic::formula;

TEST(ListFunctions, Range)
{
	// Arguments are cut to integers, so 2.7 acts as 2. A falling range holds the values of the
	// rising one in reverse: range(10, 0, 4) takes 1, 5, 9 and gives [9, 5, 1]. The cases near
	// 2147483647 and its negative counterpart make sure that the last step does not overflow.
	expect_values({
	    {"range(5)", "[0, 1, 2, 3, 4]"},
	    {"range(2, 5)", "[2, 3, 4]"},
	    {"range(0, 10, 3)", "[0, 3, 6, 9]"},
	    {"range(3, 3)", "[]"},
	    {"range(5, 0)", "[5, 4, 3, 2, 1]"},
	    {"range(-3)", "[0, -1, -2]"},
	    {"range(10, 0, 4)", "[9, 5, 1]"},
	    {"range(2.7)", "[0, 1]"},
	    {"range(null)", "[]"},
	    {"range(2147483645, 2147483647)", "[2147483645, 2147483646]"},
	    {"range(-2147483647 - 1, -2147483647 - 1 + 2)", "[-2147483647 - 1, -2147483647]"},
	    {"range(2147483647, 2147483645)", "[2147483647, 2147483646]"},
	    {"size(range(0, 2147483647, 1000))", "2147484"},
	});
	// The step is cut to an integer before it is checked, so 0.5 and null are both refused as 0.
	expect_errors({
	    {"range(0, 5, 0)", "ILLEGAL STEP VALUE IN RANGE: 0"},
	    {"range(0, 5, -1)", "ILLEGAL STEP VALUE IN RANGE: -1"},
	    {"range(0, 5, null)", "ILLEGAL STEP VALUE IN RANGE: 0"},
	    {"range(0, 5, 0.5)", "ILLEGAL STEP VALUE IN RANGE: 0"},
	    // Lengths are computed in 64 bits, and lists that could not be held are refused.
	    {"range(-2147483647 - 1, 2147483647)", "range would hold 4294967295 elements; at most 16777216"},
	    {"range(2147483647, -2147483647 - 1)", "range would hold 4294967295 elements"},
	    {"range('a')", "expected int but found string"},
	    {"range()", "incorrect number of arguments to function 'range': expected between 1 and 3, found 0"},
	});
}

TEST(ListFunctions, SliceHeadBackSizeIndex)
{
	// An end past the list is cut back to its size, but an end before the start gives null. An
	// empty list gives null before the bounds are evaluated. Strings are measured in bytes, so the
	// accented letter, two bytes in UTF-8, has size 2. index compares by value across number
	// kinds, so 2 finds 2.0, but null is not equal to 0.
	expect_values({
	    {"slice([1, 2, 3, 4], 1, 3)", "[2, 3]"},
	    {"slice([1, 2, 3], 1, 7)", "[2, 3]"},
	    {"slice([1, 2, 3], 2, 2)", "[]"},
	    {"slice([1, 2, 3], 2, 1)", "null"},
	    {"slice([], 0, 1)", "null"},
	    {"slice(null, 0, 1)", "null"},
	    {"slice([], [][q+5], 1)", "null"},
	    {"slice([1, 2, 3], -1, 3)", "[]"},
	    {"slice([1, 2], -1, 2)", "[1, 2]"},
	    {"head([])", "null"},
	    {"back([])", "null"},
	    {"head([1, 2])", "1"},
	    {"back([1, 2])", "2"},
	    {"size('abc')", "3"},
	    {"size('\u00e9')", "2"},
	    {"size(null)", "0"},
	    {"size({'a': 1, 'b': 2})", "2"},
	    {"index([1, 2, 3, 2], 2)", "1"},
	    {"index([1, 2], 5)", "-1"},
	    {"index(null, 1)", "-1"},
	    {"index([1, 2.0], 2)", "1"},
	    {"index([null], 0)", "-1"},
	});
	// head takes lists and maps, while back takes lists only and refuses a map.
	expect_errors({
	    {"head('abc')", "expected a list or a map but found string"},
	    {"back({'a': 1})", "expected list but found map"},
	    {"size(5)", "expected a list or a map but found int"},
	    {"index(['a'], 1.5)", "expected decimal"},
	    {"slice([1], 'a', 1)", "expected int but found string"},
	});
}

TEST(ListFunctions, ObjectsAreListsOfThemselves)
{
	// obj is stored as a variable because the formulas need an object they can name. The list
	// functions treat it as a list with one element, while keys looks inside it and returns its
	// field names.
	const game_logic::map_formula_callable_ptr obj = variables({{"x", variant(1)}});
	const game_logic::map_formula_callable_ptr vars = variables({{"obj", variant(obj.get())}});
	expect_values(
	    {
	        {"head(obj).x", "1"},
	        {"back(obj).x", "1"},
	        {"size(obj)", "1"},
	        {"size(flatten(obj))", "1"},
	        {"size(shuffle(obj))", "1"},
	        {"size(reverse(obj))", "1"},
	        {"keys(obj)", "['x']"},
	    },
	    vars.get());
}

TEST(ListFunctions, ZipAndUnzip)
{
	// Lists are zipped up to the shorter one. Maps keep the keys of both sides, and the expression
	// runs only where both have a value: 'a': null with 'a': 5 gives 5 without evaluating it.
	// unzip turns rows into columns and fills gaps with null, so [[1, 2], [3]] becomes [[1, 3],
	// [2, null]].
	expect_values({
	    {"zip([1, 2, 3], [10, 20], a + b)", "[11, 22]"},
	    {"zip({'a': 1, 'b': 2}, {'b': 10, 'c': 20}, a + b)", "{'a': 1, 'b': 12, 'c': 20}"},
	    {"zip({'a': null}, {'a': 5}, [][q+5])", "{'a': 5}"},
	    {"zip([], [1], a)", "[]"},
	    {"unzip([[1,4],[2,5],[3,6]])", "[[1,2,3],[4,5,6]]"},
	    {"unzip([[1, 2], [3]])", "[[1, 3], [2, null]]"},
	    {"unzip([])", "[]"},
	});
	// Two nulls pass the check for equal types and fail the next one, for lists or maps. Items are
	// counted from 0, so item 1 is the 2 in [[1], 2].
	expect_errors({
	    {"zip([1], {'a': 1}, a)", "zip function arguments must both be the same type."},
	    {"zip(1, 2, a)", "zip function arguments must be either lists or maps"},
	    {"zip(null, null, a)", "zip function arguments must be either lists or maps"},
	    {"unzip([[1], 2])", "Item 1 on list isn't list"},
	    {"unzip({'a': 1})", "unzip function arguments must be a list"},
	});
}

TEST(ListFunctions, FlattenReverse)
{
	// flatten opens lists at every depth but leaves a map whole, even when the map holds a list.
	// reverse treats a string or number as a list of one element and does not turn the letters
	// round.
	expect_values({
	    {"flatten([1,[2,3]])", "[1,2,3]"},
	    {"flatten([[[0,2,4],6,8],10,[12,14]])", "[0,2,4,6,8,10,12,14]"},
	    {"flatten(null)", "[]"},
	    {"flatten([{'a': [1]}])", "[{'a': [1]}]"},
	    {"flatten([[], [[]], 1])", "[1]"},
	    {"reverse([1, 2, 3])", "[3, 2, 1]"},
	    {"reverse('abc')", "['abc']"},
	    {"reverse(7)", "[7]"},
	    {"reverse(null)", "[]"},
	});
	// Unlike reverse, which wraps a bare number in a list, flatten refuses it.
	expect_errors({{"flatten(5)", "expected a list or a map but found int"}});
}

TEST(ListFunctions, KeysValuesMappingListStr)
{
	// Maps are kept in key order, so values gives [2, 1]: the value of 'a' comes before that of
	// 'b'. In mapping a repeated key takes the later value, and a last argument without a partner
	// is dropped without being evaluated. list_str splits by bytes, so the accented letter gives
	// two elements.
	expect_values({
	    {"keys({'b': 1, 'a': 2})", "['a', 'b']"},
	    {"keys(mapping('x', 1))", "['x']"},
	    {"values({'b': 1, 'a': 2})", "[2, 1]"},
	    {"mapping('a', 1, 'b', 2).b", "2"},
	    {"mapping('a', 1, 'a', 3).a", "3"},
	    {"keys(mapping('a', 1, 'b'))", "['a']"},
	    {"keys(mapping('a', 1, [][q+5]))", "['a']"},
	    {"keys(mapping())", "[]"},
	    {"keys(mapping('a'))", "[]"},
	    {"list_str('abc')", "['a', 'b', 'c']"},
	    {"list_str('')", "[]"},
	    {"size(list_str('\u00e9'))", "2"},
	});
	// values needs a real map and refuses the object that mapping returns, although keys accepts
	// both.
	expect_errors({
	    {"values(mapping('x', 1))", "expected map but found"},
	    {"keys(5)", "expected map but found int"},
	    {"mapping(1, 2)", "expected string but found int"},
	    {"list_str(5)", "expected string but found int"},
	});
	// mapping gives an object, not a map.
	EXPECT_TRUE(eval_value("mapping('a', 1)").is_callable());
}

TEST(ListFunctions, ShuffleUsesTheSeededGeneratorAndIsNotFolded)
{
	// Sorting the shuffled list makes the result independent of the seed while still showing that
	// no element is lost.
	expect_values({{"shuffle([])", "[]"}, {"sort(shuffle([3, 1, 2]))", "[1, 2, 3]"}});

	variant constant;
	const formula f{variant("shuffle(range(20))")};
	// range(20) is constant, but folding the shuffle would freeze one order for every later
	// execution.
	EXPECT_FALSE(f.evaluates_to_constant(constant));

	rng_set_seed(42);
	const variant first = f.execute();
	// The first run advanced the generator, so the seed must be set again for the second run to
	// draw the same numbers.
	rng_set_seed(42);
	EXPECT_EQ(f.execute(), first);
	EXPECT_NE(first, eval_value("range(20)"));

	// The argument is never changed.
	const game_logic::map_formula_callable_ptr vars = variables({{"items", eval_value("[1, 2, 3, 4, 5, 6]")}});
	EXPECT_EQ(eval("[shuffle(items), items][1]", vars.get()), "[1,2,3,4,5,6]");

	// Long lists draw past the generator's 15 bits: with 15-bit draws alone
	// the last element would always end among the first 32768 places.
	bool moved_far = false;
	// With an even shuffle the last element lands in the first 32768 of 100000 places about one
	// time in three, so one seed proves little. Missing with all five has a chance of about 0.4
	// percent, and the fixed seeds make the outcome repeatable.
	for(uint32_t seed = 1; seed <= 5; ++seed) {
		rng_set_seed(seed);
		const std::vector<int> values = eval_value("shuffle(range(100000))").as_list_int();
		GTEST_ASSERT_EQ(values.size(), 100000u);
		// Once one seed has moved the element far enough, the search is skipped for the rest.
		moved_far = moved_far || std::find(values.begin(), values.end(), 99999) - values.begin() >= 32768;
		std::vector<int> sorted = values;
		std::sort(sorted.begin(), sorted.end());
		// The sorted result must equal the full range, which shows that no value was lost or
		// repeated.
		EXPECT_EQ(sorted, eval_value("range(100000)").as_list_int());
	}
	EXPECT_TRUE(moved_far);
}

// Every function of these components sits where formulas look it up: the
// core built-in map (no help text) or module "core" with its help text.
TEST(ListFunctions, FunctionsOfTheLibraryAreRegisteredWhereTheyBelong)
{
	// The two tables overlap: sum, mapping, range and head are expected both here and in module
	// "core".
	const auto &builtins = game_logic::builtin_function_map();
	for(const char *name : {"if", "filter", "find", "map", "sum", "visit_objects", "mapping", "range", "head", "size",
	                        "slice", "list_str", "mod"}) {
		EXPECT_EQ(builtins.count(name), 1u) << name;
	}
	const auto &core = game_logic::get_function_creators("core");
	const std::vector<std::string> &help = game_logic::get_function_helpstrings("core");
	for(const char *name :
	    {"switch",      "choose", "abs",         "sign",    "median",   "min",       "max",   "keys",
	     "values",      "wave",   "decimal",     "integer", "sin",      "cos",       "tan",   "asin",
	     "acos",        "atan",   "sinh",        "cosh",    "tanh",     "asinh",     "acosh", "atanh",
	     "sqrt",        "angle",  "angle_delta", "orbit",   "fold",     "unzip",     "zip",   "float_array",
	     "short_array", "sort",   "shuffle",     "flatten", "mapping",  "transform", "sum",   "range",
	     "reverse",     "head",   "back",        "index",   "compress", "decompress"}) {
		EXPECT_EQ(core.count(name), 1u) << name;
		// The opening bracket keeps longer names apart: "sin(" does not match the help of sinh,
		// nor "angle(" that of angle_delta.
		const std::string prefix = std::string(name) + "(";
		EXPECT_EQ(std::count_if(help.begin(), help.end(),
		                        [&](const std::string &h) { return h.compare(0, prefix.size(), prefix) == 0; }),
		          1)
		    << name;
	}
	// These names must stay out of module "core". For if, map, filter, find, size, slice, list_str
	// and mod, the check above expects them in the built-in map instead.
	for(const char *name : {"set", "add", "if", "map", "filter", "find", "size", "slice", "list_str", "mod"}) {
		EXPECT_EQ(core.count(name), 0u) << name;
	}
	// Compares one help string in full, so a change to its wording or spacing fails here even
	// though the prefix count above still passes.
	EXPECT_NE(std::find(help.begin(), help.end(),
	                    "sort(list, criteria): Returns a nicely-ordered list. If you give it an optional formula such "
	                    "as 'a>b' it will sort it according to that. This example favours larger numbers first instead "
	                    "of the default of smaller numbers first."),
	          help.end());
}
} // namespace
