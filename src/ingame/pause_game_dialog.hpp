#pragma once
// The pause menu: the modal dialog over the frozen game that Escape opens
// during play. Two sliders set the music and sound volumes at once; the
// buttons resume, open the key bindings, return to the title screen or end
// the game. Main thread only.

#include <boost/intrusive_ptr.hpp>

namespace gui
{
class dialog;
}

enum PAUSE_GAME_RESULT {
	PAUSE_GAME_RESUME = 0,
	PAUSE_GAME_EXIT = 2,
	PAUSE_GAME_TITLESCREEN = 3,
};

// Shows the menu modally and returns the choice: Escape resumes; Return,
// like the default button "Exit Game", and closing the window exit.
PAUSE_GAME_RESULT show_pause_game_dialog();

// The menu as show_pause_game_dialog runs it, laid out for the virtual
// screen; its buttons and its quit handler store their choice in *result
// and close it. The current level is drawn under it.
boost::intrusive_ptr<gui::dialog> make_pause_game_dialog(PAUSE_GAME_RESULT *result);
