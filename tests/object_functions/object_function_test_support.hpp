#pragma once
// Helpers of the object function tests: formulas compiled with the object
// function table (or another table), run against an object, and the
// messages of what they fail with.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "object_functions/object_function_table.hpp"
#include "support/failure_message.hpp"
#include "support/fixture_level.hpp"
#include "support/script_entity.hpp"
#include "values/type_error.hpp"

namespace object_function_test
{
using test_support::logged;
using test_support::script_entity;
using test_support::script_entity_ptr;

inline game_logic::formula_ptr
compile(const std::string &text, game_logic::function_symbol_table *table = get_custom_object_functions_symbol_table())
{
	return game_logic::formula_ptr(new game_logic::formula(variant(text), table));
}

// The message of the failed assertion or type error, "no failure" otherwise.
inline std::string failure_of(const std::function<void()> &f)
{
	return test_support::failure_of(f, "no failure");
}

// An object in a current level, for formulas whose commands must run.
class ObjectScript : public testing::Test
{
protected:
	void SetUp() override { current_level_slot() = static_cast<level_view *>(&level_); }
	void TearDown() override { current_level_slot() = nullptr; }

	variant run(const std::string &text) { return compile(text)->execute(*obj_); }
	// Runs the formula on the object and executes its value there.
	bool run_commands(const std::string &text) { return obj_->execute_command(run(text)); }
	std::string failure(const std::string &text)
	{
		return failure_of([&] { run_commands(text); });
	}

	test_support::fixture_level level_{rect(0, 0, 64, 64)};
	script_entity_ptr obj_{new script_entity};
	script_entity_ptr other_{new script_entity};
};
} // namespace object_function_test
