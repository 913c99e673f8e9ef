#include "ingame/debug_charts.hpp"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gui/text_widget_fixture.hpp"
#include "core/debug_console.hpp"

namespace
{
const int64_t UNIT = 1000000;

TEST(DebugCharts, ScaleSteps)
{
	const struct {
		int64_t value, step;
	} cases[] = {
	    {-5 * UNIT, 0},
	    {0, 0},
	    {1, 1},
	    {UNIT, 1},
	    {UNIT + 1, 2},
	    {32 * UNIT / 10, 5},
	    {5 * UNIT, 5},
	    {12 * UNIT, 20},
	    {51 * UNIT, 100},
	    {100 * UNIT, 100},
	    // Steps beyond 32 bits.
	    {3000000000000 * UNIT, 5000000000000},
	    {INT64_MAX, 10000000000000},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(debug_console::chart_scale_value(c.value), c.step) << c.value;
	}
}

// Each feed: (id, value) pairs, a cycle passing at every empty id.
void feed(const std::vector<std::pair<std::string, int64_t>> &samples)
{
	debug_console::reset_charts();
	for(const auto &s : samples) {
		if(s.first.empty()) {
			debug_console::process_graph();
		} else {
			debug_console::add_graph_sample(s.first, s.second);
		}
	}
}

TEST(DebugCharts, Range)
{
	const struct {
		const char *what;
		std::vector<std::pair<std::string, int64_t>> samples;
		int64_t top, bottom;
	} cases[] = {
	    {"no chart", {}, 0, 0},
	    {"only zeros", {{"a", 0}, {"", 0}, {"a", 0}, {"b", 0}}, 0, 0},
	    {"up to 3.5", {{"a", UNIT}, {"", 0}, {"a", 35 * UNIT / 10}}, 5, 0},
	    {"down to -0.4", {{"a", 35 * UNIT / 10}, {"", 0}, {"b", -4 * UNIT / 10}}, 5, -1},
	    {"a cycle's samples sum", {{"a", 6 * UNIT / 10}, {"a", 6 * UNIT / 10}}, 2, 0},
	    {"the same in two cycles", {{"a", 6 * UNIT / 10}, {"", 0}, {"a", 6 * UNIT / 10}}, 1, 0},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		feed(c.samples);
		const debug_console::chart_range r = debug_console::get_chart_range();
		EXPECT_EQ(r.top, c.top);
		EXPECT_EQ(r.bottom, c.bottom);
	}
	debug_console::reset_charts();
}

class DebugChartsGl : public text_widget_fixture::text_widget_test
{
protected:
	void SetUp() override
	{
		text_widget_fixture::text_widget_test::SetUp();
		ASSERT_TRUE(gl_window::set_mode(800, 600));
		debug_console::reset_charts();
	}
	void TearDown() override
	{
		debug_console::reset_charts();
		gl_window::set_mode(gl_window::WIDTH, gl_window::HEIGHT);
	}
	static std::vector<uint32_t> drawn()
	{
		gl_window::clear_frame();
		debug_console::draw_graph();
		return gl_window::read_screen();
	}
};

// Seven charts, "a" to "g", each fed its number every cycle of the window:
// flat lines 20 pixels apart from y 240 ("a") up to 120 ("g") under a top
// of 10; the palette of six starts again with the seventh.
TEST_F(DebugChartsGl, FrameAndLines)
{
	debug_console::add_graph_sample("zero", 0);
	EXPECT_EQ(drawn(), std::vector<uint32_t>(800 * 600, 255u << 24));

	for(int cycle = 0; cycle != 1000; ++cycle) {
		debug_console::process_graph();
		for(int i = 0; i != 7; ++i) {
			debug_console::add_graph_sample(std::string(1, char('a' + i)), (i + 1) * UNIT);
		}
	}
	const std::vector<uint32_t> screen = drawn();
	const auto at = [&](int x, int y) { return screen[size_t(x + y * 800)] & 0xffffff; };
	// The frame: white at a quarter over black, its top and bottom lines
	// opaque and 2 high.
	EXPECT_EQ(at(49, 150), 0u);
	EXPECT_EQ(at(50, 150), 0x404040u);
	EXPECT_EQ(at(549, 150), 0x404040u);
	EXPECT_EQ(at(550, 150), 0u);
	EXPECT_EQ(at(60, 59), 0u);
	EXPECT_EQ(at(60, 60), 0xffffffu);
	EXPECT_EQ(at(60, 61), 0xffffffu);
	EXPECT_EQ(at(60, 261), 0xffffffu);
	EXPECT_EQ(at(60, 262), 0u);
	const uint32_t palette[] = {0xffffff, 0xff0000, 0x0000ff, 0x00ff00, 0x00ffff, 0x808080, 0xffffff};
	for(int i = 0; i != 7; ++i) {
		SCOPED_TRACE(char('a' + i));
		const int y = 240 - 20 * i;
		EXPECT_TRUE(at(300, y) == palette[i] || at(300, y - 1) == palette[i])
		    << std::hex << at(300, y - 1) << " " << at(300, y);
	}
}
} // namespace
