#pragma once
// The scene's screen effects that scripts and the game loop queue: debug
// rectangles, colour flashes over the screen, the scene title and the
// achievement banner. The scene drawer draws them as they stand; each
// cycle of the game (or frame of a loop of its own) ages them once, so a
// frame that is not drawn does not stretch them. Main thread only.

#include <string>

#include "core/geometry.hpp"
#include "functions/achievements.hpp"
#include "graphics/color_utils.hpp"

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

// Shows the banner of the achievement for 250 frames.
void set_displayed_achievement(achievement_ptr a);
bool achievement_displayed();

// One frame on: every flash moved on by its change and dropped when its
// frames are done, and the title and the banner a frame shorter.
void age_screen_effects();

// --- Drawing, for the scene drawer. ---
// The queued debug rectangles, in level pixels under the camera transform;
// the first frame of a later level cycle clears them once drawn.
void draw_debug_rects(int level_cycle);
// Every flash over the whole screen.
void draw_screen_flashes();
// The title, then the achievement banner, in their current frame.
void draw_screen_texts();
