/*
 * Checks modify_variant_text, which edits a source text so that it reads as a new value while
 * comments, spacing and untouched values stay as they were. Rows of small texts pin the exact
 * output, and a larger fixture file is compared line by line after several edits. The last test
 * covers inputs that must end in a failure message. The old value normally comes from parsing the
 * text being edited, since the positions its keys carry are used to find the spans to change.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/filesystem.hpp"
#include "values/modify_variant_text.hpp"
#include "values/value_test_support.hpp"

using namespace value_test;

namespace
{
variant read(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

// The text rewritten to hold the value `after_json` reads as.
std::string rewrite(const std::string &text, const std::string &after_json)
{
	return modify_variant_text(text, read(text), read(after_json), 1, 1, "");
}

std::vector<std::string> lines_of(const std::string &text)
{
	std::vector<std::string> lines;
	std::istringstream s(text);
	for(std::string line; std::getline(s, line);) {
		lines.push_back(line);
	}
	return lines;
}

TEST(ModifyVariantText, OnlyTheChangedSpansChange)
{
	// The expected text is exact down to blanks: removing a from "{a: 1, b: 2}" takes the entry
	// and its comma but not the space after it, which gives "{ b: 2}".
	const struct {
		const char *what, *text, *after, *expected;
	} cases[] = {
	    {"unchanged", "{a: 1} # c", "{a: 1}", "{a: 1} # c"},
	    {"number, comments and layout kept", "{\n\t# c\n\ta:  1, // x\n\tb: 'q'\n}", "{a: 2, b: 'q'}",
	     "{\n\t# c\n\ta:  2, // x\n\tb: 'q'\n}"},
	    {"the last entry gains a comma", "{a: 1}", "{a: 2}", "{a: 2,}"},
	    {"strings are written in double quotes", "{s: 'x', t: 1}", "{s: 'say \"hi\"', t: 1}",
	     "{s: \"say \\\"hi\\\"\", t: 1}"},
	    {"a quoted key on a later line", "{\n\t\"a b\": 1,\n}", "{'a b': 2}", "{\n\t\"a b\": 2,\n}"},
	    {"compact keys on a later line", "{\n\tm: {a:1,b:2},\n}", "{m: {a: 1, b: 3}}", "{\n\tm: {a:1,b:3,},\n}"},
	    {"nested map", "{\n\tinner: {\n\t\tx: 1, # one\n\t\ty: 2\n\t},\n}", "{inner: {x: 5, y: 2}}",
	     "{\n\tinner: {\n\t\tx: 5, # one\n\t\ty: 2\n\t},\n}"},
	    {"key added on a line of its own", "{\n\t# first\n\ta: 1\n}", "{a: 1, b: 2}",
	     "{\n\tb: 2,\n\t# first\n\ta: 1\n}"},
	    {"keys that are not plain words are quoted", "{\n\ta: 1\n}", "{a: 1, 'x-1': 2, 'p q': 3, 'null': 4}",
	     "{\n\t\"null\": 4,\n\t\"p q\": 3,\n\t\"x-1\": 2,\n\ta: 1\n}"},
	    {"quotes inside an added key are escaped", "{a: 1}", "{a: 1, 'say \"x\"': 2}", "{\"say \\\"x\\\"\": 2, a: 1}"},
	    {"keys added on the brace's line", "{a: 1}", "{a: 1, b: 2, c: 3}", "{b: 2, c: 3, a: 1}"},
	    {"key added to an empty map", "{}", "{b: [1, 2]}", "{b: [1,2]}"},
	    {"added map value indented like its key", "{\n\ta: 1\n}", "{a: 1, m: {k: [1, {z: 0}]}}",
	     "{\n\tm: {\n\t\t\"k\": [\n\t\t\t1,\n\t\t\t{\n\t\t\t\t\"z\": 0\n\t\t\t}\n\t\t]\n\t},\n\ta: 1\n}"},
	    {"removed key takes its line and comma", "{\n\ta: 1, # gone\n\tb: 2,\n\tc: 3\n}", "{a: 1, c: 3}",
	     "{\n\ta: 1, # gone\n\tc: 3\n}"},
	    {"removed last entry leaves the comma before it", "{\n\ta: 1,\n\tb: 2\n}", "{a: 1}", "{\n\ta: 1,\n}"},
	    {"removed key on a shared line", "{a: 1, b: 2}", "{b: 2}", "{ b: 2}"},
	    {"removed and added at once", "{a: 1}", "{b: 2}", "{b: 2, }"},
	    {"appended after two numbers", "{l: [1, 2]}", "{l: [1, 2, 3, 4]}", "{l: [1, 2, 3, 4],}"},
	    {"appended after one number", "{l: [1]}", "{l: [1, 2]}", "{l: [1,2],}"},
	    {"appended map goes on a new line", "{\n\tl: [1, 2],\n}", "{l: [1, 2, {a: 1}]}",
	     "{\n\tl: [1, 2,\n\t\t{\n\t\t\t\"a\": 1\n\t\t}],\n}"},
	    {"appended after elements on lines of their own", "[\n\t1, # one\n\t2\n]", "[1, 2, 3]",
	     "[\n\t1, # one\n\t2,\n\t3\n]"},
	    {"element changed in place", "[1, {a: 'x', b: 2},  3]", "[1, {a: 'y', b: 2}, 3]", "[1, {a: \"y\", b: 2},  3]"},
	    {"shortened list replaced whole", "{l: [1, 2, 3]}", "{l: [1]}", "{l: [1],}"},
	    {"a value of another kind replaces the span", "{v: [1] /* c */}", "{v: 'x'}", "{v: \"x\", /* c */}"},
	};
	for(const auto &c : cases) {
		const std::string got = rewrite(c.text, c.after);
		EXPECT_EQ(got, c.expected) << c.what;
		// The result must also read back as the wanted value, so a row whose expected text was
		// itself mistaken would fail here.
		EXPECT_EQ(read(got), read(c.after)) << c.what << ": " << got;
	}
}

