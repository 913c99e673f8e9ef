#pragma once
// What the object script functions ask of the folders above them. Each
// member says who fills it and when; an empty member gives the answer its
// note names.
//
// The folder's other seams are interfaces: level_commands, which the level
// derives from (object_functions/level_commands.hpp), the scene host
// (object_functions/scene_host.hpp) and the speech host
// (object_functions/speech_host.hpp).

#include <functional>
#include <string>

struct object_functions_services {
	// Offers a text on a selection of the windowing system: the mouse
	// selection when the flag is set, the clipboard otherwise
	// (set_clipboard_text). Filled at start-up with editing_widgets'
	// copy_to_clipboard. Empty: nothing is copied.
	std::function<void(const std::string &text, bool mouse_selection)> copy;
	// The text of a selection, "" when there is none (get_clipboard_text).
	// Filled at start-up with editing_widgets' paste_from_clipboard. Empty:
	// "".
	std::function<std::string(bool mouse_selection)> paste;

	// The one set of the process. Main thread.
	static object_functions_services &instance();
};
