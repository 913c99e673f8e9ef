#include "core/debug_console.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/core_services.hpp"
#include "core/preferences.hpp"
#include "support/recording_console.hpp"

namespace
{
TEST(DebugConsole, MessagesNeedTheDebugPreferenceAndSdl)
{
	std::vector<std::string> shown;
	core_services::instance().message_display = [&](const std::string &text) { shown.push_back(text); };
	const bool debug = preferences::debug();
	preferences::set_debug(true);
	// Before SDL starts. In a process where an earlier suite started it this
	// is left out: stopping SDL would close the window with every GL
	// object of the process.
	if(SDL_WasInit(0) == 0) {
		debug_console::add_message("before SDL");
	}
	const bool timer_was_on = SDL_WasInit(SDL_INIT_TIMER) != 0;
	SDL_InitSubSystem(SDL_INIT_TIMER);
	preferences::set_debug(false);
	debug_console::add_message("no debug");
	preferences::set_debug(true);
	const std::string hundred(100, 'h'), long_one = std::string(90, 'a') + std::string(11, 'b');
	for(const std::string &text : {std::string("shown"), hundred, long_one}) {
		debug_console::add_message(text);
	}
	EXPECT_EQ(shown, (std::vector<std::string>{"shown", hundred, std::string(90, 'a') + "..."}));

	// While consoles are open every message goes to them, whole, and none
	// to the screen.
	shown.clear();
	{
		test_support::recording_console one, two;
		debug_console::add_message(long_one);
		EXPECT_EQ(one.log, long_one + "\n");
		EXPECT_EQ(two.log, long_one + "\n");
	}
	EXPECT_TRUE(shown.empty());
	debug_console::add_message("after");
	EXPECT_EQ(shown, std::vector<std::string>{"after"});
	core_services::instance().message_display = nullptr;
	preferences::set_debug(debug);
	if(!timer_was_on) {
		SDL_QuitSubSystem(SDL_INIT_TIMER);
	}
}

const int64_t UNIT = 1000000;

// Feeds (cycles on before the value, value) and reads the chart "c".
const debug_console::chart &fed(const std::vector<std::pair<int, int64_t>> &feed)
{
	debug_console::reset_charts();
	for(const auto &f : feed) {
		for(int i = 0; i != f.first; ++i) {
			debug_console::process_graph();
		}
		debug_console::add_graph_sample("c", f.second);
	}
	return debug_console::charts().at("c");
}

TEST(DebugConsole, ChartSamples)
{
	const struct {
		const char *what;
		std::vector<std::pair<int, int64_t>> feed;
		size_t samples;
		int64_t last, before_last;
	} cases[] = {
	    {"one cycle sums", {{0, 2 * UNIT}, {0, 3 * UNIT}}, 1, 5 * UNIT, 0},
	    {"a new chart starts with zeros", {{5, UNIT}}, 5, UNIT, 0},
	    {"998 cycles on: 997 zeros", {{0, UNIT}, {998, 2 * UNIT}}, 999, 2 * UNIT, 0},
	    {"999 cycles on: the first sample still kept", {{0, UNIT}, {999, 2 * UNIT}}, 1000, 2 * UNIT, 0},
	    {"1500 cycles on: a restart with one sample", {{0, UNIT}, {1500, 2 * UNIT}}, 1, 2 * UNIT, 0},
	    {"1000 cycles on: a restart", {{0, UNIT}, {1000, 2 * UNIT}}, 1, 2 * UNIT, 0},
	    {"the next cycle", {{0, UNIT}, {1, -UNIT}}, 2, -UNIT, UNIT},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		const debug_console::chart &chart = fed(c.feed);
		EXPECT_EQ(chart.samples.size(), c.samples);
		EXPECT_EQ(chart.last_cycle, debug_console::chart_cycle());
		EXPECT_EQ(chart.samples.back(), c.last);
		if(chart.samples.size() > 1) {
			EXPECT_EQ(chart.samples[chart.samples.size() - 2], c.before_last);
		}
	}
	// A restart forgets the lowest and highest of what it dropped.
	const debug_console::chart &restarted = fed({{0, 9 * UNIT}, {0, -9 * UNIT}, {0, -4 * UNIT}, {1200, UNIT}});
	EXPECT_EQ(restarted.max(), UNIT);
	EXPECT_EQ(restarted.min(), 0);
	debug_console::reset_charts();
}

// Mended: a chart keeps only the samples the window shows, and the lowest
// and highest of the others, so a long feed needs bounded memory; what it
// keeps is what the whole history would show. The reference keeps
// everything, one sample a cycle from the last restart.
TEST(DebugConsole, ChartsKeepTheWindowAndTheRangeOfAllSamples)
{
	debug_console::reset_charts();
	struct reference {
		int last_cycle = 0;
		std::vector<int64_t> samples;
	};
	std::map<std::string, reference> all;
	std::mt19937 random(7);
	const char *const ids[] = {"a", "b", "c"};
	for(int cycle = 0; cycle != 20000; ++cycle) {
		// Bursts, lulls, and now and then a long silence for one chart.
		const int burst = int(random() % 4);
		for(int i = 0; i != burst; ++i) {
			const std::string id = ids[random() % 3];
			if(id == "c" && cycle % 5000 > 3000) {
				continue;
			}
			const int64_t value = int64_t(random() % 2000001) * 1000 - 1000000000;
			debug_console::add_graph_sample(id, value);
			reference &r = all[id];
			if(cycle - r.last_cycle >= debug_console::CHART_CYCLES) {
				r.samples.clear();
			} else {
				for(; r.last_cycle < cycle; ++r.last_cycle) {
					r.samples.push_back(0);
				}
			}
			if(r.samples.empty()) {
				r.samples.push_back(0);
			}
			r.last_cycle = cycle;
			r.samples.back() += value;
		}
		debug_console::process_graph();
	}
	for(const auto &r : all) {
		SCOPED_TRACE(r.first);
		const debug_console::chart &c = debug_console::charts().at(r.first);
		const std::vector<int64_t> &full = r.second.samples;
		const size_t kept = std::min(full.size(), size_t(debug_console::CHART_CYCLES));
		EXPECT_LE(c.samples.size(), size_t(debug_console::CHART_CYCLES));
		EXPECT_EQ(std::vector<int64_t>(c.samples.begin(), c.samples.end()),
		          std::vector<int64_t>(full.end() - kept, full.end()));
		EXPECT_EQ(c.last_cycle, r.second.last_cycle);
		EXPECT_EQ(c.min(), std::min<int64_t>(0, *std::min_element(full.begin(), full.end())));
		EXPECT_EQ(c.max(), std::max<int64_t>(0, *std::max_element(full.begin(), full.end())));
		EXPECT_GT(full.size(), kept);
	}
	debug_console::reset_charts();
}
} // namespace
