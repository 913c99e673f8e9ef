#pragma once
// One frame of the running level: the camera eased toward what it follows,
// the level under the camera transform, then the screen-space overlays
// (flashes, the level's heads-up displays, the scene title). Also the small
// global drawing state that scripts feed. Main thread only.

#include <string>

#include "core/geometry.hpp"
#include "graphics/color_utils.hpp"
#include "level/screen_position.hpp"

class entity;
class level;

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
