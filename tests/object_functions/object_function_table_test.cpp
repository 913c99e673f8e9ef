#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/function_registry.hpp"
#include "object_function_test_support.hpp"

namespace
{
using namespace object_function_test;

TEST(ObjectFunctionTable, EveryFunctionHasItsHelpText)
{
	const auto &creators = game_logic::get_function_creators("custom_object");
	const auto &help = game_logic::get_function_helpstrings("custom_object");
	EXPECT_EQ(help.size(), creators.size());
	for(const auto &c : creators) {
		bool found = false;
		for(const std::string &text : help) {
			found = found || text.compare(0, c.first.size() + 1, c.first + "(") == 0;
		}
		EXPECT_TRUE(found) << c.first;
	}
	for(const char *name : {"time", "translate", "performance", "report", "execute", "eval"}) {
		EXPECT_EQ(creators.count(name), 1u) << name;
	}
}

// A table of its own, so that the user functions stay out of the shared one.
TEST(ObjectFunctionTable, LookupOrder)
{
	custom_object_function_symbol_table table;
	const std::vector<std::string> no_args;
	// A user function named like a built-in of the table is never reached;
	// one named like a core function hides it, here only.
	table.add_function("translate", compile("'user'"), nullptr, no_args, {});
	table.add_function("abs", compile("'user abs'"), nullptr, {"x"}, {});
	table.add_function("mine", compile("'mine'"), nullptr, no_args, {});
	const struct {
		const char *formula, *expected;
	} cases[] = {
	    {"translate('t')", "t"},
	    {"abs(-2)", "user abs"},
	    {"mine()", "mine"},
	    {"size([1, 2])", "2"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(compile(c.formula, &table)->execute().string_cast(), c.expected) << c.formula;
	}
	EXPECT_EQ(game_logic::formula(variant("abs(-2)")).execute(), variant(2));
	EXPECT_EQ(failure_of([&] { compile("set(x, 1)", &table)->execute(); }), "no failure");
}

TEST(ObjectFunctionTable, ArgumentCountsAreCheckedWhenParsing)
{
	for(const char *text : {"report()", "report(1, 2)", "execute(1)", "time(1)", "eval()"}) {
		const std::string msg = failure_of([&] { compile(std::string("if(false, ") + text + ", 0)"); });
		EXPECT_NE(msg.find("incorrect number of arguments to function"), std::string::npos) << text << ": " << msg;
	}
}
} // namespace
