#pragma once
// Small utilities that belong to no larger module: clamping a colour
// component, the date text of HTTP headers, writing the autosave of the level
// being played, and switching between full-screen and windowed display.

#include <ctime>
#include <functional>
#include <string>

class variant;

// 0 below 0, 255 above 255, else v.
int clamp_to_byte(int v);

// The time in UTC in the form of HTTP "Date" headers (RFC 1123), for example
// "Sun, 06 Nov 1994 08:49:37 GMT"; now when no time is given.
std::string get_http_datetime();
std::string get_http_datetime(std::time_t t);

// Writes the current level's document, with the music now playing, to the
// autosave file, and then "1" to the autosave path + ".stat". The document
// replaces the earlier autosave only once it is complete, and the ".stat"
// marker is written only after it has been.
void write_autosave();

// Flips the full-screen preference and sets the video mode again at the
// current screen size.
void toggle_fullscreen();

// What the autosave needs of the level and the music player, which sit above
// this unit. Both are filled by those subsystems.
namespace autosave_hooks
{
// The current level as its document value. Empty: no level is current, and
// write_autosave fails as asking for the current level does.
std::function<variant()> &current_level_document();
// The name of the music track now playing; empty when none. Empty hook: no
// music.
std::function<std::string()> &current_music();
} // namespace autosave_hooks
