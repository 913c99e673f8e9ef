#pragma once
// The seam through which a dialog draws the game's last scene under itself
// (the "background_draw": "last_scene" of dialog documents). The scene is
// drawn by a higher folder, which fills the hook at start-up; an empty hook
// draws nothing.

#include <functional>

namespace last_scene_hooks
{
// Draws the current level where the last frame showed it.
std::function<void()> &draw();
// Runs the hook when one is filled; what dialogs set as their background
// drawing.
void draw_if_hooked();
} // namespace last_scene_hooks
