/*
 * Runs create_cache and query_cache as formula text and checks the serialized results and the
 * cache's entry count. The fixture's make stores a new cache as "c" among the variables, and run
 * then queries it through that name. Queries for one key offer different values, so the result
 * tells whether an earlier entry answered or the expression was evaluated. Entries carry over
 * between queries, which makes the order of steps within a test significant.
 */
#include "functions/cache_functions.hpp"

#include <gtest/gtest.h>

#include "formula/formula_test_support.hpp"

using formula_test::error_of;

namespace
{
// Runs formulas one after the other against variables holding "c".
class cache_test : public testing::Test
{
protected:
	void make(const std::string &create)
	{
		// "bad" makes an expression fail when it runs, not when it is parsed.
		vars_ = formula_test::variables({{"bad", variant(1)}});
		vars_->add("c", game_logic::formula(variant(create)).execute(*vars_));
		// Not an owner: the pointer is valid only while vars_ holds this cache, and it is null if
		// the formula gave something else.
		cache_ = dynamic_cast<const game_logic::ksl_cache *>(vars_->get_value("c").as_callable());
	}

	std::string run(const std::string &text)
	{
		std::string out;
		game_logic::formula(variant(text)).execute(*vars_).serialize_to_string(out);
		return out;
	}

	game_logic::map_formula_callable_ptr vars_;
	const game_logic::ksl_cache *cache_ = nullptr;
};
} // namespace

TEST_F(cache_test, sizes)
{
	// The size is converted to int: 2.9 truncates to 2 and null becomes 0, while -3 is kept as it
	// is, not clamped.
	const struct {
		const char *create;
		int max_entries;
	} cases[] = {{"create_cache()", 4096},
	             {"create_cache(2.9)", 2},
	             {"create_cache(null)", 0},
	             {"create_cache(true)", 1},
	             {"create_cache(-3)", -3}};
	for(const auto &c : cases) {
		make(c.create);
		GTEST_ASSERT_NE(cache_, nullptr) << c.create;
		EXPECT_EQ(cache_->max_entries(), c.max_entries) << c.create;
	}
	EXPECT_NE(error_of("create_cache('big')").find("expected int but found string"), std::string::npos);
}

TEST_F(cache_test, empties_itself_when_full)
{
	make("create_cache(2)");
	const struct {
		const char *query;
		const char *value;
		size_t size_after;
	} steps[] = {
	    {"query_cache(c, 'a', 1)", "1", 1},
	    {"query_cache(c, 'a', 2)", "1", 1}, // a hit: the expression is not evaluated
	    {"query_cache(c, 'b', 3)", "3", 2},
	    {"query_cache(c, 'b', [1] + bad)", "3", 2},
	    {"query_cache(c, 'x', 4)", "4", 1}, // the third key empties the cache first
	    {"query_cache(c, 'a', 5)", "5", 2},
	    {"query_cache(c, 'x', 6)", "4", 2},
	};
	for(const auto &s : steps) {
		EXPECT_EQ(run(s.query), s.value) << s.query;
		EXPECT_EQ(cache_->size(), s.size_after) << s.query;
	}
}

TEST_F(cache_test, one_entry_and_unbounded)
{
	make("create_cache(1)");
	// Storing 'b' pushes out 'a', so the third query evaluates its expression and gives 3, not 1.
	EXPECT_EQ(run("[query_cache(c, 'a', 1), query_cache(c, 'b', 2), query_cache(c, 'a', 3)]"), "[1,2,3]");
	EXPECT_EQ(cache_->size(), 1u);
	make("create_cache(0)");
	// A size of 0 means no limit: all 50 distinct keys stay.
	for(int i = 0; i != 50; ++i) {
		run("query_cache(c, " + std::to_string(i) + ", 0)");
	}
	EXPECT_EQ(cache_->size(), 50u);
}

TEST_F(cache_test, keys_use_the_value_order)
{
	make("create_cache()");
	// 1 and 1.0 compare equal, so the second query finds the entry of the first and returns 'int'.
	EXPECT_EQ(run("[query_cache(c, 1, 'int'), query_cache(c, 1.0, 'dec'), query_cache(c, [1], 'list')]"),
	          "['int','int','list']");
	// Two separately built maps with equal contents are one key, hence 'map' twice.
	EXPECT_EQ(run("query_cache(c, {'k': [1]}, 'map') + query_cache(c, {'k': [1]}, 'other')"), "'mapmap'");
}

TEST_F(cache_test, nested_queries_store_the_outer_value_last)
{
	make("create_cache(2)");
	EXPECT_EQ(run("query_cache(c, 'a', query_cache(c, 'b', 2) * 10)"), "20");
	EXPECT_EQ(run("[query_cache(c, 'a', 0), query_cache(c, 'b', 0)]"), "[20,2]");
	// With room for one, the outer store finds the inner value there and
	// empties the cache first.
	make("create_cache(1)");
	EXPECT_EQ(run("query_cache(c, 'a', query_cache(c, 'b', 2) * 10)"), "20");
	// 'a' still answers 20, but 'b' was emptied out and evaluates to 0.
	EXPECT_EQ(run("[query_cache(c, 'a', 0), query_cache(c, 'b', 0)]"), "[20,0]");
}

TEST_F(cache_test, a_failing_expression_changes_nothing)
{
	make("create_cache(1)");
	EXPECT_EQ(run("query_cache(c, 'a', 1)"), "1");
	EXPECT_NE(error_of("query_cache(c, 'b', [1] + bad)", vars_.get()).find("type error"), std::string::npos);
	// Getting 1 shows that the failed query did not empty the full cache before evaluating its
	// expression.
	EXPECT_EQ(run("query_cache(c, 'a', 2)"), "1");
}

TEST_F(cache_test, scripts_see_nothing_of_it)
{
	make("create_cache()");
	EXPECT_EQ(run("[c.anything, c.max_entries]"), "[null,null]");
	EXPECT_NE(error_of("query_cache(5, 'k', 1)").find("ILLEGAL CACHE ARGUMENT TO query_cache"), std::string::npos);
	EXPECT_NE(error_of("query_cache({}, 'k', 1)").find("ILLEGAL CACHE ARGUMENT TO query_cache"), std::string::npos);
	// The key is evaluated before the cache is checked.
	EXPECT_NE(error_of("query_cache(5, [1] + bad, 1)", vars_.get()).find("type error"), std::string::npos);
}

TEST_F(cache_test, each_evaluation_makes_a_new_cache)
{
	vars_ = formula_test::variables({});
	game_logic::formula f{variant("create_cache()")};
	variant folded;
	EXPECT_FALSE(f.evaluates_to_constant(folded));
	// Both results live until the comparison ends, so different addresses mean different caches.
	EXPECT_NE(f.execute(*vars_).as_callable(), f.execute(*vars_).as_callable());
}
