#pragma once
// Developer messages on screen. This holds the message list only; drawing it
// and the interactive console belong to the in-game interface, which reads
// the list.

#include <deque>
#include <map>
#include <string>

#include "core/decimal.hpp"

namespace debug_console
{
// Only while the debug preference is on and video is running: appends the
// text (over 100 bytes cut to 90 and "...") to the on-screen list, which
// keeps the newest 8. Otherwise does nothing.
void add_message(const std::string &text);
// Oldest first.
const std::deque<std::string> &messages();

// The debug charts scripts plot: per chart, one sample a cycle, oldest
// first, fewer than 1000 cycles. Recorded only; the console draws them.
struct graph_sample {
	int cycle;
	decimal value;
};
// A second sample in the same cycle replaces that cycle's sample.
void add_graph_sample(const std::string &id, int cycle, decimal value);
const std::map<std::string, std::deque<graph_sample>> &graphs();
} // namespace debug_console
