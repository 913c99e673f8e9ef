#include <algorithm>
#include <random>
#include <vector>

#include "formula/expression_nodes.hpp"
#include "formula/formula_function.hpp"
#include "function_test_support.hpp"
#include "functions/sort_function.hpp"

namespace
{
using namespace function_test;

TEST(SortFunction, ValueOrderAndCriteria)
{
	const game_logic::map_formula_callable_ptr vars = variables({{"limit", variant(3)}});
	expect_values(
	    {
	        {"sort([3, 1, 2])", "[1, 2, 3]"},
	        {"sort([3, 1, 2], a > b)", "[3, 2, 1]"},
	        {"sort([])", "[]"},
	        {"sort(null)", "[]"},
	        {"sort(['b', 'a', 'C'])", "['C', 'a', 'b']"},
	        {"sort([2, 'a', null, 1])", "[null, 1, 2, 'a']"},
	        {"sort([1.5, 1, 2])", "[1, 1.5, 2]"},
	        {"sort([[2], [1, 5], [1]])", "[[1], [1, 5], [2]]"},
	        {"map(sort([{'x': 3}, {'x': 1}, {'x': 2}], a.x < b.x), value.x)", "[1, 2, 3]"},
	        {"sort([5, 1, 4], (a < limit) and not (b < limit))[0]", "1"},
	        {"sort(range(40, 0))", "range(1, 41)"},
	        {"sort(range(100), a % 10 < b % 10 or (a % 10 = b % 10 and a < b))[0:4]", "[0, 10, 20, 30]"},
	    },
	    vars.get());
	expect_errors({
	    {"sort({'a': 1})", "expected list but found map"},
	    {"sort('abc')", "expected a list or a map but found string"},
	    {"sort([1.5, 'a'])", "expected decimal"},
	    {"sort([3, 1, 2], [][q+5])", "invalid index of 5"},
	    {"sort()", "incorrect number of arguments to function 'sort': expected between 1 and 2, found 0"},
	});
}

// A comparison of a and b compared by the comparator itself, for two ints,
// against the same comparison evaluated («(criteria) and 1»): the same
// order and as many evaluations of each of its nodes as comparisons made;
// other kinds are left to the evaluation.
TEST(SortFunction, ComparisonsOfAAndBMatchTheirEvaluation)
{
	const char *const criteria[] = {"a < b", "a > b", "b < a", "a <= b", "b >= a", "a = b", "a != b"};
	const char *const lists[] = {"[3, -1, 2147483647, 0, -2147483647 - 1, 3, 7, -1]",
	                             "map(range(60), (value * 37) % 23) + range(40)", "[2, 1.5, 1, 2, 0.5]",
	                             "[2, 'a', null, 1, 'b']"};
	for(const char *c : criteria) {
		for(const char *list : lists) {
			const game_logic::formula fast(variant(std::string("sort(") + list + ", " + c + ")"));
			const game_logic::formula general(variant(std::string("sort(") + list + ", (" + c + ") and 1)"));
			const variant fast_result = fast.execute();
			EXPECT_EQ(fast_result, general.execute()) << c << " over " << list;
			const auto &fast_call = dynamic_cast<const game_logic::function_expression &>(*fast.expr());
			const auto &general_call = dynamic_cast<const game_logic::function_expression &>(*general.expr());
			const auto &comparison = dynamic_cast<const game_logic::nodes::operator_expression &>(*fast_call.args()[1]);
			const int comparisons = general_call.args()[1]->evaluation_count();
			EXPECT_EQ(comparison.evaluation_count(), comparisons) << c << " over " << list;
			EXPECT_EQ(comparison.left()->evaluation_count(), comparisons) << c;
			EXPECT_EQ(comparison.right()->evaluation_count(), comparisons) << c;
		}
	}
}

// A criteria that is no strict weak ordering gives some permutation of the
// list, without reading outside it or looping.
TEST(SortFunction, AnyCriteriaGivesAPermutation)
{
	for(const char *text : {"sort([5, 3, 5, 1, 5], a <= b)", "sort(range(200), true)", "sort(range(200), a = b)",
	                        "sort(map(range(300), value % 3), a <= b)", "sort(range(500), 1d2 = 1)"}) {
		const variant sorted = eval_value(text);
		ASSERT_TRUE(sorted.is_list()) << text;
	}
	std::vector<int> five = eval_value("sort([5, 3, 5, 1, 5], a <= b)").as_list_int();
	std::sort(five.begin(), five.end());
	EXPECT_EQ(five, (std::vector<int>{1, 3, 5, 5, 5}));
	std::vector<int> coin = eval_value("sort(range(500), 1d2 = 1)").as_list_int();
	std::sort(coin.begin(), coin.end());
	EXPECT_EQ(coin, eval_value("range(500)").as_list_int());
}

// The same guarantees for the sort itself, with predicates no formula can
// express as cheaply: random answers and inconsistent orders, all sizes
// around the insertion-sort and heapsort switches. The values live in heap
// buffers, so AddressSanitizer catches any read outside them.
TEST(SortFunction, IntrosortStaysInsideTheRange)
{
	std::mt19937 random(1);
	for(int n : {0, 1, 2, 3, 16, 17, 33, 100, 1000, 5000}) {
		std::vector<int> values(n);
		for(int &v : values) {
			v = int(random() % 50);
		}
		std::vector<int> expected = values;
		std::sort(expected.begin(), expected.end());

		std::vector<int> sorted = values;
		game_logic::introsort(sorted.data(), sorted.data() + n, [](int a, int b) { return a < b; });
		EXPECT_EQ(sorted, expected) << n;

		for(auto pick : {0, 1, 2}) {
			std::vector<int> shuffled = values;
			int *first = shuffled.data();
			int *last = first + n;
			game_logic::introsort(first, last, [&](int a, int b) {
				return pick == 0 ? random() % 2 == 0 : pick == 1 ? a <= b : true;
			});
			std::sort(shuffled.begin(), shuffled.end());
			EXPECT_EQ(shuffled, expected) << n;
		}
	}
}

// Sorted, reversed, all-equal and interleaved inputs take about n log2 n
// comparisons (17 n here), not n squared.
TEST(SortFunction, ComparisonsGrowAsNLogN)
{
	const int n = 100000;
	for(int kind = 0; kind != 4; ++kind) {
		std::vector<int> values(n);
		for(int i = 0; i != n; ++i) {
			values[i] = kind == 0 ? i : kind == 1 ? n - i : kind == 2 ? 7 : i % 2 * n + i;
		}
		long long comparisons = 0;
		game_logic::introsort(values.data(), values.data() + n, [&](int a, int b) {
			++comparisons;
			return a < b;
		});
		EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
		EXPECT_LT(comparisons, 20LL * n) << kind;
	}
}
} // namespace
