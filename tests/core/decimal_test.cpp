/*
 * Checks a fixed-point number that stores millionths in a 64-bit integer, so 5.5 is 5500000.
 * Conversions and arithmetic are mostly compared by raw value, which shows truncation that printed
 * text could hide. The two helpers build a number from its raw value and print one through its
 * stream operator.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/decimal.hpp"

namespace
{
std::string text(decimal d)
{
	std::ostringstream s;
	s << d;
	return s.str();
}

decimal raw(int64_t r)
{
	return decimal::from_raw_value(r);
}

TEST(Decimal, FromString)
{
	// A seventh decimal is dropped, not rounded: "0.1234569" gives 123456. A whole part beyond
	// 2147483647 is held at that value, and in "1x5" the x acts as the point.
	const struct {
		const char *text;
		int64_t raw;
	} cases[] = {
	    {"5.5", 5500000},
	    {"-1.5", -1500000},
	    {"-.5", -500000},
	    {"7", 7000000},
	    {"7.", 7000000},
	    {"0.1234569", 123456},
	    {"0.05", 50000},
	    {"0.04", 40000},
	    {"", 0},
	    {"-", 0},
	    {"3000000000", 2147483647000000},
	    {"-0.000001", -1},
	    {"12.000001", 12000001},
	    {"1x5", 1500000},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(decimal::from_string(c.text).value(), c.raw) << c.text;
	}
}

TEST(Decimal, Output)
{
	// Trailing zeros go, but one decimal stays. For -500000 the whole part is 0, so the sign
	// cannot come from it.
	const struct {
		int64_t raw;
		const char *text;
	} cases[] = {
	    {0, "0.0"},           {4000000, "4.0"},  {5500000, "5.5"},  {-500000, "-0.5"},         {-2500000, "-2.5"},
	    {1, "0.000001"},      {-1, "-0.000001"}, {1230000, "1.23"}, {123456789, "123.456789"}, {10000000, "10.0"},
	    {-10000000, "-10.0"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(text(raw(c.raw)), c.text) << c.raw;
	}
}

TEST(Decimal, FromDoubleTruncates)
{
	EXPECT_EQ(decimal(-0.0000015).value(), -1);
	// The nearest double lies just below 0.0157, so truncation gives 15699 and not 15700.
	EXPECT_EQ(decimal(0.0157).value(), 15699);
	EXPECT_EQ(decimal(5.5).value(), 5500000);
	EXPECT_EQ(decimal::from_string("-1.5").as_int(), -1);
	EXPECT_EQ(decimal::from_string("1.999999").as_int(), 1);
}

TEST(Decimal, Multiplication)
{
	// The product of the raw values is about 8.4 * 10^19, beyond the 64-bit range, so multiplying
	// first and then dividing by 1000000 in int64_t would overflow.
	EXPECT_EQ((raw(10934540000) * raw(7649440000)).value(), 83643107657600);
	EXPECT_EQ((raw(-10934540000) * raw(7649440000)).value(), -83643107657600);
	EXPECT_EQ((raw(-1500000) * raw(-2000000)).value(), 3000000);
	EXPECT_EQ((raw(0) * raw(-2000000)).value(), 0);
	EXPECT_EQ(decimal::from_string("0.08") * decimal::from_string("0.5"), decimal::from_string("0.04"));
	// The smallest steps truncate toward zero.
	EXPECT_EQ((raw(1) * raw(500000)).value(), 0);
	EXPECT_EQ((raw(-3) * raw(500000)).value(), -1);
}

TEST(Decimal, Division)
{
	const struct {
		int a, b;
		const char *text;
	} cases[] = {
	    {1, 3, "0.333333"},   {2, 3, "0.666666"},    {-1, 3, "-0.333333"}, {1, -3, "-0.333333"},
	    {-2, -3, "0.666666"}, {100, 7, "14.285714"}, {0, 5, "0.0"},        {0, 0, "0.0"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(text(decimal::from_int(c.a) / decimal::from_int(c.b)), c.text) << c.a << "/" << c.b;
	}
	EXPECT_EQ((raw(10934540000) / raw(7649440000)).value(), 1429456);
	// The divisor keeps only its six leading digits.
	EXPECT_EQ(text(decimal::from_string("1000.0") / decimal::from_string("1.999999")), "500.0025");
}

TEST(Decimal, ExtremesDoNotTrap)
{
	// This value has no positive counterpart in 64 bits, so taking its magnitude is the hard part.
	const decimal lowest = raw(INT64_MIN);
	(void)(lowest * lowest);
	(void)(lowest / raw(1));
	(void)(-lowest);
	EXPECT_FALSE(text(lowest).empty());
}
} // namespace
