/*
 * Loads function definitions from JSON into a symbol table, then compiles calls against that table
 * and checks their values or the errors raised. Entries are taken in document order, which decides
 * what a body can call and which of two entries with one name counts.
 */
#include <gtest/gtest.h>

#include <string>

#include "object_function_test_support.hpp"
#include "object_functions/user_object_functions.hpp"
#include "values/json_parser.hpp"

namespace
{
using namespace object_function_test;

// Each test loads into a table of its own, not the shared one.
class UserObjectFunctions : public testing::Test
{
protected:
	// Adds to what the table already holds, so a test may load more than once.
	void load(const std::string &document)
	{
		init_custom_object_functions(json::parse(document, json::JSON_PARSE_PLAIN), &table_);
	}
	// Results are compared as text, so that numbers and strings fit in one table of cases.
	std::string value(const std::string &formula) { return compile(formula, &table_)->execute().string_cast(); }
	std::string load_failure(const std::string &document)
	{
		return failure_of([&] { load(document); });
	}

	custom_object_function_symbol_table table_;
};

TEST_F(UserObjectFunctions, EntriesAndCalls)
{
	// Blanks and empty pieces in args are dropped, so ' a ,, b ' gives two parameters. The later
	// entry named same wins, and a body can call itself. The built-in translate is kept over the
	// entry, but abs is replaced: abs(3) counts down to 0 and gives 'bottom', where the built-in
	// would give 3.
	load("[{name: 'twice', args: 'x', formula: 'x * 2'},"
	     " {name: 'sum', args: ' a ,, b ', formula: 'a + b'},"
	     " {name: 'same', args: '', formula: '1'},"
	     " {name: 'same', args: '', formula: '2'},"
	     " {name: 'number', args: '', formula: 5},"
	     " {name: 'fact', args: 'n', formula: 'if(n <= 1, 1, n * fact(n - 1))'},"
	     " {name: 'uses_earlier', args: 'x', formula: 'twice(x) + 1'},"
	     " {name: 'translate', args: 'x', formula: '\\'hidden\\''},"
	     " {name: 'abs', args: 'n', formula: 'if(n <= 0, \\'bottom\\', abs(n - 1))'}]");
	const struct {
		const char *formula, *expected;
	} cases[] = {
	    {"twice(4)", "8"},  {"sum(1, 2)", "3"},       {"same()", "2"},         {"number()", "5"},
	    {"fact(5)", "120"}, {"uses_earlier(3)", "7"}, {"translate('t')", "t"}, {"abs(3)", "bottom"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(value(c.formula), c.expected) << c.formula;
	}
	// Only compile runs here, so a wrong argument count is refused before anything is executed.
	for(const char *text : {"same(1)", "twice()", "sum(1)"}) {
		const std::string msg = failure_of([&] { compile(text, &table_); });
		EXPECT_NE(msg.find("incorrect number of arguments"), std::string::npos) << text << ": " << msg;
	}
}

TEST_F(UserObjectFunctions, ASingleMapIsOneFunction)
{
	load("{name: 'one', args: '', formula: '1'}");
	EXPECT_EQ(table_.get_function_names(), std::vector<std::string>{"one"});
	// A null document adds no function and leaves the earlier ones in place.
	load("null");
	EXPECT_EQ(table_.get_function_names(), std::vector<std::string>{"one"});
}

TEST_F(UserObjectFunctions, BadEntries)
{
	// Each of these fails during the load itself, even the formula that does not parse; no call is
	// needed to bring the error out.
	const struct {
		const char *document, *message;
	} cases[] = {
	    {"{args: '', formula: '1'}", "did not find attribute \"name\""},
	    {"{name: 'f', args: 3, formula: '1'}", "which is a int, must be a string"},
	    {"{name: 'f', args: ''}", "did not find attribute \"formula\""},
	    {"{name: 'f', args: '', formula: '(1'}", "ERROR"},
	};
	for(const auto &c : cases) {
		const std::string msg = load_failure(c.document);
		EXPECT_NE(msg.find(c.message), std::string::npos) << c.document << ": " << msg;
	}
}

TEST_F(UserObjectFunctions, ABodyDoesNotSeeLaterEntries)
{
	// The load succeeds although f names a function that is not there yet. The error only comes
	// out when f is used, and adding g afterwards does not mend it.
	load("[{name: 'f', args: '', formula: 'g()'}, {name: 'g', args: '', formula: '1'}]");
	EXPECT_EQ(value("g()"), "1");
	EXPECT_NE(failure_of([&] { value("f()"); }), "no failure");
}
} // namespace
