#pragma once
// The running level drawn as the game last showed it: at the game's own
// camera, following no object. Dialogs draw it under themselves.

// Nothing when no level is current.
void draw_last_scene();

// Makes dialogs draw their "last_scene" background with draw_last_scene.
void install_draw_last_scene();
