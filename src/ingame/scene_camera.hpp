#pragma once
// The scene's camera: eased toward what it follows (the level's focus
// objects, else the followed object, else the human player) within the
// level's bounds, lowered under a speech dialog on a short view, shaken and
// zoomed. Every update records the position as the last drawn one.

#include "level/screen_position.hpp"

class entity;
class level;

// Moves the camera; returns do_draw when the position was already placed.
bool update_camera(const level &lvl, screen_position &pos, const entity *focus = nullptr, bool do_draw = true);
