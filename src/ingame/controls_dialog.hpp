#pragma once
// The key-binding dialog the pause menu opens with "Controls...": one key
// button per control over the paused level (up above left, down and right;
// jump, grab and attack below, each under its label) and "Back", which
// stores the new bindings. Leaving any other way (Escape, Return) keeps the
// old ones. Two controls may share a key; the dialog then says so.

#include <boost/intrusive_ptr.hpp>

#include "gui/dialog.hpp"
#include "gui/key_button.hpp"

#include <vector>

// The dialog, built from the bindings as they are now; `show_controls_dialog`
// shows it. Each call makes the key buttons anew.
boost::intrusive_ptr<gui::dialog> make_controls_dialog();

// The key buttons of the dialog made last, in control order (up, down,
// left, right, attack, jump, grab).
const std::vector<gui::key_button_ptr> &controls_dialog_buttons();

// Shows the dialog modally and returns when it is closed.
void show_controls_dialog();
