/*
 * Checks the general script functions: which calls the parser may fold to a constant, how eval
 * treats bad text, how execute hands commands to another object, and where report sends its value.
 * The scripts run on obj_, with other_ as the second object, and the commands made by logged leave
 * their names in the log of the object they run on. Scene hosts are installed for short stretches,
 * as performance and report go through the current one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ingame/level_scene_host.hpp"
#include "ingame/performance_data.hpp"
#include "object_function_test_support.hpp"
#include "object_functions/general_object_functions.hpp"
#include "objects/object_commands.hpp"
#include "support/recording_scene_host.hpp"
#include "values/formula_callable_utils.hpp"

namespace
{
using namespace object_function_test;

TEST(GeneralObjectFunctions, WhatIsFoldedWhenParsing)
{
	const struct {
		const char *formula;
		bool constant;
	} cases[] = {
	    {"time()", false},       {"performance()", false}, {"translate('Yes')", true},
	    {"eval('2 * 3')", true}, {"eval('x')", false},     {"report(1)", true},
	};
	for(const auto &c : cases) {
		variant value;
		EXPECT_EQ(compile(c.formula)->evaluates_to_constant(value), c.constant) << c.formula;
	}
	EXPECT_TRUE(compile("time()")->execute().is_int());
	// The figures the play cycle published last, through the game's host.
	performance_data::set_current(performance_data(60, 50, 1, 2, 3, 4, 77, 5, ""));
	level_scene_host host;
	// The host installed next is a local object, so the old pointer has to be put back before this
	// test returns.
	scene_host *const before = current_scene_host();
	install_scene_host(host);
	const variant figures = compile("performance()")->execute();
	current_scene_host() = before;
	// Compares addresses: the script gets the published object itself.
	EXPECT_EQ(figures.as_callable(), performance_data::current());
}

TEST_F(ObjectScript, Eval)
{
	obj_->values["x"] = variant(7);
	const struct {
		const char *formula;
		variant expected;
		bool error;
	} cases[] = {
	    {"eval('2 * 3')", variant(6), false},
	    {"eval('x + 1')", variant(8), false},
	    {"eval(\"translate('a')\")", variant("a"), false},
	    {"eval('')", variant(), false},
	    {"eval(null)", variant(), false},
	    {"eval('1 +')", variant(), true},
	    {"eval('[1] + 1')", variant(), true},
	};
	for(const auto &c : cases) {
		// Captured separately for each case, so an error message cannot be credited to another
		// formula. Text that fails gives null plus the message, while empty text and null give
		// null in silence.
		testing::internal::CaptureStderr();
		const variant value = run(c.formula);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(value, c.expected) << c.formula;
		EXPECT_EQ(err.find("ERROR IN EVAL\n") != std::string::npos, c.error) << c.formula << ": " << err;
	}
}

TEST_F(ObjectScript, ExecuteRunsOnTheOtherObject)
{
	obj_->values["other"] = variant(other_.get());
	obj_->values["a"] = logged("a");
	obj_->values["b"] = logged("b");
	// A ready-made marker command, so that it can stand in the list handed to the other object.
	obj_->values["stop"] = variant(new swallow_object_command_callable);
	// The marker inside runs on the target and does not stop this object.
	obj_->own_handler = compile("execute(other, [a, stop])");
	obj_->type_handler = compile("b");
	obj_->fire();
	// other_ logs a from the list. If the marker took effect on obj_ instead, the type's handler
	// would be skipped and the b expected below would be missing.
	EXPECT_EQ(other_->log, std::vector<std::string>{"a"});
	EXPECT_EQ(obj_->log, std::vector<std::string>{"b"});
}

TEST_F(ObjectScript, ExecuteNeedsAGameObject)
{
	// An object, but not a game object: it passes the check that refuses 5 and null and fails at
	// the conversion.
	obj_->values["widget"] = variant(new game_logic::map_formula_callable);
	const struct {
		const char *formula, *message;
	} cases[] = {
	    {"execute(5, 1)", "expected object but found int"},
	    {"execute(null, 1)", "expected object but found null"},
	    {"execute(widget, 1)", "could not convert type"},
	};
	for(const auto &c : cases) {
		const std::string msg = failure(c.formula);
		EXPECT_NE(msg.find(c.message), std::string::npos) << c.formula << ": " << msg;
	}
}

TEST_F(ObjectScript, ReportRecordsItsValue)
{
	std::vector<variant> recorded;
	{
		test_support::recording_scene_host host;
		run_commands("report({a: 1})");
		// Copied out because the host and its list end with this block.
		recorded = host.reports;
	}
	// With the recording host gone, report must still run without failing.
	run_commands("report(2)");
	ASSERT_EQ(recorded.size(), 1u);
	EXPECT_EQ(recorded[0]["a"], variant(1));
}
} // namespace
