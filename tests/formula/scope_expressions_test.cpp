/*
 * Runs small formulas through the parser and evaluator to pin down how names are resolved in where
 * clauses, list comprehensions, lambdas and def functions. Most cases are tables of formula text
 * and expected output, handed to shared helpers that compare either the printed value or the
 * error. Where a result alone would not show how it was reached, a counting callable stands in as
 * the outer scope and records how often it was asked. The last tests look at what a definition
 * leaves in a symbol table and how later formulas use it.
 */
#include <gtest/gtest.h>

#include "formula/function_symbol_table.hpp"
#include "formula_test_support.hpp"

namespace
{
using namespace formula_test;

// A callable that answers x with 7 and counts what it is asked.
class seven : public game_logic::formula_callable
{
public:
	// Mutable because get_value is const but still has to count; tests reset it to zero to start a
	// new measurement.
	mutable int asked = 0;
	variant get_value(const std::string &key) const override
	{
		++asked;
		// Null for other names lets a lookup go on to the where variables, which the interpolation
		// of y below relies on.
		return key == "x" ? variant(7) : variant();
	}
};

TEST(WhereClauses, Values)
{
	const formula_case cases[] = {
	    {"a + b where a = 1, b = 2", "3"},
	    {"x where x = 1, x = 2", "2"},
	    {"x where x = 1,", "1"},
	    {"y where y = (1 = 1)", "1"},
	    {"b where a = 1, b = a", "null"},
	    {"z where y = z, z = 1", "1"},
	    {"{'a': a} where a = 4", "{'a': 4}"},
	    {"x * y where x = 2 where y = 3", "6"},
	    {"myList[1:4] where myList = [0,2,4,6,8,10,12,14]", "[2,4,6]"},
	    {"[x, y] where x = 1, y = x", "[1,null]"},
	};
	// Clauses separated by commas do not see each other: in "b where a = 1, b = a" the a is looked
	// up outside and gives null. Chained where clauses do combine, so x = 2 and y = 3 multiply to
	// 6. For a repeated name the last one wins.
	expect_values(cases);
	// A second bare = in a clause is rejected, while the parenthesised comparison in the table
	// above is accepted and gives 1.
	const formula_case errors[] = {
	    {"x where 1", "Unexpected tokens after where\n"},
	    {"x where 1, x = 2", "There is 'where <expression>,; 'where name=<expression>,' was needed.\n"},
	    {"y where y = a = b", "Unexpected tokens after where\n"},
	    {"x where", "EMPTY WHERE CLAUSE"},
	};
	expect_errors(errors);
}

TEST(WhereClauses, NamesOfTheEnclosingCallableComeFirst)
{
	boost::intrusive_ptr<seven> vars(new seven);
	// The body's x is a slot read of the where variable; an interpolation
	// looks x up by name, and the enclosing callable's answer wins.
	EXPECT_EQ(eval("x where x = 5", vars.get()), "5");
	EXPECT_EQ(eval("'${x}' where x = 5", vars.get()), "'7'");
	// The callable is asked for y too but answers null, so the where value 5 is used.
	EXPECT_EQ(eval("'${y}' where y = 5", vars.get()), "'5'");
}

TEST(WhereClauses, VariablesAreComputedOnceOnFirstRead)
{
	boost::intrusive_ptr<seven> vars(new seven);
	game_logic::formula unread{variant("1 where unused = x")};
	unread.execute(*vars);
	EXPECT_EQ(vars->asked, 0);
	game_logic::formula twice{variant("y + y where y = x")};
	EXPECT_EQ(twice.execute(*vars), variant(14));
	EXPECT_EQ(vars->asked, 1);
	EXPECT_EQ(twice.execute(*vars), variant(14));
	// The computed value lasts for one execution only: the second run asks for x again, taking the
	// count from 1 to 2, while the two reads of y within a run share one request.
	EXPECT_EQ(vars->asked, 2);
	// A null value is computed again on every read.
	vars->asked = 0;
	game_logic::formula nulls{variant("[y, y] where y = nothing")};
	nulls.execute(*vars);
	EXPECT_EQ(vars->asked, 2);
}

TEST(ListComprehensions, IterationOrderFollowsTheNames)
{
	const formula_case cases[] = {
	    {"[x | x <- [0,1,2,3]]", "[0,1,2,3]"},
	    {"[x | x <- [0,1,2,3], x%2 = 1]", "[1,3]"},
	    {"[x*10+y | x <- [1,2], y <- [3,4]]", "[13,23,14,24]"},
	    {"[a*10+b | b <- [1,2], a <- [3,4]]", "[31,41,32,42]"},
	    {"[x | x <- [], y <- [1,2]]", "[]"},
	    {"[x | x <- [1, 2], x > 5]", "[]"},
	    {"[[x, y, z] | z <- [1], y <- [2, 3], x <- [4]]", "[[4,2,1],[4,3,1]]"},
	    {"[x + y | x <- [1, 2], y <- [10], x > 1, y > 1]", "[12]"},
	};
	// Names are ordered alphabetically, whatever their order in the text, and the first varies
	// fastest. With b from [1,2] and a from [3,4], a runs through 3 and 4 while b is 1, giving 31,
	// 41, and then 32, 42.
	expect_values(cases);
	boost::intrusive_ptr<seven> vars(new seven);
	// The empty list of x (first by name) ends it before y's list is made.
	EXPECT_EQ(eval("[x | x <- [], y <- [ask]]", vars.get()), "[]");
	EXPECT_EQ(vars->asked, 0);
	// A name that is not a generator comes from the enclosing callable: 1 + 7 and 2 + 7.
	EXPECT_EQ(eval("[v + x | v <- [1, 2]]", vars.get()), "[8,9]");
	EXPECT_EQ(
	    eval("[x | x <- 'abc']").rfind("FAILED: ERROR: type error:  expected a list or a map but found string", 0), 0u);
	// The scope is reused between evaluations.
	game_logic::formula f{variant("[v * 2 | v <- l]")};
	auto l = variables({{"l", value_test::list_of({variant(1), variant(2)})}});
	// Both runs use the same formula object, so anything left in the reused scope by the first
	// would show as a difference in the second.
	EXPECT_EQ(f.execute(*l), f.execute(*l));
}

TEST(FunctionValues, LambdasAndCalls)
{
	const formula_case cases[] = {
	    {"f(5) where f = def(x,y=2) x*y", "10"},
	    {"f(5, 3) where f = def(x,y=2) x*y", "15"},
	    {"def f(x=5) x ; f() + f(1)", "6"},
	    {"def f(a, b = 2) a + b; f(1)", "3"},
	    {"def f(a = 1 + 1) a; f()", "2"},
	    {"def f(g) g(5) + 1; def fn(n) n*n; f(fn)", "26"},
	    {"def f(x) x + 1; def g(x) f(x) * 2; g(3)", "8"},
	    {"(f(1) where f = def(x) x + k) where k = 10", "11"},
	    {"[g(1) | g <- [def(a) a + x | x <- [1,2,3]]]", "[4,4,4]"},
	    {"def fact(n) base n <= 1: 1 recursive: n * fact(n - 1); fact(10)", "3628800"},
	    {"f(3) where f = def(n) base n <= 0: 0 recursive: n + recurse(n - 1)", "6"},
	};
	// The three lambdas made in the comprehension share its scope instead of each keeping its own
	// x. By the time they are called x is 3, so each gives 1 + 3 = 4. In the recurse case the
	// unnamed function calls itself: 3 + 2 + 1 + 0 = 6.
	expect_values(cases);
	// A lambda is a function value (what follows its ";" is not read);
	// calling a value that is not one fails.
	EXPECT_TRUE(game_logic::formula(variant("def(x) x; 5")).execute().is_function());
	// The failed call reports in two places: the name of the bad function goes to standard error,
	// the type error comes back in the returned text.
	testing::internal::CaptureStderr();
	const std::string error = error_of("x(1) where x = 3");
	EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: x IS NOT A VALID FUNCTION\n"), std::string::npos);
	EXPECT_NE(error.find("type error:  expected function but found int"), std::string::npos) << error;
	EXPECT_NE(
	    error_of("f(1, 2, 3) where f = def(x,y=2) x*y").find("Function passed 3 arguments, between 1 and 2 expected"),
	    std::string::npos);
}

TEST(FunctionDefinitions, Errors)
{
	const formula_case cases[] = {
	    {"def f(a = 1, b) a",
	     "Invalid function definition: some args do not have a default value after some args do\n"},
	    {"def f x 1", "Invalid function definition\n"},
	    {"def f(x", "ERROR WHILE PARSING FORMULA"},
	    {"def f(1) 1", "Invalid function definition\n"},
	    {"def f(a =) 1", "Empty expression in formula\n"},
	    {"def f(point p, n) 1", "TYPE NOT FOUND: point\n"},
	    {"def f(x) x; f(1, 2)",
	     "ERROR: incorrect number of arguments to function 'f': expected between 1 and 1, found 2"},
	    {"def f(x, y = 1) x; f()",
	     "ERROR: incorrect number of arguments to function 'f': expected between 2 and 2, found 0"},
	};
	expect_errors(cases);
}

TEST(FunctionDefinitions, BodiesKeepTheirDocumentPosition)
{
	const std::string error = error_of_positioned("def f(x)\n   x +; f(1)");
	EXPECT_NE(error.find("At data/test.cfg 2:\nx +\n"), std::string::npos) << error;
}

TEST(FunctionDefinitions, StoredInTheGivenTable)
{
	game_logic::function_symbol_table symbols;
	game_logic::formula defs{variant("def f(a, b = 2) a + b; def list_of(list *) list"), &symbols};
	const game_logic::formula_function *f = symbols.get_function("f");
	GTEST_ASSERT_NE(f, nullptr);
	EXPECT_EQ(f->args, (std::vector<std::string>{"a", "b"}));
	// Holds only the defaults that exist, so its single entry belongs to the last argument, b, and
	// not to a.
	EXPECT_EQ(f->default_args, (std::vector<variant>{variant(2)}));
	// The space before the star is dropped, and the star stays in the stored argument name
	// although the body says just list.
	EXPECT_EQ(symbols.get_function("list_of")->args, (std::vector<std::string>{"list*"}));
	EXPECT_EQ(symbols.get_function_names(), (std::vector<std::string>{"f", "list_of"}));
	// Later formulas with the same table call them; a name alone is a function value.
	EXPECT_EQ(game_logic::formula(variant("f(1) + f(1, 1)"), &symbols).execute(), variant(5));
	// Calling through the name g still fills in the default: 3 + 2 = 5.
	EXPECT_EQ(game_logic::formula(variant("g(3) where g = f"), &symbols).execute(), variant(5));
}
} // namespace
