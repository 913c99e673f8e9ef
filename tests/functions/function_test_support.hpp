#pragma once
// Tables of formula texts for the built-in function tests: each case is a
// formula and either the formula text of its expected value (compared as
// values after both are evaluated, so the kinds must match: 1 is not 1.0)
// or a part of the error it fails with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../formula/formula_test_support.hpp"

namespace function_test
{
using namespace formula_test;

struct value_case {
	const char *formula;
	const char *expected;
};

struct error_case {
	const char *formula;
	const char *message;
};

// The value itself; a failure throws (the test fails instead of aborting).
inline variant eval_value(const std::string &text)
{
	const assert_recover_scope recover;
	return game_logic::formula(variant(text)).execute();
}

inline void expect_values(const std::vector<value_case> &cases, const game_logic::formula_callable *variables = nullptr)
{
	for(const value_case &c : cases) {
		EXPECT_EQ(eval(c.formula, variables), eval(c.expected)) << c.formula;
	}
}

inline void expect_errors(const std::vector<error_case> &cases, const game_logic::formula_callable *variables = nullptr)
{
	for(const error_case &c : cases) {
		const std::string error = error_of(c.formula, variables);
		EXPECT_NE(error.find(c.message), std::string::npos) << c.formula << " failed with: " << error;
	}
}
} // namespace function_test
