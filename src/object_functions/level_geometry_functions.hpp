#pragma once
// The level geometry functions: solid, standable, set_solid, resolve_solid,
// collides, collides_with_level, rotate_rect, tiles_at and scroll_to.
//
// Two of them draw, which the scene above this folder does: it fills the
// hooks below when the program starts. Empty hooks draw nothing.

#include <functional>

#include "core/geometry.hpp"

class entity;
class level_view;

namespace object_function_hooks
{
// Queues a rectangle of level pixels for one frame of debug drawing.
std::function<void(const rect &)> &debug_rect();

// One frame of the level drawn and shown, with a camera that moves toward
// the focus (the level's player when null) as in a normal frame.
typedef std::function<void(level_view &lvl, const entity *focus)> scroll_frame;
// A frame drawer whose camera starts at the last drawn position and moves
// on its own: the game's camera stays where it was.
std::function<scroll_frame()> &scroll_camera();
} // namespace object_function_hooks

// scroll_to draws this many frames, this many milliseconds apart.
const int SCROLL_TO_FRAMES = 50;
const int SCROLL_TO_FRAME_DELAY_MS = 20;
