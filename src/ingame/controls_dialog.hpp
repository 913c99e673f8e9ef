#pragma once
// The key-binding dialog the pause menu opens with "Controls...".

// Shows it modally and returns when it is closed. Until the dialog is
// built it writes one line to standard error and returns at once.
void show_controls_dialog();
