/*
 * Parses, multiplies, divides and prints fixed-point numbers in integer arithmetic. Multiplying
 * and dividing work on unsigned magnitudes and put the sign back at the end, so lost digits are
 * cut towards zero for either sign.
 */
#include "core/decimal.hpp"

#include <cstdio>
#include <ostream>

namespace
{
// Magnitudes are computed in unsigned arithmetic so that the most negative
// raw value does not trap.
uint64_t magnitude(int64_t v)
{
	return v < 0 ? 0ULL - uint64_t(v) : uint64_t(v);
}

int64_t with_sign(uint64_t mag, bool negative)
{
	return int64_t(negative ? 0ULL - mag : mag);
}

// A base-10 integer saturating at INT32_MAX, as integer parts are read.
const char *read_int_part(const char *p, const char *end, int64_t &out)
{
	int64_t v = 0;
	for(; p != end && *p >= '0' && *p <= '9'; ++p) {
		// Once saturated, digits are still consumed, so that the caller finds the point.
		if(v < 2147483647) {
			v = v * 10 + (*p - '0');
			if(v > 2147483647) {
				v = 2147483647;
			}
		}
	}
	out = v;
	return p;
}
} // namespace

decimal decimal::from_string(const std::string &text)
{
	return from_string(text.data(), text.data() + text.size());
}

decimal decimal::from_string(const char *p, const char *end)
{
	bool negative = false;
	if(p != end && *p == '-') {
		negative = true;
		++p;
	}
	int64_t integer = 0;
	p = read_int_part(p, end, integer);

	int64_t fraction = 0;
	if(p != end) {
		++p; // the decimal point
		int digits = 0;
		for(; p != end && *p >= '0' && *p <= '9'; ++p) {
			if(digits < 6) {
				fraction = fraction * 10 + (*p - '0');
			}
			++digits;
		}
		// Pads to six places: ".5" gives 5, then 500000. Digits after the sixth were read but left
		// out of the value.
		for(; digits < 6; ++digits) {
			fraction *= 10;
		}
	}
	const int64_t raw = integer * DECIMAL_PRECISION + fraction;
	return from_raw_value(negative ? -raw : raw);
}

decimal &decimal::operator*=(decimal o)
{
	const uint64_t a = magnitude(value_), b = magnitude(o.value_);
	const uint64_t ai = a / DECIMAL_PRECISION, af = a % DECIMAL_PRECISION;
	const uint64_t bi = b / DECIMAL_PRECISION, bf = b % DECIMAL_PRECISION;
	// Splitting off the integer parts keeps the product of the raw values from overflowing early.
	// 2.5 * 1.5 adds 2000000 + 1000000 + 500000 + 250000 = 3750000.
	const uint64_t product = ai * bi * DECIMAL_PRECISION + ai * bf + af * bi + (af * bf) / DECIMAL_PRECISION;
	value_ = with_sign(product, (value_ < 0) != (o.value_ < 0));
	return *this;
}

decimal &decimal::operator/=(decimal o)
{
	// Zero must leave here: the scaling loop below could never bring it up.
	if(value_ == 0) {
		return *this;
	}
	uint64_t a = magnitude(value_);
	int shift = 0;
	while(a < 10000000000000ULL) {
		a *= 10;
		++shift;
	}
	uint64_t b = magnitude(o.value_);
	while(b > uint64_t(DECIMAL_PRECISION)) {
		b /= 10;
		++shift;
	}
	// The raw quotient needs six factors of ten, and `shift` counts those gained. For 1 / 3 the
	// dividend gains seven and the divisor loses one digit, so 10000000000000 / 300000 = 33333333
	// with shift 8, cut twice to 333333.
	uint64_t q = a / b;
	for(; shift > 6; --shift) {
		q /= 10;
	}
	for(; shift < 6; ++shift) {
		q *= 10;
	}
	value_ = with_sign(q, (value_ < 0) != (o.value_ < 0));
	return *this;
}

int write_decimal(char *buf, decimal d)
{
	const int64_t raw = d.value();
	const long long integer = static_cast<long long>(raw / decimal::DECIMAL_PRECISION);
	const long long fraction = static_cast<long long>(magnitude(raw) % decimal::DECIMAL_PRECISION);
	// -0.5 has integer part 0, which prints no minus of its own.
	const char *sign = (raw < 0 && raw > -decimal::DECIMAL_PRECISION) ? "-" : "";
	int len = std::snprintf(buf, 32, "%s%lld.%06lld", sign, integer, fraction);
	// Stops at the digit after the point: "2.000000" becomes "2.0".
	while(len > 0 && buf[len - 1] == '0' && buf[len - 2] != '.') {
		buf[--len] = '\0';
	}
	return len;
}

std::ostream &operator<<(std::ostream &s, decimal d)
{
	char buf[32];
	const int len = write_decimal(buf, d);
	return s.write(buf, len);
}
