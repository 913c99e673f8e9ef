/*
 * Checks what named constants evaluate to and where the values come from: built-ins, preferences,
 * control key names and the scopes opened by constants_scope. Values are read directly through
 * get_constant and also through formulas that mention the name. Preferences and the key name hook
 * are shared by the whole process, so a test that changes them sets them again before it ends.
 * Scopes nest by object lifetime, so the order of declarations decides which scope is in force.
 */
#include <gtest/gtest.h>

#include "core/i18n.hpp"
#include "core/preferences.hpp"
#include "formula/formula_constants.hpp"
#include "formula/formula_services.hpp"
#include "formula_test_support.hpp"

namespace
{
using namespace formula_test;
using game_logic::constants_scope;
using game_logic::get_constant;
using value_test::map_of;
using value_test::str;

TEST(FormulaConstants, BuiltIns)
{
	EXPECT_EQ(get_constant("EPSILON").string_cast(), "0.000001");
	EXPECT_TRUE(get_constant("EPSILON").is_decimal());
	const variant dirs = get_constant("HEX_DIRECTIONS");
	EXPECT_EQ(dirs.num_elements(), 6);
	EXPECT_EQ(dirs.string_cast(), "n, ne, se, s, sw, nw") << dirs.to_debug_string();
	// Null here because no scope is open; the name gets a value only from a constants_scope.
	EXPECT_EQ(get_constant("MAX_SPEED"), variant());
	EXPECT_EQ(get_constant("HIGH_END_SYSTEM"), variant(1));
	EXPECT_EQ(get_constant("LOW_END_SYSTEM"), variant(0));
	EXPECT_TRUE(get_constant("DOUBLE_SCALE").is_int());
	EXPECT_EQ(get_constant("SCREEN_WIDTH"), variant(800));
	// The default server: the turn-based server on the local machine.
	EXPECT_EQ(get_constant("TBS_SERVER_ADDRESS"), str("localhost"));
	EXPECT_EQ(get_constant("TBS_SERVER_PORT"), variant(23457));

	const preferences::url_info saved = preferences::server_url();
	preferences::url_info url;
	url.host = "example";
	// The port is kept as text and read as a leading number: the blank is skipped and reading
	// stops at x, which gives 99.
	url.port = " 99x";
	preferences::set_server_url(url);
	EXPECT_EQ(get_constant("TBS_SERVER_ADDRESS"), str("example"));
	EXPECT_EQ(get_constant("TBS_SERVER_PORT"), variant(99));
	preferences::set_server_url(saved);

	const auto key_names = game_logic::formula_services::instance().control_key_name;
	// The stub turns the control number into text, so the results show which number each constant
	// asks for: 4 for attack, 5 for jump, 6 for grab.
	game_logic::formula_services::instance().control_key_name = [](int control) {
		return "KEY" + std::to_string(control);
	};
	EXPECT_EQ(get_constant("ATTACK_KEY"), str("KEY4"));
	EXPECT_EQ(get_constant("JUMP_KEY"), str("KEY5"));
	EXPECT_EQ(get_constant("GRAB_KEY"), str("KEY6"));
	game_logic::formula_services::instance().control_key_name = key_names;
	EXPECT_EQ(eval("SCREEN_HEIGHT"), "600");
}

TEST(FormulaConstants, Scopes)
{
	{
		constants_scope outer(map_of({{str("MAX_SPEED"), variant(5)},
		                              {str("speed"), variant(3)},
		                              {str("A_b"), variant(1)},
		                              {str("SCREEN_WIDTH"), variant(1)},
		                              {str("FORMULA"), str("1 + 2")}}));
		EXPECT_FALSE(outer.same_as_enclosing());
		EXPECT_EQ(get_constant("MAX_SPEED"), variant(5));
		EXPECT_EQ(get_constant("speed"), variant());
		EXPECT_EQ(get_constant("A_b"), variant());
		// A built-in name wins over the scope's own entry, which says 1.
		EXPECT_EQ(get_constant("SCREEN_WIDTH"), variant(800));
		// The string is handed back as it stands, not evaluated to 3.
		EXPECT_EQ(get_constant("FORMULA"), str("1 + 2"));
		EXPECT_EQ(eval("MAX_SPEED * 2"), "10");
		{
			constants_scope inner(map_of({{str("B"), variant(2)}}));
			// Only the innermost scope is consulted. Names of the outer one are not inherited, and
			// they are visible again once inner is destroyed.
			EXPECT_EQ(get_constant("MAX_SPEED"), variant());
			EXPECT_EQ(get_constant("B"), variant(2));
		}
		EXPECT_EQ(get_constant("MAX_SPEED"), variant(5));
		// Keys with lower-case letters never count, so this is the same scope.
		constants_scope same(map_of({{str("MAX_SPEED"), variant(5)},
		                             {str("x"), variant(1)},
		                             {str("SCREEN_WIDTH"), variant(1)},
		                             {str("FORMULA"), str("1 + 2")},
		                             {str("A_b"), variant(7)}}));
		// Each scope is compared with the one open just before it: same with outer, equal with
		// same, and other with equal.
		EXPECT_TRUE(same.same_as_enclosing());
		// Equal by value, as 5.0 equals 5.
		constants_scope equal(map_of({{str("MAX_SPEED"), variant(decimal::from_int(5))},
		                              {str("SCREEN_WIDTH"), variant(1)},
		                              {str("FORMULA"), str("1 + 2")}}));
		EXPECT_TRUE(equal.same_as_enclosing());
		// A decimal compared with a string is simply different, not an error.
		constants_scope other(map_of({{str("MAX_SPEED"), variant(5)},
		                              {str("SCREEN_WIDTH"), variant(1)},
		                              {str("FORMULA"), variant(decimal::from_int(1))}}));
		EXPECT_FALSE(other.same_as_enclosing());
	}
	EXPECT_EQ(get_constant("MAX_SPEED"), variant());
	// The braces matter: with parentheres around variant() this would declare a function. With no
	// scope open around it, even a scope without constants counts as different; the next one has
	// this one to match.
	constants_scope empty{variant()};
	EXPECT_FALSE(empty.same_as_enclosing());
	constants_scope again{variant()};
	EXPECT_TRUE(again.same_as_enclosing());
}

TEST(FormulaConstants, UserNameAndPassword)
{
	preferences::set_username("player");
	preferences::set_password("s3cret");
	EXPECT_EQ(eval("USERNAME"), "'player'");
	EXPECT_EQ(eval("PASSWORD + '!'"), "'s3cret!'");
	// Error reports never show it.
	const std::string error = error_of("PASSWORD[0]");
	// Subscripting a string fails, and for other strings the message quotes the value, so this
	// error is one that could reveal it.
	EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
	EXPECT_NE(error.find("(password hidden)"), std::string::npos) << error;
	preferences::set_username("");
	preferences::set_password("");
}
TEST(FormulaConstants, LocaleIsTheChosenOne)
{
	// The variable has to be set before init_i18n runs for the language to be chosen from it.
	setenv("LANG", "de_DE.UTF-8", 1);
	init_i18n();
	// A fatal check: with an empty locale the comparison below would say nothing, so the test
	// stops here.
	GTEST_ASSERT_FALSE(get_locale().empty());
	EXPECT_EQ(get_constant("LOCALE"), variant(get_locale()));
}
} // namespace
