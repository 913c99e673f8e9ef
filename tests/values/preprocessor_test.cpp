/*
 * Tests the directives that the preprocessor obeys in document strings starting with "@", and the
 * separate expansion of @include inside plain text. Single strings go straight to
 * preprocess_document_string(), with refusals turned into text that a table can hold. Whole
 * documents go through the JSON parser, which reports the same refusals as parse errors with a
 * place. Included names are looked up relative to the working directory, so the fixture has to
 * switch it before each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/asserts.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/preprocessor.hpp"
#include "values/value_test_support.hpp"
#include "values/variant.hpp"

namespace
{
// Runs a test from the document fixtures, which the core module finds
// relative to the working directory.
class Preprocessor : public testing::Test
{
protected:
	void SetUp() override
	{
		// The working directory belongs to the whole process, so it is put back afterwards;
		// otherwise later tests in the same program would resolve their relative paths from here.
		old_cwd_ = std::filesystem::current_path();
		std::filesystem::current_path(TARNWICK_TEST_DATA "/documents");
	}
	void TearDown() override { std::filesystem::current_path(old_cwd_); }

private:
	std::filesystem::path old_cwd_;
};

std::string compact(const variant &v)
{
	return v.write_json(false);
}

// Gives "refused" alone when the error carries no reason, and "refused: " with the reason
// otherwise. Other exceptions, such as a parse error from an included file, pass through to the
// caller.
std::string preprocessed(const std::string &text, const game_logic::formula_callable *callable = nullptr)
{
	try {
		return compact(preprocess_document_string(text, callable));
	} catch(const preprocessor_error &e) {
		return "refused" + (e.reason.empty() ? "" : ": " + e.reason);
	}
}

std::string read_or_error(const std::string &text, bool is_file)
{
	return value_test::document_or_error([&] { return is_file ? json::parse_from_file(text) : json::parse(text); });
}

std::string error_of(const std::string &text)
{
	return read_or_error(text, false);
}

TEST_F(Preprocessor, Strings)
{
	game_logic::map_formula_callable_ptr vars(new game_logic::map_formula_callable);
	vars->add("x", variant(4));
	// A doubled "@" is an escape: one is dropped and the rest is kept unevaluated, so "@@eval 1"
	// becomes "@eval 1". A directive's name must end where the word ends, which is why "@evalx 1"
	// is refused. Several included lists are joined, so [1,2] and the next file give [1,2,3], and
	// a ":" after the file name picks one member. With x as 4, "@eval x * 2" gives 8.
	const struct {
		const char *text;
		std::string result;
	} cases[] = {
	    {"abc", "\"abc\""},
	    {"a@b", "\"a@b\""},
	    {"", "\"\""},
	    {"@@eval 1", "\"@eval 1\""},
	    {"@@", "\"@\""},
	    {"@eval 1 + 2", "3"},
	    {"@eval {}", "{}"},
	    {"@eval [1,2]", "[1,2]"},
	    {"@eval\t1 + 1", "2"},
	    {"@eval x * 2", "8"},
	    {"@base", "\"@base\""},
	    {"@derive", "\"@derive\""},
	    {"@call", "\"@call\""},
	    {"@flatten", "\"@flatten\""},
	    {"@bogus", "refused"},
	    {"@", "refused"},
	    {"@evalx 1", "refused"},
	    {"@macro ", "refused"},
	    {"@include include/pair.cfg", "[1,2]"},
	    {"@include   include/pair.cfg  ", "[1,2]"},
	    {"@include include/pair.cfg include/three.cfg", "[1,2,3]"},
	    {"@include include/keyed.cfg:some_key", "5"},
	    {"@include", "[]"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(preprocessed(c.text, vars.get()), c.result) << c.text;
	}
}

TEST_F(Preprocessor, DocumentFixtures)
{
	// Results are compared character by character, so the expected text has no spaces between
	// tokens and lists its keys in the order in which the writer emits them.
	const struct {
		const char *file;
		const char *json;
	} cases[] = {
	    {"eval.cfg", R"({"@key":"@","empty_map":{},"list":[1,2],"literal":"@eval 1","plain":"a@b","sum":3})"},
	    {"include.cfg", R"({"nothing":[],"picked":10,"spliced":[1,2,3,{"some_key":5}],"whole":[1,2]})"},
	    {"macro.cfg", R"({"first":{"@at":"@ kept","x":3,"y":8},"second":[{"@at":"@ kept","x":1,"y":2},10]})"},
	    {"base.cfg",
	     R"([{"hp":10,"name":"a","speed":2},{"hp":10,"name":"b","speed":5},"plain",{"hp":1,"name":"c","speed":2}])"},
	    {"derive.cfg", R"({"hp":10,"inner":{"a":2,"b":2},"speed":3})"},
	    {"flatten.cfg", "[[0],1,2,3,4,1,2]"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(read_or_error(c.file, true), c.json) << c.file;
	}
}

TEST_F(Preprocessor, IncludeStaysInsideTheModules)
{
	const std::string absolute = ": an included file is named relative to the modules, not by an absolute path";
	const std::string parent = ": an included file may not name a parent directory (\"..\")";
	const struct {
		const char *name;
		std::string reason;
	} cases[] = {
	    {"/etc/hostname", absolute},
	    {"\\etc\\hostname", absolute},
	    {"//server/share", absolute},
	    {"../documents/include/pair.cfg", parent},
	    {"include/../include/pair.cfg", parent},
	    {"include\\..\\..\\x.cfg", parent},
	    {"include/..", parent},
	};
	for(const auto &c : cases) {
		// Tries the name as a whole file, with a member after it, and second in a list. The last
		// form shows that a good first name does not exempt those after it.
		for(const std::string &form : {"@include " + std::string(c.name), "@include " + std::string(c.name) + ":x",
		                               "@include include/pair.cfg " + std::string(c.name)}) {
			EXPECT_EQ(preprocessed(form), "refused" + c.reason) << form;
		}
	}
	// Dots that are not a parent component are ordinary names: looked up,
	// and missing.
	testing::internal::CaptureStderr();
	// The name contains "..", but its component is "...cfg", so it passes the check and fails only
	// as a missing file, with a different exception.
	EXPECT_THROW(preprocess_document_string("@include include/...cfg", nullptr), json::parse_error);
	testing::internal::GetCapturedStderr();
}

TEST_F(Preprocessor, IncludeFaultsCarryTheIncludingDocument)
{
	// The file name before the position is empty where the fault lies in the text given here,
	// because that text has no name. Faults inside an included file are reported under that file's
	// name. The message for a cycle lists the files in order until one repeats, as in loop_a,
	// loop_b, loop_a.
	const struct {
		const char *text;
		std::string error;
	} cases[] = {
	    {"{a: '@include /etc/hostname'}",
	     "PARSE ERROR: : line 1 col 7: Preprocessor error: @include /etc/hostname: an included file is named "
	     "relative to the modules, not by an absolute path"},
	    {"['@include include/missing.cfg']",
	     "PARSE ERROR: include/missing.cfg: Could not find file include/missing.cfg"},
	    // A space before the ":" makes the file form: two names.
	    {"['@include my dir/a.cfg:x']", "PARSE ERROR: my: Could not find file my"},
	    {"['@include include/broken.cfg']",
	     "PARSE ERROR: include/broken.cfg: line 3 col 3: Unexpected characters, when expecting a ','"},
	    {"['@include include/self.cfg']",
	     "PARSE ERROR: include/self.cfg: line 1 col 11: Preprocessor error: @include include/self.cfg: include "
	     "cycle: include/self.cfg include/self.cfg"},
	    {"['@include include/loop_a.cfg']",
	     "PARSE ERROR: include/loop_a.cfg: line 1 col 4: Preprocessor error: @include include/loop_a.cfg: include "
	     "cycle: include/loop_a.cfg include/loop_b.cfg include/loop_a.cfg"},
	    {"['@include include/pair.cfg:x']",
	     "PARSE ERROR: : line 1 col 4: Preprocessor error: @include include/pair.cfg:x: include/pair.cfg is not a "
	     "map, so no formula can read its members"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(error_of(c.text), c.error) << c.text;
	}
}

TEST_F(Preprocessor, FormulaErrorsPassThrough)
{
	// The formula's error names the string's place in the document.
	json::set_file_contents("formula_error.cfg", "{\n  a: '@eval 1 +'}");
	const std::string failure = read_or_error("formula_error.cfg", true);
	EXPECT_NE(failure.find("ASSERTION FAILED: Empty expression in formula"), std::string::npos) << failure;
	EXPECT_NE(failure.find("formula_error.cfg 2"), std::string::npos) << failure;
}

TEST_F(Preprocessor, TextIncludes)
{
	// A malformed or refused directive does not throw here: the text stays as it was and the
	// complaint goes to stderr. A directive on a line starting with "#" is left alone silently,
	// and so is an "@include" with nothing after it.
	const struct {
		const char *text;
		const char *expanded;
		const char *complaint;
	} cases[] = {
	    {"a @include \"include/text.txt\" b", "a inner tail! b", ""},
	    {"@include\n\t\"include/tail.txt\"", "tail", ""},
	    {"# @include \"include/tail.txt\"\n@include \"include/tail.txt\"", "# @include \"include/tail.txt\"\ntail", ""},
	    {"mail@example.org @other", "mail@example.org @other", ""},
	    {"@include", "@include", ""},
	    {"@include x", "@include x", "We didn't find a opening quote. Syntax error.\n"},
	    {"@include x \"y\"", "@include x \"y\"", "# of whitespaces != number of intervening chars.\n"},
	    {"@include \"y", "@include \"y", "We didn't find a closing quote. Syntax error.\n"},
	    {"@include \"/etc/hostname\"", "@include \"/etc/hostname\"",
	     "@include \"/etc/hostname\": an included file is named relative to the modules, not by an absolute path\n"},
	    {"@include \"include/cycle.txt\"", "@include \"include/cycle.txt\"",
	     "@include \"include/cycle.txt\": include cycle: include/cycle.txt include/cycle.txt\n"},
	};
	for(const auto &c : cases) {
		// Captured anew for each case, so an empty complaint also proves that nothing was printed.
		testing::internal::CaptureStderr();
		EXPECT_EQ(expand_include_directives(c.text), c.expanded) << c.text;
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.complaint) << c.text;
	}
}
} // namespace
