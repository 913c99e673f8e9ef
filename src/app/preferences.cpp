#include "app/preferences.hpp"

namespace preferences
{
namespace
{
struct settings
{
	bool run_failing_unit_tests = false;
	bool serialize_bad_objects = false;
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

bool serialize_bad_objects() { return current().serialize_bad_objects; }

void set_serialize_bad_objects(bool value) { current().serialize_bad_objects = value; }

bool parse_arg(const std::string& arg)
{
	if(arg == "--failing-tests") {
		set_run_failing_unit_tests(true);
		return true;
	}
	if(arg == "--serialize-bad-objects") {
		set_serialize_bad_objects(true);
		return true;
	}
	return false;
}
} // namespace preferences
