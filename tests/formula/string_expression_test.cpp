/*
 * Covers string literals in formulas, first by building the expression node directly and then by
 * evaluating whole formulas. A literal without substitutions has a fixed static value; one with
 * them has a null static value and a list of calculations with the offsets where their texts go.
 */
#include <gtest/gtest.h>

#include "formula/string_expression.hpp"
#include "formula_test_support.hpp"

namespace
{
using namespace formula_test;
using game_logic::nodes::string_expression;

TEST(StringLiterals, Processing)
{
	const string_expression newline("a\\nb\tc", false, nullptr);
	// The two characters backslash and n become a newline, while the real tab is dropped.
	EXPECT_EQ(newline.static_value(), variant("a\nbc"));

	const string_expression hello("Hello ${name}!", false, nullptr);
	EXPECT_EQ(hello.static_value(), variant());
	GTEST_ASSERT_EQ(hello.substitutions().size(), 1u);
	// Offsets count in the text with the placeholders removed: "Hello " is 6 characters long.
	EXPECT_EQ(hello.substitutions()[0].pos, 6);
	EXPECT_EQ(hello.substitutions()[0].calculation->str(), "name");

	const string_expression two("${a} and ${b}", false, nullptr);
	GTEST_ASSERT_EQ(two.substitutions().size(), 2u);
	// Substitutions are listed from last to first, so b comes first, at 5, the length of " and ".
	// Inserting in that order leaves the earlier offsets valid.
	EXPECT_EQ(two.substitutions()[0].pos, 5);
	EXPECT_EQ(two.substitutions()[0].calculation->str(), "b");
	EXPECT_EQ(two.substitutions()[1].pos, 0);

	EXPECT_EQ(string_expression("${", false, nullptr).static_value(), variant("${"));
	EXPECT_EQ(string_expression("${x", false, nullptr).static_value(), variant("${x"));
	EXPECT_EQ(string_expression("${}", false, nullptr).substitutions().size(), 1u);

	const string_expression translated("Hello", true, nullptr);
	EXPECT_EQ(translated.static_value(), variant("Hello"));
}

TEST(StringLiterals, Evaluation)
{
	auto vars = variables({{"name", variant("Ann")}, {"n", variant(3)}, {"empty", value_test::list_of({})}});
	EXPECT_EQ(eval("'Hello ${name}!'", vars.get()), "'Hello Ann!'");
	EXPECT_EQ(eval("'${n} + ${n * 2} = ${n * 3}'", vars.get()), "'3 + 6 = 9'");
	EXPECT_EQ(eval("'<${}>'"), "'<null>'");
	// Adjacent, of every kind, and more than are held on the stack.
	EXPECT_EQ(eval("'${name}${n}${1.5}${[1, name]}.${true}${empty}'", vars.get()), "'Ann31.51, Ann.true'");
	EXPECT_EQ(eval("'${1}a${2}b${3}c${4}d${5}e${6}f${7}g${8}h${9}i${10}'"), "'1a2b3c4d5e6f7g8h9i10'");
	// The last substitution is evaluated first.
	EXPECT_NE(eval("'${empty[5]} ${empty[6]}'", vars.get()).find("invalid index of 6"), std::string::npos);
	EXPECT_EQ(eval("~Hello~"), "'Hello'");
	// The first closing brace ends the substitution, so the map inside is cut off before its own
	// brace.
	EXPECT_EQ(eval("'${ {a: 1} }'").rfind("FAILED: ERROR WHILE PARSING FORMULA: UNMATCHED BRACKET: {", 0), 0u);
}

TEST(StringLiterals, VerbatimMode)
{
	// The mode is global and takes effect when a literal is built, so it is switched back before
	// the checks, which still see the verbatim text.
	game_logic::set_verbatim_string_expressions(true);
	const string_expression translated("Hello", true, nullptr);
	const string_expression escaped("a\\nb ${x}", false, nullptr);
	game_logic::set_verbatim_string_expressions(false);
	EXPECT_EQ(translated.static_value(), variant("~Hello~"));
	EXPECT_EQ(escaped.static_value(), variant("a\\nb ${x}"));
	EXPECT_TRUE(escaped.substitutions().empty());
}
} // namespace
