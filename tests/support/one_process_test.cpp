// Every test binary run, in one process or one suite at a time, starts each
// test where CTest runs its suite: suites whose names end in "Gl" (they open
// a window and read the engine's font and data) in the repository root, the
// others in the test binary's own directory, which holds no game data. So a
// test depends neither on the directory the binary was started from nor on
// the one an earlier test left behind.

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace
{
bool opens_a_window(const std::string &suite)
{
	return suite.size() > 2 && suite.compare(suite.size() - 2, 2, "Gl") == 0;
}

class working_directory_listener : public ::testing::EmptyTestEventListener
{
	void OnTestStart(const ::testing::TestInfo &info) override
	{
		const char *dir = opens_a_window(info.test_suite_name()) ? TARNWICK_SOURCE_ROOT : TARNWICK_TEST_BINARY_DIR;
		if(::chdir(dir) != 0) {
			ADD_FAILURE() << "cannot enter " << dir;
		}
	}
};

const bool installed = [] {
	::testing::UnitTest::GetInstance()->listeners().Append(new working_directory_listener);
	return true;
}();
} // namespace
