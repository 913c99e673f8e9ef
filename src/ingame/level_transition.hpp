#pragma once
// The effects played over the screen when the game moves between levels or
// restarts after a death: flip (the level squeezed edge-on), fade (black
// laid over the last frame) and iris (black everywhere but a circle around
// the player that shrinks to nothing). Main thread, with a GL window.

#include <string>

#include <boost/function.hpp>

#include "level/screen_position.hpp"

class level;

// Draws one step; fraction runs from 0 to 1 (or back) over the transition.
typedef boost::function<void(const level &, screen_position &, float)> transition_effect;

// 21 frames of the effect, on the frame schedule: fractions i / 20 going out,
// 1 - i / 20 coming back, each frame swapped.
void transition_scene(level &lvl, screen_position &pos, bool out, const transition_effect &effect);

void flip_transition(const level &lvl, screen_position &pos, float fraction);
void fade_transition(const level &lvl, screen_position &pos, float fraction);
void iris_transition(const level &lvl, screen_position &pos, float fraction);

// The effect of a portal's transition name: "flip", "fade", none for
// "instant" (an empty function), the iris for any other text, the empty
// text included.
transition_effect transition_for_name(const std::string &name);

// Draws the scene and swaps, twice, so that both buffers hold the frame.
void fill_both_buffers(level &lvl, screen_position &pos);
