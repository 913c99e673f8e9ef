/*
 * Runs the debug script commands against the fixture's level and checks what they leave behind:
 * rectangles in a recording host, samples in the debug console's charts, and the level's count of
 * running movement scripts. Valid formulas go through run_commands, refused ones through failure,
 * which yields the message. The charts belong to debug_console and not to the fixture, so the
 * chart test empties them at both ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/debug_console.hpp"
#include "object_function_test_support.hpp"
#include "object_functions/debug_functions.hpp"
#include "object_functions/level_commands.hpp"
#include "support/recording_scene_host.hpp"

namespace
{
using namespace object_function_test;

// Records the rectangles instead of handing them to the scene drawer.
class DebugFunctions : public ObjectScript
{
protected:
	test_support::recording_scene_host host_;
	// Bound to the vector inside host_, so it has to stay declared after host_, as members are
	// initialised in order of declaration.
	std::vector<rect> &rects_ = host_.rects;
};

// The movement script commands reach a level's scripts; a view that is no
// level has none.
TEST_F(DebugFunctions, ScriptsAreTheLevels)
{
	EXPECT_EQ(level_commands::find(level_), &level_);
}

TEST_F(DebugFunctions, RectanglesAndPlotLines)
{
	// A size left out counts as 100, 7.9 is cut to 7 and a negative width passes unchanged. A
	// plotted line is a rectangle 2 wide that runs from -32000 to 32000 along the other axis.
	const struct {
		const char *formula;
		rect area;
	} cases[] = {
	    {"debug_rect(10, 20)", rect(10, 20, 100, 100)},     {"debug_rect(10, 20, 5)", rect(10, 20, 5, 100)},
	    {"debug_rect(10, 20, 5, 7.9)", rect(10, 20, 5, 7)}, {"debug_rect(10, 20, -5, 8)", rect(10, 20, -5, 8)},
	    {"plot_x(300)", rect(300, -32000, 2, 64000)},       {"plot_y(300)", rect(-32000, 300, 64000, 2)},
	};
	for(const auto &c : cases) {
		rects_.clear();
		run_commands(c.formula);
		// Stops the test when nothing was recorded, since the next line reads element 0.
		GTEST_ASSERT_EQ(rects_.size(), 1u) << c.formula;
		EXPECT_EQ(rects_[0], c.area) << c.formula;
	}
	// The commands run against any callable, the level included.
	rects_.clear();
	level_.execute_command(compile("debug_rect(1, 2)")->execute());
	EXPECT_EQ(rects_.size(), 1u);
	EXPECT_NE(failure("debug_rect('a', 2)").find("but found string"), std::string::npos);
}

TEST_F(DebugFunctions, ChartsSumTheSamplesOfACycle)
{
	debug_console::reset_charts();
	run_commands("[debug_chart('speed', 3), debug_chart('height', 1.5)]");
	GTEST_ASSERT_EQ(debug_console::charts().count("speed"), 1u);
	// A reference into the chart, so the checks after the second run see the sample grow from 3 to
	// 3 + 2 = 5.
	const auto &speed = debug_console::charts().at("speed").samples;
	GTEST_ASSERT_EQ(speed.size(), 1u);
	EXPECT_EQ(speed.back(), decimal::from_int(3).value());
	EXPECT_EQ(debug_console::charts().at("height").samples.back(), decimal(1.5).value());
	// The same cycle again adds to its sample; null adds nothing.
	run_commands("[debug_chart('speed', 2), debug_chart('speed', null)]");
	EXPECT_EQ(speed.size(), 1u);
	EXPECT_EQ(speed.back(), decimal::from_int(5).value());
	// Unlike null, text and booleans are refused with an error.
	for(const char *formula : {"debug_chart('speed', 'fast')", "debug_chart('speed', true)"}) {
		EXPECT_NE(failure(formula).find("expected decimal"), std::string::npos) << formula;
	}
	debug_console::reset_charts();
}

TEST_F(DebugFunctions, UnknownScriptsDoNothing)
{
	run_commands("[end_script(), begin_script('nope'), end_script()]");
	EXPECT_EQ(level_.num_active_movement_scripts(), 0u);
}

TEST(DebugFunctionsHelp, HelpTexts)
{
	const auto &help = game_logic::get_function_helpstrings("custom_object");
	for(const char *text : {
	        "debug_rect(int x, int y, (optional)int w=1, (optional) int h=1) -> Draws, for one frame, a rectangle on "
	        "the level",
	        "debug_chart(string id, decimal value): plots a sample in a graph",
	        "plot_x(int x): plots a vertical debug line at the given position",
	        "plot_y(int x): plots a horizontal debug line at the given position",
	        "begin_script(string id): begins the script with the given ID.",
	        "end_script(): ends the most recent script to have begun.",
	    }) {
		// Compares whole strings, so a change of one character in a help text fails here.
		EXPECT_NE(std::find(help.begin(), help.end(), text), help.end()) << text;
	}
}
} // namespace
