/*
 * Stands in for touch controls where there are none: mouse coordinates pass through unchanged,
 * setters drop their argument, and each query answers false, so or-ing one with real input leaves
 * the real input as it was.
 */
#include "input/touch_controls.hpp"

void translate_mouse_coords(int *, int *) {}
void touch_controls_draw() {}
void touch_controls_read() {}
void touch_controls_set_underwater(bool) {}
void touch_controls_set_can_interact(bool) {}
void touch_controls_set_on_platform(bool) {}
void touch_controls_set_standing(bool) {}
bool touch_controls_water_dir(float *, float *)
{
	return false;
}
bool touch_control_up()
{
	return false;
}
bool touch_control_down()
{
	return false;
}
bool touch_control_left()
{
	return false;
}
bool touch_control_right()
{
	return false;
}
bool touch_control_attack()
{
	return false;
}
bool touch_control_jump()
{
	return false;
}
bool touch_control_grab()
{
	return false;
}
