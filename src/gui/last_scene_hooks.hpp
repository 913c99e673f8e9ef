#pragma once
// The game's last scene under a dialog (the "background_draw": "last_scene"
// of dialog documents). The scene is drawn by a higher folder, through
// gui_services' draw_last_scene.

namespace last_scene_hooks
{
// Draws the last scene when gui_services has a drawing for it; what dialogs
// set as their background drawing.
void draw_if_hooked();
} // namespace last_scene_hooks
