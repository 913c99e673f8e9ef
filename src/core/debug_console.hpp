#pragma once
// Developer aids over the game: on-screen messages and the debug charts
// scripts plot. This keeps what they show; the in-game interface renders and
// draws it, and the interactive console takes the messages while it is open.
// Main thread only.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace debug_console
{
// An open console, which takes every message while it is registered.
class console
{
public:
	virtual ~console() {}
	virtual void add_message(const std::string &text) = 0;
};
// The consoles open now; a console adds itself while it is open.
std::vector<console *> &open_consoles();

// Only while the debug preference is on and SDL has been started: the text
// goes unchanged to every open console, or, without one, to the on-screen
// list, core_services' message_display (over 100 bytes cut to its first 90
// and "...").
void add_message(const std::string &text);
// A text that may not fit one line of the list: broken at spaces into lines
// the list shows whole, each given to add_message in order.
void add_wrapped_message(const std::string &text);

// The number of chart cycles so far; the game loop advances it once a game
// cycle.
int chart_cycle();
void process_graph();

// The chart window: the cycles shown, and the samples a chart keeps.
const int CHART_CYCLES = 1000;

// One chart: a sample a cycle (decimal raw values), the newest last and
// belonging to last_cycle. Only the last CHART_CYCLES are kept; the lowest
// and highest of the samples dropped since the chart last restarted are.
struct chart {
	int last_cycle = 0;
	std::deque<int64_t> samples;
	int64_t dropped_min = 0, dropped_max = 0;

	// Over every sample since the chart last restarted, and 0.
	int64_t min() const;
	int64_t max() const;
};

// Adds the value to the chart's sample of the current cycle. Cycles without
// values hold 0; a chart unfed for CHART_CYCLES cycles or more restarts with
// one sample.
void add_graph_sample(const std::string &id, int64_t value);
// By id, byte order.
const std::map<std::string, chart> &charts();
// Forgets every chart and sets the cycle back to 0 (for tests).
void reset_charts();
} // namespace debug_console
