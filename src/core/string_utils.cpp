/*
 * Cuts, joins, wraps and cleans byte strings, keeping no state between calls. The splits at a
 * single character share one routine that trims pieces with strip, and split_into_int_vector
 * converts the pieces it yields. split_into_ints works on a raw pointer instead and allocates
 * nothing itself. printable_text walks its input from left to right and asks utf8_sequence_length
 * which high bytes may pass.
 */
#include "core/string_utils.hpp"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace
{
// The C library's classes are indexed by unsigned char; a plain char above
// 127 would be a negative index.
int byte(char c)
{
	return static_cast<unsigned char>(c);
}

// Where long is wider than int, strtol can return values an int cannot hold; they saturate here,
// so 3000000000 becomes INT_MAX.
int clamp_to_int(long v)
{
	if(v > INT_MAX) {
		return INT_MAX;
	}
	if(v < INT_MIN) {
		return INT_MIN;
	}
	return static_cast<int>(v);
}
} // namespace

bool c_isalnum(char c)
{
	return std::isalnum(byte(c)) != 0;
}
bool c_isalpha(char c)
{
	return std::isalpha(byte(c)) != 0;
}
bool c_isascii(char c)
{
	return byte(c) < 128;
}
bool c_isblank(char c)
{
	return c == ' ' || c == '\t';
}
bool c_iscntrl(char c)
{
	return std::iscntrl(byte(c)) != 0;
}
bool c_isdigit(char c)
{
	return c >= '0' && c <= '9';
}
bool c_isgraph(char c)
{
	return std::isgraph(byte(c)) != 0;
}
bool c_islower(char c)
{
	return std::islower(byte(c)) != 0;
}
bool c_isprint(char c)
{
	return std::isprint(byte(c)) != 0;
}
bool c_ispunct(char c)
{
	return std::ispunct(byte(c)) != 0;
}
bool c_isspace(char c)
{
	return std::isspace(byte(c)) != 0;
}
bool c_isupper(char c)
{
	return std::isupper(byte(c)) != 0;
}
bool c_isxdigit(char c)
{
	return std::isxdigit(byte(c)) != 0;
}
bool c_isnewline(char c)
{
	return c == '\n' || c == '\r';
}

int hex_digit_value(char c)
{
	if(c >= '0' && c <= '9') {
		return c - '0';
	}
	// Setting bit 0x20 maps 'A'-'F' onto 'a'-'f' and brings no other character into that range:
	// 'C' (0x43) becomes 'c' (0x63) and gives 12.
	const char lower = static_cast<char>(c | 0x20);
	return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}
bool is_whitespace(char c)
{
	return c_isnewline(c) || c_isspace(c);
}

std::string &strip(std::string &s)
{
	std::string::size_type first = 0;
	while(first != s.size() && is_whitespace(s[first])) {
		++first;
	}
	std::string::size_type last = s.size();
	while(last != first && is_whitespace(s[last - 1])) {
		--last;
	}
	// The tail goes first, since erasing the front would shift the text and make last stale. In a
	// text of whitespace alone, first and last both equal the size, and the second erase empties
	// it.
	s.erase(last);
	s.erase(0, first);
	return s;
}

// With the default flags "a, b,,c" gives "a", "b", "c"; with flags 0 it gives "a", " b", "" and
// "c".
void split(const std::string &s, std::vector<std::string> &res, char delim, int flags)
{
	const auto add_piece = [&](std::string::size_type begin, std::string::size_type end) {
		std::string piece = s.substr(begin, end - begin);
		if(flags & STRIP_SPACES) {
			strip(piece);
		}
		if(!(flags & REMOVE_EMPTY) || !piece.empty()) {
			res.push_back(std::move(piece));
		}
	};

	std::string::size_type start = 0;
	for(std::string::size_type i = 0; i != s.size(); ++i) {
		if(s[i] != delim) {
			continue;
		}
		add_piece(start, i);
		// This matters when delim is itself a space: a run of spaces then counts as one delimiter
		// instead of yielding empty pieces between them.
		if(flags & STRIP_SPACES) {
			while(i + 1 != s.size() && s[i + 1] == ' ') {
				++i;
			}
		}
		start = i + 1;
	}
	// The last piece has no delimiter behind it. An empty s also ends up here and gives one empty
	// piece, unless REMOVE_EMPTY is set.
	add_piece(start, s.size());
}

std::vector<std::string> split(const std::string &s, char delim, int flags)
{
	std::vector<std::string> res;
	split(s, res, delim, flags);
	return res;
}

std::vector<std::string> split(const std::string &s, const std::string &delim)
{
	std::vector<std::string> res;
	// find would match an empty delim at pos every time, and the loop below would never advance.
	if(delim.empty()) {
		for(char c : s) {
			res.emplace_back(1, c);
		}
		return res;
	}
	std::string::size_type pos = 0;
	for(auto found = s.find(delim); found != std::string::npos; found = s.find(delim, pos)) {
		res.push_back(s.substr(pos, found - pos));
		pos = found + delim.size();
	}
	res.push_back(s.substr(pos));
	return res;
}

