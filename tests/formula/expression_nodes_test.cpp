#include <gtest/gtest.h>

#include <climits>

#include "formula/expression_nodes.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula_test_support.hpp"

namespace
{
using namespace formula_test;
using game_logic::formula;
using game_logic::formula_expression;

// The value (as formula text) or the failure of one way of evaluating a node.
template <typename Evaluate> std::string outcome(Evaluate evaluate)
{
	std::string out;
	const std::string failure = failure_of([&] { evaluate().serialize_to_string(out); });
	return failure.empty() ? out : "FAILED: " + failure_body(failure);
}

// A parent computes constants, slot reads and integer operators over a
// slot itself (evaluate_operand): the same value, failure and count as evaluate gives,
// for every kind of operand, at the edges of 32-bit arithmetic.
TEST(EvaluateOperand, MatchesEvaluate)
{
	const std::vector<std::string> names = {"x"};
	const auto def = game_logic::create_callable_definition(names.data(), names.data() + names.size());
	const variant operands[] = {variant(),        variant(true),
	                            variant(0),       variant(7),
	                            variant(-7),      variant(INT_MAX),
	                            variant(INT_MIN), variant(decimal::from_string("2.5")),
	                            variant("ab"),    value_test::list_of({variant(1)})};
	const char *const texts[] = {"x",         "x + 1",  "x - 1", "x * 3",  "x * (-1)", "x / 2",
	                             "x / (-1)",  "x / 3",  "x = 7", "x != 7", "x < 2",    "x > 2",
	                             "x <= 7",    "x >= 7", "2 * x", "1 + x",  "x + (-1)", "x - (-1)",
	                             "x * 65536", "7",      "-7",    "2.5",    "[]"};
	for(const char *text : texts) {
		formula f{source(text), nullptr, def.get()};
		const formula_expression &node = *f.expr();
		GTEST_ASSERT_NE(node.shape(), formula_expression::node_shape::general) << text;
		for(const variant &operand : operands) {
			game_logic::slot_formula_callable_ptr slots(new game_logic::slot_formula_callable);
			slots->add(operand);
			const int count = node.evaluation_count();
			const std::string general = outcome([&] { return node.evaluate(*slots); });
			EXPECT_EQ(node.evaluation_count(), count + 1);
			EXPECT_EQ(outcome([&] { return game_logic::nodes::evaluate_operand(node, *slots); }), general)
			    << text << " with x = " << operand.to_debug_string();
			EXPECT_EQ(node.evaluation_count(), count + 2) << text;
			EXPECT_EQ(outcome([&] { return game_logic::nodes::evaluate_field_operand(node, *slots); }), general)
			    << text << " with x = " << operand.to_debug_string();
			EXPECT_EQ(node.evaluation_count(), count + 3) << text;
		}
	}
	EXPECT_EQ(formula(variant("x + 1"), nullptr, def.get()).expr()->shape(),
	          formula_expression::node_shape::integer_operator);
	EXPECT_EQ(formula(variant("x"), nullptr, def.get()).expr()->shape(), formula_expression::node_shape::slot_read);
	EXPECT_EQ(formula(variant("x + 1.5"), nullptr, def.get()).expr()->shape(), formula_expression::node_shape::general);
}

// An if computes an integer comparison over a slot as a truth, without its
// value (evaluate_condition): the same truth, failure and count as the value
// evaluate gives, at the edges of 32-bit arithmetic and for the operands the
// integer form leaves to the general operator.
TEST(EvaluateCondition, MatchesTheTruthOfEvaluate)
{
	const std::vector<std::string> names = {"x"};
	const auto def = game_logic::create_callable_definition(names.data(), names.data() + names.size());
	const variant operands[] = {variant(),        variant(0),       variant(2),
	                            variant(INT_MAX), variant(INT_MIN), variant(decimal::from_string("1.5")),
	                            variant("ab")};
	const auto truth = [](auto evaluate) {
		std::string out;
		const std::string failure = failure_of([&] { out = evaluate() ? "true" : "false"; });
		return failure.empty() ? out : "FAILED: " + failure_body(failure);
	};
	for(const char *text : {"x < 2", "x >= 2", "x + 1", "x - 2", "x * 65536", "x", "1"}) {
		formula f{source(text), nullptr, def.get()};
		const formula_expression &node = *f.expr();
		for(const variant &operand : operands) {
			game_logic::slot_formula_callable_ptr slots(new game_logic::slot_formula_callable);
			slots->add(operand);
			const int count = node.evaluation_count();
			const std::string general = truth([&] { return node.evaluate(*slots).as_bool(); });
			EXPECT_EQ(truth([&] { return game_logic::nodes::evaluate_condition(node, *slots); }), general)
			    << text << " with x = " << operand.to_debug_string();
			EXPECT_EQ(node.evaluation_count(), count + 2) << text;
		}
	}
}

// An operator with an int constant becomes an integer node, which works out
// its operator when it is made (a linear form, a range of operands): the
// same value and truth as the general operator given the constant in a
// slot, for every operator, constant and operand at the edges of 32-bit
// arithmetic.
TEST(IntegerOperator, MatchesTheGeneralOperatorAtTheEdges)
{
	const std::vector<std::string> names = {"x", "y"};
	const auto def = game_logic::create_callable_definition(names.data(), names.data() + names.size());
	const int edges[] = {INT_MIN, INT_MIN + 1, -2, -1, 0, 1, 2, 7, INT_MAX - 1, INT_MAX};
	// The text of a constant: INT_MIN has no literal of its own.
	const auto text_of = [](int c) {
		return c == INT_MIN ? std::string("(-2147483647 - 1)") : "(" + std::to_string(c) + ")";
	};
	const std::string forms[] = {"x + C", "x - C", "x * C",  "x / C",  "x = C", "x != C",
	                             "x < C", "x > C", "x <= C", "x >= C", "C + x", "C * x"};
	for(const std::string &form : forms) {
		for(const int c : edges) {
			if(c == 0 && form == "x / C") {
				continue;
			}
			std::string constant = form, general = form;
			constant.replace(form.find('C'), 1, text_of(c));
			general.replace(form.find('C'), 1, "y");
			formula integer{variant(constant), nullptr, def.get()}, reference{variant(general), nullptr, def.get()};
			GTEST_ASSERT_EQ(integer.expr()->shape(), formula_expression::node_shape::integer_operator) << constant;
			for(const int x : edges) {
				game_logic::slot_formula_callable_ptr slots(new game_logic::slot_formula_callable);
				slots->add(variant(x));
				slots->add(variant(c));
				const variant expected = reference.execute(*slots);
				EXPECT_EQ(integer.execute(*slots).to_debug_string(), expected.to_debug_string())
				    << constant << " with x = " << x;
				EXPECT_EQ(game_logic::nodes::evaluate_condition(*integer.expr(), *slots), expected.as_bool())
				    << constant << " with x = " << x;
			}
		}
	}
}

// Where evaluate has more to do than compute the leaf, the parent leaves it
// to evaluate: a slot the callable does not show directly, and the node
// whose evaluation is due to look at the clock.
TEST(EvaluateOperand, LeavesTheRestToEvaluate)
{
	const std::vector<std::string> names = {"x"};
	const auto def = game_logic::create_callable_definition(names.data(), names.data() + names.size());
	formula f{variant("x - 1"), nullptr, def.get()};
	const formula_expression &node = *f.expr();

	// Slot 0 answered through a virtual call.
	class answering_callable : public game_logic::formula_callable
	{
	public:
		variant get_value(const std::string &) const override { return variant(); }
		variant get_value_by_slot(int slot) const override { return variant(slot + 10); }
	};
	boost::intrusive_ptr<answering_callable> answering(new answering_callable);
	EXPECT_EQ(game_logic::nodes::evaluate_operand(node, *answering), variant(9));

	game_logic::slot_formula_callable_ptr slots(new game_logic::slot_formula_callable);
	slots->add(variant(5));
	const int count = node.evaluation_count();
	game_logic::formula_detail::steps_until_clock_check = 1;
	EXPECT_EQ(game_logic::nodes::evaluate_operand(node, *slots), variant(4));
	EXPECT_EQ(game_logic::formula_detail::steps_until_clock_check, game_logic::formula_detail::BUDGET_CHECK_INTERVAL);
	EXPECT_EQ(node.evaluation_count(), count + 1);
	EXPECT_EQ(game_logic::nodes::evaluate_operand(node, *slots), variant(4));
	EXPECT_EQ(game_logic::formula_detail::steps_until_clock_check,
	          game_logic::formula_detail::BUDGET_CHECK_INTERVAL - 1);
}
} // namespace

