#pragma once
// One frame of the running level: the camera eased toward what it follows,
// the level under the camera transform, then the screen-space overlays
// (flashes, the level's heads-up displays, the scene title). Also the small
// global drawing state that scripts feed. Main thread only.

#include <string>

#include "core/geometry.hpp"
#include "graphics/color_utils.hpp"

class entity;
class level;

// A camera. Copied by value: every copy moves on its own.
struct screen_position {
	bool init = false;
	int x = 0, y = 0;             // top-left of the view, hundredths of a pixel
	int focus_x = 0, focus_y = 0; // feet of the followed object last update
	int shake_x_offset = 0, shake_y_offset = 0;
	int shake_x_vel = 0, shake_y_vel = 0;
	int flip_rotate = 0; // thousandths of a quarter turn
	int reserved = -1;
	float zoom = 1.0f;
};

screen_position &last_draw_position();

// Moves the camera; returns do_draw when the position was already placed.
bool update_camera(const level &lvl, screen_position &pos, const entity *focus = nullptr, bool do_draw = true);
void render_scene(const level &lvl, const screen_position &pos);
void draw_scene(const level &lvl, screen_position &pos, const entity *focus = nullptr, bool do_draw = true);

void add_debug_rect(const rect &r);

void screen_color_flash(const graphics::color_transform &color, const graphics::color_transform &delta, int duration);
// Nested: flashes queued while any suppression is open are dropped.
void begin_disable_flashes();
void end_disable_flashes();
// Number of flashes still in progress.
int screen_flash_count();

void set_scene_title(const std::string &text, int duration = 150);
int scene_title_duration();
