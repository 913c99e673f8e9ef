/*
 * Implements the numeric built-ins of the formula language and registers them in one table. Each
 * function evaluates its own argument expressions, works on ints, decimals or doubles, and returns
 * a variant. Doubles become decimals by truncation in checked_result and orbit_function, and only
 * after fits_decimal has accepted them; a refused value ends in raise_unrepresentable_result,
 * which names the call. Sqrt, abs and mod stay in integer arithmetic for exact results. Min, max
 * and median share the way they collect their candidates. The functions index their arguments
 * without checking the count, so they depend on the counts in math_table.
 */
#include "functions/math_functions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "functions/sort_function.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_fwd.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"

namespace game_logic
{
double degrees_to_radians(decimal degrees)
{
	// The narrowing to float is deliberate: going straight to double would change the last digits
	// of results that scripts rely on.
	const float single = float(degrees.as_float());
	return double(single) / double(DEGREES_PER_RADIAN);
}

bool fits_decimal(double value)
{
	// 2^63 is exactly representable; everything strictly inside fits.
	const double scaled = value * double(decimal::DECIMAL_PRECISION);
	// NaN and infinity fail the first test. The bounds are strict because 2^63 itself does not fit
	// in int64_t: 1e13 scales to 1e19, above about 9.22e18, and is refused.
	return std::isfinite(scaled) && scaled < 9223372036854775808.0 && scaled > -9223372036854775808.0;
}

decimal truncated_decimal(double value)
{
	// The cast drops the fraction of the scaled value, so -0.0000019 becomes raw -1, which is
	// -0.000001. Converting a double outside the int64_t range is undefined, hence the need to ask
	// fits_decimal first.
	return decimal::from_raw_value(int64_t(value * double(decimal::DECIMAL_PRECISION)));
}

void raise_unrepresentable_result(const std::string &function, const std::vector<variant> &args, double value)
{
	std::string call = function + "(";
	for(size_t i = 0; i != args.size(); ++i) {
		call += (i ? ", " : "") + args[i].to_debug_string();
	}
	// A finite value was merely too large; NaN and infinity get the other wording, so both sqrt of
	// -1 and sinh of 1000 are reported as not a number.
	raise_variant_error(
	    call + ") gives " +
	    (std::isfinite(value) ? "a result outside the decimal range" : "a result that is not a number"));
}

namespace
{
// The path from a double to a script value for the single-argument real functions. The original
// argument is passed along only so that the error can show it.
variant checked_result(const std::string &function, const variant &arg, double value)
{
	if(!fits_decimal(value)) {
		raise_unrepresentable_result(function, {arg}, value);
	}
	return variant(truncated_decimal(value));
}

// Null, bools, ints and decimals; every other kind is the int type error.
// Unlike variant::as_int, the integer part of a decimal is not cut to 32 bits.
int64_t integer_part(const variant &v)
{
	if(v.is_decimal()) {
		// Integer division truncates toward zero: raw -2500000 gives -2.
		return v.decimal_payload() / decimal::DECIMAL_PRECISION;
	}
	return v.as_int();
}

// Exactly floor(sqrt(raw / 10^6)) * 10^6, in integers: sqrt(0.01) is 0.1,
// not the 0.099999 that a detour through binary fractions would give.
int64_t decimal_sqrt_raw(int64_t raw)
{
	// The root of raw times 10^6 is already the raw form of the result: 0.01 is raw 10000, x is
	// 10^10 and r is 100000, which reads as 0.1. The product can exceed 64 bits, hence the 128-bit
	// type. Raw must not be negative, as the unsigned cast would turn it into a huge number.
	const unsigned __int128 x = (unsigned __int128)uint64_t(raw) * uint64_t(decimal::DECIMAL_PRECISION);
	// A double holds 53 bits of x, so this is only an estimate that may miss by a little. The two
	// loops below step it to the largest r whose square does not exceed x.
	uint64_t r = uint64_t(std::sqrt(double(x)));
	while((unsigned __int128)r * r > x) {
		--r;
	}
	// The square is taken in 128 bits because r can reach about 3 * 10^12, whose square overflows
	// 64.
	while((unsigned __int128)(r + 1) * (r + 1) <= x) {
		++r;
	}
	return int64_t(r);
}

// The single-argument functions of one real number: how the argument is
// read (degrees or a plain single-precision number) and the function.
template <double (*Fn)(double), bool Degrees>
variant real_function(const function_expression &f, const formula_callable &variables)
{
	// The argument is evaluated once and kept, since checked_result may need it for the error
	// text.
	const variant arg = f.args()[0]->evaluate(variables);
	const decimal d = arg.as_decimal();
	// Both branches pass through single precision; Fn itself then works in double.
	const double x = Degrees ? degrees_to_radians(d) : double(float(d.as_float()));
	return checked_result(f.function_name(), arg, Fn(x));
}

// The standard functions are overloaded, so each gets a wrapper with the single signature
// double(double) that can serve as the template argument of real_function.
#define REAL_FUNCTION(name)                                                                                            \
	double name##_of(double x)                                                                                         \
	{                                                                                                                  \
		return std::name(x);                                                                                           \
	}

REAL_FUNCTION(sin);
REAL_FUNCTION(cos);
REAL_FUNCTION(tan);
REAL_FUNCTION(asin);
REAL_FUNCTION(acos);
REAL_FUNCTION(atan);
REAL_FUNCTION(sinh);
REAL_FUNCTION(cosh);
REAL_FUNCTION(tanh);
REAL_FUNCTION(asinh);
REAL_FUNCTION(acosh);
REAL_FUNCTION(atanh);
#undef REAL_FUNCTION

variant sqrt_function(const function_expression &f, const formula_callable &variables)
{
	const variant arg = f.args()[0]->evaluate(variables);
	const decimal d = arg.as_decimal();
	// Negative input must leave here, before the unsigned arithmetic of decimal_sqrt_raw. The root
	// of a negative number is NaN, which selects the wording for a result that is not a number.
	if(d.value() < 0) {
		raise_unrepresentable_result(f.function_name(), {arg}, std::sqrt(d.as_float()));
	}
	return variant(decimal::from_raw_value(decimal_sqrt_raw(d.value())));
}

// A decimal stays a decimal; every other accepted kind goes through as_int and comes back as an
// int.
variant abs_function(const function_expression &f, const formula_callable &variables)
{
	const variant v = f.args()[0]->evaluate(variables);
	if(v.is_decimal()) {
		const decimal d = v.as_decimal();
		return variant(d.value() < 0 ? -d : d);
	}
	// The most negative int has no positive counterpart and stays as it is.
	const int n = v.as_int();
	// Negating as unsigned wraps where signed negation would be undefined: -5 gives 5, and
	// -2147483648 gives itself.
	return variant(n < 0 ? int(0u - uint32_t(n)) : n);
}

variant sign_function(const function_expression &f, const formula_callable &variables)
{
	// The 64-bit read keeps the sign of large decimals: 3000000000 cut to 32 bits would be
	// -1294967296 and count as negative.
	const int64_t n = integer_part(f.args()[0]->evaluate(variables));
	return variant(n > 0 ? 1 : (n < 0 ? -1 : 0));
}

variant decimal_function(const function_expression &f, const formula_callable &variables)
{
	return variant(f.args()[0]->evaluate(variables).as_decimal());
}

variant integer_function(const function_expression &f, const formula_callable &variables)
{
	return variant(f.args()[0]->evaluate(variables).as_int());
}

// The candidates of min, max and median: the elements of a single list
// argument, otherwise every argument's value.
std::vector<variant> candidates(const args_list &args, const formula_callable &variables)
{
	// Every argument is evaluated, in order, before the list case is considered. An empty list
	// yields no candidates; a list given along with other arguments is not unpacked but stands as
	// one candidate.
	std::vector<variant> values;
	values.reserve(args.size());
	for(const expression_ptr &arg : args) {
		values.push_back(arg->evaluate(variables));
	}
	if(values.size() == 1 && values[0].is_list()) {
		return values[0].as_list();
	}
	return values;
}

// The first of the extreme candidates: a later equal one does not replace it.
template <typename Better> variant extreme(const std::vector<variant> &values, Better better)
{
	// Stays null when there are no candidates. The i == 0 test seeds it from the first one, so
	// better is never asked to compare with that initial null.
	variant result;
	// The work is charged before the loop, in proportion to the number of candidates.
	count_evaluation_work(values.size());
	for(size_t i = 0; i != values.size(); ++i) {
		if(i == 0 || better(values[i], result)) {
			result = values[i];
		}
	}
	return result;
}

variant min_function(const function_expression &f, const formula_callable &variables)
{
	return extreme(candidates(f.args(), variables), [](const variant &a, const variant &b) { return a < b; });
}

variant max_function(const function_expression &f, const formula_callable &variables)
{
	return extreme(candidates(f.args(), variables), [](const variant &a, const variant &b) { return a > b; });
}

// Finds the middle value in at most three comparisons, with no vector and no sort. For 5, 1, 3: a
// < b fails, a < c fails, b < c holds, so c, which is 3, is returned.
variant median_of_three(const function_expression &f, const formula_callable &variables)
{
	const variant a = f.args()[0]->evaluate(variables);
	const variant b = f.args()[1]->evaluate(variables);
	const variant c = f.args()[2]->evaluate(variables);
	if(a < b) {
		return b < c ? b : (a < c ? c : a);
	}
	return a < c ? a : (b < c ? c : b);
}

variant median_function(const function_expression &f, const formula_callable &variables)
{
	if(f.args().size() == 3) {
		return median_of_three(f, variables);
	}
	std::vector<variant> values = candidates(f.args(), variables);
	// Without this an empty list would reach the indexing below, where mid - 1 wraps around.
	if(values.empty()) {
		return variant();
	}
	// Sorts the copy that candidates returned, so the script's own list keeps its order.
	introsort(values.data(), values.data() + values.size(), [](const variant &a, const variant &b) { return a < b; });
	const size_t mid = values.size() / 2;
	if(values.size() % 2 == 1) {
		return values[mid];
	}
	// With an even count the two middle values are averaged by variant arithmetic, so they must
	// support addition and division: 1, 2, 3, 4 has mid 2 and averages 2 and 3.
	return (values[mid - 1] + values[mid]) / variant(2);
}

// The result takes the sign of the divisor, unlike the C++ remainder: for -5 and 20 the remainder
// is -5, adding 20 gives 15, and the last remainder leaves it at 15. For 5 and -20 it is -15.
variant mod_function(const function_expression &f, const formula_callable &variables)
{
	const int64_t a = f.args()[0]->evaluate(variables).as_int();
	const int64_t b = f.args()[1]->evaluate(variables).as_int();
	if(b == 0) {
		raise_variant_error("divide by zero error");
	}
	// In 64 bits the most negative int modulo -1 is simply 0.
	return variant(int(((a % b) + b) % b));
}

variant wave_function(const function_expression &f, const formula_callable &variables)
{
	// The remainder keeps the sign of the argument, so r lies in -999 to 999. An argument of 250
	// is a quarter period and gives 1000; -250 gives -1000.
	const int r = f.args()[0]->evaluate(variables).as_int() % 1000;
	return variant(int(std::sin((r / 1000.0) * 6.283185307178) * 1000));
}

variant angle_function(const function_expression &f, const formula_callable &variables)
{
	// Held in 64 bits so that the differences below cannot overflow for coordinates at the ends of
	// the int range.
	int64_t c[4];
	for(int i = 0; i != 4; ++i) {
		c[i] = f.args()[i]->evaluate(variables).as_int();
	}
	// The x difference comes first, so zero means straight up on a screen and the 90 added below
	// shifts the origin. From (0, 10) to (0, 0) t is 0 and the result is -90; results run from
	// about -270 to 90. Two identical points also give -90.
	const double t = std::atan2(double(c[0] - c[2]), double(c[1] - c[3]));
	// Rounded to the nearest sixth place, unlike the truncation used by the other functions.
	const double u = std::round((t * double(DEGREES_PER_RADIAN) + 90) * double(decimal::DECIMAL_PRECISION));
	return variant(decimal::from_raw_value(-int64_t(u)));
}

// Turns the lesser angle by whole turns until the two are at most half a
// turn apart; computed in one step, so huge angles neither loop for long
// nor overflow.
variant angle_delta_function(const function_expression &f, const formula_callable &variables)
{
	const int64_t a = f.args()[0]->evaluate(variables).as_int();
	const int64_t b = f.args()[1]->evaluate(variables).as_int();
	const int64_t d = b - a;
	// The quotient is the number of whole turns to remove, rounded up. From 10 to 350 d is 340,
	// one turn goes and -20 remains; from 0 to 900 two turns go and 180 remains. Differences of
	// exactly 180 or -180 are left alone.
	if(d > 180) {
		return variant(int(d - 360 * ((d - 180 + 359) / 360)));
	}
	if(d < -180) {
		return variant(int(d + 360 * ((-d - 180 + 359) / 360)));
	}
	return variant(int(d));
}

variant orbit_function(const function_expression &f, const formula_callable &variables)
{
	std::vector<variant> a;
	a.reserve(4);
	decimal d[4];
	for(int i = 0; i != 4; ++i) {
		// The evaluated arguments are kept beside their decimals so that an error can print the
		// call as it was made.
		a.push_back(f.args()[i]->evaluate(variables));
		d[i] = a.back().as_decimal();
	}
	const double radians = degrees_to_radians(d[2]);
	const double c = std::cos(radians), s = std::sin(radians);
	const float dist = float(d[3].as_float());
	// The product is formed in double, the sum narrowed to float; regrouping this would change the
	// low digits. With x 10, y 20, angle 0 and distance 5 the point is [15, 20].
	const float x = float(dist * c + float(d[0].as_float()));
	const float y = float(dist * s + float(d[1].as_float()));
	std::vector<variant> point;
	for(float v : {x, y}) {
		if(!fits_decimal(v)) {
			raise_unrepresentable_result(f.function_name(), a, v);
		}
		point.push_back(variant(truncated_decimal(v)));
	}
	return variant(&point);
}

// The two numbers are the least and greatest argument counts, with -1 for no upper limit; change
// them only together with the function's own indexing. The true flag of real_function marks the
// functions that read degrees: sin, cos and tan.
const function_table_entry math_table[] = {
    {"abs", 1, 1, plain_function<abs_function>, "abs(value) -> value: evaluates the absolute value of the value given"},
    {"sign", 1, 1, plain_function<sign_function>,
     "sign(value) -> value: evaluates to 1 if positive, -1 if negative, and 0 if 0"},
    {"median", 1, -1, plain_function<median_function>,
     "median(args...) -> value: evaluates to the median of the given arguments. If given a single "
     "argument list, will evaluate to the median of the member items."},
    {"min", 1, -1, plain_function<min_function>,
     "min(args...) -> value: evaluates to the minimum of the given arguments. If given a single "
     "argument list, will evaluate to the minimum of the member items."},
    {"max", 1, -1, plain_function<max_function>,
     "max(args...) -> value: evaluates to the maximum of the given arguments. If given a single "
     "argument list, will evaluate to the maximum of the member items."},
    {"wave", 1, 1, plain_function<wave_function>, "wave(int) -> int: a wave with a period of 1000 and height of 1000"},
    {"decimal", 1, 1, plain_function<decimal_function>, "decimal(value) -> decimal: converts the value to a decimal"},
    {"integer", 1, 1, plain_function<integer_function>, "integer(value) -> int: converts the value to an integer"},
    {"sin", 1, 1, plain_function<real_function<sin_of, true>>, "sin(x): Standard sine function."},
    {"cos", 1, 1, plain_function<real_function<cos_of, true>>, "cos(x): Standard cosine function."},
    {"tan", 1, 1, plain_function<real_function<tan_of, true>>, "tan(x): Standard tangent function."},
    {"asin", 1, 1, plain_function<real_function<asin_of, false>>, "asin(x): Standard arc sine function."},
    {"acos", 1, 1, plain_function<real_function<acos_of, false>>, "acos(x): Standard arc cosine function."},
    {"atan", 1, 1, plain_function<real_function<atan_of, false>>, "atan(x): Standard arc tangent function."},
    {"sinh", 1, 1, plain_function<real_function<sinh_of, false>>, "sinh(x): Standard hyperbolic sine function."},
    {"cosh", 1, 1, plain_function<real_function<cosh_of, false>>, "cosh(x): Standard hyperbolic cosine function."},
    {"tanh", 1, 1, plain_function<real_function<tanh_of, false>>, "tanh(x): Standard hyperbolic tangent function."},
    {"asinh", 1, 1, plain_function<real_function<asinh_of, false>>, "asinh(x): Standard arc hyperbolic sine function."},
    {"acosh", 1, 1, plain_function<real_function<acosh_of, false>>,
     "acosh(x): Standard arc hyperbolic cosine function."},
    {"atanh", 1, 1, plain_function<real_function<atanh_of, false>>,
     "atanh(x): Standard arc hyperbolic tangent function."},
    {"sqrt", 1, 1, plain_function<sqrt_function>, "sqrt(x): Returns the square root of x."},
    {"angle", 4, 4, plain_function<angle_function>,
     "angle(x1, y1, x2, y2) -> int: Returns the angle, from 0\u00b0, made by the line described by "
     "the two points (x1, y1) and (x2, y2)."},
    {"angle_delta", 2, 2, plain_function<angle_delta_function>,
     "angle_delta(a, b) -> int: Given two angles, returns the smallest rotation needed to make a "
     "equal to b."},
    {"orbit", 4, 4, plain_function<orbit_function>,
     "orbit(x, y, angle, dist) -> [x,y]: Returns the point as a list containing an x/y pair which is "
     "dist away from the point as defined by x and y passed in, at the angle passed in."},
    {"mod", 2, 2, plain_function<mod_function>, nullptr, IN_BUILTIN_MAP},
};
// The table is registered as a side effect of initialising this constant.
const int math_registered = register_function_table("core", math_table);
} // namespace
} // namespace game_logic
