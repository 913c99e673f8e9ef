#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/filesystem.hpp"
#include "support/system_tools.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace
{
using json::JSON_PARSE_PLAIN;
using json::JSON_PARSE_PREPROCESS;

// Members and elements without the value operations.
const variant &member(const variant &map, const std::string &key)
{
	return map.as_map().at(variant(key));
}
const variant &element(const variant &list, int index)
{
	return list.element_range().first[index];
}

std::string read(const std::string &text, json::JSON_PARSE_OPTIONS options = JSON_PARSE_PREPROCESS)
{
	return json::parse(text, options).write_json(false);
}

std::string error_of(const std::string &text, json::JSON_PARSE_OPTIONS options = JSON_PARSE_PREPROCESS)
{
	try {
		return "no error: " + read(text, options);
	} catch(const json::parse_error &e) {
		return e.error_message();
	}
}

TEST(JsonParser, Values)
{
	const struct {
		std::string text;
		std::string json;
	} cases[] = {
	    {"42", "42"},
	    {"abc", "\"abc\""},
	    {"'x'", "\"x\""},
	    {"{}", "{}"},
	    {"[]", "[]"},
	    {"[1,]", "[1]"},
	    {"{a:1,}", "{\"a\":1}"},
	    {"{x: 1.50, y: -3, z: -.5}", "{\"x\":1.5,\"y\":-3,\"z\":-0.5}"},
	    {"99999999999", "2147483647"},
	    {"-99999999999", "-2147483648"},
	    {"[2147483647, -2147483648, 2147483648, -0, -]", "[2147483647,-2147483648,2147483647,0,0]"},
	    {"[3., .25, 7.0000001]", "[3.0,0.25,7.0]"},
	    {"[true, false, null, True, nullx]", "[true,false,null,\"True\",\"nullx\"]"},
	    {"{\"a\": {\"b\": [1, {\"c\": []}]}}", "{\"a\":{\"b\":[1,{\"c\":[]}]}}"},
	    {"['a\\nb', 'a\\tb', 'a\\\\b', 'it\\'s', \"q\\\"\", 'x\\\\\\n']",
	     "[\"a\\nb\",\"a\\tb\",\"a\\\\b\",\"it's\",\"q\\\"\",\"x\\\\\\n\"]"},
	    {"# comment\n/* block /* nested */ */ [1, // line\n 2]", "[1,2]"},
	    {"{key_1: value, 'k 2': \"v\", ~k3~: ~t~}", "{\"k 2\":\"v\",\"k3\":~t~,\"key_1\":\"value\"}"},
	    {std::string("'a\0b'", 5), "\"a\\u0000b\""},
	    {"\xef\xbb\xbf", "error"},
	};
	for(const auto &c : cases) {
		if(c.json == "error") {
			EXPECT_THROW(json::parse(c.text), json::parse_error) << c.text;
		} else {
			EXPECT_EQ(read(c.text), c.json) << c.text;
		}
	}
}

TEST(JsonParser, PlainJsonReadsAsJson)
{
	// Documents in the common subset of JSON and the engine's notation.
	const char *const docs[] = {
	    "{\"id\": \"level\", \"dims\": [0, 0, 800, 600], \"objs\": [{\"type\": \"frog\", \"x\": -12, \"ok\": true}]}",
	    "[null, true, false, 0, -1, 1.5, \"\", \"x y\", [], {}, [[]], {\"a\": {}}]",
	    "  {\"a\\\"b\": \"c\\\\d\", \"e\": \"\\/\"}  ",
	};
	const char *const expected[] = {
	    "{\"dims\":[0,0,800,600],\"id\":\"level\",\"objs\":[{\"ok\":true,\"type\":\"frog\",\"x\":-12}]}",
	    "[null,true,false,0,-1,1.5,\"\",\"x y\",[],{},[[]],{\"a\":{}}]",
	    "{\"a\\\"b\":\"c\\\\d\",\"e\":\"/\"}",
	};
	for(int i = 0; i != 3; ++i) {
		EXPECT_EQ(read(docs[i], JSON_PARSE_PLAIN), expected[i]) << docs[i];
		// Written text reads back to the same value.
		EXPECT_EQ(json::parse(read(docs[i]), JSON_PARSE_PLAIN), json::parse(docs[i], JSON_PARSE_PLAIN));
	}
}

// What standard JSON means by its escapes and exponents, the reader means
// too; values beyond what the engine's numbers hold saturate or are cut to
// six decimal places.
TEST(JsonParser, StandardEscapesAndExponents)
{
	const struct {
		std::string text;
		std::string value;
	} strings[] = {
	    {R"("\t\r\b\f\n\/")", "\t\r\b\f\n/"},
	    {R"("\u0041\u00e9\u20AC\ud83d\ude00")", "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
	    {R"("\u0000")", std::string(1, '\0')},
	    // A lone surrogate cannot be written in UTF-8.
	    {R"("\ud800x\udc00")", "\xef\xbf\xbdx\xef\xbf\xbd"},
	    // Without four hexadecimal digits "\u" is the letter, as before.
	    {R"("\u12" )", "u12"},
	    {R"("\uZZZZ")", "uZZZZ"},
	    {R"("\q\'")", "q'"},
	};
	for(const auto &c : strings) {
		for(const auto options : {JSON_PARSE_PLAIN, JSON_PARSE_PREPROCESS}) {
			EXPECT_EQ(json::parse(c.text, options).as_string(), c.value) << c.text;
		}
	}

	const struct {
		std::string text;
		std::string json;
	} numbers[] = {
	    {"[1e5, 1E+2, -2.5e-3, 1.5e1, 12.3456789e2, 0e400]", "[100000.0,100.0,-0.0025,15.0,1234.56789,0.0]"},
	    {"[1e-7, 1e400, -1e400, 5e-400]", "[0.0,2147483647.0,-2147483647.0,0.0]"},
	    {"{\"a\": 2e0}", "{\"a\":2.0}"},
	};
	for(const auto &c : numbers) {
		EXPECT_EQ(read(c.text, JSON_PARSE_PLAIN), c.json) << c.text;
	}
}

TEST(JsonParser, SyntaxErrors)
{
	const struct {
		std::string text;
		std::string error;
	} cases[] = {
	    {"", "PARSE ERROR: : line 1 col 2: Unexpected end of input"},
	    {"# only\n// comments", "PARSE ERROR: : line 2 col 13: Unexpected end of input"},
	    {"[,1]", "PARSE ERROR: : line 1 col 3: Unexpected ,"},
	    {"[1,,2]", "PARSE ERROR: : line 1 col 5: Unexpected ,"},
	    {"[1 2]", "PARSE ERROR: : line 1 col 5: Unexpected characters, when expecting a ','"},
	    {"{a}", "PARSE ERROR: : line 1 col 4: Unexpected characters, when expecting a ':'"},
	    {"{a:}", "PARSE ERROR: : line 1 col 5: Unexpected }"},
	    {"{1:2}", "PARSE ERROR: : line 1 col 3: Unexpected value in object"},
	    {"{[1]:2}", "PARSE ERROR: : line 1 col 3: Unexpected ["},
	    {"{{}}", "PARSE ERROR: : line 1 col 3: Unexpected {"},
	    {":", "PARSE ERROR: : line 1 col 2: Unexpected :"},
	    {"[1}", "PARSE ERROR: : line 1 col 4: Unexpected }"},
	    {"{a:1]", "PARSE ERROR: : line 1 col 6: Unexpected ]"},
	    {"[1] 2", "PARSE ERROR: : line 1 col 6: Unexpected characters at end of input"},
	    {"{}}", "PARSE ERROR: : line 1 col 4: Unexpected characters at end of input"},
	    {"[1", "PARSE ERROR: : line 1 col 4: Unexpected end of input"},
	    {"{a:1, 'a':2}", "PARSE ERROR: : line 1 col 9: Repeated attribute: \"a\""},
	    {"{\n  a: 1,\n  a: 2}", "PARSE ERROR: : line 3 col 4: Repeated attribute: \"a\""},
	    {"{x: {y: 1, y: 2}}", "PARSE ERROR: : line 1 col 13: Repeated attribute: \"y\""},
	    {"[1e]", "PARSE ERROR: : line 1 col 4: Unexpected characters, when expecting a ','"},
	    {"[1e+]", "PARSE ERROR: : line 1 col 4: Unexpected characters, when expecting a ','"},
	    {"[-e5]", "PARSE ERROR: : line 1 col 4: Unexpected characters, when expecting a ','"},
	    {"[+1]", "PARSE ERROR: : line 1 col 3: Unexpected character found"},
	    {"[1.2.3]", "PARSE ERROR: : line 1 col 6: Two decimal points found in number"},
	    {"\n\n  --1", "PARSE ERROR: : line 3 col 5: - found in illegal position in number"},
	    {"{a: 'open", "PARSE ERROR: : line 1 col 7: Unexpected end of file while parsing string"},
	    {"[1, /* open", "PARSE ERROR: : line 1 col 6: Unexpected end of file while parsing string"},
	    {std::string("[1,\0]", 5), "PARSE ERROR: : line 1 col 5: Unexpected character found"},
	    {"[\r\n1 1]", "PARSE ERROR: : line 2 col 4: Unexpected characters, when expecting a ','"},
	    {"['\\'']x", "PARSE ERROR: : line 1 col 8: Unexpected characters at end of input"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(error_of(c.text), c.error) << c.text;
	}
}

TEST(JsonParser, ErrorFields)
{
	try {
		json::parse_internal("[1 2]", "doc.cfg", JSON_PARSE_PLAIN, nullptr, nullptr);
		FAIL() << "no error";
	} catch(const json::parse_error &e) {
		EXPECT_EQ(e.message, "Unexpected characters, when expecting a ','");
		EXPECT_EQ(e.file_name, "doc.cfg");
		EXPECT_EQ(e.line_number, 1);
		EXPECT_EQ(e.column_number, 5);
	}
	EXPECT_EQ(json::parse_error("m").error_message(), "PARSE ERROR: : m");
	EXPECT_EQ(json::line_of_offset("a\nb\nc", 4), 3);
	EXPECT_EQ(json::column_of_offset("a\nb\nc", 4), 2);
	EXPECT_EQ(json::column_of_offset("ab", 0), 2);
	EXPECT_EQ(json::column_of_offset("a\n", 1), 1);
}

// Code that only knows std::exception reads the whole error text, as the
// fields say it when asked.
TEST(JsonParser, ErrorIsAStandardException)
{
	try {
		json::parse_internal("[1 2]", "doc.cfg", JSON_PARSE_PLAIN, nullptr, nullptr);
		FAIL() << "no error";
	} catch(const std::exception &e) {
		EXPECT_STREQ(e.what(), "PARSE ERROR: doc.cfg: line 1 col 5: Unexpected characters, when expecting a ','");
	}
	json::parse_error relabelled("m");
	relabelled.file_name = "other.cfg";
	EXPECT_STREQ(relabelled.what(), "PARSE ERROR: other.cfg: m");
}

TEST(JsonParser, EveryTruncationFailsCleanly)
{
	const std::string doc = "{a: [1, 2.5, 'x\\'y', ~t~], /* c */ b: {c: null, d: true}, # x\n e: -3}";
	ASSERT_NO_THROW(json::parse(doc));
	for(std::string::size_type n = 0; n < doc.size(); ++n) {
		EXPECT_THROW(json::parse(doc.substr(0, n)), json::parse_error) << doc.substr(0, n);
	}
}

TEST(JsonParser, NestingDepthIsLimited)
{
	const int limit = json::MAX_NESTING_DEPTH;
	const std::string ok = std::string(limit, '[') + std::string(limit, ']');
	EXPECT_EQ(json::parse(ok).num_elements(), 1);
	EXPECT_EQ(error_of(std::string(limit + 1, '[')), "PARSE ERROR: : line 1 col " + std::to_string(limit + 2) +
	                                                     ": Document nested too deeply: more than 1000 lists and maps");
	std::string objects;
	for(int i = 0; i <= limit; ++i) {
		objects += "{a:";
	}
	EXPECT_NE(error_of(objects).find("nested too deeply"), std::string::npos);
	EXPECT_THROW(json::parse(std::string(1000000, '[')), json::parse_error);
}

TEST(JsonParser, Positions)
{
	const variant doc =
	    json::parse_internal("{\n  a: 'hi',\n  l: [x, {}],\n}", "pos.cfg", JSON_PARSE_PLAIN, nullptr, nullptr);
	const auto position = [](const variant &v) {
		const variant::debug_info *info = v.get_debug_info();
		if(!info) {
			return std::string("none");
		}
		return *info->filename + " " + std::to_string(info->line) + ":" + std::to_string(info->column) + "-" +
		       std::to_string(info->end_line) + ":" + std::to_string(info->end_column);
	};
	EXPECT_EQ(position(doc), "pos.cfg 1:1-4:0");
	EXPECT_EQ(position(doc.as_map().begin()->first), "pos.cfg 2:2--1:-1");
	EXPECT_EQ(position(member(doc, "a")), "pos.cfg 2:6--1:-1");
	EXPECT_EQ(position(member(doc, "l")), "pos.cfg 3:2-3:11");
	EXPECT_EQ(position(element(member(doc, "l"), 0)), "none");
	EXPECT_EQ(position(element(member(doc, "l"), 1)), "pos.cfg 3:9-3:10");

	// Newlines inside strings count, wherever they fall.
	const variant lines = json::parse("{a: 'one\ntwo three four five six\n  x', b: 1, c: '\\\n', d: 2}");
	const auto keys = lines.as_map();
	EXPECT_EQ(position(std::next(keys.begin())->first), " 3:6--1:-1");
	EXPECT_EQ(position(std::next(keys.begin(), 3)->first), " 4:3--1:-1");

	const variant list = json::parse("[1]");
	EXPECT_EQ(position(list), " 1:1-1:3");
	EXPECT_EQ(position(element(list, 0)), "none");
	// Every positioned value of one document shares one copy of its name.
	EXPECT_EQ(doc.get_debug_info()->filename, member(doc, "a").get_debug_info()->filename);
}

// The tabs and spaces that indent a line are passed sixteen at a time; a
// newline among them, or in a string, must still count wherever it falls.
TEST(JsonParser, PositionsAfterIndentationOfEveryLength)
{
	const auto where = [](const variant &v) {
		const variant::debug_info *info = v.get_debug_info();
		return info ? std::to_string(info->line) + ":" + std::to_string(info->column) : std::string("none");
	};
	for(int length = 0; length != 40; ++length) {
		std::string indent;
		for(int i = 0; i != length; ++i) {
			indent += i % 3 == 1 ? ' ' : '\t';
		}
		// The same run with a blank line in its middle.
		std::string broken = indent;
		broken.insert(broken.begin() + length / 2, '\n');
		const std::string doc =
		    "{\n" + indent + "a: '" + std::string(length, 'y') + "\nz',\n" + broken + "b: [\n" + indent + "1]}";
		for(const bool general : {false, true}) {
			SCOPED_TRACE(std::to_string(length) + (general ? " general" : " descent"));
			const variant v = general ? json::readers::read_general(doc, "", JSON_PARSE_PLAIN, nullptr, nullptr)
			                          : json::parse(doc, JSON_PARSE_PLAIN);
			const auto keys = v.as_map();
			EXPECT_EQ(where(keys.begin()->first), "2:" + std::to_string(length));
			EXPECT_EQ(where(std::next(keys.begin())->first), "5:" + std::to_string(length - length / 2));
			EXPECT_EQ(v.as_map().rbegin()->second.get_debug_info()->end_line, 6);
		}
	}
}

// A key met again in a document shares the text of its first reading; it
// must answer every operation as a key with its own text does.
// A string the reader shares with other readings of its text acts as one
// with a record of its own over the value operations; copies are the same
// reading, with its position.
void expect_string_like(const variant &shared, const variant &own)
{
	EXPECT_EQ(shared.as_string(), own.as_string());
	EXPECT_TRUE(shared == own && !(shared < own) && !(own < shared));
	EXPECT_EQ(shared.write_json(false), own.write_json(false));
	EXPECT_EQ(shared.string_cast(), own.string_cast());
	// Appending copies: no record changes.
	variant appended = shared, own_appended = own;
	appended += variant("!");
	own_appended += variant("!");
	EXPECT_EQ(appended.to_debug_string(), own_appended.to_debug_string());
	EXPECT_EQ(shared.as_string(), own.as_string());
	variant unique = shared;
	unique.make_unique();
	EXPECT_EQ(unique.to_debug_string(), shared.to_debug_string());
	EXPECT_EQ(unique.refcount(), 1);
	const int before = shared.refcount();
	variant copy = shared;
	EXPECT_EQ(copy.refcount(), before + 1);
	EXPECT_EQ(copy.get_debug_info(), shared.get_debug_info());
}

TEST(JsonParser, RepeatedKeysActLikeKeysOfTheirOwn)
{
	variant doc = json::parse_internal("[{name: 1, 'ab\\u0063': 2, long_key_of_the_document: 3},\n"
	                                   " {long_key_of_the_document: 4, name: 5, 'abc': 6},\n"
	                                   "  {abc: 7, long_key_of_the_document: 8, name: 9},\n"
	                                   "{name: 10}]",
	                                   "keys.cfg", JSON_PARSE_PLAIN, nullptr, nullptr);
	// The first map's keys have records of their own ("abc" is written with
	// an escape, which the reader never shares, so the second map's "abc" is
	// its first reading too); the others are readings of repeated keys,
	// which share one record per text.
	std::vector<std::vector<variant>> keys(3);
	for(int m = 0; m != 3; ++m) {
		for(const auto &entry : element(doc, m).as_map()) {
			keys[m].push_back(entry.first);
		}
		GTEST_ASSERT_EQ(keys[m].size(), 3u);
	}
	const std::vector<variant> &own_keys = keys[0];
	for(std::size_t i = 0; i != 3; ++i) {
		const variant &own = own_keys[i];
		for(int m = 1; m != 3; ++m) {
			const variant &shared = keys[m][i];
			expect_string_like(shared, own);
			EXPECT_EQ(element(doc, m).as_map().find_value(own), &element(doc, m).as_map().at(shared));
			EXPECT_EQ(element(doc, 0).as_map().find_value(shared), &element(doc, 0).as_map().at(own));
			EXPECT_EQ(keys[3 - m][i].as_string(), own.as_string());
		}
	}
	// Each keeps its own position.
	EXPECT_EQ(keys[1][1].get_debug_info()->line, 2);
	EXPECT_EQ(keys[1][1].get_debug_info()->column, 2);
	EXPECT_EQ(keys[1][2].to_debug_string(), "'name' (keys.cfg 2 (column 31))");
	EXPECT_EQ(keys[2][2].to_debug_string(), "'name' (keys.cfg 3 (column 40))");
	EXPECT_EQ(keys[2][0].to_debug_string(), "'abc' (keys.cfg 3 (column 3))");
	EXPECT_EQ(own_keys[2].to_debug_string(), "'name' (keys.cfg 1 (column 3))");
	// Setting one reading's position leaves the other readings, and the key
	// whose text they show, alone; a pointer handed out sees the change.
	const variant::debug_info *handed_out = keys[2][2].get_debug_info();
	variant::debug_info moved = *keys[2][2].get_debug_info();
	moved.line = 9;
	keys[2][2].set_debug_info(moved);
	EXPECT_EQ(handed_out->line, 9);
	EXPECT_EQ(keys[1][2].get_debug_info()->line, 2);
	EXPECT_EQ(own_keys[2].get_debug_info()->line, 1);
	// A position with another name, set before the reading's was asked for.
	variant fresh_reading = element(doc, 3).get_keys();
	const variant other_name_key = fresh_reading.element_range().first[0];
	const std::string other_name = "elsewhere.cfg";
	variant::debug_info elsewhere;
	elsewhere.filename = &other_name;
	elsewhere.line = 4;
	elsewhere.column = 5;
	variant set_before_asked = other_name_key;
	set_before_asked.set_debug_info(elsewhere);
	EXPECT_EQ(other_name_key.get_debug_info()->message(), "elsewhere.cfg 4 (column 5)");
	EXPECT_EQ(keys[1][2].get_debug_info()->message(), "keys.cfg 2 (column 31)");
	variant::debug_info none;
	keys[1][1].set_debug_info(none);
	EXPECT_EQ(keys[1][1].get_debug_info(), nullptr);
	EXPECT_EQ(keys[2][1].get_debug_info()->line, 3);

	// A repeated key outlives the document and the key it repeats.
	keys[0].clear();
	const variant kept = keys[2][1];
	keys.clear();
	fresh_reading = variant();
	doc = variant();
	EXPECT_EQ(kept.as_string(), "long_key_of_the_document");
	EXPECT_EQ(kept.get_debug_info()->line, 3);
}

// Strings met again share a record too: member values keep their
// positions, elements have none, as records of their own do.
TEST(JsonParser, RepeatedStringsActLikeStringsOfTheirOwn)
{
	const variant doc = json::parse_internal("[{a: frog, b: 'frog', c: [frog, 'toad'], d: 'toad'},\n"
	                                         " {e: 'frog', f: ['toad', toad]}]",
	                                         "texts.cfg", JSON_PARSE_PLAIN, nullptr, nullptr);
	const variant &first = element(doc, 0), &second = element(doc, 1);
	const variant &own = member(first, "a"), &own_element = element(member(first, "c"), 1);
	const variant shared[] = {member(first, "b"), member(first, "d"), member(second, "e")};
	const variant shared_elements[] = {element(member(first, "c"), 0), element(member(second, "f"), 0),
	                                   element(member(second, "f"), 1)};
	for(const variant &v : shared) {
		expect_string_like(v, v.as_string() == "frog" ? own : own_element);
	}
	for(const variant &v : shared_elements) {
		expect_string_like(v, v.as_string() == "frog" ? own : own_element);
		EXPECT_EQ(v.get_debug_info(), nullptr);
	}
	EXPECT_EQ(own_element.get_debug_info(), nullptr);
	EXPECT_EQ(own.to_debug_string(), "'frog' (texts.cfg 1 (column 6))");
	EXPECT_EQ(shared[0].to_debug_string(), "'frog' (texts.cfg 1 (column 16))");
	EXPECT_EQ(shared[1].to_debug_string(), "'toad' (texts.cfg 1 (column 46))");
	EXPECT_EQ(shared[2].to_debug_string(), "'frog' (texts.cfg 2 (column 6))");
	// An element given a position keeps it apart from the other readings.
	variant::debug_info info = *own.get_debug_info();
	variant positioned = shared_elements[1];
	positioned.set_debug_info(info);
	EXPECT_EQ(shared_elements[1].to_debug_string(), "'toad' (texts.cfg 1 (column 6))");
	EXPECT_EQ(shared_elements[2].get_debug_info(), nullptr);
}

// Objects are given the room their sibling took and keep no room to spare:
// each equals the map built entry by entry, whatever its size beside the
// one before.
TEST(JsonParser, ObjectsKeepNoSpareRoom)
{
	const int sizes[] = {3, 11, 4, 4, 20, 0, 70, 2, 100, 1};
	std::string text = "[";
	std::vector<variant_map_type> expected;
	for(const int n : sizes) {
		variant_map_type built;
		text += "{";
		for(int k = n; k-- > 0;) {
			const std::string key = "k" + std::to_string(k * 7 % 101);
			text += key + ": " + std::to_string(k) + ", ";
			built[variant(key)] = variant(k);
		}
		text += "inner: {a: 1, b: [" + std::to_string(n) + "]}},";
		variant_map_type inner;
		inner[variant("a")] = variant(1);
		std::vector<variant> list{variant(n)};
		inner[variant("b")] = variant(&list);
		built[variant("inner")] = variant(&inner);
		expected.push_back(built);
	}
	text += "]";
	const variant doc = json::parse(text, JSON_PARSE_PLAIN);
	GTEST_ASSERT_EQ(doc.num_elements(), int(expected.size()));
	for(std::size_t i = 0; i != expected.size(); ++i) {
		const variant_map_type &read_map = element(doc, int(i)).as_map();
		EXPECT_TRUE(read_map == expected[i]) << i;
		EXPECT_EQ(read_map.capacity(), read_map.size()) << i;
		EXPECT_EQ(member(element(doc, int(i)), "inner").as_map().capacity(), 2u) << i;
	}
}

// An object's members are gathered and its map made when it closes; an
// object whose first key looks like a directive keeps a map from its start
// and places each key as it is read. Both must give the same members, key
// positions and repeated-key errors, whatever the keys' order and number.
TEST(JsonParser, GatheredMembersMatchMembersPlacedOneByOne)
{
	const auto members = [](int n, int stride, int repeat_at, int repeated) {
		std::string text;
		for(int i = 0; i != n; ++i) {
			const int k = i == repeat_at ? repeated : i * stride % n;
			text += "\n  k" + std::to_string(k) + ": " +
			        (k % 3 == 0   ? "[" + std::to_string(k) + ", {b: 1, a: 2}]"
			         : k % 3 == 1 ? "{y: 1, x: {}}"
			                      : std::to_string(k)) +
			        ",";
		}
		// A later fault: the first one read must be the one reported.
		return text + (repeat_at >= 0 ? " ]" : "");
	};
	const struct {
		int n, stride, repeat_at, repeated;
	} cases[] = {
	    {1, 1, -1, 0},  {10, 1, -1, 0}, {10, 3, -1, 0}, {10, 9, -1, 0},  {31, 7, -1, 0},  {32, 7, -1, 0},
	    {33, 7, -1, 0}, {70, 9, -1, 0}, {10, 1, 5, 4},  {10, 1, 5, 0},   {10, 3, 7, 0},   {10, 3, 7, 9},
	    {10, 9, 2, 9},  {31, 7, 30, 3}, {32, 7, 31, 3}, {40, 7, 35, 14}, {40, 7, 20, 14}, {70, 1, 69, 68},
	};
	const auto position = [](const variant &v) {
		const variant::debug_info *info = v.get_debug_info();
		return info ? std::to_string(info->line) + ":" + std::to_string(info->column) : std::string("none");
	};
	for(const auto &c : cases) {
		const std::string text = members(c.n, c.stride, c.repeat_at, c.repeated);
		// The same length before the members, so that both read them at the same places.
		const std::string gathered = "[{        " + text + "}]", placed = "[{'@p': 0," + text + "}]";
		const std::string name =
		    std::to_string(c.n) + "/" + std::to_string(c.stride) + "/" + std::to_string(c.repeat_at);
		if(c.repeat_at >= 0) {
			const std::string error = error_of(gathered, JSON_PARSE_PLAIN);
			EXPECT_EQ(error, error_of(placed, JSON_PARSE_PLAIN)) << name;
			EXPECT_NE(error.find("Repeated attribute"), std::string::npos) << name << error;
			continue;
		}
		const variant read = element(json::parse(gathered, JSON_PARSE_PLAIN), 0);
		variant_map_type expected = element(json::parse(placed, JSON_PARSE_PLAIN), 0).as_map();
		expected.erase(variant("@p"));
		EXPECT_TRUE(read.as_map() == expected) << name;
		EXPECT_EQ(read.as_map().size(), std::size_t(c.n)) << name;
		for(auto a = read.as_map().begin(), b = expected.cbegin(); a != read.as_map().end(); ++a, ++b) {
			EXPECT_EQ(position(a->first), position(b->first)) << name;
			EXPECT_EQ(position(a->second), position(b->second)) << name;
		}
	}
}

// The reader keeps the entries of its stack for the containers opened after
// them: a container read after others must read as it does on its own.
TEST(JsonParser, ContainersReadAfterOthersReadAsOnTheirOwn)
{
	const struct {
		std::string before, after;
	} cases[] = {
	    {"[{'@base': 0, t: 1}, {a: 1}]", "[{b: 2}]"},
	    {"['@flatten', [1]]", "[[2]]"},
	    {"{'@macro m': [1], a: {'@call': 'm'}}", "{b: {c: 1}}"},
	    {"{'@@z': 1, a: 1, b: 2, c: 3, d: 4}", "{'@@z': 2, a: 5}"},
	    {"{'@macro n': {k: 1}}", "{m: {k: 2}}"},
	};
	for(const auto &c : cases) {
		const variant both = json::parse("[" + c.before + ", " + c.after + "]");
		EXPECT_EQ(element(both, 1).write_json(false), read(c.after)) << c.before;
	}
}

// A delayed value is known by its address until loading ends: gathered
// members around it must not move it as bytes.
TEST(JsonParser, DelayedMembersAreResolvedWhereverTheirKeysFall)
{
	boost::intrusive_ptr<game_logic::map_formula_callable> vars(new game_logic::map_formula_callable);
	vars->add("x", variant(4));
	const std::string delayed = "'@eval delay_until_end_of_loading(\\'x + 1\\')'";
	const struct {
		std::string text, json;
	} cases[] = {
	    {"{m: " + delayed + ", c: 1, b: 2, a: 3, n: [{z: 1, y: 2}]}",
	     R"({"a":3,"b":2,"c":1,"m":5,"n":[{"y":2,"z":1}]})"},
	    {"{a: 1, m: " + delayed + ", n: {b: [" + delayed + "]}}", R"({"a":1,"m":5,"n":{"b":[5]}})"},
	};
	for(const auto &c : cases) {
		const variant doc = json::parse_internal(c.text, "", JSON_PARSE_PREPROCESS, nullptr, vars.get());
		variant::resolve_delayed();
		EXPECT_EQ(doc.write_json(false), c.json) << c.text;
	}
}

TEST(JsonParser, PreprocessingSwitch)
{
	EXPECT_EQ(read("{'@base': 1}", JSON_PARSE_PLAIN), "{\"@base\":1}");
	EXPECT_EQ(read("{x: {'@base': 1, b: 2}}"), "{\"x\":{\"b\":2}}");
	EXPECT_EQ(error_of("{'@base': 1, '@base': 2}"), "PARSE ERROR: : line 1 col 16: Repeated attribute: \"@base\"");
	EXPECT_EQ(read("[['@flatten', [1, [2, 3]]]]"), "[[1,2,3]]");
	EXPECT_EQ(read("[[0], '@flatten', [1]]"), "[[0],1]");
	EXPECT_EQ(read("['@flatten', [1]]", JSON_PARSE_PLAIN), "[\"@flatten\",[1]]");
	EXPECT_EQ(read("{a: '@flatten'}"), "{\"a\":\"@flatten\"}");
}

TEST(JsonParser, TranslatableStringsRememberTheirText)
{
	const variant v = json::parse("{a: ~Hello~, b: 'Hello'}");
	EXPECT_EQ(member(v, "a").as_string(), "Hello");
	EXPECT_EQ(v.write_json(false), "{\"a\":~Hello~,\"b\":\"Hello\"}");
}

// Documents on disk, in a fresh temporary directory.
class JsonFiles : public ::testing::Test
{
protected:
	std::string write(const std::string &name, const std::string &text)
	{
		const std::string path = root_ + "/" + name;
		EXPECT_TRUE(sys::write_file(path, text)) << path;
		return path;
	}
	test_support::temp_dir dir_;
	const std::string root_ = dir_.path();
};

TEST_F(JsonFiles, MissingOrEmptyFile)
{
	for(const std::string &path : {root_ + "/missing.cfg", write("empty.cfg", "")}) {
		::testing::internal::CaptureStderr();
		try {
			json::parse_from_file(path);
			FAIL() << "no error for " << path;
		} catch(const json::parse_error &e) {
			EXPECT_EQ(e.file_name, path);
			EXPECT_EQ(e.line_number, -1);
			EXPECT_EQ(e.error_message(), "PARSE ERROR: " + path + ": Could not find file " + path);
		}
		EXPECT_EQ(::testing::internal::GetCapturedStderr(),
		          "PARSE ERROR: " + path + ": Could not find file " + path + "\n");
	}
}

TEST_F(JsonFiles, ErrorsNameTheFile)
{
	const std::string path = write("bad.cfg", "{\n  a: 1\n  b: 2}");
	::testing::internal::CaptureStderr();
	try {
		json::parse_from_file(path);
		FAIL() << "no error";
	} catch(const json::parse_error &e) {
		EXPECT_EQ(e.error_message(),
		          "PARSE ERROR: " + path + ": line 3 col 4: Unexpected characters, when expecting a ','");
	}
	EXPECT_EQ(::testing::internal::GetCapturedStderr(),
	          "PARSE ERROR: " + path + ": line 3 col 4: Unexpected characters, when expecting a ','\n");

	const variant v = json::parse_from_file(write("good.cfg", "{x: 'y'}"));
	EXPECT_EQ(*member(v, "x").get_debug_info()->filename, root_ + "/good.cfg");
}

TEST_F(JsonFiles, OverrideWinsOverTheDisk)
{
	const std::string path = write("over.cfg", "[1]");
	EXPECT_EQ(json::parse_from_file(path).write_json(false), "[1]");
	json::set_file_contents(path, "[2]");
	EXPECT_EQ(json::get_file_contents(path), "[2]");
	EXPECT_EQ(json::parse_from_file(path).write_json(false), "[2]");
	// Only the identical spelling is matched.
	EXPECT_EQ(json::get_file_contents(root_ + "//over.cfg"), "[1]");
}

// A write to the file after the text was set, as an outside editor saves it:
// from then on every read sees the file, the text is not offered again.
TEST_F(JsonFiles, AWriteToTheFileEndsTheOverride)
{
	const struct {
		const char *name;
		std::function<void(const std::string &)> write;
		const char *read;
	} cases[] = {
	    {"replaced", [](const std::string &p) { ASSERT_TRUE(sys::write_file(p, "[3,3]")); }, "[3,3]"},
	    // The same inode and the same size as the text it had.
	    {"in place",
	     [](const std::string &p) {
		     FILE *f = std::fopen(p.c_str(), "w");
		     ASSERT_TRUE(f);
		     std::fputs("[4]", f);
		     std::fclose(f);
	     },
	     "[4]"},
	    {"removed", [](const std::string &p) { GTEST_ASSERT_EQ(sys::remove_file(p), 0); }, ""},
	};
	for(const auto &c : cases) {
		const std::string path = write(std::string(c.name) + ".cfg", "[1]");
		json::set_file_contents(path, "[2]");
		EXPECT_EQ(json::get_file_contents(path), "[2]") << c.name;
		c.write(path);
		EXPECT_EQ(json::get_file_contents(path), c.read) << c.name;
		if(*c.read) {
			EXPECT_EQ(json::parse_from_resolved_file(path).write_json(false), c.read) << c.name;
		}
		// Written back as it was before the text was set: still the file.
		ASSERT_TRUE(sys::write_file(path, "[1]"));
		EXPECT_EQ(json::get_file_contents(path), "[1]") << c.name;
	}
}

TEST(JsonParser, PlainParsesRunOnManyThreads)
{
	std::atomic<int> failures{0};
	std::vector<std::thread> threads;
	for(int t = 0; t != 8; ++t) {
		threads.emplace_back([t, &failures]() {
			for(int i = 0; i != 200; ++i) {
				const std::string name = "thread" + std::to_string(t) + "_" + std::to_string(i % 10);
				const variant v =
				    json::parse_internal("{a: [1, 'x'], b: {c: 2.5}}", name, JSON_PARSE_PLAIN, nullptr, nullptr);
				if(*member(v, "a").get_debug_info()->filename != name ||
				   member(member(v, "b"), "c").as_decimal().value() != 2500000) {
					++failures;
				}
				json::get_file_contents("/nonexistent/" + name);
			}
		});
	}
	for(int i = 0; i != 100; ++i) {
		json::set_file_contents("/threads/" + std::to_string(i), "[]");
	}
	for(std::thread &t : threads) {
		t.join();
	}
	EXPECT_EQ(failures.load(), 0);
}
} // namespace
