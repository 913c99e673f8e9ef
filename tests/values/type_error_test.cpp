/*
 * Tests the wording of value errors and the formula call stack that they draw on. A failed
 * conversion has a general wording and two more helpful ones, chosen by what the lookup context
 * says about the last key that was missing or found. Errors raised while frames are on the stack
 * also name the running expression. Both the stack and the context outlive a single test, so guard
 * objects empty them on the way out, even after a failed assertion.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "core/asserts.hpp"
#include "core/core_services.hpp"
#include "values/formula_call_stack.hpp"
#include "values/type_error.hpp"
#include "values/value_test_support.hpp"

using namespace value_test;

namespace
{
// Expression nodes as the call stack sees them: a formula text, a location
// and a source text.
struct fake_node : call_stack_frame {
	fake_node(variant text, std::string where, std::string own_source)
	    : formula_text(std::move(text)), location(std::move(where)), source(std::move(own_source))
	{
	}
	const variant &frame_formula_text() const override { return formula_text; }
	std::string frame_location() const override { return location; }
	const std::string &frame_source() const override { return source; }
	int frame_evaluation_count() const override { return 0; }

	variant formula_text;
	std::string location;
	std::string source;
};

// Only a plain pointer goes onto the stack, so the node has to stay alive while its frame can
// still be read.
const call_stack_frame *node_ptr(const fake_node &n)
{
	return &n;
}

// Leaves the call stack empty.
class fake_nodes
{
public:
	~fake_nodes() { formula_call_stack().clear(); }
};

// The lookup context is process-wide; each test leaves it empty.
struct clean_context {
	~clean_context()
	{
		variant_lookup_state &c = variant_lookup_context();
		c.missing_key_map = c.missing_key = c.found_key_map = variant();
	}
};
} // namespace

TEST(TypeError, ReportWithAnEmptyStack)
{
	const std::string msg = failure_of([] { raise_variant_error("boom"); });
	EXPECT_NE(msg.find("src/values/type_error.cpp:"), std::string::npos);
	EXPECT_EQ(failure_body(msg), "ERROR: boom\n\ntype error\n");
	EXPECT_EQ(get_call_stack(), "");
}

TEST(TypeError, GeneralForm)
{
	EXPECT_EQ(value_error([] { positioned(str("abc"), 7, 3).as_int(); }),
	          "type error:  expected int but found string \"abc\" at data/test.cfg 7 (column 3)\n");
	// This list has no position, so the message ends after the value, without the "at" part seen
	// above.
	EXPECT_EQ(value_error([] {
		          list_of({variant(1), list_of({})}).as_string();
	          }),
	          "type error:  expected string but found list [\n\t1,\n\t[]\n]");
	// A value whose JSON cannot be written still gives its error.
	EXPECT_EQ(value_error([] { variant::from_serialized_address(0x10).as_int(); }),
	          "type error:  expected int but found object_loading (COULD NOT SERIALIZE TYPE)");
}

TEST(TypeError, MissingAttributeForm)
{
	clean_context clean;
	variant_lookup_state &c = variant_lookup_context();
	c.missing_key_map = positioned(map_of({}), 4, 1);
	c.missing_key = str("speed");
	// This null is recognised by being the context's own object and not by its content, so the
	// better message is lost once the value is copied, as the last check shows.
	EXPECT_EQ(value_error([&] { c.missing_key_value.as_string(); }),
	          "In object at data/test.cfg 4 (column 1) did not find attribute \"speed\" which was expected to be a "
	          "string");
	// A null default converts silently.
	EXPECT_EQ(c.missing_key_value.as_int(5), 5);
	// A copy is an ordinary null.
	const variant copy = c.missing_key_value;
	EXPECT_EQ(value_error([&] { copy.as_string(); }), "type error:  expected string but found null null");
}

TEST(TypeError, AttributeOfTheWrongKindForm)
{
	clean_context clean;
	variant_lookup_state &c = variant_lookup_context();
	// Only the key "a" has a position of its own, 2:5. For "b" the message falls back to the
	// map's, 1:0.
	const variant doc = positioned(map_of({{positioned(str("a"), 2, 5), str("fast")}, {str("b"), str("x")}}), 1, 0);
	c.found_key_map = doc;
	const variant &a = doc.as_map().at(str("a"));
	const variant &b = doc.as_map().at(str("b"));
	EXPECT_EQ(value_error([&] { a.as_int(); }),
	          "In object at data/test.cfg 2 (column 5) attribute for \"a\" was \"fast\", which is a string, must be a "
	          "int");
	// A key without a position is placed at its map.
	EXPECT_EQ(value_error([&] { b.as_int(); }),
	          "In object at data/test.cfg 1 (column 0) attribute for \"b\" was \"x\", which is a string, must be a "
	          "int");
	// Only the context connects the value to its key. Once that is cleared, the same reference
	// gives the general wording.
	c.found_key_map = variant();
	EXPECT_EQ(value_error([&] { a.as_int(); }), "type error:  expected int but found string \"fast\"");
}

TEST(TypeError, ExceptionPrintsAndCarriesTheInnermostLocation)
{
	fake_nodes nodes;
	fake_node inner{positioned(str("x + 1"), 1, 1), "At f.cfg 1:\nx + 1\n^\n", "x"};
	testing::internal::CaptureStderr();
	// Built while the stack is still empty, so its message gets no location added.
	type_error plain("Tried to serialize type which cannot be serialized");
	push_call_stack(node_ptr(inner));
	type_error located("bad");
	pop_call_stack();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(plain.message, "Tried to serialize type which cannot be serialized");
	EXPECT_EQ(located.message, "bad\nAt f.cfg 1:\nx + 1\n^\n");
	EXPECT_NE(err.find("ERROR: Tried to serialize type which cannot be serialized\n"), std::string::npos);
	// The location appears twice: once as the end of the message and once as the call stack
	// printed after it.
	EXPECT_NE(err.find("ERROR: bad\nAt f.cfg 1:\nx + 1\n^\n\nAt f.cfg 1:\nx + 1\n^\n\n"), std::string::npos);
}

TEST(CallStack, OneLinePerFormulaInnermostFirst)
{
	fake_nodes nodes;
	const variant outer_text = positioned(str("f(x) + g"), 3, 1);
	const variant inner_text = str("unpositioned");
	// These three share one formula text, so they collapse into a single line of the report. d
	// comes first as the innermost, and its "At inner" is not shown because its text has no
	// position. The list of frames still has all four.
	fake_node a{outer_text, "At outer", "f(x) + g"}, b{outer_text, "At outer", "f(x)"}, c{outer_text, "At outer", "x"};
	fake_node d{inner_text, "At inner", "y"};
	for(const fake_node *n : {&a, &b, &c, &d}) {
		push_call_stack(node_ptr(*n));
	}
	EXPECT_EQ(get_call_stack(), "(UNKNOWN LOCATION)\nAt outer\n");
	EXPECT_EQ(get_call_stack_frames().size(), 4u);
	EXPECT_EQ(core_services::instance().call_stack_text(), get_call_stack());
}

TEST(CallStack, DumpShowsEachFrame)
{
	fake_nodes nodes;
	fake_node outer{str("1 + 2"), "", "1 + 2"}, inner{str("1 + 2"), "", "2"};
	push_call_stack(node_ptr(outer));
	// An empty frame is skipped in the dump but keeps its number, so the next one shown is FRAME
	// 2.
	push_call_stack(nullptr);
	push_call_stack(node_ptr(inner));
	EXPECT_EQ(get_call_stack_dump(), "  FRAME 0: 1 + 2\n  FRAME 2: 2\n");
	pop_call_stack();
	// Two pops leave only the outer frame, so the scope below raises the size to 2 and its end
	// brings it back to 1.
	pop_call_stack();
	{
		call_stack_scope scope(node_ptr(inner));
		EXPECT_EQ(formula_call_stack().size(), 2u);
	}
	EXPECT_EQ(formula_call_stack().size(), 1u);
}

TEST(CallStack, ValueErrorsNameTheRunningExpression)
{
	fake_nodes nodes;
	fake_node n{positioned(str("a.b"), 1, 1), "At doc.cfg 1:\na.b\n^", "a.b"};
	push_call_stack(node_ptr(n));
	// The location is expected twice here as well, first with the message and then from the call
	// stack.
	EXPECT_EQ(failure_body(failure_of([] { raise_variant_error("oops"); })),
	          "ERROR: oops\nAt doc.cfg 1:\na.b\n^\nAt doc.cfg 1:\na.b\n^\n\ntype error\n");
}
