#pragma once
// Runs formula texts against a set of named values, for tests of script
// functions: their values as debug text, and the messages of the
// assertions they fail.

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "values/formula_callable_utils.hpp"

namespace test_support
{
class formula_script
{
public:
	formula_script() : vars_(new game_logic::map_formula_callable()) {}

	game_logic::map_formula_callable &vars() { return *vars_; }
	void add(const std::string &name, const variant &value) { vars_->add(name, value); }
	variant run(const std::string &text) const { return game_logic::formula(variant(text)).execute(*vars_); }
	std::string text(const std::string &formula_text) const { return run(formula_text).to_debug_string(); }
	// The message of the failed assertion the formula raises.
	std::string failure(const std::string &formula_text) const
	{
		assert_recover_scope recover;
		try {
			run(formula_text);
		} catch(const validation_failure_exception &e) {
			return e.msg;
		}
		return "no failure";
	}

private:
	boost::intrusive_ptr<game_logic::map_formula_callable> vars_;
};

struct formula_case {
	const char *formula;
	// The value's debug text.
	const char *value;
};

inline void expect_values(const formula_script &script, std::initializer_list<formula_case> cases)
{
	for(const formula_case &c : cases) {
		EXPECT_EQ(script.text(c.formula), c.value) << c.formula;
	}
}

inline bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}
} // namespace test_support
