#pragma once
// "preferences.cfg" in the preferences directory: what the game keeps
// between runs (the user id, the sound, music, joystick, touch-control and
// pause switches, the two volumes, the seven key bindings, the code
// editor's settings and the registry of persistent script values).

namespace preferences
{
// Reads the file when it exists, before the command-line options apply.
// Absent keys take their start values. A file that does not parse changes
// nothing and is kept aside as "preferences.cfg.bak", so that the next save
// cannot destroy what the user had; a key of the wrong kind is reported and
// takes its default.
void load_preferences();
// Writes the file whole ("WRITE PREFS: " and its path on standard output):
// a crash while writing leaves the old file. False, after a message, when
// it could not be written.
bool save_preferences();
} // namespace preferences
