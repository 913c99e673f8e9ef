// Built-in tests of decimal reading, printing, multiplication and division, run by "--tests".

#include "core/decimal.hpp"

#include <cstdint>
#include <sstream>
#include <string>

#include "core/test_registry.hpp"

namespace
{
UNIT_TEST(decimal_from_string)
{
	// 5.5 and -1.5 are exact in binary, so the doubles can be compared for equality.
	CHECK_EQ(decimal::from_string("5.5").as_float(), 5.5);
	CHECK_EQ(decimal::from_string("-1.5").as_float(), -1.5);
}

UNIT_TEST(decimal_output)
{
	// 4.0 must keep one zero decimal, and -0.5 its sign although the whole part is 0.
	const double values[] = {5.5, 4.0, -0.5, -2.5};
	const char *texts[] = {"5.5", "4.0", "-0.5", "-2.5"};
	for(int i = 0; i != 4; ++i) {
		std::ostringstream s;
		s << decimal(values[i]);
		CHECK_EQ(s.str(), std::string(texts[i]));
	}
}

UNIT_TEST(decimal_mul)
{
	for(int n = 0; n <= 44000; n += 1000) {
		CHECK_EQ((decimal::from_int(n) * decimal::from_int(n)).as_int(), int64_t(n) * n);
	}
	// Raw values count millionths. The raw product, about 8.4e19, exceeds int64_t before it is
	// divided by 1000000.
	CHECK_EQ((decimal::from_raw_value(10934540000) * decimal::from_raw_value(7649440000)).value(),
	         int64_t(83643107657600));
	CHECK_EQ((decimal::from_raw_value(-10934540000) * decimal::from_raw_value(7649440000)).value(),
	         int64_t(-83643107657600));
	// In raw values: 80000 * 500000 / 1000000 = 40000.
	CHECK_EQ(decimal::from_string("0.08") * decimal::from_string("0.5"), decimal::from_string("0.04"));
}

UNIT_TEST(decimal_div)
{
	// The quotient is 1.42945627..., so rounding and truncating agree here.
	CHECK_EQ((decimal::from_raw_value(10934540000) / decimal::from_raw_value(7649440000)).value(), int64_t(1429456));
}
} // namespace
