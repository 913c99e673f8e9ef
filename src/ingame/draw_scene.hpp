#pragma once
// One frame of the running level: the camera (scene_camera.hpp) eased
// toward what it follows, the level under the camera transform, then the
// screen-space overlays (the screen effects of screen_effects.hpp, the
// level's heads-up displays and speech dialog, the developer messages and
// charts). Also the frame-rate overlay.
// Main thread only.

#include "ingame/scene_camera.hpp"
#include "level/screen_position.hpp"

class entity;
class level;
class performance_data;

// The scene as the camera shows it; the screen effects are drawn as they
// stand, not aged.
void render_scene(const level &lvl, const screen_position &pos);
// A frame of its own: the camera moved and, when it was already placed,
// the scene rendered and the screen effects aged one frame. The play cycle
// does not use it: it ages them once a cycle, drawn or not.
void draw_scene(const level &lvl, screen_position &pos, const entity *focus = nullptr, bool do_draw = true);

// The figures of the frame in the font "door_label", when the debug
// preference is on and the font exists.
void draw_fps(const level &lvl, const performance_data &d);
