#pragma once
// A signed fixed-point number with exactly six decimal places, held in one
// 64-bit integer: the number is raw / 1,000,000. All arithmetic is integer
// arithmetic; floating point is only used to convert from and to doubles.
// Overflow wraps (two's complement); nothing traps.

#include <cstdint>
#include <iosfwd>
#include <string>

class decimal
{
public:
	static constexpr int64_t DECIMAL_PRECISION = 1000000;

	constexpr decimal() : value_(0) {}
	explicit decimal(double value) : value_(static_cast<int64_t>(value * DECIMAL_PRECISION)) {}

	static constexpr decimal from_raw_value(int64_t raw) { return decimal(raw, raw_tag()); }
	static constexpr decimal from_int(int value) { return from_raw_value(int64_t(value) * DECIMAL_PRECISION); }
	// Never fails; text outside the accepted form still gives some value.
	static decimal from_string(const std::string &text);
	static decimal from_string(const char *begin, const char *end);

	constexpr int64_t value() const { return value_; }
	constexpr int64_t as_int() const { return value_ / DECIMAL_PRECISION; }
	constexpr double as_float() const { return double(value_) / double(DECIMAL_PRECISION); }

	constexpr decimal operator-() const { return from_raw_value(int64_t(0ULL - uint64_t(value_))); }
	decimal &operator+=(decimal o)
	{
		value_ = int64_t(uint64_t(value_) + uint64_t(o.value_));
		return *this;
	}
	decimal &operator-=(decimal o)
	{
		value_ = int64_t(uint64_t(value_) - uint64_t(o.value_));
		return *this;
	}
	decimal &operator*=(decimal o);
	// The divisor must not be zero unless the dividend is.
	decimal &operator/=(decimal o);

private:
	struct raw_tag {
	};
	constexpr decimal(int64_t raw, raw_tag) : value_(raw) {}
	int64_t value_;
};

inline decimal operator+(decimal a, decimal b)
{
	return a += b;
}
inline decimal operator-(decimal a, decimal b)
{
	return a -= b;
}
inline decimal operator*(decimal a, decimal b)
{
	return a *= b;
}
inline decimal operator/(decimal a, decimal b)
{
	return a /= b;
}

constexpr bool operator==(decimal a, decimal b)
{
	return a.value() == b.value();
}
constexpr bool operator!=(decimal a, decimal b)
{
	return a.value() != b.value();
}
constexpr bool operator<(decimal a, decimal b)
{
	return a.value() < b.value();
}
constexpr bool operator<=(decimal a, decimal b)
{
	return a.value() <= b.value();
}
constexpr bool operator>(decimal a, decimal b)
{
	return a.value() > b.value();
}
constexpr bool operator>=(decimal a, decimal b)
{
	return a.value() >= b.value();
}

// "%lld.%06lld" with trailing zeros removed, at least one fraction digit.
std::ostream &operator<<(std::ostream &s, decimal d);
// Writes the same text into buf (at least 32 bytes); returns its length.
int write_decimal(char *buf, decimal d);
