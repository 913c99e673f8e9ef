#pragma once
// The autosave of the level being played.

#include <functional>
#include <string>

class variant;

// Writes the current level's document, with the music now playing, to the
// autosave file, and then "1" to the autosave path + ".stat". The document
// replaces the earlier autosave only once it is complete, and the ".stat"
// marker is written only after it has been. A file that cannot be written is
// reported as "FAILED TO WRITE AUTOSAVE <path>" on standard error.
void write_autosave();

// What the autosave needs of the level and the music player, which the game
// shell's autosave cannot name before they exist.
namespace autosave_hooks
{
// The current level as its document value. Empty: no level is current, and
// write_autosave fails as asking for the current level does. Filled by the
// level runner when it starts.
std::function<variant()> &current_level_document();
// The name of the music track now playing; empty when none. Empty hook: no
// music. Filled by the music player when it starts.
std::function<std::string()> &current_music();
} // namespace autosave_hooks
