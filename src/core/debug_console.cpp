/*
 * Sends developer messages to the open consoles or the on-screen list, and keeps chart samples by
 * cycle. process_graph moves one shared counter and touches no chart; a chart catches up when
 * add_graph_sample next feeds it, so an unfed chart lags behind the counter.
 */
#include "core/debug_console.hpp"

#include <SDL.h>

#include <algorithm>
#include <sstream>

#include "core/core_services.hpp"
#include "core/preferences.hpp"
#include "core/string_utils.hpp"

namespace debug_console
{
namespace
{
const size_t MAX_MESSAGE_LENGTH = 100;
const size_t CUT_MESSAGE_LENGTH = 90;

int &cycle_counter()
{
	static int cycle = 0;
	return cycle;
}

std::map<std::string, chart> &chart_map()
{
	static std::map<std::string, chart> charts;
	return charts;
}

// Appends a sample, dropping the oldest beyond the window.
void push_sample(chart &c, int64_t value)
{
	c.samples.push_back(value);
	if(c.samples.size() > size_t(CHART_CYCLES)) {
		// Keeps the extremes of what leaves the window, so min() and max() still cover it.
		c.dropped_min = std::min(c.dropped_min, c.samples.front());
		c.dropped_max = std::max(c.dropped_max, c.samples.front());
		c.samples.pop_front();
	}
}
} // namespace

std::vector<console *> &open_consoles()
{
	static std::vector<console *> consoles;
	return consoles;
}

void add_message(const std::string &text)
{
	if(!preferences::debug() || SDL_WasInit(0) == 0) {
		return;
	}
	if(!open_consoles().empty()) {
		// A copy: a console may close while it takes the message.
		const std::vector<console *> consoles = open_consoles();
		for(console *c : consoles) {
			c->add_message(text);
		}
		return;
	}
	if(const auto &display = core_services::instance().message_display) {
		display(text.size() > MAX_MESSAGE_LENGTH ? text.substr(0, CUT_MESSAGE_LENGTH) + "..." : text);
	}
}

void add_wrapped_message(const std::string &text)
{
	// Wrapped at 90 so that lines stay under the length at which add_message cuts.
	std::istringstream lines(wrap_at_spaces(text, CUT_MESSAGE_LENGTH));
	std::string line;
	while(std::getline(lines, line)) {
		add_message(line);
	}
}

int chart_cycle()
{
	return cycle_counter();
}

void process_graph()
{
	++cycle_counter();
}

int64_t chart::min() const
{
	int64_t m = std::min<int64_t>(dropped_min, 0);
	for(int64_t s : samples) {
		m = std::min(m, s);
	}
	return m;
}

int64_t chart::max() const
{
	int64_t m = std::max<int64_t>(dropped_max, 0);
	for(int64_t s : samples) {
		m = std::max(m, s);
	}
	return m;
}

void add_graph_sample(const std::string &id, int64_t value)
{
	chart &c = chart_map()[id];
	const int now = cycle_counter();
	// Restarting here also keeps the catch-up loop below 1000 steps. With last_cycle 5 and now 8
	// it appends three zeros, and the value joins the one for cycle 8.
	if(now - c.last_cycle >= CHART_CYCLES) {
		c.samples.clear();
		c.dropped_min = c.dropped_max = 0;
	} else {
		for(; c.last_cycle < now; ++c.last_cycle) {
			push_sample(c, 0);
		}
	}
	// A chart just restarted, or first fed in cycle 0, has no sample for back() yet.
	if(c.samples.empty()) {
		c.samples.push_back(0);
	}
	c.last_cycle = now;
	// Unsigned addition wraps where signed overflow would be undefined.
	c.samples.back() = int64_t(uint64_t(c.samples.back()) + uint64_t(value));
}

const std::map<std::string, chart> &charts()
{
	return chart_map();
}

void reset_charts()
{
	// Both go together, or a kept chart's last_cycle would lie ahead of the counter.
	chart_map().clear();
	cycle_counter() = 0;
}
} // namespace debug_console
