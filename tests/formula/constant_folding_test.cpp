/*
 * Checks which node a formula's root turns into when it is built, and that the faster forms give
 * the same results as the general ones. Root names show the choice; running the same operation
 * with the constant written out and then read from a variable shows that the choice does not
 * change the answer. The last test does the same for names that a definition turns into slots.
 */
#include <gtest/gtest.h>

#include "formula/formula_callable_definition.hpp"
#include "formula_test_support.hpp"

namespace
{
using namespace formula_test;
using game_logic::formula;

std::string root_of(const std::string &text, const game_logic::formula_callable_definition *def = nullptr)
{
	formula f{variant(text), nullptr, def};
	// A node may have no name, and a null pointer must not reach std::string.
	return f.expr()->name() ? f.expr()->name() : "(none)";
}

// The node each formula's root becomes: folded constants, integer nodes,
// short-circuit nodes, or the general node.
TEST(ConstantFolding, RootNodes)
{
	// Integer nodes need an int constant, so 1.5, true and null keep the general node, as does
	// division by 0. A constant on the left is taken for + and * but not for - or <. In x + 1 * 2
	// the product folds to 2 first, which leaves an _add. A roll such as 3d6 must stay unfolded,
	// or every run would give the same number.
	const struct {
		const char *formula;
		const char *root;
	} cases[] = {
	    {"1 + 2", "_var"},
	    {"[1, 2 * 3]", "_var"},
	    {"size", "_id"},
	    {"{'a': 1}", "_map"},
	    {"[{'a': 1}]", "_list"},
	    {"3d6", "_op"},
	    {"def(x) x", "(none)"},
	    {"'a${1+1}b'", "_var"},
	    {"'a${x}b'", "_string"},
	    {"x + 1 * 2", "_add"},
	    {"x + 1", "_add"},
	    {"x - 1", "_sub"},
	    {"x / 3", "_div"},
	    {"x = 0", "_eq"},
	    {"x != 0", "_ne"},
	    {"x < 2", "_lt"},
	    {"x > 2", "_gt"},
	    {"x <= 2", "_le"},
	    {"x >= 2", "_ge"},
	    {"2 * x", "_mul"},
	    {"1 + x", "_add"},
	    {"x / 0", "_op"},
	    {"x * 2", "_mul"},
	    {"1 - x", "_op"},
	    {"1 < x", "_op"},
	    {"x + 1.5", "_op"},
	    {"x + true", "_op"},
	    {"x + null", "_op"},
	    {"x % 2", "_op"},
	    {"x and y", "_and"},
	    {"x or y", "_or"},
	    {"1 and 2", "_var"},
	    {"x.y", "_dot"},
	    {"x[0]", "_sqbr"},
	    {"x[1:]", "_slice_sqbr"},
	    {"-x", "_unary"},
	    {"x where x = 1", "_where"},
	    {"[y | y <- x]", "_list_compr"},
	    {"f(1)", "_fn"},
	    {"null", "_var"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(root_of(c.formula), c.root) << c.formula;
	}
	variant constant;
	EXPECT_TRUE(formula(variant("1 + 2")).evaluates_to_constant(constant));
	EXPECT_EQ(constant, variant(3));
	EXPECT_FALSE(formula(variant("x + 2")).evaluates_to_constant(constant));
}

TEST(ConstantFolding, FailingConstantsFailAtConstruction)
{
	// Nothing is executed here: folding 1 % 0 in the constructor raises the error. An rfind from
	// position 0 that returns 0 means the text starts with that message.
	EXPECT_EQ(failure_body(failure_of([] { formula(variant("1 % 0")); })).rfind("ERROR: divide by zero error", 0), 0u);
	// A lambda keeps the folding callable as its closure: never folded.
	EXPECT_EQ(eval("(f(2) where f = def(x) x + 1)"), "3");
}

TEST(Optimisation, IntegerNodesMatchTheGeneralNodes)
{
	const variant operands[] = {variant(),
	                            variant(true),
	                            variant(7),
	                            variant(-7),
	                            variant(2147483647),
	                            variant(decimal::from_string("2.5")),
	                            variant(decimal::from_string("-3.5"))};
	const char *const ops[] = {"+", "-", "*", "/", "=", "!=", "<", ">", "<=", ">="};
	// Zero is left out because x / 0 does not become an integer node.
	const int constants[] = {1, -1, 3};
	for(const variant &operand : operands) {
		auto vars = variables({{"x", operand}});
		for(const char *op : ops) {
			for(int c : constants) {
				// The brackets keep a negative constant apart from the operator, as in x - (-1).
				const std::string fast = "x " + std::string(op) + " (" + std::to_string(c) + ")";
				// The same operation with the constant hidden from the optimiser.
				const std::string general = "x " + std::string(op) + " k";
				auto with_k = variables({{"x", operand}, {"k", variant(c)}});
				std::string expected = eval(general, with_k.get());
				const bool comparison = std::string("+-*/").find(op) == std::string::npos;
				// With x = true and c = 3, the expected result of x < (3) comes from 1 < k; with
				// null it comes from 0 < k.
				if(comparison && (operand.is_null() || operand.is_bool())) {
					// Integer nodes read null and bools as ints, the general
					// comparisons order them by kind: a difference the language states.
					expected = eval(std::to_string(operand.as_int()) + " " + op + " k", with_k.get());
				}
				EXPECT_EQ(eval(fast, vars.get()), expected) << fast << " with x = " << operand.to_debug_string();
			}
		}
		EXPECT_EQ(eval("2 * x", vars.get()), eval("k * x", variables({{"x", operand}, {"k", variant(2)}}).get()))
		    << operand.to_debug_string();
	}
	auto s = variables({{"s", variant("ab")}, {"l", value_test::list_of({variant(1)})}});
	EXPECT_EQ(eval("s + 'x'", s.get()), "'abx'");
	EXPECT_EQ(eval("s + 1", s.get()).rfind("FAILED: ERROR: type error:  expected int but found string", 0), 0u);
	// A list times an int repeats the list, but the swapped form below is a type error, so the
	// order of operands still counts for non-numbers.
	EXPECT_EQ(eval("l * 2", s.get()), "[1,1]");
	EXPECT_EQ(eval("2 * l", s.get()).rfind("FAILED: ERROR: type error:  expected int but found list", 0), 0u);
	// The smallest int minus 1 wraps round to the largest.
	EXPECT_EQ(eval("x - 1", variables({{"x", variant(-2147483647 - 1)}}).get()), "2147483647");
}

TEST(Optimisation, DefinitionsTurnNamesIntoSlots)
{
	const std::vector<std::string> names = {"a", "b", "c", "x"};
	const auto def = game_logic::create_callable_definition(names.data(), names.data() + names.size());
	EXPECT_EQ(root_of("x", def.get()), "_id");
	// The definition knows x as its fourth name, index 3, but not y, which has to come from the
	// fallback.
	formula f{variant("x + y"), nullptr, def.get()};
	// A slot read of slot 3, the general read of y; both are "_id" nodes and
	// the sum of them only runs against a callable with slots.
	game_logic::slot_formula_callable_ptr slots(new game_logic::slot_formula_callable);
	auto fallback = variables({{"y", variant(10)}});
	for(int i = 0; i < 4; ++i) {
		// Slots are filled in the order of the names: 0, 100, 200, 300. So x reads 300, and y adds
		// 10 to give 310.
		slots->add(variant(i * 100));
	}
	slots->set_fallback(fallback.get());
	EXPECT_EQ(f.execute(*slots), variant(310));
}
} // namespace
