// The built-in self-test of the string functions' where scopes, run by
// "--tests".

#include "core/test_registry.hpp"
#include "formula/formula.hpp"
#include "values/variant.hpp"

#include <memory>

UNIT_TEST(where_scope_function)
{
	using game_logic::formula;
	CHECK(formula(variant("{'val': num} where num = 5")).execute() == formula(variant("{'val': 5}")).execute(),
	      "map where test failed");
	CHECK(formula(variant("'five: ${five}' where five = 5")).execute() == formula(variant("'five: 5'")).execute(),
	      "string where test failed");
}