const char *split_into_ints(const char *s, int *output, int *output_size)
{
	const int capacity = *output_size;
	int found = 0;
	for(;;) {
		char *end = nullptr;
		const long value = std::strtol(s, &end, 10);
		// Without digits strtol leaves end at s. That also ends the loop after a trailing comma:
		// "4," counts one number and returns the end of the text.
		if(end == s) {
			break;
		}
		// Numbers beyond the capacity are still parsed and counted, so the caller can learn how
		// much room it needs.
		if(found < capacity) {
			output[found] = clamp_to_int(value);
		}
		++found;
		s = end;
		if(*s != ',') {
			break;
		}
		++s;
	}
	*output_size = found;
	return s;
}

std::vector<int> split_into_int_vector(const std::string &s)
{
	std::vector<int> result;
	// Empty pieces are dropped before conversion, while a piece of letters stays as 0: "1,,x,3"
	// gives 1, 0, 3.
	for(const std::string &piece : split(s, ',', REMOVE_EMPTY | STRIP_SPACES)) {
		result.push_back(clamp_to_int(std::strtol(piece.c_str(), nullptr, 10)));
	}
	return result;
}

std::string wrap_at_spaces(const std::string &text, size_t columns)
{
	std::string out, line;
	std::istringstream lines(text);
	while(std::getline(lines, line)) {
		while(line.size() > columns) {
			// The search includes the position at columns itself, so a word that exactly fills the
			// line stays whole: "hello world" at 5 columns gives "hello" and "world".
			const size_t space = line.rfind(' ', columns);
			// Breaking at a space in position 0 would put out an empty line, so such a line is cut
			// at columns instead.
			const size_t cut = space == std::string::npos || space == 0 ? columns : space;
			out += line.substr(0, cut) + "\n";
			// The spaces at the break are dropped, so the next line does not begin with them.
			const size_t next = line.find_first_not_of(' ', cut);
			line.erase(0, next == std::string::npos ? line.size() : next);
		}
		out += line + "\n";
	}
	// Each line was given a line end, so the last one is taken off again; "a\n" comes back as "a".
	if(!out.empty()) {
		out.pop_back();
	}
	return out;
}

std::string join(const std::vector<std::string> &v, char separator)
{
	std::string result;
	for(std::vector<std::string>::size_type i = 0; i != v.size(); ++i) {
		if(i != 0) {
			result += separator;
		}
		result += v[i];
	}
	return result;
}

std::string join_ints(const int *ints, int size)
{
	std::string result;
	for(int i = 0; i < size; ++i) {
		if(i != 0) {
			result += ',';
		}
		result += std::to_string(ints[i]);
	}
	return result;
}

bool string_starts_with(const std::string &target, const std::string &prefix)
{
	return target.size() >= prefix.size() && target.compare(0, prefix.size(), prefix) == 0;
}

std::string string_remove_prefix(const std::string &target, const std::string &prefix)
{
	// substr would throw for a start beyond the end, so a target shorter than prefix gives an
	// empty string.
	return target.size() < prefix.size() ? std::string() : target.substr(prefix.size());
}

namespace
{
// The length of the well-formed UTF-8 sequence of more than one byte that
// starts at `at`, or 0 when none does.
size_t utf8_sequence_length(const std::string &text, size_t at)
{
	const unsigned char lead = static_cast<unsigned char>(text[at]);
	size_t length = 0;
	// These bounds apply to the second byte only. Narrowing them refuses overlong forms (after E0
	// and F0), surrogates (after ED) and code points above U+10FFFF (after F4).
	unsigned char low = 0x80, high = 0xbf;
	if(lead >= 0xc2 && lead <= 0xdf) {
		length = 2;
	} else if(lead >= 0xe0 && lead <= 0xef) {
		length = 3;
		low = lead == 0xe0 ? 0xa0 : 0x80;
		high = lead == 0xed ? 0x9f : 0xbf;
	} else if(lead >= 0xf0 && lead <= 0xf4) {
		length = 4;
		low = lead == 0xf0 ? 0x90 : 0x80;
		high = lead == 0xf4 ? 0x8f : 0xbf;
	}
	// A sequence cut short by the end of the text counts as none, which also keeps the loop below
	// within the text.
	if(length == 0 || at + length > text.size()) {
		return 0;
	}
	for(size_t i = 1; i < length; ++i) {
		const unsigned char c = static_cast<unsigned char>(text[at + i]);
		if(c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xbf)) {
			return 0;
		}
	}
	return length;
}
} // namespace

std::string printable_text(const std::string &text, bool keep_lines)
{
	static const char HEX[] = "0123456789ABCDEF";
	std::string out;
	out.reserve(text.size());
	for(size_t i = 0; i < text.size();) {
		const unsigned char c = static_cast<unsigned char>(text[i]);
		// A high byte that starts no valid sequence falls through to the escape, which consumes
		// just that byte: 0xC3 followed by 'A' becomes \xC3 and then A.
		if(c >= 0x80) {
			const size_t length = utf8_sequence_length(text, i);
			if(length != 0) {
				out.append(text, i, length);
				i += length;
				continue;
			}
		} else if((c >= 0x20 && c != 0x7f) || (keep_lines && (c == '\n' || c == '\t'))) {
			out += char(c);
			++i;
			continue;
		}
		out += "\\x";
		out += HEX[c >> 4];
		out += HEX[c & 15];
		++i;
	}
	return out;
}
