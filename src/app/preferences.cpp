#include "app/preferences.hpp"

#include "values/variant.hpp"

namespace preferences
{
const std::string &version()
{
	static const std::string text = "1.2";
	return text;
}

const variant &version_decimal()
{
	static const variant version_value(decimal::from_string(version()));
	return version_value;
}

bool parse_arg(const std::string &arg)
{
	if(arg == "--debug" || arg == "--no-debug") {
		set_debug(arg == "--debug");
		return true;
	}
	if(arg == "--potonly") {
		set_power_of_two_textures_only(true);
		return true;
	}
	if(arg == "--textures16" || arg == "--textures32") {
		set_use_16bpp_textures(arg == "--textures16");
		return true;
	}
	if(arg == "--scale") {
		set_use_pretty_scaling(true);
		return true;
	}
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
