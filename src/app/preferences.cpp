#include "app/preferences.hpp"

#include <cerrno>
#include <cstdlib>

#include "values/variant.hpp"

namespace preferences
{
namespace
{
// The unsigned decimal number after `prefix`, when `arg` starts with it.
bool number_after(const std::string &arg, const char *prefix, unsigned long long &out)
{
	const std::string p(prefix);
	if(arg.compare(0, p.size(), p) != 0 || arg.size() == p.size()) {
		return false;
	}
	const char *digits = arg.c_str() + p.size();
	if(*digits < '0' || *digits > '9') {
		return false;
	}
	char *end = nullptr;
	errno = 0;
	out = std::strtoull(digits, &end, 10);
	return errno == 0 && *end == '\0';
}

// The switches of the limits on what content and scripts may cost.
bool parse_limit_arg(const std::string &arg)
{
	unsigned long long n = 0;
	if(number_after(arg, "--max-value-size=", n)) {
		set_max_value_size(size_t(n));
	} else if(number_after(arg, "--evaluation-time-limit=", n) && n <= 1000000000ULL) {
		set_evaluation_time_limit_ms(int64_t(n) * 1000);
	} else if(number_after(arg, "--max-file-size=", n)) {
		set_max_content_file_size(uint64_t(n));
	} else {
		return false;
	}
	return true;
}
} // namespace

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
	if(parse_limit_arg(arg)) {
		return true;
	}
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
