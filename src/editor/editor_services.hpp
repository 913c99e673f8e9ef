#pragma once
// What the level editor asks of the folders above it. Each member says who
// fills it and when; an empty member gives the answer its note names.
//
// The folder's other seams are the side panels' and the action dialogs'
// factories (editor/editor_panels.hpp), which the editor dialogs fill, and
// its test seams editor::mouse_reader and editor::overlay_clock
// (editor/editor.hpp), which the engine never fills.

#include <functional>

struct editor_services {
	// Pauses the game that is running, or resumes it: the editor's "Pause
	// Game" (editor::toggle_pause). Filled at start-up with the current
	// level_runner's toggle_pause. Empty: nothing happens.
	std::function<void()> pause_game;

	// The one set of the process. Main thread.
	static editor_services &instance();
};
