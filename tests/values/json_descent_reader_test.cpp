#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_records.hpp"

namespace
{
using json::JSON_PARSE_PLAIN;
using json::JSON_PARSE_PREPROCESS;

// Everything a reader decides about a value, written out: kinds, texts,
// key order, the position of every string, list and map, the room of every
// list and map, and which strings show one record (numbered in the order
// met) with which reading and share count.
class value_description
{
public:
	std::string operator()(const variant &v)
	{
		text_.clear();
		records_.clear();
		describe(v);
		return text_;
	}

private:
	void position(const variant &v)
	{
		const variant::debug_info *info = v.get_debug_info();
		if(info == nullptr) {
			text_ += "@-";
			return;
		}
		text_ += "@" + *info->filename + ":" + std::to_string(info->line) + ":" + std::to_string(info->column) + "-" +
		         std::to_string(info->end_line) + ":" + std::to_string(info->end_column);
	}
	void describe(const variant &v)
	{
		text_ += variant_type_to_string(v.type()) + " ";
		if(v.is_string()) {
			const variant_string *record = variant_access::string(v);
			const auto seen = records_.emplace(record, records_.size()).first;
			text_ += "'" + v.as_string() + "' #" + std::to_string(seen->second) +
			         " reading=" + std::to_string(variant_access::reading(v)) +
			         " shares=" + std::to_string(record->refcount) + (record->translated() ? " translated" : "");
			position(v);
		} else if(v.is_list()) {
			const variant_list *record = variant_access::list(v);
			text_ += "room=" + std::to_string(record->elements.capacity());
			position(v);
			text_ += "[";
			for(const variant *e = record->begin; e != record->end; ++e) {
				describe(*e);
				text_ += ", ";
			}
			text_ += "]";
		} else if(v.is_map()) {
			const variant_map_type &map = v.as_map();
			text_ += "room=" + std::to_string(map.capacity()) + (map.is_tree() ? " tree" : "");
			position(v);
			text_ += "{";
			for(const auto &entry : map) {
				describe(entry.first);
				text_ += ": ";
				describe(entry.second);
				text_ += ", ";
			}
			text_ += "}";
		} else {
			text_ += v.string_cast();
		}
		text_ += "\n";
	}

