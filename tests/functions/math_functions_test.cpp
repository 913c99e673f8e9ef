/*
 * Runs script calls of the numeric functions and checks what they give. Tables pair a call with a
 * second expression that is evaluated too, so an expected value can itself be a call or a
 * subtraction such as -2147483647 - 1. Error tables pair a call with text its failure must
 * contain. Fractions keep six decimal places, and the expected digits pin down how each result is
 * cut off. The last test calls the C++ helpers directly.
 */
#include <cmath>

#include "function_test_support.hpp"
#include "functions/math_functions.hpp"

namespace
{
using namespace function_test;

TEST(MathFunctions, AbsSignAndConversions)
{
	// The fraction is dropped before the sign is taken, so -0.7 gives 0 while -1.5 gives -1. The
	// most negative int has no positive counterpart in 32 bits, so abs gives it back unchanged.
	expect_values({
	    {"abs(-2.5)", "2.5"},
	    {"abs(-3)", "3"},
	    {"abs(null)", "0"},
	    {"abs(true)", "1"},
	    {"abs(-2147483647 - 1)", "-2147483647 - 1"},
	    {"sign(0.5)", "0"},
	    {"sign(-0.7)", "0"},
	    {"sign(-3)", "-1"},
	    {"sign(7)", "1"},
	    {"sign(true)", "1"},
	    {"sign(null)", "0"},
	    {"sign(-1.5)", "-1"},
	    {"integer(-2.7)", "-2"},
	    {"integer(true)", "1"},
	    {"decimal(3)", "3.0"},
	    {"decimal(null)", "0.0"},
	});
	// A bool passes as an int but not as a decimal: abs(true) is 1, yet decimal(true) fails.
	// Strings are not parsed, even when they hold digits.
	expect_errors({
	    {"abs('x')", "expected int but found string"},
	    {"sign([1])", "expected int but found list"},
	    {"decimal(true)", "expected decimal but found bool"},
	    {"sin(true)", "expected decimal but found bool"},
	    {"integer('3')", "expected int but found string"},
	});
}

TEST(MathFunctions, MinMaxMedian)
{
	// A lone list argument stands for its items; beside other arguments it is a value to compare.
	// Among equals the first is expected, so max(1.0, 1) is 1.0. An even count averages the middle
	// two: median([4, 1, 3, 2]) is (2 + 3) / 2, which int division makes 2.
	expect_values({
	    {"max(1,1.4)", "1.4"},
	    {"min([3,1,2])", "1"},
	    {"min([])", "null"},
	    {"max(5)", "5"},
	    {"min(1, 1.0)", "1"},
	    {"max(1.0, 1)", "1.0"},
	    {"max([1], 2)", "[1]"},
	    {"min('b', 'a', 'c')", "'a'"},
	    {"median(3, 1, 2)", "2"},
	    {"median([4, 1, 3, 2])", "2"},
	    {"median([1.0, 2])", "1.5"},
	    {"median([7])", "7"},
	    {"median([])", "null"},
	    {"median(1, 1.0, 1)", "1.0"},
	    {"median(5, 1, 4, 2, 3)", "3"},
	});
	expect_errors({
	    {"median(['a', 'b'])", "type error"},
	    {"max(1.5, 'a')", "expected decimal"},
	});
}

TEST(MathFunctions, ModuloIsFloorModulo)
{
	// The result takes the divisor's sign: 5 - (-3) * (-2) is -1. Fractions are dropped first, so
	// 7.9 counts as 7.
	expect_values({
	    {"mod(-5, 20)", "15"},
	    {"mod(-25, 20)", "15"},
	    {"mod(15, 20)", "15"},
	    {"mod(35, 20)", "15"},
	    {"mod(5, -3)", "-1"},
	    {"mod(7.9, 5)", "2"},
	    // The most negative int modulo -1 wraps to 0 instead of trapping.
	    {"mod(-2147483647 - 1, -1)", "0"},
	    {"mod(-2147483647 - 1, 7)", "5"},
	});
	// A divisor of 0.5 is cut to 0, hence the same error.
	expect_errors({
	    {"mod(5, 0)", "divide by zero error"},
	    {"mod(5, 0.5)", "divide by zero error"},
	    {"mod('a', 2)", "expected int"},
	});
}

TEST(MathFunctions, Wave)
{
	// The period and the peak are both 1000: wave(125) is 1000 * sin(45 degrees) = 707.1, cut to
	// 707. The argument is cut too: a true 250.9 would give 999, not 1000.
	expect_values({
	    {"wave(0)", "0"},
	    {"wave(125)", "707"},
	    {"wave(250)", "1000"},
	    {"wave(500)", "0"},
	    {"wave(750)", "-1000"},
	    {"wave(999)", "-6"},
	    {"wave(1000)", "0"},
	    {"wave(1250)", "1000"},
	    {"wave(-250)", "-1000"},
	    {"wave(250.9)", "1000"},
	    {"wave(null)", "0"},
	});
}

// The single-precision degree constant makes the round angles miss by a
// millionth here and there; scripts depend on exactly these numbers.
TEST(MathFunctions, CircularFunctionsInDegrees)
{
	// Digits past the sixth are cut, not rounded, so sin(45) ends in 6, not 7.
	expect_values({
	    {"sin(0)", "0.0"},
	    {"sin(30)", "0.499999"},
	    {"sin(45)", "0.707106"},
	    {"sin(60)", "0.866025"},
	    {"sin(90)", "0.999999"},
	    {"sin(180)", "0.0"},
	    {"sin(-90)", "-0.999999"},
	    {"cos(0)", "1.0"},
	    {"cos(60)", "0.5"},
	    {"cos(90)", "0.0"},
	    {"cos(180)", "-0.999999"},
	    {"cos(360)", "0.999999"},
	    {"tan(45)", "0.999999"},
	    {"tan(60)", "1.73205"},
	    {"tan(90) > 54000000", "1"},
	});
}

TEST(MathFunctions, ArcAndHyperbolicFunctionsWithoutConversion)
{
	// These work in radians: asin(1) is half of pi, not 90.
	expect_values({
	    {"sinh(1)", "1.175201"},
	    {"cosh(0)", "1.0"},
	    {"tanh(1)", "0.761594"},
	    {"asinh(1)", "0.881373"},
	    {"acosh(2)", "1.316957"},
	    {"atanh(0.5)", "0.549306"},
	    {"asin(1)", "1.570796"},
	    {"acos(1)", "0.0"},
	    {"atan(1)", "0.785398"},
	});
}

TEST(MathFunctions, SquareRootsAreExactWhenTheRootIs)
{
	expect_values({
	    {"sqrt(2)", "1.414213"},
	    {"sqrt(9)", "3.0"},
	    {"sqrt(0.25)", "0.5"},
	    {"sqrt(0.01)", "0.1"},
	    {"sqrt(0)", "0.0"},
	    {"integer(sqrt(2147483))", "1465"},
	    {"sqrt(99000.0^2)", "99000.0"},
	    {"sqrt(9223372.036854)", "3037.000499"},
	});
}

// Results that are no number, or too large for a decimal, are errors rather
// than whatever the conversion of infinity to an integer happens to give.
TEST(MathFunctions, UnrepresentableResultsAreErrors)
{
	// Messages show the arguments after evaluation. sinh(1000) overflows a double to infinity,
	// while cosh(100) is finite but too large for a decimal.
	expect_errors({
	    {"sqrt(-1)", "sqrt(-1) gives a result that is not a number"},
	    {"sqrt(-0.000001)", "sqrt(-0.000001) gives a result that is not a number"},
	    {"asin(2)", "asin(2) gives a result that is not a number"},
	    {"acos(-1.5)", "acos(-1.5) gives a result that is not a number"},
	    {"acosh(0)", "acosh(0) gives a result that is not a number"},
	    {"atanh(1)", "atanh(1) gives a result that is not a number"},
	    {"sinh(1000)", "sinh(1000) gives a result that is not a number"},
	    {"cosh(100)", "cosh(100) gives a result outside the decimal range"},
	    {"orbit(9000000.0 * 1000000, 0, 0, 9000000.0 * 1000000)",
	     "orbit(9000000000000.0, 0, 0, 9000000000000.0) gives a result outside the decimal range"},
	});
}

TEST(MathFunctions, AnglesInScreenSpace)
{
	// Screen y grows downwards, so straight up is -90, and straight down comes out near -270, not
	// 90. In angle_delta, 340 becomes 340 - 360 = -20, but a half turn keeps its sign. Orbit works
	// in single precision, which turns 1000.3 into 1000.299987.
	expect_values({
	    {"angle(0, 0, 3, 4)", "53.130104"},
	    {"angle(0, 0, 0, -10)", "-90.0"},
	    {"angle(0, 0, 10, 0)", "0.000001"},
	    {"angle(0, 0, 0, 10)", "-270.000002"},
	    {"angle(0, 0, 0, 0)", "-90.0"},
	    {"angle(0.5, 0, 10.7, 0)", "angle(0, 0, 10, 0)"},
	    {"angle(-2147483647 - 1, 0, 2147483647, 0)", "0.000001"},
	    {"angle_delta(10, 350)", "-20"},
	    {"angle_delta(350, 10)", "20"},
	    {"angle_delta(0, 720)", "0"},
	    {"angle_delta(0, 180)", "180"},
	    {"angle_delta(180, 0)", "-180"},
	    {"angle_delta(0, 181)", "-179"},
	    // Whole turns are taken in one step: no overflow, no long loop.
	    {"angle_delta(-2147483647 - 1, 2147483647)", "-105"},
	    {"orbit(0, 0, 0, 10)", "[10.0, 0.0]"},
	    {"orbit(0, 0, 90, 10)", "[0.0, 10.0]"},
	    {"orbit(0, 0, 180, 10)", "[-10.0, 0.0]"},
	    {"orbit(100, 100, 45, 10)", "[107.071067, 107.071067]"},
	    {"orbit(0, 0, 30, 100)", "[86.602539, 50.0]"},
	    {"orbit(1000.3, 0, 0, 0)", "[1000.299987, 0.0]"},
	});
}

TEST(MathFunctions, ArgumentCountsAreCheckedWhenParsed)
{
	// An upper bound of -1 means there is no limit.
	expect_errors({
	    {"abs()", "incorrect number of arguments to function 'abs': expected between 1 and 1, found 0"},
	    {"angle(1, 2, 3)", "incorrect number of arguments to function 'angle': expected between 4 and 4, found 3"},
	    {"min()", "incorrect number of arguments to function 'min': expected between 1 and -1, found 0"},
	    {"mod(1)", "incorrect number of arguments to function 'mod': expected between 2 and 2, found 1"},
	});
}

TEST(MathFunctions, DegreeConversionGoesThroughSinglePrecision)
{
	// The limit is the largest signed 64-bit integer counted in millionths, 9223372036854.775807.
	EXPECT_EQ(game_logic::degrees_to_radians(decimal::from_int(180)), double(180.0f) / double(57.29578f));
	EXPECT_TRUE(game_logic::fits_decimal(9223372036854.0));
	EXPECT_FALSE(game_logic::fits_decimal(9223372036855.0));
	EXPECT_FALSE(game_logic::fits_decimal(std::nan("")));
}
} // namespace
