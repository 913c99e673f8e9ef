/*
 * Checks the formula functions if, switch, choose and find, each by evaluating formula text and
 * comparing the printed result or part of the error message. Two further concerns run through the
 * tests: which arguments are evaluated, and which calls are reduced to a constant or to one branch
 * while the formula is parsed. Those are checked on a formula object's expression, without
 * executing it.
 */
#include "function_test_support.hpp"

namespace
{
using namespace function_test;
using game_logic::formula;

// "[][q+5]" fails whenever it is evaluated (q is null, so it is not folded
// either): it marks arguments that must not be evaluated.
TEST(SelectionFunctions, IfAndSwitchEvaluateOnlyTheirChoice)
{
	// After the first argument switch reads pairs of a value and a result; a lone last argument is
	// the default. So switch(5, 1, 'a', 'c') gives 'c', while two full pairs without a match give
	// null.
	expect_values({
	    {"if(false, 1)", "null"},
	    {"if(0, 1, 2)", "2"},
	    {"if([], 1, 2)", "2"},
	    {"if('x', 1, [][q+5])", "1"},
	    {"if(null, [][q+5], 2)", "2"},
	    {"if(1 = 1, 'yes', 'no')", "'yes'"},
	    {"switch(3, 1, 'a', 3, 'b', 'c')", "'b'"},
	    {"switch(5, 1, 'a', 'c')", "'c'"},
	    {"switch(5, 1, 'a')", "null"},
	    {"switch(5, 1, 'a', 2, 'b')", "null"},
	    {"switch(3, 1, [][q+5], 3, 'b', [][q+5], [][q+5])", "'b'"},
	    {"switch(2, 1, 'a', 2.0, 'b')", "'b'"},
	    {"switch([1], [1], 'list')", "'list'"},
	});
	// Comparing 1.5 with 'a' is an error, not a mismatch that moves on to the next pair.
	expect_errors({
	    {"switch(1.5, 'a', 1, 2)", "expected decimal"},
	    {"if(1)", "incorrect number of arguments to function 'if': expected between 2 and 3, found 1"},
	    {"switch(1, 2)", "incorrect number of arguments to function 'switch': expected between 3 and -1, found 2"},
	});
}

TEST(SelectionFunctions, ConstantConditionsFoldAtParseTime)
{
	std::string name;
	// a and b have no values here, so the whole call can become an identifier only if the branch
	// is chosen during parsing.
	const formula chosen{variant("if(true, a, b)")};
	EXPECT_TRUE(chosen.expr()->is_identifier(&name));
	EXPECT_EQ(name, "a");

	const formula otherwise{variant("if(1 > 2, a, b)")};
	EXPECT_TRUE(otherwise.expr()->is_identifier(&name));
	EXPECT_EQ(name, "b");

	variant constant;
	const formula nothing{variant("if(false, a)")};
	EXPECT_TRUE(nothing.evaluates_to_constant(constant));
	EXPECT_TRUE(constant.is_null());

	// x is unknown while parsing, so the call has to stay an if.
	const formula open{variant("if(x, a, b)")};
	EXPECT_STREQ(open.expr()->name(), "if");

	// switch folds like any call whose arguments are constant.
	const formula constant_switch{variant("switch(3, 1, 'a', 3, 'b')")};
	EXPECT_TRUE(constant_switch.evaluates_to_constant(constant));
	EXPECT_EQ(constant, variant("b"));
}

TEST(SelectionFunctions, Choose)
{
	// The highest score wins: sizes 1, 3 and 2 pick 'bbb'. Unscored calls use lists of at most one
	// item, because longer ones are drawn at random.
	expect_values({
	    {"choose([])", "null"},
	    {"choose([], [][q+5])", "null"},
	    {"choose([3, 1, 2], value)", "3"},
	    {"choose([5, 9], -value)", "5"},
	    {"choose(['x'])", "'x'"},
	    {"choose(['a', 'bbb', 'cc'], size(value))", "'bbb'"},
	    {"choose([7, 8, 9], -index)", "7"},
	    {"choose(null)", "null"},
	});
	// The earliest of equal scores wins: the 2 at position 1, not 2.
	expect_values({{"choose(map([1, 2, 2], [value, index]), value[0])", "[2, 1]"}});
}

TEST(SelectionFunctions, RandomChooseIsNotFolded)
{
	variant constant;
	const formula random{variant("choose([1, 2, 3])")};
	EXPECT_FALSE(random.evaluates_to_constant(constant));
	bool seen[4] = {false, false, false, false};
	for(int i = 0; i != 200; ++i) {
		const int v = random.execute().as_int();
		// Fatal, because v indexes seen just below.
		GTEST_ASSERT_GE(v, 1);
		GTEST_ASSERT_LE(v, 3);
		seen[v] = true;
	}
	EXPECT_TRUE(seen[1] && seen[2] && seen[3]);

	// The scores -1, 2 and -3 pick -2, so the result is 2 every time, yet a call containing choose
	// is still not folded. The abs(-2) below shows that abs is not the cause.
	const formula pure{variant("abs(choose([1, -2, 3], -value))")};
	EXPECT_FALSE(pure.evaluates_to_constant(constant));
	EXPECT_EQ(pure.execute(), variant(2));
	const formula folded{variant("abs(-2)")};
	EXPECT_TRUE(folded.evaluates_to_constant(constant));
	EXPECT_EQ(constant, variant(2));
}

TEST(SelectionFunctions, Find)
{
	// x stands outside the list, so the rows can check that naming the element n still leaves
	// outer variables in reach, directly or through context.
	const game_logic::map_formula_callable_ptr vars =
	    variables({{"items", eval_value("[1, 2, 3]")}, {"x", variant(7)}});
	expect_values(
	    {
	        {"find([1, 2, 3], value > 1)", "2"},
	        {"find([1, 2, 3], value > 5)", "null"},
	        {"find([4, 5], index = 1)", "5"},
	        {"find(items, 'it', it = 2)", "2"},
	        {"find(items, it, it = 2)", "2"},
	        {"find([{'hp': 0}, {'hp': 4}], o, hp > 0)", "{'hp': 4}"},
	        {"find([1, 2], n, context.x = 7 and n = 2)", "2"},
	        {"find([1, 2], n, x = 7)", "1"},
	        {"find(null, true)", "null"},
	        {"find([3, 4], if(value = 3, true, [][q+5]))", "3"},
	    },
	    vars.get());
	// An object is a list of itself.
	const game_logic::map_formula_callable_ptr obj = variables({{"hp", variant(1)}});
	const game_logic::map_formula_callable_ptr with_obj = variables({{"obj", variant(obj.get())}});
	// The object comes back itself as the found element, so its hp can be read from the result.
	EXPECT_EQ(eval("find(obj, true).hp", with_obj.get()), "1");
	expect_errors({
	    {"find({'a': 1}, true)", "expected list but found map"},
	    {"find('abc', true)", "expected a list or a map but found string"},
	    {"find(3, true)", "expected a list or a map but found int"},
	    {"find([1], 2, true)", "expected string but found int"},
	    {"find([1])", "incorrect number of arguments to function 'find'"},
	});
}
} // namespace
