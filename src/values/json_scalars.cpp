#include "values/json_scalars.hpp"

#include <algorithm>
#include <string>

#include "core/string_utils.hpp"

namespace json
{
namespace
{
// The four hexadecimal digits at p (before end), or -1.
long read_hex4(const char *p, const char *end)
{
	if(end - p < 4) {
		return -1;
	}
	long value = 0;
	for(int i = 0; i != 4; ++i) {
		const int digit = hex_digit_value(p[i]);
		if(digit < 0) {
			return -1;
		}
		value = value * 16 + digit;
	}
	return value;
}

// Writes the UTF-8 form of a code point at out; returns its length.
std::size_t write_utf8(char *out, unsigned long code)
{
	if(code < 0x80) {
		out[0] = static_cast<char>(code);
		return 1;
	}
	if(code < 0x800) {
		out[0] = static_cast<char>(0xC0 | (code >> 6));
		out[1] = static_cast<char>(0x80 | (code & 0x3F));
		return 2;
	}
	if(code < 0x10000) {
		out[0] = static_cast<char>(0xE0 | (code >> 12));
		out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
		out[2] = static_cast<char>(0x80 | (code & 0x3F));
		return 3;
	}
	out[0] = static_cast<char>(0xF0 | (code >> 18));
	out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
	out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
	out[3] = static_cast<char>(0x80 | (code & 0x3F));
	return 4;
}
} // namespace

void decode_escapes(std::string &s)
{
	std::string::size_type out = s.find('\\');
	if(out == std::string::npos) {
		return;
	}
	// The write index never passes the read pointer, since an escape is longer than what it
	// yields: six bytes become at most three, and a surrogate pair's twelve become four.
	char *const text = &s[0];
	const char *const end = text + s.size();
	for(const char *in = text + out; in != end;) {
		// A backslash that ends the text has nothing to escape and is kept.
		if(*in != '\\' || in + 1 == end) {
			text[out++] = *in++;
			continue;
		}
		const char escaped = in[1];
		in += 2;
		switch(escaped) {
		case 'n':
			text[out++] = '\n';
			break;
		case 't':
			text[out++] = '\t';
			break;
		case 'r':
			text[out++] = '\r';
			break;
		case 'b':
			text[out++] = '\b';
			break;
		case 'f':
			text[out++] = '\f';
			break;
		case 'u': {
			long code = read_hex4(in, end);
			if(code < 0) {
				text[out++] = 'u';
				break;
			}
			in += 4;
			if(code >= 0xD800 && code <= 0xDBFF && end - in >= 6 && in[0] == '\\' && in[1] == 'u') {
				// Unless a low surrogate follows, the read pointer stays put and the next escape
				// is decoded by itself.
				const long low = read_hex4(in + 2, end);
				if(low >= 0xDC00 && low <= 0xDFFF) {
					// D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
					code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
					in += 6;
				}
			}
			if(code >= 0xD800 && code <= 0xDFFF) {
				code = 0xFFFD;
			}
			out += write_utf8(text + out, static_cast<unsigned long>(code));
			break;
		}
		default:
			text[out++] = escaped;
			break;
		}
	}
	s.resize(out);
}

decimal read_scientific(const char *first, const char *mantissa_end, const char *last)
{
	const bool negative = *first == '-';
	std::string digits;
	long point = -1;
	for(const char *p = first + (negative ? 1 : 0); p != mantissa_end; ++p) {
		if(*p == '.') {
			point = static_cast<long>(digits.size());
		} else {
			digits += *p;
		}
	}
	if(point < 0) {
		point = static_cast<long>(digits.size());
	}
	// The sign is read without a test against last, so at least one character must follow the "e".
	const char *e = mantissa_end + 1;
	const bool negative_exponent = *e == '-';
	e += *e == '-' || *e == '+' ? 1 : 0;
	long exponent = 0;
	// Stopping here keeps the exponent at or below 999,999, however many digits follow.
	for(; e != last && exponent < 100000; ++e) {
		exponent = exponent * 10 + (*e - '0');
	}
	// Further than this the integer part saturates, or no digit reaches the
	// six decimal places.
	const long size = static_cast<long>(digits.size());
	point = std::max(-8L, std::min(size + 11, point + (negative_exponent ? -exponent : exponent)));
	std::string text = negative ? "-" : "";
	// For 1.5e3 the digits are 15 and the point moves from 1 to 4, giving 1500; for 1.5e-3 it
	// moves to -2, giving 0.0015.
	if(point <= 0) {
		text += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
	} else if(point >= size) {
		text += digits + std::string(static_cast<std::size_t>(point - size), '0');
	} else {
		text +=
		    digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
	}
	return decimal::from_string(text);
}
} // namespace json
