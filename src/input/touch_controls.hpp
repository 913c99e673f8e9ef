#pragma once
// On-screen controls of touch-screen builds. This platform has none: every
// operation does nothing and reports nothing pressed, so callers use them
// unconditionally.

void translate_mouse_coords(int *x, int *y);
void touch_controls_draw();
void touch_controls_read();
void touch_controls_set_underwater(bool underwater);
void touch_controls_set_can_interact(bool can_interact);
void touch_controls_set_on_platform(bool on_platform);
void touch_controls_set_standing(bool standing);
// False, leaving x and y alone.
bool touch_controls_water_dir(float *x, float *y);
bool touch_control_up();
bool touch_control_down();
bool touch_control_left();
bool touch_control_right();
bool touch_control_attack();
bool touch_control_jump();
bool touch_control_grab();
