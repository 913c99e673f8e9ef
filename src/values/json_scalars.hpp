#pragma once
// The scalars of documents, read from the text the tokenizer delimits:
// string escapes and numbers. Every number token passes through the
// integer and exponent readers, so they are inline.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/decimal.hpp"

namespace json
{
// The escapes of JSON ("\n", "\t", "\r", "\b", "\f", "\uXXXX" with surrogate
// pairs) mean what they mean there; a backslash before any other character
// keeps that character, so "\\", "\"", "\'", "\~" and "\/" are the character
// itself. A "\u" without four hexadecimal digits is just "u"; a lone
// surrogate becomes U+FFFD. Decoding never lengthens the text, so it is done
// in place.
void decode_escapes(std::string &s);

// A signed 32-bit integer from a number token (digits after an optional
// "-"); out-of-range text saturates, a lone "-" is 0.
inline int read_int(const char *first, const char *last)
{
	const bool negative = first != last && *first == '-';
	const char *digits = first + (negative ? 1 : 0);
	if(last - digits <= 9) {
		// Nine digits cannot reach the limits.
		int value = 0;
		for(const char *p = digits; p != last; ++p) {
			value = value * 10 + (*p - '0');
		}
		return negative ? -value : value;
	}
	int64_t magnitude = 0;
	for(const char *p = digits; p != last; ++p) {
		magnitude = magnitude * 10 + (*p - '0');
		if(magnitude > int64_t(INT_MAX) + 1) {
			magnitude = int64_t(INT_MAX) + 1;
		}
	}
	if(negative) {
		return static_cast<int>(-magnitude);
	}
	return static_cast<int>(magnitude > INT_MAX ? INT_MAX : magnitude);
}

// The length of a JSON exponent ("e" or "E", an optional sign, digits) at
// p, or 0. The tokenizer ends a number before it.
inline std::size_t exponent_length(const char *p, const char *end)
{
	if(p == end || (*p != 'e' && *p != 'E')) {
		return 0;
	}
	const char *i = p + 1;
	if(i != end && (*i == '+' || *i == '-')) {
		++i;
	}
	if(i == end || *i < '0' || *i > '9') {
		return 0;
	}
	while(i != end && *i >= '0' && *i <= '9') {
		++i;
	}
	return static_cast<std::size_t>(i - p);
}

// A number with an exponent is a decimal: its digits are written out with
// the point moved, and read like any decimal (so it is cut to six places
// and saturates alike).
decimal read_scientific(const char *first, const char *mantissa_end, const char *last);
} // namespace json
