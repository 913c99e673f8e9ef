/*
 * Checks the machinery around evaluating a formula: the location text in error messages, the call
 * stack and evaluation counts kept by expression nodes, the record of the current formula, and the
 * limit on recursion. A small node class stands in for a parsed expression, so that the wrapper
 * around execute can be watched from inside. The recursion tests run the same endless function on
 * the main thread, on a worker and on a large stack, and expect an ordinary formula error each
 * time.
 */
#include <gtest/gtest.h>

#include "core/thread.hpp"
#include "formula/formula_expression.hpp"
#include "formula/large_stack.hpp"
#include "formula_test_support.hpp"
#include "values/formula_call_stack.hpp"

namespace
{
using namespace formula_test;
using game_logic::describe_source_location;

TEST(FormulaLocation, CaretUnderTheRange)
{
	const variant text = source("a + foo(1)\n  bar * 2", 10, 4);
	EXPECT_EQ(describe_source_location(text, 4, 7), "At data/test.cfg 10:\na + foo(1)\n    ^--^\n");
	// A range running to the end of the line gets no closing caret.
	EXPECT_EQ(describe_source_location(text, 4, 10), "At data/test.cfg 10:\na + foo(1)\n    ^\n");
	// The second line: blanks at its start are skipped, the line number grows.
	EXPECT_EQ(describe_source_location(text, 13, 16), "At data/test.cfg 11:\nbar * 2\n^--^\n");
	// The first line and its newline take offsets 0 to 10 and two blanks follow, so b is at 13.
	// Offset 19 is therefore 6 characters into the shown line.
	EXPECT_EQ(describe_source_location(text, 19), "At data/test.cfg 11:\nbar * 2\n      ^\n");
	EXPECT_EQ(describe_source_location(text, 19, 20), "At data/test.cfg 11:\nbar * 2\n      ^\n");
	// Without a source position the message falls back to the text of the range, which is empty
	// when the value is not a string.
	EXPECT_EQ(describe_source_location(variant("x + y"), 2, 3), "Unknown location (+)\n");
	EXPECT_EQ(describe_source_location(variant(5), 0, 1), "Unknown location ()\n");
}

TEST(FormulaLocation, LongLinesAreCut)
{
	std::string line;
	for(int i = 0; i < 100; ++i) {
		line += static_cast<char>('a' + i % 26);
	}
	const std::string text = describe_source_location(source(line), 50, 51);
	// The excerpt keeps 72 characters, from offset 13 to 84. The caret for offset 50 then stands
	// at 3 + (50 - 13) = 40, the 3 being the leading dots.
	const std::string shown = "..." + line.substr(13, 72) + "...";
	EXPECT_EQ(text, "At data/test.cfg 1:\n" + shown + "\n" + std::string(40, ' ') + "^^\n");
	EXPECT_EQ(shown.size(), 78u);
}

// A node whose execute records the depth of the call stack it runs at, and which can be told to
// throw.
class counting_node : public game_logic::formula_expression
{
public:
	counting_node() : formula_expression("_test") {}
	// Mutable because execute is const.
	mutable size_t depth_seen = 0;

private:
	variant execute(const game_logic::formula_callable &) const override
	{
		depth_seen = formula_call_stack().size();
		if(fail) {
			// An int is no standard exception, so the test shows that the stack is unwound
			// whatever type is thrown.
			throw 42;
		}
		return variant(7);
	}

public:
	bool fail = false;
};

TEST(FormulaExpression, EvaluationIsCountedAndOnTheCallStack)
{
	boost::intrusive_ptr<counting_node> node(new counting_node);
	auto vars = variables({});
	const size_t before = formula_call_stack().size();
	EXPECT_EQ(node->evaluate(*vars), variant(7));
	// evaluate puts the node's frame on the stack before it calls execute, hence one more than
	// before.
	EXPECT_EQ(node->depth_seen, before + 1);
	node->fail = true;
	EXPECT_THROW(node->evaluate(*vars), int);
	EXPECT_EQ(formula_call_stack().size(), before);
	// The evaluation that threw is counted as well.
	EXPECT_EQ(node->evaluation_count(), 2);

	// Without a source position the location names the node's own text.
	node->set_debug_info(variant("1 + x"), 4, 5);
	EXPECT_EQ(node->str(), "x");
	EXPECT_FALSE(node->has_debug_info());
	EXPECT_EQ(node->debug_location(), "Unknown Location (x)\n");
	node->set_debug_info(source("1 + x"), 4, 5);
	EXPECT_EQ(node->debug_location(), "At data/test.cfg 1:\n1 + x\n    ^\n");
	// The node does not provide member assignment, so the attempt fails with the node's text and
	// location.
	EXPECT_EQ(failure_body(failure_of([&] {
		          std::string member;
		          node->evaluate_with_member(*vars, member);
	          })),
	          "Trying to set illegal value: x\nAt data/test.cfg 1:\n1 + x\n    ^\n\n\n");
}

TEST(FormulaExecution, CurrentFormulaOutlivesItsExecution)
{
	std::string during;
	{
		game_logic::formula f{source("1 + 2", 3, 7)};
		EXPECT_EQ(f.execute(), variant(3));
		// The message still names the formula after execute has returned; it becomes empty when
		// the formula is destroyed.
		EXPECT_EQ(game_logic::current_formula_message(), "FORMULA: data/test.cfg 3 (column 7)1 + 2\n");
	}
	EXPECT_EQ(game_logic::current_formula_message(), "");
	game_logic::formula plain{variant("4")};
	plain.execute();
	EXPECT_EQ(game_logic::current_formula_message(), "FORMULA: (UNKNOWN LOCATION): 4\n");
}

TEST(FormulaExecution, TextsOfOtherKindsAreTheirStringForms)
{
	EXPECT_EQ(game_logic::formula(variant(5)).execute(), variant(5));
	EXPECT_EQ(game_logic::formula(variant(true)).execute(), variant(true));
	// A text with nothing to evaluate, whether empty or made up of blanks and comments, compiles
	// and gives null.
	EXPECT_EQ(game_logic::formula(variant("")).execute(), variant());
	EXPECT_EQ(game_logic::formula(variant(" /* only */ // comments")).execute(), variant());
	EXPECT_FALSE(game_logic::make_optional_formula(variant("")));
	EXPECT_FALSE(game_logic::make_optional_formula(variant()));
	EXPECT_TRUE(game_logic::make_optional_formula(variant("1")));
}

// There is no base case, so each call makes another with a larger n until the stack check stops
// it.
const char *const RUNAWAY = "def f(n) f(n + 1); f(0)";

TEST(FormulaExecution, RunawayRecursionIsAFormulaError)
{
	const std::string error = error_of_positioned(RUNAWAY);
	// rfind with position 0 matches only at the very start, so this is a prefix test; the rest of
	// the message may vary.
	EXPECT_EQ(error.rfind("Formula recursion too deep: the native stack is nearly exhausted\nAt data/test.cfg 1:\n", 0),
	          0u)
	    << error;
	EXPECT_EQ(formula_call_stack().size(), 0u);
}

// The same where the recursive call is an operand of an operator or the
// branch of an if in the body, which run in the call's own native frame.
TEST(FormulaExecution, RunawayRecursionInsideTheBodyIsAFormulaError)
{
	// The condition n < 0 is false from the first call on, as n starts at 0 and grows, so the
	// branch with the call is taken.
	for(const char *text : {"def f(n) 1 + f(n + 1); f(0)", "def f(n) if(n < 0, 0, f(n + 1)); f(0)",
	                        "def f(n) if(n < 0, 0, f(n + 1) + f(n + 2)); f(0)"}) {
		const std::string error = error_of_positioned(text);
		EXPECT_EQ(
		    error.rfind("Formula recursion too deep: the native stack is nearly exhausted\nAt data/test.cfg 1:\n", 0),
		    0u)
		    << text << "\n"
		    << error;
		EXPECT_EQ(formula_call_stack().size(), 0u);
	}
}

TEST(FormulaExecution, RecursionLimitFollowsTheThreadsStack)
{
	// A worker thread measures its own stack, whatever its size.
	std::string error;
	{
		// The inner block destroys the worker before error is read, and the test counts on the
		// thread having finished by then.
		threading::thread worker([&] { error = error_of(RUNAWAY); });
	}
	EXPECT_EQ(error.rfind("Formula recursion too deep", 0), 0u) << error;

	// On a thread with a large stack the failure comes back to the caller.
	assert_recover_scope scope;
	EXPECT_THROW(game_logic::run_with_large_stack([] { game_logic::formula(variant(RUNAWAY)).execute(); }, 64 << 20),
	             validation_failure_exception);
	int depth = 0;
	game_logic::run_with_large_stack([&] { depth = 5; }, 1 << 20);
	// The call returns only after the function has run, so locals captured by reference can be
	// used.
	EXPECT_EQ(depth, 5);
}
TEST(FormulaExpression, TheProfilerCountsEvaluations)
{
	// The profiler's report reads the count through the call stack frame.
	game_logic::formula f{variant("1 + 2")};
	for(int i = 0; i != 3; ++i) {
		f.execute();
	}
	const call_stack_frame &frame = *f.expr();
	EXPECT_EQ(frame.frame_evaluation_count(), f.expr()->evaluation_count());
	// At least 3 and not exactly 3, because compiling may already have evaluated the node.
	EXPECT_GE(frame.frame_evaluation_count(), 3);
}
} // namespace
