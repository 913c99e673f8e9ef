/*
 * Checks json::read_int against an independent reckoning that strips leading zeros, works in long
 * long and clamps to the range of int, over hand-picked edge values and generated digit runs with
 * and without a minus sign.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "values/json_scalars.hpp"

namespace
{
// The value of a number token's text worked out another way: the digits
// without leading zeros, more than ten of them past either limit.
long long expected_int(const std::string &text)
{
	const bool negative = !text.empty() && text[0] == '-';
	std::string digits = text.substr(negative ? 1 : 0);
	// When the digits are all zeros, or there are none, the search gives npos and erase empties
	// the string, so "0", "-0" and "-" come out as 0.
	digits.erase(0, digits.find_first_not_of('0'));
	if(digits.empty()) {
		return 0;
	}
	// Ten digits fit a long long; half of LLONG_MAX stands for longer ones, beyond either limit
	// and still negatable.
	const long long magnitude = digits.size() > 10 ? LLONG_MAX / 2 : std::stoll(digits);
	if(negative) {
		return magnitude > -static_cast<long long>(INT_MIN) ? INT_MIN : -magnitude;
	}
	return magnitude > INT_MAX ? INT_MAX : magnitude;
}

TEST(JsonScalars, IntegersOfEveryLength)
{
	std::vector<std::string> texts = {"",           "-",           "0",           "-0",          "2147483647",
	                                  "2147483648", "-2147483648", "-2147483649", "4294967296",  "-4294967296",
	                                  "999999999",  "1000000000",  "-999999999",  "-1000000000", "00000000000000042"};
	const std::string digits = "9876543210987654321";
	for(std::size_t n = 1; n <= 14; ++n) {
		for(const std::string &body :
		    {std::string(n, '9'), "1" + std::string(n - 1, '0'), digits.substr(0, n), std::string(n - 1, '0') + "7"}) {
			texts.push_back(body);
			texts.push_back("-" + body);
		}
	}
	for(const std::string &text : texts) {
		EXPECT_EQ(json::read_int(text.data(), text.data() + text.size()), expected_int(text)) << "'" << text << "'";
	}
}
} // namespace
