#pragma once
// What the widgets ask of the folders above them. Each member says who
// fills it and when; an empty member means the service is not there.
//
// The folder's other seams are the widget factory's rows of higher folders
// (gui/widget_factory.hpp), which their own units fill.

#include <functional>

struct gui_services {
	// Draws the current level where the last frame showed it: what a dialog
	// whose "background_draw" is "last_scene" draws under itself
	// (draw_last_scene_if_filled). Filled by the game's start-up with
	// ingame's draw_last_scene. Empty: nothing is drawn.
	std::function<void()> draw_last_scene;
	// Runs draw_last_scene of the one set when it is filled: what dialogs
	// set as their background drawing.
	static void draw_last_scene_if_filled();

	// The one set of the process. Main thread.
	static gui_services &instance();
};
