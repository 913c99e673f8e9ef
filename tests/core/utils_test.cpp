/*
 * Checks clamping to a byte at and beyond both ends, and the HTTP date format for fixed times and
 * for a call without one.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/utils.hpp"

namespace
{
TEST(Utils, ClampToByte)
{
	const std::pair<int, int> cases[] = {{-1, 0}, {0, 0}, {128, 128}, {255, 255}, {256, 255}, {1000, 255}};
	for(const auto &c : cases) {
		EXPECT_EQ(clamp_to_byte(c.first), c.second) << c.first;
	}
}

TEST(Utils, HttpDatetime)
{
	EXPECT_EQ(get_http_datetime(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
	EXPECT_EQ(get_http_datetime(0), "Thu, 01 Jan 1970 00:00:00 GMT");
	// No fixed text can be expected here, so only the shape is matched; the seconds pattern leaves
	// room for a leap second, 60.
	EXPECT_TRUE(std::regex_match(get_http_datetime(),
	                             std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] [A-Z][a-z]{2} [0-9]{4} "
	                                        "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] GMT")));
}

} // namespace
