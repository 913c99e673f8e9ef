// Built-in test of decimal values in printing and arithmetic, run by "--tests".

#include <cstdint>
#include <string>

#include "core/decimal.hpp"
#include "core/test_registry.hpp"
#include "values/variant.hpp"
UNIT_TEST(variant_decimal)
{
	const variant d(decimal::from_raw_value(9876000));
	CHECK_EQ(d.string_cast(), std::string("9.876"));
	const variant sum = d + variant(decimal::from_raw_value(4000));
	CHECK_EQ(sum.as_decimal().value(), int64_t(9880000));
}
