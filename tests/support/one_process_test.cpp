// Every test binary run, in one process or one suite at a time, starts each
// test where CTest runs its suite: suites whose names end in "Gl" (they open
// a window and read the engine's font and data) in the repository root, the
// others in the test binary's own directory, which holds no game data. So a
// test depends neither on the directory the binary was started from nor on
// the one an earlier test left behind.

#include <unistd.h>

#include <iostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"

namespace
{
bool opens_a_window(const std::string &suite)
{
	return suite.size() > 2 && suite.compare(suite.size() - 2, 2, "Gl") == 0;
}

void enter_directory_of(const std::string &suite)
{
	const char *dir = opens_a_window(suite) ? TARNWICK_SOURCE_ROOT : TARNWICK_TEST_BINARY_DIR;
	if(::chdir(dir) != 0) {
		ADD_FAILURE() << "cannot enter " << dir;
	}
}

class working_directory_listener : public ::testing::EmptyTestEventListener
{
	// Before the suite's own set-up, and again before each test.
	void OnTestSuiteStart(const ::testing::TestSuite &suite) override
	{
		enter_directory_of(suite.name());
		alive_ = all_custom_objects();
	}
	void OnTestStart(const ::testing::TestInfo &info) override { enter_directory_of(info.test_suite_name()); }
	void OnTestSuiteEnd(const ::testing::TestSuite &suite) override
	{
		for(custom_object *obj : all_custom_objects()) {
			if(!alive_.count(obj)) {
				std::cerr << "LEAK " << suite.name() << ": " << obj->type()->id() << "\n";
			}
		}
	}
	std::set<custom_object *> alive_;
};

const bool installed = [] {
	::testing::UnitTest::GetInstance()->listeners().Append(new working_directory_listener);
	return true;
}();
} // namespace
