#pragma once
// One frame of the running level: the camera eased toward what it follows,
// the level under the camera transform, then the screen-space overlays
// (flashes, the level's heads-up displays and speech dialog, the scene
// title, the achievement banner). Also the small global drawing state that
// scripts feed, and the frame-rate overlay. Main thread only.

#include <string>

#include "core/geometry.hpp"
#include "functions/achievements.hpp"
#include "graphics/color_utils.hpp"
#include "level/screen_position.hpp"

class entity;
class level;
class performance_data;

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

// The title is drawn centred in the bitmap font "default", fading over its
// last ten frames; a title drawn without that font fails an assertion.
void set_scene_title(const std::string &text, int duration = 150);
int scene_title_duration();

// Shows the banner of the achievement for 250 drawn frames.
void set_displayed_achievement(achievement_ptr a);
bool achievement_displayed();

// The figures of the frame in the font "door_label", when the debug
// preference is on and the font exists.
void draw_fps(const level &lvl, const performance_data &d);
