#pragma once
// What the level asks of the folders above it: the editor's presence around
// a level open in it and the screen that shows a long load. Each member says
// who fills it and when; an empty member gives the answer its note names.
// The program's start-up fills the editor's (app/service_wiring.cpp).
//
// The folder's other seam is the hex layer factory (level/hex_layer.hpp),
// which the hex maps install.

#include <functional>

struct level_services {
	// Whether the editor's video mode is on, which also keeps the window as
	// it is when a level becomes current. Filled at start-up with
	// editor_resolution_manager::is_active. Empty: never.
	std::function<bool()> editor_video_mode_active;
	// The width of the editor's side panel, which the view of a level open
	// in the editor ends at (level::view_width). Filled at start-up with
	// editor::sidebar_width. Empty: 0.
	std::function<int()> editor_sidebar_width;
	// The height of the editor's code bar, which that view ends above
	// (level::view_height). Filled at start-up with editor::codebar_height.
	// Empty: 0.
	std::function<int()> editor_codebar_height;
	// Told how far a loading level has come in making its objects (see
	// level/level_load_progress.hpp). Set by app's level_load_screen while
	// it lives (load_level_or_report's load), which then gives back the
	// value it found. Empty: nothing is reported.
	std::function<void(int made, int total)> load_progress;

	// The one set of the process.
	static level_services &instance();
};
