#pragma once
// The game shell's preferences: the engine version and the command-line
// switches that set the settings in core/preferences. Grows with the game
// shell (the preferences file, player options).

#include <string>

#include "core/preferences.hpp"

class variant;

namespace preferences
{
// The engine's version text.
const std::string &version();
// The engine version as a value of kind decimal, for version comparisons.
const variant &version_decimal();

// Takes a command-line option the preferences own; false when unknown.
bool parse_arg(const std::string &arg);
} // namespace preferences