TEST(ModifyVariantText, FixtureKeepsEveryOtherLine)
{
	const std::string text = sys::read_file(TARNWICK_TEST_DATA "/query/creatures.cfg");
	ASSERT_FALSE(text.empty());
	const variant before = read(text);
	// Parsed a second time, not copied from `before`: copies share nested records, so the edits
	// below would otherwise reach `before` as well and leave no difference to write.
	variant after = read(text);
	after.add_attr_in_place(variant("speed"), variant(4));
	after.remove_attr_in_place(variant("sleepy"));
	after.add_attr_in_place(variant("tags"), read("['slow', 'green', 'big']"));
	// Copies share the nested records, so these change `after` too.
	variant colour = after["colour"], rare_drop = after["drops"][1];
	colour.add_attr_in_place(variant("g"), variant(201));
	rare_drop.add_attr_in_place(variant("chance"), variant(3));

	const std::string got = modify_variant_text(text, before, after, 1, 1, "");
	EXPECT_EQ(read(got), after);
	const std::vector<std::string> was = lines_of(text), now = lines_of(got);
	// One line fewer, for the removed key. Stopping here on a mismatch also keeps was[i + 1] below
	// within range.
	GTEST_ASSERT_EQ(was.size(), now.size() + 1) << got;
	// Indices count from 0 in the new text and must ascend, since the loop looks only at the next
	// entry. They all lie before the removed line, so they are the same in the old text.
	const std::vector<std::pair<std::size_t, std::string>> changed = {
	    {4, "\tspeed:   4,     # do not go above 5"},
	    {7, "\ttags: [ \"slow\",'green',\"big\" ],"},
	    {11, "\t\t{item: 'shell', chance: 3,}, // rare"},
	    {14, "\tcolour: {r: 10, g: 201,"},
	};
	// The line of "sleepy" is gone; every other line is the same or changed
	// only where a value changed.
	const std::size_t removed = 16;
	EXPECT_EQ(was[removed], "\tsleepy: true,");
	std::size_t next_change = 0;
	for(std::size_t i = 0; i != now.size(); ++i) {
		if(next_change != changed.size() && changed[next_change].first == i) {
			EXPECT_EQ(now[i], changed[next_change++].second);
		} else {
			// From the removed line on, the old text runs one ahead: now[15] is compared with
			// was[15], now[16] with was[17].
			EXPECT_EQ(now[i], was[i < removed ? i : i + 1]) << "line " << i + 1;
		}
	}
}

TEST(ModifyVariantText, Failures)
{
	// Key b is added by code and not read from a text, so it has no position; the first row then
	// asks for its removal, which needs one.
	const variant in_code = read("{a: 1}").add_attr(variant("b"), variant(1));
	const struct {
		const char *what, *text;
		variant before, after;
		const char *expected;
	} cases[] = {
	    {"a key made in code has no position", "{a: 1, b: 1}", variant(), read("{a: 1}"), "NO DEBUG INFO"},
	    {"a key added that is not a string", "{a: 1}", read("{a: 1}"), read("{a: 1}").add_attr(variant(7), variant(1)),
	     "ERROR: NON-STRING VALUE ADDED: 7"},
	    {"keys added to a text that is not a map", "[]", read("{}"), read("{b: 1}"),
	     "UNEXPECTED TOKEN AT START OF MAP"},
	    {"the text ends inside the value", "{a: [1, 2", read("{a: [1, 2]}"), read("{a: [1]}"), "UNEXPECTED END"},
	    {"the position lies beyond the text", "{a: 1}", read("{\n\n\na: 1}"), read("{a: 2}"),
	     "COULD NOT FIND LOCATION FOR \"a\": 1, 7: 4, 0: {a: 1}"},
	};
	for(const auto &c : cases) {
		// A null `before` marks the row that uses in_code.
		const variant before = c.before.is_null() ? in_code : c.before;
		const std::string text =
		    failure_body(failure_of([&] { modify_variant_text(c.text, before, c.after, 1, 1, ""); }));
		EXPECT_EQ(text, std::string(c.expected) + "\n") << c.what;
	}
}
} // namespace
