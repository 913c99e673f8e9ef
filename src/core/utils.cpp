/*
 * Limits an integer to the byte range and formats a time as UTC date text through a stack buffer.
 */
#include "core/utils.hpp"

int clamp_to_byte(int v)
{
	return v < 0 ? 0 : (v > 255 ? 255 : v);
}

std::string get_http_datetime()
{
	return get_http_datetime(std::time(nullptr));
}

std::string get_http_datetime(std::time_t t)
{
	std::tm utc;
	gmtime_r(&t, &utc);
	char buf[80];
	const std::size_t n = std::strftime(buf, sizeof(buf), "%a, %d %b %Y %X GMT", &utc);
	return std::string(buf, n);
}
