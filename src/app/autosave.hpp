#pragma once
// The autosave of the level being played.

// Writes the current level's document (failing as asking for the current
// level does when none is current), with the music now playing, to the
// autosave file, and then "1" to the autosave path + ".stat". The document
// replaces the earlier autosave only once it is complete, and the ".stat"
// marker is written only after it has been. A file that cannot be written is
// reported as "FAILED TO WRITE AUTOSAVE <path>" on standard error.
void write_autosave();
