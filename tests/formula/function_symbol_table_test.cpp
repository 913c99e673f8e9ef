#include <gtest/gtest.h>

#include "../formula/formula_test_support.hpp"
#include "formula/function_symbol_table.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_call_stack.hpp"

namespace
{
using namespace formula_test;
using namespace game_logic;

TEST(FunctionSymbolTable, BackupAndReplacement)
{
	function_symbol_table base, derived;
	derived.set_backup(&base);
	formula{variant("def twice(x) x * 2"), &base};
	EXPECT_EQ(formula(variant("twice(4)"), &derived).execute(), variant(8));
	EXPECT_EQ(derived.get_function("twice"), nullptr);
	EXPECT_TRUE(derived.get_function_names().empty());

	// A redefinition replaces the record; nodes made before keep their body.
	formula before{variant("twice(4)"), &base};
	formula{variant("def twice(x) x * 3"), &base};
	EXPECT_EQ(before.execute(), variant(8));
	EXPECT_EQ(formula(variant("twice(4)"), &base).execute(), variant(12));
}

TEST(FunctionSymbolTable, PreconditionsReportButDoNotStop)
{
	function_symbol_table symbols;
	symbols.add_function("half", std::make_shared<formula>(variant("n / 2")),
	                     std::make_shared<formula>(variant("n % 2 = 0")), {"n"}, {});
	testing::internal::CaptureStderr();
	EXPECT_EQ(formula(variant("half(7)"), &symbols).execute(), variant(3));
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "FAILED function precondition (n % 2 = 0) for function 'n / 2' with arguments:   arg 1: 7\n");
	testing::internal::CaptureStderr();
	EXPECT_EQ(formula(variant("half(8)"), &symbols).execute(), variant(4));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(FunctionSymbolTable, StarArgumentAnswersOtherNames)
{
	function_symbol_table symbols;
	formula{variant("def area(obj *, scale) w * h * scale"), &symbols};
	auto shape = variables({{"w", variant(3)}, {"h", variant(4)}});
	auto vars = variables({{"shape", variant(shape.get())}});
	EXPECT_EQ(formula(variant("area(shape, 2)"), &symbols).execute(*vars), variant(24));
	EXPECT_NE(failure_body(failure_of([&] {
		          formula(variant("area(5, 2)"), &symbols).execute();
	          })).find("expected object but found int"),
	          std::string::npos);
}

TEST(FunctionSymbolTable, RecursionIsUnrolled)
{
	// The recursive call sits in the main expression: deep recursion runs
	// with a bounded native stack.
	function_symbol_table symbols;
	formula{variant("def sum_to(n, acc) base n <= 0: acc recursive: sum_to(n - 1, acc + n)"), &symbols};
	for(const int n : {0, 1, 2, 3, 10, 100000}) {
		formula f{variant("sum_to(" + std::to_string(n) + ", 0)"), &symbols};
		const int64_t expected = int64_t(n) * (n + 1) / 2;
		EXPECT_EQ(f.execute(), variant(static_cast<int>(expected))) << n;
	}
	EXPECT_EQ(formula_call_stack().size(), 0u);
	EXPECT_EQ(eval("def silly_add(a, c)base b <= 0: a recursive: silly_add(a+1, b-1) where b = c;silly_add(50, 5000)"),
	          "5050");
	// Two self-calls in the main expression: only the one the level makes
	// itself takes the unrolled result, in either order.
	EXPECT_EQ(eval("def f(n) base n <= 1: n recursive: f(n-1) + f(n-2); f(20)"), "6765");
	EXPECT_EQ(eval("def f(n) base n <= 1: n recursive: f(n-2) + f(n-1); f(20)"), "6765");
	EXPECT_EQ(eval("def qsort(items) base items.size <= 1: items recursive: qsort([i | i <- items, i < items[0]]) + "
	               "[i | i <- items, i = items[0]] + qsort([i | i <- items, i > items[0]]); "
	               "qsort([5, 14, 18, 3, 26, 31, 27, 35, 13, 9, 2, 1, 10, 32, 11, 21, 16, 19, 28, 33, 20, 12, 25, 24, "
	               "29, 39, 22, 6, 7, 17, 36, 38, 0, 4, 30, 23, 8, 34, 37, 15])"),
	          "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,"
	          "37,38,39]");
	// A recursion that never reaches its base case is cut off.
	EXPECT_EQ(
	    error_of("def f(n) base n < 0: 0 recursive: f(n + 1); f(0)")
	        .rfind("Formula recursion too deep: function 'f' did not reach a base case within 250000 levels\n", 0),
	    0u);
	// Plain recursion of the same depth would exhaust the stack.
	EXPECT_EQ(error_of("def f(n) f(n + 1); f(0)").rfind("Formula recursion too deep", 0), 0u);
}

TEST(FunctionSymbolTable, CallsReuseTheirArgumentCallable)
{
	function_symbol_table symbols;
	formula{variant("def inc(x) x + 1"), &symbols};
	formula f{variant("inc(v)"), &symbols};
	auto vars = variables({{"v", variant(1)}});
	EXPECT_EQ(f.execute(*vars), variant(2));
	vars->add("v", variant(41));
	EXPECT_EQ(f.execute(*vars), variant(42));
	// A function value made in the body keeps the arguments it saw.
	formula{variant("def adder(x) def(y) x + y"), &symbols};
	formula g{variant("[a(1), b(1)] where a = adder(10), b = adder(20)"), &symbols};
	std::string out;
	g.execute().serialize_to_string(out);
	EXPECT_EQ(out, "[11,21]");
	// One call node whose every call's arguments are kept.
	formula h{variant("map(map([1, 2, 3], adder(value * 10)), value(1))"), &symbols};
	out.clear();
	h.execute().serialize_to_string(out);
	EXPECT_EQ(out, "[11,21,31]");
}

// Calls of a function without a precondition bind their arguments in a
// frame kept per depth of nesting, or, where the body reads them only in
// the call's own code, in the call's native frame (a value the body cannot
// read there makes a callable of them); calls with one, and calls nested
// deeper than those frames go, take the general call. All give the same
// values and failures, in the same order. f's first argument is how deep
// the body runs.
TEST(FunctionSymbolTable, PlainCallsMatchTheGeneralCall)
{
	const struct {
		const char *params, *body, *args;
	} cases[] = {
	    {"n", "if(n < 2, n, f(0, n - 1) + f(0, n - 2))", "12"},
	    {"x", "x + 1", "2147483647"},
	    {"x", "x - 1", "-2147483647 - 1"},
	    {"x", "x / (-1)", "-2147483647 - 1"},
	    {"x", "x / 0", "7"},
	    {"x, y", "x / y", "7, 0"},
	    {"x, y", "x % y", "7, 0"},
	    {"x, y", "x * y", "65536, 65536"},
	    {"x", "x + 1", "'a'"},
	    {"x, y", "[x, y]", "1 + s, l[5]"},
	    {"x, y", "[x, y]", "l[5], 1 + s"},
	    {"x, y", "x + y", "f(0, 1, 2), f(0, 3, 4)"},
	    {"x", "def(y) x + y", "10"},
	    {"x", "x.size", "[1, 2, 3]"},
	    {"x", "x * 2", "2.5"},
	    {"n", "if(n < 2, n, f(0, n - 1) + f(0, n - 2))", "4.5"},
	    {"x", "if(x < 1, x, f(0, x - 1))", "'a'"},
	    {"x, y", "if(x < 1, y, f(0, x - 1, y))", "2, [s, l]"},
	};
	for(const auto &c : cases) {
		function_symbol_table plain, general;
		const std::string def =
		    std::string("def f(depth, ") + c.params + ") if(depth > 0, f(depth - 1, " + c.params + "), " + c.body + ")";
		formula{source(def), &plain};
		const formula_function *made = plain.get_function("f");
		GTEST_ASSERT_NE(made, nullptr);
		// The same body behind a precondition that always holds.
		general.add_function("f", made->formula, std::make_shared<formula>(variant("1")), made->args,
		                     made->default_args);
		const auto vars = variables({{"s", variant("a")}, {"l", value_test::list_of({})}});
		const auto run = [&](function_symbol_table &symbols, int depth) {
			std::string out;
			// The same width at every depth, so that a caret stands at the same column.
			std::string d = std::to_string(depth);
			d.insert(0, 3 - d.size(), ' ');
			const std::string call = "f(" + d + ", " + c.args + ")";
			const std::string failure = failure_of([&] {
				const variant v = formula(source(call), &symbols).execute(*vars);
				v.is_function() ? v(std::vector<variant>{variant(1)}).serialize_to_string(out)
				                : v.serialize_to_string(out);
			});
			if(failure.empty()) {
				return out;
			}
			// The call's own text differs with the depth; the rest is the same.
			std::string text = failure_body(failure);
			for(size_t at; (at = text.find(call)) != std::string::npos;) {
				text.replace(at, call.size(), "CALL");
			}
			return text;
		};
		const std::string expected = run(general, 0);
		EXPECT_EQ(run(plain, 0), expected) << def;
		// Again, in the frames the first run left; then past their depth.
		EXPECT_EQ(run(plain, 0), expected) << def;
		EXPECT_EQ(run(plain, 100), expected) << def;
		EXPECT_EQ(formula_call_stack().size(), 0u);
	}
}

// Every node evaluation in a call takes one step of the time budget, also
// where a call made from a body takes the steps of its start at once; and
// the clock check comes at the same step wherever it falls among them.
TEST(FunctionSymbolTable, CallsTakeOneStepPerNodeEvaluated)
{
	const struct {
		const char *callee, *def, *call, *x, *value;
		int steps;
	} cases[] = {
	    // Per call: the call, its argument, the if, its condition, the branch.
	    {"", "def f(n) if(n < 2, n, f(n - 1) + f(n - 2))", "f(x)", "3", "2", 25},
	    {"", "def f(n) if(n < 2, n, f(n - 1) + f(n - 2))", "f(x)", "4.5", "5.5", 45},
	    // An argument that is no leaf: b + a and its two operands.
	    {"", "def f(a, b) if(a < 1, b, f(a - 1, b + a))", "f(x, 1)", "3", "7", 27},
	    // A callee whose body is no if.
	    {"def twice(n) n * 2", "def f(n) if(n < 1, 0, twice(n))", "f(x)", "1", "2", 7},
	    // A condition that is a call.
	    {"def p(n) n > 0", "def f(n) if(p(n), f(n - 1), 5)", "f(x)", "2", "5", 19},
	    // Deeper than the frames kept per depth: the general call from there.
	    {"", "def f(n) if(n < 1, 0, f(n - 1) + size([n]))", "f(x)", "70", "70", 70 * 8 + 5},
	};
	int &steps = formula_detail::steps_until_clock_check;
	for(const auto &c : cases) {
		function_symbol_table symbols;
		if(*c.callee) {
			formula{variant(c.callee), &symbols};
		}
		formula{variant(c.def), &symbols};
		// Not a constant argument, which would fold the call.
		const formula call{variant(c.call), &symbols};
		const auto vars = variables({{"x", formula(variant(c.x)).execute()}});
		for(int before = 1; before <= c.steps + 1; ++before) {
			steps = before;
			const variant result = call.execute(*vars);
			// A check sets the count back to a whole interval.
			const int taken = before - steps + (before <= c.steps ? formula_detail::BUDGET_CHECK_INTERVAL : 0);
			std::string out;
			result.serialize_to_string(out);
			EXPECT_EQ(out, c.value) << c.def << " from " << before;
			EXPECT_EQ(taken, c.steps) << c.def << " from " << before;
		}
	}
	steps = formula_detail::BUDGET_CHECK_INTERVAL;
}

TEST(CallablesWithBackup, MainThenBackup)
{
	auto main = variables({{"a", variant(1)}, {"n", variant()}});
	auto backup = variables({{"a", variant(2)}, {"n", variant(3)}, {"b", variant(4)}});
	boost::intrusive_ptr<formula_callable_with_backup> both(new formula_callable_with_backup(*main, *backup));
	EXPECT_EQ(both->get_value("a"), variant(1));
	EXPECT_EQ(both->get_value("n"), variant(3));
	EXPECT_EQ(both->get_value("b"), variant(4));
	std::vector<callable_input> inputs;
	both->get_inputs(&inputs);
	EXPECT_EQ(inputs.size(), 5u);

	boost::intrusive_ptr<formula_variant_callable_with_backup> over_map(
	    new formula_variant_callable_with_backup(value_test::map_of({{variant("a"), variant(9)}}), *backup));
	EXPECT_EQ(over_map->get_value("a"), variant(9));
	EXPECT_EQ(over_map->get_value("b"), variant(4));
}
} // namespace
