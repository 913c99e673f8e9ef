/*
 * Checks the formula language from end to end: values, operators and precedence, variables, dice,
 * error messages, nesting limits, the recursive form and execution into a list of elements. Most
 * checks are tables of formula text and expected text, passed to shared helpers that compare
 * results in their serialized form, so the quotes and the decimal point in an expected value show
 * its type. The others build formula objects directly, because they run one formula several times
 * or look at state beside the result.
 */
#include <gtest/gtest.h>

#include "core/random.hpp"
#include "formula_test_support.hpp"

namespace
{
using namespace formula_test;

// Formula texts and their values, written as formula text.
TEST(Formula, Evaluation)
{
	// Some results need working out. "08" is read as octal and stops at the 8, giving 0. In "7 / 4
	// % 3" the remainder binds tighter: 4 % 3 is 1, and 7 / 1 is 7. Powers group left, so "2 ^ 3 ^
	// 2" is 8 ^ 2 = 64. Dividing by zero acts like dividing by 0.000001, so 5 gives 5000000.0.
	// Decimals are cut after six places, as in 1.414213. Integer addition wraps around. With two
	// generators the first varies fastest, giving 13, 23, 14, 24.
	const formula_case cases[] = {
	    // Literals.
	    {"010", "8"},
	    {"08", "0"},
	    {"0x10", "16"},
	    {"99999999999", "2147483647"},
	    {"1.5", "1.5"},
	    {"1.", "1.0"},
	    {"true", "true"},
	    {"null", "null"},
	    {"'a\\nb'", "'a\nb'"},
	    {"q(it's)", "~it's~"},
	    {"[]", "[]"},
	    {"{}", "{}"},
	    // Precedence: "*", "/" and "%" are three levels; equal levels group left.
	    {"2 * 6 / 3", "4"},
	    {"12 / 6 / 2", "1"},
	    {"7 / 4 % 3", "7"},
	    {"2 * 3 % 2", "2"},
	    {"10 - 3 - 2", "5"},
	    {"10 - 3 + 2", "9"},
	    {"2 ^ 3 ^ 2", "64"},
	    {"1 + 2 * 3", "7"},
	    {"(1 + 2) * 3", "9"},
	    {"not 1 = 2", "1"},
	    {"not 1 and 0", "1"},
	    {"1 and not 0", "1"},
	    {"-2 * 3", "-6"},
	    {"1 < 2 = 1", "1"},
	    {"3 = 3 < 2", "1"},
	    {"1 + 1 in [2]", "1"},
	    // Operators.
	    {"5 / 0", "5000000.0"},
	    {"5 / 0.0", "5000000.0"},
	    {"7 / 2", "3"},
	    {"7 / 2.0", "3.5"},
	    {"-7 % 2", "-1"},
	    {"2 ^ 0.5", "1.414213"},
	    {"5 in [4,5,6]", "1"},
	    {"1 in [4,5,6]", "0"},
	    {"1 in {1: 2}", "null"},
	    {"1 != 2", "1"},
	    {"2 <= 2", "1"},
	    {"2 >= 3", "0"},
	    {"1 and 2", "2"},
	    {"0 and 2", "0"},
	    {"0 or 'a'", "'a'"},
	    {"3 or 1/0", "3"},
	    {"not 3", "0"},
	    {"not []", "1"},
	    {"'a' + 1", "'a1'"},
	    {"[1, 2] + [3]", "[1,2,3]"},
	    {"[1, 2] * 2", "[1,2,1,2]"},
	    {"2147483647 + 1", "-2147483648"},
	    {"2 d 1", "2"},
	    {"3 d 0", "0"},
	    {"0 d 6", "0"},
	    // Subscripts, slices and members.
	    {"[1, 2][0]", "1"},
	    {"[10, 20][1.9]", "20"},
	    {"{'a': 1}['a']", "1"},
	    {"{'a': 1}['b']", "null"},
	    {"{'a': 1}.a", "1"},
	    {"{'a': {'b': 3}}.a.b", "3"},
	    {"[1,2,3].size", "3"},
	    {"[1,2,3].empty", "0"},
	    {"[].empty", "1"},
	    {"[1,2,3].first", "1"},
	    {"[1,2,3].last", "3"},
	    {"[].first", "null"},
	    {"[1,2,3].other", "null"},
	    {"null.x", "null"},
	    {"'abc'.size", "'abc'"},
	    {"[1,2,3,4,5,6][2:4]", "[3,4]"},
	    {"[1,2,3][1:]", "[2,3]"},
	    {"[1,2,3][:2]", "[1,2]"},
	    {"[1,2,3][:]", "[1,2,3]"},
	    {"[1,2,3][-1:]", "[]"},
	    {"[1,2,3][2:1]", "null"},
	    {"[1,2,3][1:1]", "[]"},
	    {"[][0:]", "null"},
	    {"[[1,2],[3]][0][1]", "2"},
	    // Lists and maps.
	    {"[1, 2 * 3,]", "[1,6]"},
	    {"{a: 1, 'b': 2, 1 + 1: 3,}", "{2: 3,'a': 1,'b': 2}"},
	    {"{a -> 1}", "{'a': 1}"},
	    {"{'a': 1, 'a': 2}", "{'a': 2}"},
	    {"[x*10+y | x <- [1,2], y <- [3,4]]", "[13,23,14,24]"},
	    {"[x | x <- [0,1,2,3], x%2 = 1]", "[1,3]"},
	    {"[x * y | x <- [1, 2], y <- [3], x > 1]", "[6]"},
	    {"[x | x <- []]", "[]"},
	    {"[5 | x <- [1, 2]]", "[5,5]"},
	    // Strings.
	    {"'x${1+2}y'", "'x3y'"},
	    {"'a${null}b'", "'anullb'"},
	    // Calls of function values; an unknown name called is a value call.
	    {"null()", "null"},
	    {"f(4) where f = def(x) x * 2", "8"},
	};
	expect_values(cases);
}

TEST(Formula, Variables)
{
	auto vars =
	    variables({{"x", variant(0)}, {"l", value_test::list_of({variant(1), variant(2)})}, {"s", variant("ab")}});
	// With x at 0, "x and (5/x)" gives 0 because the right side is skipped; evaluated, it would
	// give 5000000.0. An unknown name is null, which equals 0 and adds as 0. The comprehension
	// body sees its own v and also the outer x.
	const formula_case cases[] = {
	    {"x and (5/x)", "0"},          {"x + 1", "1"},       {"x = 0", "1"},
	    {"l * 2", "[1,2,1,2]"},        {"l[1]", "2"},        {"s + 'x'", "'abx'"},
	    {"missing", "null"},           {"missing = 0", "1"}, {"missing + 1", "1"},
	    {"[v + x | v <- l]", "[1,2]"},
	};
	expect_values(cases, vars.get());
}

TEST(Formula, DiceRollWithTheEngineGenerator)
{
	// A copy of the engine's generator, run in step with it. The unsigned product wraps at 32
	// bits, and a draw is the 15 bits above the lowest 16. From seed 1 the state becomes
	// 1103527590 and the draw is 16838, which as a die is 16838 % 6 + 1 = 3.
	uint32_t seed = 1;
	const auto draw = [&] {
		seed = seed * 1103515245u + 12345u;
		return static_cast<int>((seed >> 16) & 32767u);
	};
	// Whatever setting the seed writes to stderr is captured and dropped.
	testing::internal::CaptureStderr();
	rng_set_seed(1);
	testing::internal::GetCapturedStderr();
	// Compiling tries the roll once to see that it is not constant.
	game_logic::formula f{variant("3d6")};
	// The trial roll during compilation used up three draws, one for each die, so the copy has to
	// skip three as well.
	for(int i = 0; i < 3; ++i) {
		draw();
	}
	EXPECT_EQ(rng_get_seed(), seed);
	int expected = 0;
	for(int i = 0; i < 3; ++i) {
		expected += draw() % 6 + 1;
	}
	EXPECT_EQ(f.execute(), variant(expected));
	// Equal states show that execution drew exactly three numbers, not just that the sum agrees.
	EXPECT_EQ(rng_get_seed(), seed);
}

// The start of the message each bad formula fails with.
TEST(Formula, SyntaxErrors)
{
	// For brackets that don't match, the caret marks the opening one, as in "[1, 2)". In "x * -y"
	// the minus is taken as a subtraction, which leaves "x *" without a right operand, so the
	// caret is at column 3. Some cases parse well and fail on their values: "1 % 0" is an error
	// although "5 / 0" has a result, and 1000001 dice are one more than the limit.
	const formula_case cases[] = {
	    {"(1 + 2", "ERROR WHILE PARSING FORMULA AT data/test.cfg 1: UNMATCHED BRACKET: (\n(1 + 2\n^\n"},
	    {"1 + 2)", "ERROR WHILE PARSING FORMULA AT data/test.cfg 1: UNEXPECTED TOKEN: )\n1 + 2)\n     ^\n"},
	    {"[1, 2)", "ERROR WHILE PARSING FORMULA AT data/test.cfg 1: UNMATCHED BRACKET: [\n[1, 2)\n^\n"},
	    {"(])", "ERROR WHILE PARSING FORMULA AT data/test.cfg 1: UNMATCHED BRACKET: (\n(])\n^\n"},
	    {"1 +", "Empty expression in formula\nAt data/test.cfg 1:\n1 +\n   ^\n"},
	    {"+", "Empty expression in formula\n"},
	    {"x * -y", "Empty expression in formula\nAt data/test.cfg 1:\nx * -y\n   ^\n"},
	    {"+x", "illegal unary operator: '+'\nAt data/test.cfg 1:\n+x\n^\n"},
	    {"f(,1)", "Empty expression in formula\n"},
	    {"x y", "could not parse expression\nAt data/test.cfg 1:\nx y\n^\n"},
	    {"(f)(2)", "could not parse expression\n"},
	    {"[1:2:3][0]", "could not parse expression\n"},
	    {"l[1:2:3]", "could not parse expression\n"},
	    {"m[{'a': 1}]", "could not parse expression\n"},
	    {"l[]", "Empty expression in formula\n"},
	    {"{a: 1: 2}", "Too many ':' operators.\n"},
	    {"[x | x <- l, x > 1, y <- m]", "found <- after finding a filter in list comprehension\n"},
	    {"[x | x <- l, x <- m]", "repeated identifier in list generator: x\n"},
	    {"[x | 1 <- l]", "expected identifier to the left of <- in list comprehension\n"},
	    {"1 + 'abc", "Token error: Unterminated string or comment: At data/test.cfg 1:\n1 + 'abc\n    ^\n"},
	    {"a ! b", "Token error: Unexpected character in formula: '!': "},
	    {"base n = 0 1 recursive: 2", "ERROR WHILE PARSING FORMULA: ':' EXPECTED AFTER BASE"},
	    {"base n = 0: 1", "ERROR WHILE PARSING FORMULA: NO RECURSIVE CASE FOUND"},
	    {"base n = 0: 1 recursive:", "RECURSIVE CASE NOT FOUND"},
	    {"x where", "EMPTY WHERE CLAUSE"},
	    {"- - 2", "Empty expression in formula\n"},
	    {"'abc'[0]", "illegal usage of operator []: called on 'abc' value: 'abc''\nAt data/test.cfg 1:\n"},
	    {"'abc'[0:1]", "ERROR: type error:  expected a list or a map but found string"},
	    {"1 % 0", "ERROR: divide by zero error"},
	    {"1000001 d 6", "Too many dice rolled at once: 1000001 (at most 1000000)\nAt data/test.cfg 1:\n"},
	};
	expect_errors(cases, true);
}

TEST(Formula, DeepNestingIsAnErrorNotACrash)
{
	const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
	// The limit is on brackets open at once, so 1000 nested pairs on the next line still work.
	EXPECT_EQ(error_of(deep).rfind("Formula nested too deeply: more than 1000 brackets open\n", 0), 0u);
	EXPECT_EQ(eval(std::string(1000, '(') + "1" + std::string(1000, ')')), "1");
	// Each of the 200 lists holds the next, and the result is written back with the same 400
	// brackets.
	EXPECT_EQ(eval(std::string(200, '[') + std::string(200, ']')).size(), 400u);
	// Long chains without brackets nest in the parser too.
	std::string chain = "1";
	for(int i = 0; i < 6000; ++i) {
		chain += "+1";
	}
	// This chain opens no brackets, so a separate limit stops it, with a message that names no
	// number.
	EXPECT_EQ(eval(chain).rfind("FAILED: Formula nested too deeply\n", 0), 0u);
	// The first 2001 characters are the leading 1 and a thousand "+1", which add up to 1001.
	EXPECT_EQ(eval(chain.substr(0, 2001)), "1001");
}

TEST(Formula, RecursiveForm)
{
	auto vars = variables({{"n", variant(0)}});
	game_logic::formula one{variant("base n = 0: 1 recursive: n * 2")};
	EXPECT_EQ(one.base_cases().size(), 1u);
	EXPECT_EQ(one.execute(*vars), variant(1));
	game_logic::formula two{variant("base n = 0: 1 base n = 1: 5 recursive: 2")};
	EXPECT_EQ(two.base_cases().size(), 2u);
	// Base cases are tried before the recursive part: n = 0 takes the first and gives 1, n = 1
	// takes the second and gives 5.
	EXPECT_EQ(two.execute(*vars), variant(1));
	// Adding a name again replaces its value, so the formulas compiled above now see n as 1.
	vars->add("n", variant(1));
	EXPECT_EQ(two.execute(*vars), variant(5));
	// No base case of this formula fits n = 1, so the recursive part runs: 1 * 2 = 2.
	EXPECT_EQ(one.execute(*vars), variant(2));
	game_logic::formula scoped{variant("base x = 0: y recursive: y + x where y = 10")};
	auto x = variables({{"x", variant(0)}});
	// The where clause covers the base case as well as the recursive part: y is 10 in both, giving
	// 10 for x = 0 and 15 for x = 5.
	EXPECT_EQ(scoped.execute(*x), variant(10));
	x->add("x", variant(5));
	EXPECT_EQ(scoped.execute(*x), variant(15));
}
// The elements of a value for callers that only walk them: a list literal's
// items without the list, anything else as its one value; appended after
// what the caller already holds, and errors as execute reports them.
TEST(Formula, ExecuteElements)
{
	auto vars = variables({{"n", variant(0)}, {"l", value_test::list_of({variant(7)})}});
	// Each expected list starts with the 0 that is put in before the call. Only the outermost list
	// literal is taken apart: [3] and the value of l stay whole. A list that comes from a
	// variable, an operator or a where clause counts as one value, while a literal in a base case
	// is taken apart too.
	const formula_case cases[] = {
	    {"[1, n + 2, [3], l]", "[0,1,2,[3],[7]]"},
	    // Folded into a constant: one value, as is a where clause's.
	    {"[]", "[0,[]]"},
	    {"[x, x] where x = n + 4", "[0,[4,4]]"},
	    {"l", "[0,[7]]"},
	    {"null", "[0,null]"},
	    {"[1, 2] + [3]", "[0,[1,2,3]]"},
	    {"base n = 0: [5, n] recursive: 1", "[0,5,0]"},
	};
	for(const formula_case &c : cases) {
		game_logic::formula f{variant(c.formula)};
		game_logic::command_list out;
		// An entry made beforehand shows that the call appends and does not clear the list.
		out.push_value(variant(0));
		f.execute_elements(*vars, out);
		std::vector<variant> values;
		for(const game_logic::command_list::entry &e : out.entries) {
			values.push_back(e.value);
		}
		std::string text;
		variant(&values).serialize_to_string(text);
		EXPECT_EQ(text, c.expected) << c.formula;
	}
	// The list l has a single element, so l[5] fails while the elements are being produced.
	game_logic::formula failing{variant("[1, l[5]]")};
	game_logic::command_list out;
	EXPECT_NE(failure_of([&] { failing.execute_elements(*vars, out); }), "");
	// A command whose value fails leaves no entry behind, only those made before it.
	game_logic::formula failing_command{variant("[set(n, 1), set(n, l[5])]")};
	game_logic::command_list commands;
	EXPECT_NE(failure_of([&] { failing_command.execute_elements(*vars, commands); }), "");
	// The first set is complete and stays; the second fails on its value before it becomes an
	// entry, so the count is 1.
	EXPECT_EQ(commands.size(), 1u);
}
} // namespace
