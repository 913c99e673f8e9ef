#include "app/preferences.hpp"

namespace preferences
{
namespace
{
struct settings
{
	bool run_failing_unit_tests = false;
};

settings& current()
{
	static settings s;
	return s;
}
} // namespace

const std::string& version()
{
	static const std::string text = "1.2";
	return text;
}

bool run_failing_unit_tests() { return current().run_failing_unit_tests; }

void set_run_failing_unit_tests(bool value) { current().run_failing_unit_tests = value; }

bool parse_arg(const std::string& arg)
{
	if(arg == "--failing-tests") {
		set_run_failing_unit_tests(true);
		return true;
	}
	return false;
}
} // namespace preferences
