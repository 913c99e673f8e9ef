/*
 * Reads editor variable and entity descriptions from JSON nodes, checks their accessors, and
 * writes them back. A table drives the variable reader through each kind, the default limits and
 * the failing nodes; every node that reads well is also written, read again and compared. The
 * entity tests do the same for the surrounding node, whose variables may be given as one node or
 * as a list. Written nodes are not full copies of what was read, since help, events and formulas
 * are left out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/editor_variable_info.hpp"
#include "support/failure_message.hpp"
#include "values/json_parser.hpp"

namespace
{
using test_support::failure_of;

variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

// One variable node and what it reads as: kind, decimal flag, limits and
// enum values; or the failure's message, when `failure` is not empty.
struct variable_case {
	const char *node;
	editor_variable_info::variable_kind kind;
	bool is_decimal;
	// Whole numbers suffice for the table; they are turned into decimals for the comparison. A
	// node without limits reads as -100 to 100.
	int min, max;
	std::vector<std::string> enum_values;
	// A fragment of the expected message. When it is set, only the message is checked and the
	// fields before it are not used.
	const char *failure;
};

// Type names are case sensitive: 'Decimal' reads as a plain number. Equal limits are refused like
// reversed ones, and a lone minimum of 200 fails against the default maximum of 100. Enum text is
// split at commas, trimmed, and its empty parts dropped, so 'a, b,, c ' gives three values.
const variable_case variable_cases[] = {
    {"{name: 'v'}", editor_variable_info::VAR_NUMBER, false, -100, 100, {}, ""},
    {"{name: 'v', type: 'decimal', min_value: 0, max_value: 1}", editor_variable_info::VAR_NUMBER, true, 0, 1, {}, ""},
    {"{name: 'v', type: 'Decimal'}", editor_variable_info::VAR_NUMBER, false, -100, 100, {}, ""},
    {"{name: 'v', type: 'int'}", editor_variable_info::VAR_NUMBER, false, -100, 100, {}, ""},
    {"{name: 'v', type: 'x'}", editor_variable_info::VAR_X, false, -100, 100, {}, ""},
    {"{name: 'v', type: 'y'}", editor_variable_info::VAR_Y, false, -100, 100, {}, ""},
    {"{name: 'v', type: 'level'}", editor_variable_info::VAR_LEVEL, false, -100, 100, {}, ""},
    {"{name: 'v', type: 'label'}", editor_variable_info::VAR_LABEL, false, -100, 100, {}, ""},
    {"{name: 'v', type: 'text'}", editor_variable_info::VAR_TEXT, false, -100, 100, {}, ""},
    {"{name: 'v', type: 'boolean'}", editor_variable_info::VAR_BOOLEAN, false, -100, 100, {}, ""},
    {"{name: 'v', type: 'points'}", editor_variable_info::VAR_POINTS, false, -100, 100, {}, ""},
    {"{name: 'v', type: 'enum', enum_values: 'a, b,, c '}",
     editor_variable_info::VAR_ENUM,
     false,
     -100,
     100,
     {"a", "b", "c"},
     ""},
    {"{name: 'v', type: 'enum', enum_values: ['p', 'q']}",
     editor_variable_info::VAR_ENUM,
     false,
     -100,
     100,
     {"p", "q"},
     ""},
    {"{name: 'v', min_value: 5, max_value: 5}",
     editor_variable_info::VAR_NUMBER,
     false,
     0,
     0,
     {},
     "EDITOR max_value <= min_value: {\n"},
    {"{name: 'v', min_value: 200}",
     editor_variable_info::VAR_NUMBER,
     false,
     0,
     0,
     {},
     "EDITOR max_value <= min_value: {\n"},
    {"{name: 'v', type: 'enum', enum_values: ''}",
     editor_variable_info::VAR_ENUM,
     false,
     0,
     0,
     {},
     "IN PROPERTY: v ENUM WITH NO VALUES SPECIFIED"},
    {"{name: 'v', type: 'enum', enum_values: []}",
     editor_variable_info::VAR_ENUM,
     false,
     0,
     0,
     {},
     "IN PROPERTY: v ENUM WITH NO VALUES SPECIFIED"},
    {"{name: 'v', type: 'enum'}", editor_variable_info::VAR_ENUM, false, 0, 0, {}, "type error"},
    {"{type: 'x'}", editor_variable_info::VAR_X, false, 0, 0, {}, "type error"},
    {"{name: 'v', min_value: 'low'}", editor_variable_info::VAR_NUMBER, false, 0, 0, {}, "type error"},
    {"{name: 'v', value: '1 +'}", editor_variable_info::VAR_NUMBER, false, 0, 0, {}, "in formula"},
};
} // namespace

TEST(EditorVariableInfo, ReadsEachNodeOrFailsWithItsMessage)
{
	for(const variable_case &c : variable_cases) {
		SCOPED_TRACE(c.node);
		if(*c.failure) {
			// The text 'passed' contains none of the expected fragments, so a node that wrongly
			// reads without failing cannot match.
			EXPECT_NE(failure_of([&] { editor_variable_info info(doc(c.node)); }, "passed").find(c.failure),
			          std::string::npos);
			continue;
		}
		const editor_variable_info info(doc(c.node));
		EXPECT_EQ(info.name(), "v");
		EXPECT_EQ(info.type(), c.kind);
		EXPECT_EQ(info.is_decimal(), c.is_decimal);
		EXPECT_EQ(info.min_value(), decimal::from_int(c.min));
		EXPECT_EQ(info.max_value(), decimal::from_int(c.max));
		EXPECT_EQ(info.enum_values(), c.enum_values);
		EXPECT_EQ(info.info(), "");
		EXPECT_EQ(info.help(), "");
		// No node that gets this far has a value key, so there is no formula to hold.
		EXPECT_FALSE(info.value_formula());

		// What the writer writes reads back as the same variable.
		const editor_variable_info again(info.write());
		// Comparing the two written nodes shows that a second round changes nothing; the accessors
		// below show that the first round lost none of these properties.
		EXPECT_EQ(again.write(), info.write());
		EXPECT_EQ(again.type(), info.type());
		EXPECT_EQ(again.is_decimal(), info.is_decimal());
		EXPECT_EQ(again.min_value(), info.min_value());
		EXPECT_EQ(again.max_value(), info.max_value());
		EXPECT_EQ(again.enum_values(), info.enum_values());
	}
}

TEST(EditorVariableInfo, TheLimitFailureShowsTheNodeAsIndentedJson)
{
	const std::string msg = failure_of([] { editor_variable_info info(doc("{name: 'v', min_value: 200}")); });
	EXPECT_NE(msg.find("EDITOR max_value <= min_value: {\n"), std::string::npos) << msg;
	// The quoted key with a space after the colon can only come from rewriting the node, because
	// the source text has the key without quotes.
	EXPECT_NE(msg.find("\"min_value\": 200"), std::string::npos) << msg;
}

TEST(EditorVariableInfo, TextsFormulaAndWrittenKeys)
{
	// The maximum of 100 equals the default, while the minimum of 0.5 does not, so only the
	// minimum is expected in the written node below.
	const editor_variable_info info(doc("{name: 'w', info: 'i', help: 'h', value: '2 + 3', type: 'decimal', "
	                                    "min_value: 0.5, max_value: 100}"));
	EXPECT_EQ(info.info(), "i");
	EXPECT_EQ(info.help(), "h");
	ASSERT_TRUE(info.value_formula());
	EXPECT_EQ(info.min_value(), decimal::from_string("0.5"));
	// Help and formula are not written; a default limit is left out.
	EXPECT_EQ(info.write(), doc("{name: 'w', info: 'i', type: 'decimal', min_value: 0.5}"));
	// Enum values are written as one comma-separated string, a form the reader takes as well as a
	// list.
	EXPECT_EQ(editor_variable_info(doc("{name: 'e', type: 'enum', enum_values: 'a,b'}")).write(),
	          doc("{name: 'e', type: 'enum', enum_values: 'a,b'}"));
}

TEST(EditorEntityInfo, ReadsTheNode)
{
	const editor_entity_info info(doc("{category: 'c', classification: 'k', events: ['e1', 'e2'], help: 'h', "
	                                  "var: [{name: 'a', type: 'x'}, {name: 'a', type: 'y'}, {name: 'b'}]}"));
	EXPECT_EQ(info.category(), "c");
	EXPECT_EQ(info.classification(), "k");
	EXPECT_EQ(info.events(), (std::vector<std::string>{"e1", "e2"}));
	EXPECT_EQ(info.help(), "h");
	ASSERT_EQ(info.vars().size(), 3u);
	// The first of two variables of one name is found.
	ASSERT_TRUE(info.get_var_info("a"));
	// Variable a occurs as an x and then as a y; the lookup by name stops at the first, but the
	// list keeps both.
	EXPECT_EQ(info.get_var_info("a")->type(), editor_variable_info::VAR_X);
	// An unknown name gives a null pointer, so callers have to test the result before using it.
	EXPECT_EQ(info.get_var_info("missing"), nullptr);

	// A single node under var is accepted in place of a list and gives a list of one.
	// Classification and events may be missing and then read as empty.
	const editor_entity_info one(doc("{category: 'c', var: {name: 'only'}}"));
	ASSERT_EQ(one.vars().size(), 1u);
	EXPECT_EQ(one.vars()[0].name(), "only");
	EXPECT_TRUE(one.classification().empty());
	EXPECT_TRUE(one.events().empty());

	// Category is the required key: without it the entity fails to read even though its variable
	// is fine.
	EXPECT_NE(failure_of([] { editor_entity_info bad(doc("{var: [{name: 'a'}]}")); }, "passed").find("type error"),
	          std::string::npos);
	// Events must be a list. Unlike var, a single value is not taken as a list of one.
	EXPECT_NE(
	    failure_of([] { editor_entity_info bad(doc("{category: 'c', events: 'e'}")); }, "passed").find("type error"),
	    std::string::npos);
}

TEST(EditorEntityInfo, WritesOneVariableAsANodeAndSeveralAsAList)
{
	const editor_entity_info none(doc("{category: 'c', help: 'h', events: ['e']}"));
	// The empty classification is written even though the node had none, whereas var is left out
	// when there are no variables.
	EXPECT_EQ(none.write(), doc("{category: 'c', classification: ''}"));
	const editor_entity_info one(doc("{category: 'c', var: [{name: 'a'}]}"));
	// The form of var depends on the count alone, so a list of one comes back as a plain node. A
	// reader of written nodes has to accept both forms.
	EXPECT_EQ(one.write(), doc("{category: 'c', classification: '', var: {name: 'a'}}"));
	const editor_entity_info two(doc("{category: 'c', classification: 'k', var: [{name: 'a'}, {name: 'b', "
	                                 "type: 'points'}]}"));
	EXPECT_EQ(two.write(), doc("{category: 'c', classification: 'k', var: [{name: 'a'}, {name: 'b', type: "
	                           "'points'}]}"));
	// Reading the written node back shows that the list form keeps the order and the kinds of the
	// variables.
	const editor_entity_info back(two.write());
	ASSERT_EQ(back.vars().size(), 2u);
	EXPECT_EQ(back.vars()[1].type(), editor_variable_info::VAR_POINTS);
}
