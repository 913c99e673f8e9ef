#pragma once
// The scene's screen effects as the scene drawer draws them, one frame each:
// the debug rectangles scripts queued, the colour flashes over the screen,
// and the scene title and achievement banner. Queuing them is in
// draw_scene.hpp. Main thread only.

// The queued debug rectangles, in level pixels under the camera transform;
// the first frame of a later level cycle clears them once drawn.
void draw_debug_rects(int level_cycle);
// Every flash over the whole screen, each then moved on by its change and
// dropped when its frames are done.
void draw_screen_flashes();
// The title, then the achievement banner, each counting down its frames.
void draw_screen_texts();
