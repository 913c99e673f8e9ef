#pragma once
// Helpers of the formula tests: compiling and running formula texts, and
// reading failures.

#include <gtest/gtest.h>

#include <string>

#include "../values/value_test_support.hpp"
#include "formula/formula.hpp"
#include "values/formula_callable_utils.hpp"

namespace formula_test
{
using test_support::failure_of;
using value_test::failure_body;

// A formula text with a document position, so that errors show a caret.
inline variant source(const std::string &text, int line = 1, int column = 1)
{
	return value_test::positioned(variant(text), line, column);
}

// The value of a formula run with no variables, as formula text; a
// failure gives "FAILED: " and the start of its message.
inline std::string eval(const std::string &text, const game_logic::formula_callable *variables = nullptr)
{
	std::string out;
	const std::string failure = failure_of([&] {
		game_logic::formula f{variant(text)};
		const variant v = variables ? f.execute(*variables) : f.execute();
		v.serialize_to_string(out);
	});
	return failure.empty() ? out : "FAILED: " + failure_body(failure).substr(0, 200);
}

// The message of the assertion a formula text fails with (compiling or
// running it), without the source location prefix; "(no failure)" otherwise.
inline std::string error_of(const std::string &text, const game_logic::formula_callable *variables = nullptr)
{
	const auto run = [&] {
		game_logic::formula f{variant(text)};
		variables ? f.execute(*variables) : f.execute();
	};
	return failure_body(failure_of(run, "(no failure)"));
}

// The same for a positioned text.
inline std::string error_of_positioned(const std::string &text)
{
	const auto run = [&] {
		game_logic::formula f{source(text)};
		f.execute();
	};
	return failure_body(failure_of(run, "(no failure)"));
}

// A formula text and its value (as formula text) or the start of its error.
struct formula_case {
	const char *formula;
	const char *expected;
};

template <size_t N>
void expect_values(const formula_case (&cases)[N], const game_logic::formula_callable *vars = nullptr)
{
	for(const formula_case &c : cases) {
		EXPECT_EQ(eval(c.formula, vars), c.expected) << c.formula;
	}
}

// Positioned texts get a document position, so that errors show the caret.
template <size_t N> void expect_errors(const formula_case (&cases)[N], bool positioned = false)
{
	for(const formula_case &c : cases) {
		const std::string error = positioned ? error_of_positioned(c.formula) : error_of(c.formula);
		EXPECT_EQ(error.substr(0, std::string(c.expected).size()), c.expected) << c.formula << "\n" << error;
	}
}

// Variables for formulas: a map callable held by a handle.
inline game_logic::map_formula_callable_ptr variables(std::vector<std::pair<std::string, variant>> values)
{
	game_logic::map_formula_callable_ptr c(new game_logic::map_formula_callable);
	for(auto &v : values) {
		c->add(v.first, v.second);
	}
	return c;
}
} // namespace formula_test