	std::string text_;
	std::map<const variant_string *, std::size_t> records_;
};

// A reading's description, or its error text.
template <typename Read> std::string outcome(Read read)
{
	try {
		return value_description()(read());
	} catch(const json::parse_error &e) {
		return "error: " + e.error_message();
	}
}

// Where two descriptions first part: "" when they agree.
std::string first_difference(const std::string &a, const std::string &b)
{
	const auto parted = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
	if(parted.first == a.end() && parted.second == b.end()) {
		return "";
	}
	const std::size_t line_start = a.rfind('\n', std::size_t(parted.first - a.begin()));
	const std::size_t from = line_start == std::string::npos ? 0 : line_start + 1;
	return "\n  one:   " + a.substr(from, a.find('\n', from) - from) +
	       "\n  other: " + b.substr(from, b.find('\n', from) - from);
}

std::string by_general_reader(const std::string &doc, json::JSON_PARSE_OPTIONS options)
{
	return outcome([&]() { return json::readers::read_general(doc, "descent.cfg", options, nullptr, nullptr); });
}

// Reads the document as parse does and with the general reader alone, and
// whether the descent takes it; both readings must be alike.
void expect_read_alike(const std::string &doc, json::JSON_PARSE_OPTIONS options, bool taken)
{
	SCOPED_TRACE(doc.substr(0, 200));
	variant common;
	EXPECT_EQ(json::readers::read_common(doc, "descent.cfg", options, &common), taken);
	const std::string general = by_general_reader(doc, options);
	if(taken) {
		EXPECT_EQ(first_difference(value_description()(common), general), "");
	} else {
		EXPECT_TRUE(common.is_null());
	}
	EXPECT_EQ(
	    first_difference(outcome([&]() { return json::parse_internal(doc, "descent.cfg", options, nullptr, nullptr); }),
	                     general),
	    "");
}

// Objects of n keys k<i * stride % n> (three digits, so that the numbers'
// order is the keys'), each member's value a list, a map or
// a number by the key; a repeat of key `repeated` in place of member
// `repeat_at`.
std::string members(int n, int stride, int repeat_at = -1, int repeated = 0)
{
	std::string text = "{";
	for(int i = 0; i != n; ++i) {
		const int k = i == repeat_at ? repeated : i * stride % n;
		text += "\n  k" + std::to_string(1000 + k).substr(1) + ": " +
		        (k % 3 == 0   ? "[" + std::to_string(k) + ", {b: 'k1', a: k2}]"
		         : k % 3 == 1 ? "{y: 1, x: {}}"
		                      : std::to_string(k)) +
		        ",";
	}
	return text + "}";
}

// Many objects repeating a few types, tags and keys, some on lines longer
// than a shared record can number from its first reading.
std::string repeating_document(std::size_t long_line)
{
	static const char *const WORDS[] = {"frog", "ant", "door", "key_of_the_long_name", "torch"};
	std::string doc = "{\"character\": [\n";
	for(unsigned i = 0; i != 60; ++i) {
		doc += "  {\"type\": \"" + std::string(WORDS[i % 5]) + "\", \"x\": " + std::to_string(i * 37 % 1000) +
		       ", \"label\": \"_" + std::to_string(i) + "\", \"tags\": [\"" + WORDS[i * 3 % 5] + "\", " + WORDS[i % 4] +
		       "], \"vars\": {\"name\": '" + WORDS[(i + 1) % 5] + "'}}" + (i % 7 == 6 ? "" : ",");
		doc += i % 7 == 6 ? ",\n" + std::string(long_line, ' ') : "";
	}
	return doc + "]}";
}

// The descent reads what it handles as the general reader does: kinds,
// texts, key orders, positions, room and shared records, whatever the
// order and number of keys, the white space, comments and line breaks.
TEST(JsonDescentReader, ReadsAsTheGeneralReader)
{
	const std::string documents[] = {
	    "{}",
	    "[]",
	    " \n\t# comment\n  { } \n",
	    "[1, -2, 0, -0, 2147483647, 2147483648, -2147483649, 123456789012, 3.25, -0.5, 12.0000009, 1e3, -2.5E-2, "
	    "7e+1, 1.5e400, true, false, null,]",
	    "{a: 'single', \"b\": \"double\", c: word, d: ~trans~, e: 'esc\\n\\u00e9\\'', f: '', g: \"\", h: ~~,}",
	    "[a, 'a', \"a\", ~a~, 'a\\u0062', 'ab', ab, ab, [ab, 'ab'], {ab: ab}, '', '']",
	    "{\n  list: [1, [2, [3, {}]], {x: [], y: {z: 'deep'}}],\n  // c\n  map: {inner: {a: 1}},\n  /* block\n "
	    "comment */ s: 'two\nlines',\n  t: 'after',\r\n  u: [\n'x', {v: 'y'}\n]\n}\n",
	    "[{a: 1}, {b: [{c: {d: [[[]]]}}]}, [{}, [], {e: {}}]]",
	    std::string("['a\0b', {'\0': 1}]", 17),
	    "{'@key': 1}",
	    "['@flatten', '@eval 1', '\\\\at', {v: '@x', w: '\\\\y'}]",
	    members(1, 1),
	    members(10, 1),
	    members(10, 3),
	    members(10, 9),
	    members(40, 7),
	    members(63, 62),
	    members(64, 63),
	    members(64, 1),
	    members(70, 1),
	    members(130, 1),
	    repeating_document(0),
	    repeating_document(1100),
	    repeating_document(5000),
	};
	for(const std::string &doc : documents) {
		const bool directive_key = doc.find("'@key'") != std::string::npos;
		expect_read_alike(doc, JSON_PARSE_PLAIN, !directive_key);
		const bool directive =
		    directive_key || doc.find("'@") != std::string::npos || doc.find("'\\\\") != std::string::npos;
		expect_read_alike(doc, JSON_PARSE_PREPROCESS, !directive);
	}
}

// What the descent leaves to the general reader, which then reads the
// document from its start: every error, with the general reader's text and
// position and its first error of several; keys that may be directives,
// directives where preprocessing is on, keys out of order beyond a small
// map's size, deep nesting, values that are not lists or maps.
TEST(JsonDescentReader, LeavesTheRestToTheGeneralReader)
{
	const struct {
		std::string doc;
		json::JSON_PARSE_OPTIONS options;
	} cases[] = {
	    {"", JSON_PARSE_PLAIN},
	    {"  ", JSON_PARSE_PLAIN},
	    {"'top'", JSON_PARSE_PLAIN},
	    {"12", JSON_PARSE_PLAIN},
	    {"[1] 2", JSON_PARSE_PLAIN},
	    {"{}}", JSON_PARSE_PLAIN},
	    {"[1", JSON_PARSE_PLAIN},
	    {"{a: 1", JSON_PARSE_PLAIN},
	    {"{a: 1,", JSON_PARSE_PLAIN},
	    {"{a}", JSON_PARSE_PLAIN},
	    {"{a 1}", JSON_PARSE_PLAIN},
	    {"{a:}", JSON_PARSE_PLAIN},
	    {"{1: 2}", JSON_PARSE_PLAIN},
	    {"{true: 2}", JSON_PARSE_PLAIN},
	    {"{null: 2}", JSON_PARSE_PLAIN},
	    {"{[1]: 2}", JSON_PARSE_PLAIN},
	    {"{,}", JSON_PARSE_PLAIN},
	    {"[,1]", JSON_PARSE_PLAIN},
	    {"[1,,2]", JSON_PARSE_PLAIN},
	    {"[1 2]", JSON_PARSE_PLAIN},
	    {"[1}", JSON_PARSE_PLAIN},
	    {"{a: 1]", JSON_PARSE_PLAIN},
	    {"[1e]", JSON_PARSE_PLAIN},
	    {"[-e5]", JSON_PARSE_PLAIN},
	    {"[-]", JSON_PARSE_PLAIN},
	    {"[.5, -.5, 1.]", JSON_PARSE_PLAIN},
	    {"[+1]", JSON_PARSE_PLAIN},
	    {"[1.2.3]", JSON_PARSE_PLAIN},
	    {"[--1]", JSON_PARSE_PLAIN},
	    {"[12abc]", JSON_PARSE_PLAIN},
	    {"{a: 'open", JSON_PARSE_PLAIN},
	    {"[1, /* open", JSON_PARSE_PLAIN},
	    {"[1] /* open", JSON_PARSE_PLAIN},
	    {std::string("[1,\0]", 5), JSON_PARSE_PLAIN},
	    {"{a: 1, 'a': 2}", JSON_PARSE_PLAIN},
	    {"{\n  b: 1,\n  a: 2,\n  b: [}", JSON_PARSE_PLAIN},
	    {"[{x: {y: 1, z: 2, y: 2}}, 1 2]", JSON_PARSE_PLAIN},
	    {members(10, 1, 5, 4), JSON_PARSE_PLAIN},
	    {members(10, 3, 7, 9), JSON_PARSE_PLAIN},
	    {members(70, 1, 69, 68), JSON_PARSE_PLAIN},
	    {members(65, 64), JSON_PARSE_PLAIN},
	    {members(70, 9), JSON_PARSE_PLAIN},
	    {"{'@base': 1, b: 2}", JSON_PARSE_PLAIN},
	    {"{'\\\\u0040x': 1}", JSON_PARSE_PLAIN},
	    {"{b: {'@c': 1}}", JSON_PARSE_PLAIN},
	    {"[{'@base': {t: 1}}, {a: 1}, '@flatten', [2, 3]]", JSON_PARSE_PREPROCESS},
	    {"{x: {'@base': 1, b: 2}}", JSON_PARSE_PREPROCESS},
	    {"{a: [1, '@flatten']}", JSON_PARSE_PREPROCESS},
	    {"{a: {b: '@unknown directive'}}", JSON_PARSE_PREPROCESS},
	    {"{a: '\\\\u0040flatten'}", JSON_PARSE_PREPROCESS},
	    {"{'@macro m': [1], a: {'@call': 'm'}}", JSON_PARSE_PREPROCESS},
	    {std::string(101, '[') + std::string(101, ']'), JSON_PARSE_PLAIN},
	    {"{a:" + std::string(100, '{') + std::string(101, '}'), JSON_PARSE_PLAIN},
	    {std::string(1001, '['), JSON_PARSE_PLAIN},
	};
	for(const auto &c : cases) {
		expect_read_alike(c.doc, c.options, false);
	}
	// Nesting just within the descent's depth is its own.
	expect_read_alike(std::string(100, '[') + std::string(100, ']'), JSON_PARSE_PLAIN, true);
}
} // namespace

namespace
{
// The descent scans strings sixteen bytes at a time: a quote, an escape or a
// newline must be found wherever it falls in a block, in keys, members'
// values and elements alike.
TEST(JsonDescentReader, StringsStopWhereverTheirEndFalls)
{
	for(int before = 0; before != 40; ++before) {
		const std::string run = std::string(before, 'a');
		const std::string tail = std::string(39 - before, 'b');
		const std::string doc = "{\"k" + run + "\\\"" + tail + "\": \"" + run + "\\n\\\\" + tail + "\", '" + run +
		                        "': ['" + run + "\n" + tail + "', \"" + run + "'\" , ~" + run + "~], z: 1}";
		expect_read_alike(doc, JSON_PARSE_PLAIN, true);
	}
}
} // namespace
