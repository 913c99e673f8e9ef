#include <gtest/gtest.h>

#include <string>

#include "object_function_test_support.hpp"
#include "object_functions/clipboard_functions.hpp"
#include "values/formula_callable_utils.hpp"

namespace
{
using namespace object_function_test;

TEST(ClipboardFunctions, SetAndGet)
{
	variant value;
	EXPECT_FALSE(compile("get_clipboard_text()")->evaluates_to_constant(value));
	// A literal argument makes the command once; it runs at every execution,
	// on a level as on an object.
	const game_logic::formula_ptr set = compile("set_clipboard_text('copied')");
	EXPECT_TRUE(set->evaluates_to_constant(value));
	boost::intrusive_ptr<game_logic::map_formula_callable> lvl(new game_logic::map_formula_callable);
	for(const char *text : {"", "copied"}) {
		lvl->execute_command(compile(std::string("set_clipboard_text('") + text + "')")->execute());
		EXPECT_EQ(compile("get_clipboard_text()")->execute(), variant(text));
	}
	EXPECT_NE(failure_of([] { compile("set_clipboard_text(5)"); }).find("expected string but found int"),
	          std::string::npos);
}
} // namespace