namespace
{
// A slot the callable answers itself (an object's field) is read by a
// command's parent with all of evaluate's bookkeeping: the same value or failure,
// one count, the clock's countdown, and the node on the call stack while
// the callable answers (its failures name it).
TEST(EvaluateOperand, FieldsTheCallableAnswersReadAsEvaluateReadsThem)
{
	const std::vector<std::string> names = {"x", "bad"};
	const auto def = game_logic::create_callable_definition(names.data(), names.data() + names.size());
	class field_callable : public game_logic::formula_callable
	{
	public:
		variant get_value(const std::string &) const override { return variant(); }
		variant get_value_by_slot(int slot) const override
		{
			const auto &stack = formula_call_stack();
			frames.push_back(stack.empty() ? nullptr : stack.back());
			depths.push_back(stack.size());
			ASSERT_MSG(slot == 0, "no such field");
			return variant(42);
		}
		mutable std::vector<const call_stack_frame *> frames;
		mutable std::vector<std::size_t> depths;
	};
	for(const char *text : {"x", "bad"}) {
		formula f{variant(text), nullptr, def.get()};
		const formula_expression &node = *f.expr();
		GTEST_ASSERT_EQ(node.shape(), formula_expression::node_shape::slot_read) << text;
		boost::intrusive_ptr<field_callable> fields(new field_callable);
		const std::size_t depth = formula_call_stack().size();
		const int count = node.evaluation_count();
		game_logic::formula_detail::steps_until_clock_check = game_logic::formula_detail::BUDGET_CHECK_INTERVAL;
		const int steps = game_logic::formula_detail::steps_until_clock_check;
		const std::string general = outcome([&] { return node.evaluate(*fields); });
		const std::string direct = outcome([&] { return game_logic::nodes::evaluate_field_operand(node, *fields); });
		EXPECT_EQ(direct, general) << text;
		EXPECT_EQ(node.evaluation_count(), count + 2) << text;
		EXPECT_EQ(game_logic::formula_detail::steps_until_clock_check, steps - 2) << text;
		EXPECT_EQ(fields->frames, (std::vector<const call_stack_frame *>{&node, &node})) << text;
		EXPECT_EQ(fields->depths, (std::vector<std::size_t>{depth + 1, depth + 1})) << text;
		EXPECT_EQ(formula_call_stack().size(), depth) << text;
	}
}
} // namespace
