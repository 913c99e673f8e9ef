#include "values/geometry_values.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/filesystem.hpp"
#include "values/json_file.hpp"
#include "values/json_scalars.hpp"
#include "values/variant.hpp"

namespace
{
// A number token as the document reader reads it, truncated to an integer
// as check_coordinate does.
int64_t token_value(const std::string &token)
{
	const char *first = token.data(), *last = first + token.size();
	const size_t exponent = token.find_first_of("eE");
	if(exponent != std::string::npos) {
		return json::read_scientific(first, first + exponent, last).as_int();
	}
	if(token.find('.') != std::string::npos) {
		return decimal::from_string(first, last).as_int();
	}
	return json::read_int(first, last);
}

// The number as the document wrote it, where the reader saturated it: the
// first number in the holder's lines that reads as n, after the key for a
// map (`key` empty: any element of a list). Empty when the text is not to
// be had.
std::string written_number(const variant::debug_info &info, const std::string &key, int64_t n)
{
	// As the reader read it: the text in place of the document where there
	// is one, else the file through the module stack, else the path as named.
	std::string text = json::get_file_contents(*info.filename);
	if(text.empty() && !sys::read_file(*info.filename, text)) {
		return std::string();
	}
	size_t begin = 0;
	for(int line = 1; line < info.line && begin != std::string::npos; ++line) {
		begin = text.find('\n', begin);
		begin = begin == std::string::npos ? begin : begin + 1;
	}
	if(begin == std::string::npos) {
		return std::string();
	}
	size_t end = begin;
	for(int line = info.line; line <= std::max(info.line, info.end_line) && end != std::string::npos; ++line) {
		end = text.find('\n', end);
		end = end == std::string::npos ? end : end + 1;
	}
	const std::string lines = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
	const std::string number = "(-?[0-9]+(?:\\.[0-9]*)?(?:[eE][+-]?[0-9]+)?)";
	const std::regex pattern(key.empty() ? "(?:^|[\\[,\\s])" + number
	                                     : "(?:^|[^A-Za-z0-9_])[\"']?" + key + "[\"']?\\s*:\\s*" + number);
	for(std::sregex_iterator i(lines.begin(), lines.end(), pattern), last; i != last; ++i) {
		const std::string token = (*i)[1];
		if(token_value(token) == n) {
			return token;
		}
	}
	return std::string();
}

void check_coordinate(const variant &value, const variant &holder, const std::string &what, const std::string &key)
{
	// A decimal is truncated as as_int() does, before it could wrap.
	const int64_t n = value.is_decimal() ? value.as_decimal().as_int() : int64_t(value.as_int());
	if(n >= -MAX_DOCUMENT_COORDINATE && n <= MAX_DOCUMENT_COORDINATE) {
		return;
	}
	const variant::debug_info *info = holder.get_debug_info();
	const bool placed = info && info->filename;
	// The reader stops a number's integer part at the limits of an int: the
	// message quotes what was written, or, from a document read without
	// positions, says that it may have been more.
	const bool held = n == INT_MAX || n == -INT_MAX || n == INT_MIN;
	std::string written = placed && held ? written_number(*info, key, n) : std::string();
	if(written.empty()) {
		written = std::to_string(n) + (held ? (n < 0 ? " or less" : " or more") : "");
	}
	ASSERT_MSG(false, "Coordinate out of range: ", what, " is ", written, ", beyond +/-", MAX_DOCUMENT_COORDINATE,
	           placed ? " at " + info->message() : std::string());
}
} // namespace

int document_coordinate(const variant &node, const std::string &key, int fallback)
{
	const variant value = node[key];
	if(value.is_null()) {
		return fallback;
	}
	check_coordinate(value, node, key, key);
	return value.as_int();
}

rect document_rect(const variant &v, const std::string &what)
{
	for(const variant &item : v.as_list()) {
		check_coordinate(item, v, what, std::string());
	}
	return rect_from_variant(v);
}

point point_from_variant(const variant &v)
{
	return point(v.as_list_int());
}

rect rect_from_variant(const variant &v)
{
	return rect(v.as_list_int());
}

variant point_to_variant(const point &p)
{
	std::vector<variant> items = {variant(p.x), variant(p.y)};
	return variant(&items);
}

variant rect_to_variant(const rect &r)
{
	std::vector<variant> items = {variant(r.x()), variant(r.y()), variant(int(int64_t(r.x2()) - 1)),
	                              variant(int(int64_t(r.y2()) - 1))};
	return variant(&items);
}
