// Built-in test of walking a list value's elements, run by "--tests".

#include "values/variant.hpp"

#include <utility>
#include <vector>

#include "core/test_registry.hpp"
UNIT_TEST(variant_foreach)
{
	std::vector<variant> items = {variant(1), variant(2), variant(3)};
	const variant list(&items);
	int counter = 1;
	for(auto range = list.element_range(); range.first != range.second; ++range.first) {
		CHECK_EQ(range.first->as_int(), counter);
		++counter;
	}
	// Three passes raise the counter from 1 to 4, so a walk that ends early or never starts fails
	// here.
	CHECK_EQ(counter, 4);

	const variant null_value;
	// Null has to give an empty range, not an error.
	const auto range = null_value.element_range();
	CHECK(range.first == range.second, "foreach null variant operator failed");
}
