#pragma once
// The numeric built-ins: abs, sign, min, max, median, mod, wave, the number
// conversions, the circular, arc and hyperbolic functions, sqrt, and the
// screen-space angle functions angle, angle_delta and orbit.
//
// Their rounding is part of what scripts rely on: angles are degrees
// converted with the single-precision constant DEGREES_PER_RADIAN (not
// 180/pi), arguments pass through single precision where noted, and decimal
// results are truncated toward zero at six places. The build keeps plain
// IEEE double arithmetic (no contraction into fused multiply-adds, no
// fast-math), so every result is the same on every run.
//
// A result that is not a finite number or does not fit a decimal (sqrt(-1),
// asin(2), sinh(1000)) is a formula error naming the function, never a
// garbage number.

#include <string>
#include <vector>

#include "core/decimal.hpp"

class variant;

namespace game_logic
{
constexpr float DEGREES_PER_RADIAN = 57.29578f;

// Degrees (through single precision) to radians.
double degrees_to_radians(decimal degrees);

// True when the value is finite and its decimal (value times 1,000,000)
// fits the decimal's 64 bits.
bool fits_decimal(double value);
// The decimal of a value that fits_decimal, truncated toward zero.
decimal truncated_decimal(double value);
// The formula error for a result that does not fit: names the function, its
// arguments and what went wrong.
[[noreturn]] void raise_unrepresentable_result(const std::string &function, const std::vector<variant> &args,
                                               double value);
} // namespace game_logic
