#pragma once
// The running level drawn as the game last showed it: at the game's own
// camera, following no object. Dialogs draw it under themselves (the
// game's start-up makes it gui_services' draw_last_scene).

// Nothing when no level is current.
void draw_last_scene();
