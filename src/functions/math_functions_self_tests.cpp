// The built-in self-tests of the math functions, run by "--tests".

#include <initializer_list>
#include <string>

#include "core/decimal.hpp"
#include "core/test_registry.hpp"
#include "formula/formula.hpp"
#include "values/variant.hpp"

namespace game_logic
{
namespace
{
// Parses and runs the text with no variables supplied.
variant evaluate_text(const std::string &text)
{
	return formula(variant(text)).execute();
}

UNIT_TEST(min_max_decimal)
{
	// Raw 1400000 is 1.4: the int and the decimal are compared by value.
	CHECK(evaluate_text("max(1,1.4)") == variant(decimal::from_raw_value(1400000)), "test failed");
}

UNIT_TEST(modulo_operation)
{
	// All four are 15 modulo 20; -25 is -2 * 20 + 15.
	for(const char *text : {"mod(-5, 20)", "mod(-25, 20)", "mod(15, 20)", "mod(35, 20)"}) {
		CHECK(evaluate_text(text) == variant(15), "test failed");
	}
}

UNIT_TEST(sqrt_function)
{
	CHECK_EQ(evaluate_text("integer(sqrt(2147483))"), variant(1465));
	// The ".0" keeps the square decimal, since 99000 squared exceeds a 32-bit int.
	for(int n = 0; n < 100000; n += 1000) {
		CHECK_EQ(evaluate_text("sqrt(" + std::to_string(n) + ".0^2)"), variant(decimal::from_int(n)));
	}
}
} // namespace
} // namespace game_logic
