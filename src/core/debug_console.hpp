#pragma once
// Developer messages on screen. This holds the message list only; drawing it
// and the interactive console belong to the in-game interface, which reads
// the list.

#include <deque>
#include <string>

namespace debug_console
{
// Only while the debug preference is on and video is running: appends the
// text (over 100 bytes cut to 90 and "...") to the on-screen list, which
// keeps the newest 8. Otherwise does nothing.
void add_message(const std::string &text);
// Oldest first.
const std::deque<std::string> &messages();
} // namespace debug_console
