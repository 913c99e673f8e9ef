/*
 * Loads difficulty tables from JSON text and checks the name and value lookups, the conversions
 * built on them, and the manager that reads data/difficulty.cfg. The table is shared by the whole
 * process and each load replaces it, so every test loads its own before looking anything up.
 */
#include "values/difficulty.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace
{
// The table as "name=value" in value order, read back through both
// lookups so that a pair missing in one direction shows.
std::string table_text()
{
	std::string out;
	// Only values from -5 to 10 are seen, so the documents below must keep to that range.
	for(int v = -5; v <= 10; ++v) {
		if(const std::string *name = difficulty_table().name_of(v)) {
			const int *back = difficulty_table().value_of(*name);
			out += *name + "=" + (back ? std::to_string(*back) : "?") + " ";
		}
	}
	return out;
}

TEST(Difficulty, TableFromTheDocument)
{
	// The pair any=-1 is in place before the document's entries, and an entry whose name or value
	// is already taken is dropped. So after a=1 both a=2 and b=1 are lost, and "any" with 5 and
	// "low" with -1 never get in. A missing value reads as 0, true as 1, and 2.9 is cut to 2.
	const struct {
		const char *document;
		const char *table;
	} cases[] = {
	    {"{}", "any=-1 "},
	    {R"({"difficulties": [{"text": "easy", "value": 1}, {"text": "hard", "value": 3}]})", "any=-1 easy=1 hard=3 "},
	    {R"({"difficulties": [{"text": "a", "value": 1}, {"text": "a", "value": 2}, {"text": "b", "value": 1}]})",
	     "any=-1 a=1 "},
	    {R"({"difficulties": [{"text": "any", "value": 5}, {"text": "low", "value": -1}]})", "any=-1 "},
	    {R"({"difficulties": [{"text": "none"}, {"text": "yes", "value": true}, {"text": "dec", "value": 2.9}]})",
	     "any=-1 none=0 yes=1 dec=2 "},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.document);
		load_difficulties(json::parse(t.document, json::JSON_PARSE_PLAIN));
		EXPECT_EQ(table_text(), t.table);
	}
}

TEST(Difficulty, ConversionsBothWays)
{
	// The name "7" shows that digits are looked up as a name. "0" is no name here, so it fails
	// although the value 0 exists.
	load_difficulties(json::parse(R"({"difficulties": [{"text": "casual", "value": 0}, {"text": "7", "value": 7}]})",
	                              json::JSON_PARSE_PLAIN));
	// Each conversion is wrapped in a function so that it runs inside the loop's try block.
	// Decimals are cut towards zero, so -2.9 gives -2, not -3. An unknown value gives an empty
	// name, whereas an unknown name is a failure.
	const struct {
		const char *what;
		std::function<std::string()> run;
		const char *expected;
	} cases[] = {
	    {"to_string of -1", [] { return difficulty_to_string(-1); }, "any"},
	    {"to_string of 0", [] { return difficulty_to_string(0); }, "casual"},
	    {"to_string of an unknown value", [] { return difficulty_to_string(4); }, ""},
	    {"from_string any", [] { return std::to_string(difficulty_from_string("any")); }, "-1"},
	    {"from_string of a name made of digits", [] { return std::to_string(difficulty_from_string("7")); }, "7"},
	    {"from_string is case-sensitive", [] { return std::to_string(difficulty_from_string("Casual")); },
	     "Unrecognised difficulty value: \"Casual\", please see the file data/difficulty.cfg for a list\n"},
	    {"from_string takes no numbers", [] { return std::to_string(difficulty_from_string("0")); },
	     "Unrecognised difficulty value: \"0\", please see the file data/difficulty.cfg for a list\n"},
	    {"from_variant null", [] { return std::to_string(difficulty_from_variant(variant())); }, "-1"},
	    {"from_variant bool", [] { return std::to_string(difficulty_from_variant(variant::from_bool(true))); }, "1"},
	    {"from_variant int", [] { return std::to_string(difficulty_from_variant(variant(5))); }, "5"},
	    {"from_variant 2.9",
	     [] { return std::to_string(difficulty_from_variant(variant(decimal::from_string("2.9")))); }, "2"},
	    {"from_variant -2.9",
	     [] { return std::to_string(difficulty_from_variant(variant(decimal::from_string("-2.9")))); }, "-2"},
	    {"from_variant name", [] { return std::to_string(difficulty_from_variant(variant("casual"))); }, "0"},
	    {"from_variant list",
	     [] { return std::to_string(difficulty_from_variant(json::parse("[1]", json::JSON_PARSE_PLAIN))); },
	     "type error"},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.what);
		std::string got;
		{
			const assert_recover_scope recover;
			try {
				got = t.run();
			} catch(const validation_failure_exception &e) {
				// Failure messages are cut down to the part the rows compare, leaving out whatever
				// text comes before it.
				got = e.msg.find("type error") != std::string::npos ? "type error"
				                                                    : e.msg.substr(e.msg.find("Unrecognised"));
			}
		}
		EXPECT_EQ(got, t.expected);
	}
}

TEST(Difficulty, ManagerReadsTheDataFileAndReportsAMissingOne)
{
	json::set_file_contents("data/difficulty.cfg", R"({"difficulties": [{"text": "normal", "value": 2}]})");
	{
		// The constructor does the loading. The table outlives the manager, as the check after
		// this block shows.
		const difficulty_manager manager;
	}
	EXPECT_EQ(table_text(), "any=-1 normal=2 ");
	// With empty contents the parser throws, and the error passes out of the manager's
	// constructor.
	json::set_file_contents("data/difficulty.cfg", "");
	EXPECT_THROW(difficulty_manager(), json::parse_error);
}
} // namespace
