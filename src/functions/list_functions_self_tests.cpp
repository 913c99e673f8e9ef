// The built-in self-tests of the list functions, run by "--tests".

#include <memory>
#include <utility>

#include "core/test_registry.hpp"
#include "formula/formula.hpp"
#include "values/variant.hpp"

namespace game_logic
{
namespace
{
UNIT_TEST(flatten_function)
{
	const std::pair<const char *, const char *> cases[] = {
	    {"flatten([1,[2,3]])", "[1,2,3]"},
	    {"flatten([1,2,3,[[4,5],6]])", "[1,2,3,4,5,6]"},
	    {"flatten([[1,2,3,4],5,6])", "[1,2,3,4,5,6]"},
	    {"flatten([[[0,2,4],6,8],10,[12,14]])", "[0,2,4,6,8,10,12,14]"},
	};
	for(const auto &c : cases) {
		CHECK_EQ(formula(variant(c.first)).execute(), formula(variant(c.second)).execute());
	}
}
} // namespace
} // namespace game_logic
