/*
 * Keeps three process-wide limits, each in an atomic that is a static inside its accessor, so a
 * limit can be read or set even while statics elsewhere are still being constructed. The getters
 * and setters go through these accessors, and parse_resource_limit_arg feeds the setters one
 * switch at a time. Relaxed order is enough because no other data is published through a limit.
 */
#include "core/resource_limits.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace preferences
{
namespace
{
std::atomic<size_t> &value_size_setting()
{
	static std::atomic<size_t> value{size_t(1) << 24};
	return value;
}

std::atomic<int64_t> &evaluation_time_setting()
{
	static std::atomic<int64_t> value{30000};
	return value;
}

std::atomic<uint64_t> &file_size_setting()
{
	static std::atomic<uint64_t> value{uint64_t(256) << 20};
	return value;
}

// The unsigned decimal number after `prefix`, when `arg` starts with it.
bool number_after(const std::string &arg, const char *prefix, unsigned long long &out)
{
	const std::string p(prefix);
	if(arg.compare(0, p.size(), p) != 0 || arg.size() == p.size()) {
		return false;
	}
	const char *digits = arg.c_str() + p.size();
	// strtoull would skip blanks and accept a sign, turning "-1" into a huge number, so the first
	// character must be a digit.
	if(*digits < '0' || *digits > '9') {
		return false;
	}
	char *end = nullptr;
	// Overflow shows only in errno, which strtoull does not clear on success; the test of *end
	// refuses trailing text such as "12k".
	errno = 0;
	out = std::strtoull(digits, &end, 10);
	return errno == 0 && *end == '\0';
}
} // namespace

size_t max_value_size()
{
	return value_size_setting().load(std::memory_order_relaxed);
}

void set_max_value_size(size_t value)
{
	value_size_setting().store(value, std::memory_order_relaxed);
}

int64_t evaluation_time_limit_ms()
{
	return evaluation_time_setting().load(std::memory_order_relaxed);
}

void set_evaluation_time_limit_ms(int64_t value)
{
	evaluation_time_setting().store(value, std::memory_order_relaxed);
}

uint64_t max_content_file_size()
{
	return file_size_setting().load(std::memory_order_relaxed);
}

void set_max_content_file_size(uint64_t value)
{
	file_size_setting().store(value, std::memory_order_relaxed);
}

bool parse_resource_limit_arg(const std::string &arg)
{
	unsigned long long n = 0;
	if(number_after(arg, "--max-value-size=", n)) {
		set_max_value_size(size_t(n));
	} else if(number_after(arg, "--evaluation-time-limit=", n) && n <= 1000000000ULL) {
		// The bound on n keeps the product within 10^12 ms, far inside int64_t.
		set_evaluation_time_limit_ms(int64_t(n) * 1000);
	} else if(number_after(arg, "--max-file-size=", n)) {
		set_max_content_file_size(uint64_t(n));
	} else {
		return false;
	}
	return true;
}
} // namespace preferences
