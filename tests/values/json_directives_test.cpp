/*
 * Checks how the JSON reader expands '@' directives: deriving members, flattening lists, sharing
 * base members between array elements, and defining and calling macros. Table-driven tests pass
 * short documents through one helper, which turns either outcome, written document or error
 * message, into a string to compare. The same kinds of text are also read in plain mode, where the
 * markers must survive as ordinary data. The last tests cover what a macro call prints and how
 * errors from a document read by file name are labelled.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/asserts.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/value_test_support.hpp"

namespace
{
using json::JSON_PARSE_PLAIN;
using json::JSON_PARSE_PREPROCESS;

// Preprocessing is on unless a test asks for plain mode. Pass err to receive what the parse
// printed, such as the macro call announcements.
std::string read(const std::string &text, json::JSON_PARSE_OPTIONS options = JSON_PARSE_PREPROCESS,
                 std::string *err = nullptr)
{
	return value_test::document_or_error([&] { return json::parse(text, options); }, err);
}

TEST(JsonDirectives, Results)
{
	// Example for base: in [{'@base': 0, a: 1}, {'@@b': 2}, {a: 3}] the base object yields no
	// element, whatever the marker's value. Its a: 1 goes into the second object, while the third
	// keeps its own a: 3. A doubled '@' escapes the key, so '@@b' becomes "@b".
	const struct {
		const char *text;
		// Written without spaces and with keys in sorted order, so "@b" precedes "a" however the
		// input orders them.
		const char *json;
	} cases[] = {
	    // derive: members written later win, earlier ones lose
	    {"{'@derive': {y: 3}, y: 2}", R"({"y":2})"},
	    {"{y: 2, '@derive': {y: 3}}", R"({"y":3})"},
	    {"{'@derive': 5, a: 1}", R"({"a":1})"},
	    {"{'@derive': null, a: 1}", R"({"a":1})"},
	    {"{'@derive': {'@@x': 1, b: {c: 1}}}", R"({"b":{"c":1}})"},
	    {"{a: '@derive', b: ['@derive']}", R"({"a":"@derive","b":["@derive"]})"},
	    // flatten: later lists only, nested lists too
	    {"[['@flatten', [1, [2, 3]]]]", "[[1,2,3]]"},
	    {"[[0], '@flatten', [1]]", "[[0],1]"},
	    {"['@flatten', [], [[]], {a: [1]}]", R"([{"a":[1]}])"},
	    {"{a: '@flatten'}", R"({"a":"@flatten"})"},
	    // base: only directly in an array; the marker is dropped everywhere
	    {"{x: {'@base': true, y: 1}}", R"({"x":{"y":1}})"},
	    {"[{'@base': 0, a: 1}, {'@@b': 2}, {a: 3}]", R"([{"@b":2,"a":1},{"a":3}])"},
	    {"[{'@base': 1, a: 1}, ['@base', {}]]", R"([["@base",{}]])"},
	    {"[{'@base': 1, a: {n: 1}}, '@flatten', [{b: 2}, [{a: 0}]]]", R"([{"a":{"n":1},"b":2},{"a":0}])"},
	    // macros: defined once, visible later at any depth, read per call
	    {"{'@macro m': [1, 2], a: {'@call': 'm'}}", R"({"a":[1,2]})"},
	    {"{a: {'@macro m': [7]}, b: {'@call': 'm'}}", R"({"a":{},"b":[7]})"},
	    {"{'@macro m': {v: '@eval x'}, a: {'@call': 'm', x: 1}, b: {'@call': 'm', x: 2}}",
	     R"({"a":{"v":1},"b":{"v":2}})"},
	    {"{'@macro a': [1], '@macro b': [{'@call': 'a'}], c: {'@call': 'b'}}", R"({"c":[[1]]})"},
	    {"{a: {'@macro m': [1]}, b: {'@macro m': [2]}, c: {'@call': 'm'}}", R"({"a":{},"b":{},"c":[2]})"},
	    {"{'@macro m': {v: 2}, list: [{'@base': true, k: 1}, {'@call': 'm'}]}", R"({"list":[{"k":1,"v":2}]})"},
	    {"{'@macro m': ['@flatten', '@eval [x, x]'], a: {'@call': 'm', x: 3}}", R"({"a":[3,3]})"},
	    {"{'@macro m': {'@macro inner': [5], v: {'@call': 'inner'}}, a: {'@call': 'm'}, b: {'@call': 'm'}}",
	     R"({"a":{"v":[5]},"b":{"v":[5]}})"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(read(c.text), c.json) << c.text;
	}
}

TEST(JsonDirectives, PlainDocumentsHaveNoDirectives)
{
	const struct {
		const char *text;
		const char *json;
	} cases[] = {
	    {"['@flatten', [1]]", R"(["@flatten",[1]])"},
	    {"[{'@base': 1, a: 1}, {}]", R"([{"@base":1,"a":1},{}])"},
	    {"{'@derive': {a: 1}}", R"({"@derive":{"a":1}})"},
	    {"{'@macro m': [1], x: {'@call': 'm'}}", R"({"@macro m":[1],"x":{"@call":"m"}})"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(read(c.text, JSON_PARSE_PLAIN), c.json) << c.text;
	}
}

TEST(JsonDirectives, Errors)
{
	// Columns on the first line are the offset plus 2. A top-level base object gives no value, so
	// its error lies at the end of the text: offset 21, column 23. A missing macro is reported at
	// the closing brace of the call: offset 17, column 19. A macro's name also takes a key in its
	// object, hence the repeated "m".
	const struct {
		const char *text;
		const char *error;
	} cases[] = {
	    {"{'@base': true, x: 1}", "PARSE ERROR: : line 1 col 23: Unexpected end of input"},
	    {"{a: {'@call': 'm'}}", "PARSE ERROR: : line 1 col 19: Could not find macro"},
	    // A macro cannot call itself: its own table was taken before it.
	    {"{'@macro a': [{'@call': 'a'}], c: {'@call': 'a'}}", "PARSE ERROR: : line 1 col 17: Could not find macro"},
	    {"{'@macro m': [1], m: 2}", "PARSE ERROR: : line 1 col 20: Repeated attribute: \"m\""},
	    {"{'@call': 'm', '@call': 'm'}", "PARSE ERROR: : line 1 col 18: Repeated attribute: \"@call\""},
	    {"{'@macro ': [1]}", "PARSE ERROR: : line 1 col 4: Preprocessor error: @macro "},
	    // A macro body is an object or a list; nothing else switches the
	    // reader's mode.
	    {"{'@macro m': 'text', a: '@eval 1'}", "PARSE ERROR: : line 1 col 16: Macro body must be an object or a list"},
	    {"{'@macro m': 5}", "PARSE ERROR: : line 1 col 15: Macro body must be an object or a list"},
	    {"{'@macro m': null}", "PARSE ERROR: : line 1 col 15: Macro body must be an object or a list"},
	    {"{'@macro m': [1, 2}", "PARSE ERROR: : line 1 col 20: Unexpected }"},
	    // Errors in a body at call time are placed within the body's text.
	    {"{'@macro m': ['@bogus'], a: {'@call': 'm'}}", "PARSE ERROR: : line 1 col 5: Preprocessor error: @bogus"},
	};
	// A row that parses by mistake fails too, showing the document it produced in place of the
	// error.
	for(const auto &c : cases) {
		EXPECT_EQ(read(c.text), c.error) << c.text;
	}
}

TEST(JsonDirectives, CallsAreAnnouncedAndNeedAStringName)
{
	std::string err;
	EXPECT_EQ(read("{'@macro f': [1], a: {'@call': 'f'}, b: {'@call': 'f'}}", JSON_PARSE_PREPROCESS, &err),
	          R"({"a":[1],"b":[1]})");
	// One line per call, and nothing else may be printed.
	EXPECT_EQ(err, "CALLING f...\nCALLING f...\n");

	// The name must be a string; only part of the message is compared, so its other wording may
	// change.
	const std::string failure = read("{'@macro f': [1], a: {'@call': 5}}");
	EXPECT_NE(failure.find("type error"), std::string::npos) << failure;
}

TEST(JsonDirectives, MacroFileErrorsCarryTheFileName)
{
	json::set_file_contents("directives/macro_error.cfg", "{'@macro m': {a: '@bogus'},\n x: {'@call': 'm'}}");
	testing::internal::CaptureStderr();
	try {
		json::parse_from_file("directives/macro_error.cfg");
		// Not FAIL(), which would return at once and leave the stderr capture running.
		ADD_FAILURE() << "no error";
	} catch(const json::parse_error &e) {
		EXPECT_EQ(e.error_message(),
		          "PARSE ERROR: directives/macro_error.cfg: line 1 col 8: Preprocessor error: @bogus");
	}
	// Ends the capture and drops the error text that parse_from_file prints before throwing.
	testing::internal::GetCapturedStderr();
}
} // namespace
