#pragma once
// The game shell's preferences: the command-line options that set the
// settings of core/preferences, and the settings that are values of the
// formula layer (the version as a decimal from values/engine_version, the
// registry; the code editor's settings are values/code_editor_settings).
// Grows with the game shell (the preferences file).

#include <string>
#include <vector>

class variant;
class game_registry;

namespace preferences
{
// The registry of persistent script values (key "registry").
game_registry &registry();

// Takes one command-line option the preferences own: whole-word switches
// ("--fps") and "--key=value" options, split at the first "=". False when
// it is not one of them; nothing is reported then. A bad value ("--set-fps"
// that is not a positive whole number, an unknown "--difficulty" name) fails
// an assertion naming the option.
bool parse_arg(const std::string &arg);

// Every option parse_arg takes, switches and clear switches as they are
// typed, the others as "--key", for the help text to list them all.
std::vector<std::string> option_names();
} // namespace preferences
