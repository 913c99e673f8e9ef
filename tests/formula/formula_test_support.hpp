#pragma once
// Helpers of the formula tests: compiling and running formula texts, and
// reading failures.

#include <string>

#include "../values/value_test_support.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_utils.hpp"

namespace formula_test
{
using value_test::failure_body;
using value_test::failure_text;

// A formula text with a document position, so that errors show a caret.
inline variant source(const std::string& text, int line = 1, int column = 1)
{
	return value_test::positioned(variant(text), line, column);
}

// The value of a formula run with no variables, as formula text; a
// failure gives "FAILED: " and the start of its message.
inline std::string eval(const std::string& text, const game_logic::formula_callable* variables = nullptr)
{
	std::string out;
	const std::string failure = failure_text([&] {
		game_logic::formula f{variant(text)};
		const variant v = variables ? f.execute(*variables) : f.execute();
		v.serialize_to_string(out);
	});
	return failure == "(no failure)" ? out : "FAILED: " + failure_body(failure).substr(0, 200);
}

// The message of the assertion a formula text fails with (compiling or
// running it), without the source location prefix; "(no failure)" otherwise.
inline std::string error_of(const std::string& text, const game_logic::formula_callable* variables = nullptr)
{
	return failure_body(failure_text([&] {
		game_logic::formula f{variant(text)};
		variables ? f.execute(*variables) : f.execute();
	}));
}

// The same for a positioned text.
inline std::string error_of_positioned(const std::string& text)
{
	return failure_body(failure_text([&] {
		game_logic::formula f{source(text)};
		f.execute();
	}));
}

// Variables for formulas: a map callable held by a handle.
inline game_logic::map_formula_callable_ptr variables(std::vector<std::pair<std::string, variant>> values)
{
	game_logic::map_formula_callable_ptr c(new game_logic::map_formula_callable);
	for(auto& v : values) {
		c->add(v.first, v.second);
	}
	return c;
}
} // namespace formula_test
