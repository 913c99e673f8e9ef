/*
 * Checks that performance_data gives its integer figures by name in a fixed order, and that
 * set_current stores a copy which survives its replacement while a variant still holds it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ingame/performance_data.hpp"
#include "values/variant.hpp"

namespace
{
TEST(PerformanceData, FieldsInOrderAndCurrentIsACopy)
{
	performance_data d(60, 50, 400, 300, 200, 100, 7, 12, "note");
	std::vector<game_logic::callable_input> inputs;
	d.get_inputs(&inputs);
	std::vector<std::string> names;
	std::vector<int> values;
	for(const auto &input : inputs) {
		names.push_back(input.name);
		values.push_back(d.get_value(input.name).as_int());
	}
	EXPECT_EQ(names, (std::vector<std::string>{"fps", "cycles_per_second", "delay", "draw", "process", "flip", "cycle",
	                                           "nevents"}));
	EXPECT_EQ(values, (std::vector<int>{60, 50, 400, 300, 200, 100, 7, 12}));
	// The text is a member but is not offered by name: asking for it gives null, just as an
	// unknown name does.
	EXPECT_TRUE(d.get_value("text").is_null());
	EXPECT_TRUE(d.get_value("fpsx").is_null());

	performance_data::set_current(d);
	performance_data *first = performance_data::current();
	GTEST_ASSERT_NE(first, nullptr);
	EXPECT_NE(first, &d);
	// Changing the source after set_current must not reach the stored copy.
	d.fps = 1;
	EXPECT_EQ(first->fps, 60);
	EXPECT_EQ(first->text, "note");
	// A script holding the old figures keeps them when the frame replaces
	// them.
	const variant held(first);
	performance_data::set_current(d);
	EXPECT_EQ(performance_data::current()->fps, 1);
	EXPECT_EQ(held.as_callable()->get_value("fps").as_int(), 60);
}
} // namespace
