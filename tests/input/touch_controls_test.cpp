/*
 * Pins down touch controls that do nothing: the queries answer false, coordinates passed by
 * pointer come back unchanged, and the remaining calls need only return.
 */
#include "input/touch_controls.hpp"

#include <gtest/gtest.h>

namespace
{
TEST(TouchControlsTest, NothingIsPressedAndNothingChanges)
{
	for(bool (*control)() : {touch_control_up, touch_control_down, touch_control_left, touch_control_right,
	                         touch_control_attack, touch_control_jump, touch_control_grab}) {
		EXPECT_FALSE(control());
	}
	int x = 3, y = 4;
	translate_mouse_coords(&x, &y);
	EXPECT_EQ(x, 3);
	EXPECT_EQ(y, 4);
	// Both values are exact in binary, so comparing floats with EXPECT_EQ is sound here.
	float wx = 1.5f, wy = 2.5f;
	EXPECT_FALSE(touch_controls_water_dir(&wx, &wy));
	EXPECT_EQ(wx, 1.5f);
	EXPECT_EQ(wy, 2.5f);
	touch_controls_read();
	touch_controls_draw();
	touch_controls_set_underwater(true);
	touch_controls_set_can_interact(true);
	touch_controls_set_on_platform(true);
	touch_controls_set_standing(true);
}
} // namespace
