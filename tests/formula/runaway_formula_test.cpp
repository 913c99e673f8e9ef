#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "core/preferences.hpp"
#include "formula/formula_expression.hpp"
#include "formula_test_support.hpp"

namespace
{
using namespace formula_test;

// Small limits keep the cases quick; each case must still end in its
// formula error, with the location, in bounded time.
class RunawayFormula : public ::testing::Test
{
protected:
	void SetUp() override
	{
		preferences::set_max_value_size(size_t(1) << 16);
		preferences::set_evaluation_time_limit_ms(1000);
	}
	void TearDown() override
	{
		preferences::set_max_value_size(saved_size_);
		preferences::set_evaluation_time_limit_ms(saved_time_);
	}

private:
	const size_t saved_size_ = preferences::max_value_size();
	const int64_t saved_time_ = preferences::evaluation_time_limit_ms();
};

TEST_F(RunawayFormula, EndsInAnErrorWithItsLocation)
{
	const struct {
		const char *formula;
		// The start of the message; the location follows it.
		const char *error;
	} cases[] = {
	    {"def dbl(s, n) if(n = 0, s, dbl(s + s, n - 1)); size(dbl('x', 40))",
	     "ERROR: a string of 131072 would pass the value size limit of 65536"},
	    {"def dbl(s, n) if(n = 0, s, dbl(s + s, n - 1)); size(dbl([1], 40))",
	     "ERROR: a list of 131072 would pass the value size limit of 65536"},
	    {"def dbl(s, n) if(n = 0, s, dbl(s + str(s), n - 1)); size(dbl('x', 40))", "ERROR: a string of "},
	    {"[1,4] * 0x1Fbeadd", "ERROR: list repeated 33286877 times is too long"},
	    {"size(unzip([range(1000)] + map(range(1000), [])))",
	     "ERROR: unzip of 1001 rows of up to 1000 elements would make 1001000 values, more than the value size limit "
	     "of 65536"},
	    {"def g(n) if(n <= 0, 1, g(n-1) + g(n-1)); g(40)", "Formula evaluation took longer than 1 s"},
	    // Rows shared by a repeated list are cheap; their text and their
	    // flattening are checked as they grow.
	    {"size(str([[1]*1000]*1000))", "ERROR: a string of 6"},
	    {"size(str({1: [[1]*1000]*1000}))", "ERROR: a string of 6"},
	    {"size('${[[1]*1000]*1000}')", "ERROR: a string of 6"},
	    {"size(str([s, s])) where s = str(range(12000))", "ERROR: a string of 1"},
	    {"size([[1]*1000]*1000 + 'x')", "ERROR: a string of 6"},
	    {"size(flatten([[1]*1000]*1000))", "ERROR: a list of 65537 would pass the value size limit of 65536"},
	    {"size([x | x <- range(1000), y <- range(1000)])",
	     "ERROR: a list of 1000000 would pass the value size limit of 65536"},
	    {"size([x | x <- range(1000), y <- range(1000), x != y])",
	     "ERROR: a list of 65537 would pass the value size limit of 65536"},
	    {"def twice(s, n) if(n = 0, s, twice('${s}${s}', n - 1)); size(twice('x', 40))",
	     "ERROR: a string of 131072 would pass the value size limit of 65536"},
	    {"size(regex_replace(str(range(10000)), '.', 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'))",
	     "ERROR: a string of 65537 would pass the value size limit of 65536"},
	};
	for(const auto &c : cases) {
		const auto start = std::chrono::steady_clock::now();
		const std::string error = error_of_positioned(c.formula);
		const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.formula << "\n" << error.substr(0, 2000);
		EXPECT_NE(error.find("At data/test.cfg 1:"), std::string::npos) << c.formula << "\n" << error.substr(0, 2000);
		EXPECT_LT(seconds, 10.0) << c.formula;
	}
}

// In play each top-level evaluation gets the handler limit instead: the
// runaway ends within a part of a frame, and names the play setting; once
// the scope closes the long limit holds again.
TEST_F(RunawayFormula, PlayScopeCutsEachEvaluationShort)
{
	const char *const runaway = "def g(n) if(n <= 0, 1, g(n-1) + g(n-1)); g(40)";
	for(int run = 0; run != 2; ++run) {
		const game_logic::evaluation_limit_scope limit(30);
		const auto start = std::chrono::steady_clock::now();
		const std::string error = error_of_positioned(runaway);
		const auto took = std::chrono::steady_clock::now() - start;
		EXPECT_EQ(error.substr(0, 63), "Formula evaluation took longer than 0.03 s of processor time (t") << error;
		EXPECT_NE(error.find("--handler-time-limit=MS"), std::string::npos) << error.substr(0, 300);
		EXPECT_LT(took, std::chrono::milliseconds(500));
	}
	const std::string error = error_of_positioned(runaway);
	EXPECT_EQ(error.substr(0, 39), "Formula evaluation took longer than 1 s") << error.substr(0, 300);
	EXPECT_EQ(50, preferences::handler_time_limit_ms());
}

// The loops of operators and built-ins count as node evaluations do: a few
// thousand evaluations that each run a long loop end at the limit, instead
// of running for seconds without the clock ever being read. Repeating
// nothing is nothing, at once, however many times.
TEST_F(RunawayFormula, LoopsOfOperatorsAndBuiltinsCountAgainstTheLimit)
{
	preferences::set_max_value_size(size_t(1) << 24);
	const auto timed = [](const std::function<std::string()> &run, double *seconds) {
		const auto start = std::chrono::steady_clock::now();
		const std::string result = run();
		*seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		return result;
	};
	double seconds = 0;
	EXPECT_EQ(timed([] { return eval("size([] * 2147483647) + size([1] * 0)"); }, &seconds), "0");
	EXPECT_LT(seconds, 0.5);
	EXPECT_EQ(timed([] { return eval("[] * (0 - 2147483647)"); }, &seconds), "[]");
	EXPECT_LT(seconds, 0.5);

	// Each runs one long loop per step of a fold over a few hundred steps,
	// far fewer evaluations than one look at the clock takes.
	const char *const steps[] = {
	    "size(l * 2)",
	    "size(l + l)",
	    "if(l = k, 1, 0)",
	    "if(l < k, 1, 0)",
	    "size(str(l))",
	    "size(sort(l))",
	    "size(reverse(l))",
	    "size(flatten(l))",
	    "index(l, -1)",
	    "sum(l)",
	    "size(slice(l, 0, 999999))",
	    "max(l)",
	    "size(range(l[999999]))",
	    "size(list_str(s))",
	    "size(fold(m, a + {(b): b}))",
	};
	for(const char *step : steps) {
		const std::string formula =
		    std::string("fold(range(300), a + ") + step +
		    ", 0) where l = range(1000000), k = range(1000000), s = str(range(20000)), m = [{}] + range(1000000)";
		const game_logic::evaluation_limit_scope limit(30);
		const std::string error = timed([&] { return error_of(formula); }, &seconds);
		EXPECT_EQ(error.substr(0, 41), "Formula evaluation took longer than 0.03 ") << step << "\n"
		                                                                            << error.substr(0, 300);
		EXPECT_LT(seconds, 3.0) << step;
	}
}

// Fold steps that extend the accumulator in place obey the same limit (a
// smaller one here, so that the sanitizer builds stay inside the budget).
TEST_F(RunawayFormula, InPlaceStepsObeyTheSizeLimit)
{
	preferences::set_max_value_size(1000);
	const struct {
		const char *formula;
		const char *error;
	} cases[] = {
	    {"size(fold([''] + range(600), a + 'xx'))", "ERROR: a string of 1002 would pass the value size limit of 1000"},
	    {"size(fold([{}] + range(600), a + {(b): b, (-b - 1): b}))",
	     "ERROR: a map of 1002 would pass the value size limit of 1000"},
	};
	for(const auto &c : cases) {
		const std::string error = error_of_positioned(c.formula);
		EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.formula << "\n" << error.substr(0, 2000);
	}
}

// A message shows at most the first thousand characters of a value; the
// error itself is the same.
TEST_F(RunawayFormula, MessagesCutTheValuesTheyShow)
{
	const struct {
		const char *formula;
		const char *error;
	} cases[] = {
	    {"1 - [1,4]*30000", "ERROR: type error:  expected int but found list [1,4,1,4,"},
	};
	for(const auto &c : cases) {
		const std::string error = error_of_positioned(c.formula);
		EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.formula;
		EXPECT_LT(error.size(), 4000u) << c.formula << "\n" << error.substr(0, 4000);
		EXPECT_NE(error.find("..."), std::string::npos) << c.formula << "\n" << error.substr(0, 4000);
	}
	const variant big = variant(std::string(5000, 'x'));
	EXPECT_EQ(big.to_debug_string().size(), variant::MESSAGE_TEXT_LIMIT + 3);
	EXPECT_EQ(big.write_json_for_message().size(), variant::MESSAGE_TEXT_LIMIT + 3);
	EXPECT_EQ(variant(std::string("short")).write_json_for_message(), "\"short\"");
	// Assertions that show a value cut it the same way.
	std::vector<variant> many(100000, big);
	const variant huge(&many);
	const std::string asserted = test_support::failure_of([&] { ASSERT_MSG(false, "value: ", huge); });
	EXPECT_LT(asserted.size(), 2000u);
	EXPECT_NE(asserted.find("value: [\"xxx"), std::string::npos) << asserted.substr(0, 200);
}
} // namespace
