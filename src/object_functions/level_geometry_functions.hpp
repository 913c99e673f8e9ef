#pragma once
// The level geometry functions: solid, standable, set_solid, resolve_solid,
// collides, collides_with_level, rotate_rect, tiles_at and scroll_to.
//
// Two of them draw, which the scene host does (object_functions/scene_host.hpp).

// scroll_to draws this many frames, this many milliseconds apart.
const int SCROLL_TO_FRAMES = 50;
const int SCROLL_TO_FRAME_DELAY_MS = 20;
