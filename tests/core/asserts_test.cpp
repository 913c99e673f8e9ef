/*
 * Checks the engine's assertion macros: the text each form produces and what a failure does.
 * Inside an assert_recover_scope on the same thread a failure throws validation_failure_exception
 * with the message; outside one it ends the process, after reporting a crash if a current level is
 * known. ASSERT_EQ and its like are the engine's macros here, not gtest's, so the tests state
 * their own checks with EXPECT_ forms.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/asserts.hpp"
#include "core/core_services.hpp"
#include "values/value_test_support.hpp"

using test_support::failure_of;

namespace
{
// The message after its "src/...:LINE" prefix.
std::string after_location(const std::string &msg)
{
	// Cuts at the first space and keeps it, which is why the expected texts begin with one. This
	// relies on a source path without spaces.
	const auto space = msg.find(' ');
	return space == std::string::npos ? msg : msg.substr(space);
}

struct form_case {
	const char *name;
	std::function<void()> check;
	const char *expected;
};

// A comparison's message names the relation that did hold, first as source text and then with
// values: ASSERT_GE(1, 2) reports "1 < 2: 1 < 2". The parts of ASSERT_MSG are joined without
// separators, and a newline is added even if the last part is one.
TEST(Asserts, FormTexts)
{
	const std::vector<int> keys = {1, 2, 3}, values = {1, 2};
	const std::vector<int> v = {1, 2, 3};
	const int minus_one = -1;
	const form_case cases[] = {
	    {"msg", [] { ASSERT_MSG(false, "Compression level must be between -1(default) and 9."); },
	     " ASSERTION FAILED: Compression level must be between -1(default) and 9.\n"},
	    {"msg parts", [] { ASSERT_MSG(1 > 2, "a", 1, ' ', 2.5, "\n"); }, " ASSERTION FAILED: a1 2.5\n\n"},
	    {"eq", [&] { ASSERT_EQ(keys.size(), values.size()); },
	     " ASSERT EQ FAILED: keys.size() != values.size(): 3 != 2\n"},
	    {"ne bool", [] { ASSERT_NE(1 < 2, true); }, " ASSERT NE FAILED: 1 < 2 == true: 1 == 1\n"},
	    {"ge", [] { ASSERT_GE(1, 2); }, " ASSERT GE FAILED: 1 < 2: 1 < 2\n"},
	    {"gt", [] { ASSERT_GT(2, 2); }, " ASSERT GT FAILED: 2 <= 2: 2 <= 2\n"},
	    {"le", [] { ASSERT_LE(3, 2); }, " ASSERT LE FAILED: 3 > 2: 3 > 2\n"},
	    {"lt", [] { ASSERT_LT(std::string("b"), std::string("a")); },
	     " ASSERT LT FAILED: std::string(\"b\") >= std::string(\"a\"): b >= a\n"},
	    {"index -1", [&] { ASSERT_INDEX_INTO_VECTOR(minus_one, v); },
	     " ASSERT INDEX INTO VECTOR FAILED: minus_one (-1 indexes v (3)\n"},
	    {"index size", [&] { ASSERT_INDEX_INTO_VECTOR(v.size(), v); },
	     " ASSERT INDEX INTO VECTOR FAILED: v.size() (3 indexes v (3)\n"},
	};
	for(const form_case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(after_location(failure_of(c.check)), c.expected);
	}
}

TEST(Asserts, LocationIsRelativeToSourceRoot)
{
	const std::string msg = failure_of([] { ASSERT_MSG(false, "x"); });
	// Searching backwards from position 0 can match only at the very start, so this is a "starts
	// with" test.
	EXPECT_EQ(msg.rfind("tests/core/asserts_test.cpp:", 0), 0u) << msg;
}

TEST(Asserts, PassingChecksDoNothing)
{
	// No scope is active here, so a check that failed by mistake would end the whole test process.
	// Index 2 is the last valid one for three elements.
	const std::vector<int> v = {1, 2, 3};
	ASSERT_MSG(true, "never");
	ASSERT_EQ(1, 1);
	ASSERT_INDEX_INTO_VECTOR(2, v);
	ASSERT_INDEX_INTO_VECTOR(0, v);
}

TEST(Asserts, ScopesNestAndUnwind)
{
	EXPECT_FALSE(assert_recover_scope_active());
	{
		assert_recover_scope outer;
		{
			assert_recover_scope inner;
		}
		// The end of the inner scope must not switch off the outer one.
		EXPECT_TRUE(assert_recover_scope_active());
		EXPECT_THROW(ASSERT_MSG(false, "x"), validation_failure_exception);
	}
	EXPECT_FALSE(assert_recover_scope_active());

	// A foreign exception must end the scope too, or later failures would throw where they should
	// abort.
	try {
		assert_recover_scope scope;
		throw 42;
	} catch(int) {
	}
	EXPECT_FALSE(assert_recover_scope_active());
}

TEST(Asserts, ScopeGuardsOnlyItsOwnThread)
{
	assert_recover_scope scope;
	// Starts as true so that the thread has to write false. The join comes before the read, so the
	// two threads never touch it at once.
	bool other_active = true;
	std::thread t([&] { other_active = assert_recover_scope_active(); });
	t.join();
	EXPECT_FALSE(other_active);
}

TEST(AssertsDeathTest, FailureOutsideScopeAborts)
{
	// In this style gtest starts the test program afresh for the dying code, which keeps threads
	// of the parent out of it.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(ASSERT_EQ(1, 2), "ASSERT EQ FAILED: 1 != 2: 1 != 2");
	EXPECT_DEATH(
	    {
		    {
			    assert_recover_scope a;
		    }
		    ASSERT_MSG(false, "after the scope");
	    },
	    "ASSERTION FAILED: after the scope");
}

TEST(AssertsDeathTest, CrashReportOnlyWithCurrentLevel)
{
	// In the first pattern [^A]* allows no capital A before "ASSERTION", so the "ATTEMPTING TO
	// SEND" line would break the match.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// No level: no report line (the death test matches the whole output).
	EXPECT_DEATH(ASSERT_MSG(false, "lonely"), "^[^A]*ASSERTION FAILED: lonely\n\n$");
	// The services are replaced inside the dying statement, so only the child process sees the
	// change and nothing needs restoring.
	EXPECT_DEATH(
	    {
		    core_services::instance().current_level_id = [] { return std::string("titlescreen.cfg"); };
		    core_services::instance().record_crash = [](const std::string &id, const std::string &msg) {
			    // Written to standard error because that is the output a death test matches.
			    std::cerr << "RECORDED " << id << " " << msg;
		    };
		    ASSERT_MSG(false, "with level");
	    },
	    "ATTEMPTING TO SEND CRASH REPORT...\nRECORDED titlescreen.cfg .*with level");
}

// What a tool shows of a failure: what is wrong, without where in the
// engine's source it was found.
TEST(Asserts, ReadableFailures)
{
	// Only the "ASSERTION FAILED: " marker is dropped along with the location, so a comparison
	// keeps its "ASSERT EQ FAILED". A script's error keeps just its first line, without "ERROR: ",
	// and nested checks lose the prefix on each line. Text without a location passes through
	// unchanged.
	const struct {
		const char *name;
		std::string msg, shown;
	} cases[] = {
	    {"a check", failure_of([] { ASSERT_MSG(false, "Error parsing 'x.cfg': line 3 col 2: Unexpected"); }),
	     "Error parsing 'x.cfg': line 3 col 2: Unexpected"},
	    {"a compared check", failure_of([] { ASSERT_EQ(1, 2); }), "ASSERT EQ FAILED: 1 != 2: 1 != 2"},
	    {"a script's type error",
	     "src/values/type_error.cpp:40 ASSERTION FAILED: ERROR: type error:  expected string but found null null\n"
	     "FORMULA: data/gui/default.cfg 10 (column 11)[\n\tdraw_text('x')]\n\ntype error\n",
	     "type error:  expected string but found null null"},
	    {"checks within a check",
	     "src/objects/custom_object_type.cpp:1032 ASSERTION FAILED: COULD NOT RELOAD 1 OBJECT TYPE(S):\n"
	     "src/objects/custom_object_type.cpp:758 ASSERTION FAILED: Error parsing 'w.cfg'\n",
	     "COULD NOT RELOAD 1 OBJECT TYPE(S):\nError parsing 'w.cfg'"},
	    {"a plain text", "nothing located here", "nothing located here"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(readable_failure(c.msg), c.shown) << c.name;
	}
}

TEST(Asserts, ExceptionCarriesWholeMessage)
{
	const std::string msg = failure_of([] { ASSERT_MSG(false, "whole"); });
	EXPECT_NE(msg.find(" ASSERTION FAILED: whole\n"), std::string::npos);
	// The final newline is part of the message; code that cuts the text out of an exception has to
	// allow for it.
	EXPECT_EQ(msg.back(), '\n');
}
} // namespace
