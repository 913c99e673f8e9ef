#include "editor_dialogs/frame_detection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "sheet_fixture.hpp"
#include "support/sanitized_build.hpp"

namespace
{
using editor_dialogs::sprite_sheet;
using sheet_fixture::sheet;

// What one detection reported, in order, and its diagnostic lines.
struct detection {
	std::vector<std::string> reports;
	std::string log;
};

std::string text(const rect &r)
{
	std::ostringstream s;
	s << r;
	return s.str();
}

detection detect(const sheet &s, int x, int y)
{
	detection d;
	editor_dialogs::frame_layout_reports reports;
	reports.rect_found = [&](rect r) { d.reports.push_back("rect " + text(r)); };
	reports.pad_found = [&](int v) { d.reports.push_back("pad " + std::to_string(v)); };
	reports.num_frames_found = [&](int v) { d.reports.push_back("frames " + std::to_string(v)); };
	reports.frames_per_row_found = [&](int v) { d.reports.push_back("per_row " + std::to_string(v)); };
	testing::internal::CaptureStderr();
	editor_dialogs::detect_frame_layout(sprite_sheet(s.surface()), point(x, y), reports);
	d.log = testing::internal::GetCapturedStderr();
	return d;
}

// Two rows of three frames of 10 x 8 inside, pad 4.
sheet six_frames()
{
	return sheet_fixture::bordered_grid(3, 2, 10, 8, 4);
}

// A frame at the top, an unbordered sprite below it in the same columns.
sheet frame_above_sprite()
{
	sheet s(40, 40);
	s.frame(rect(1, 1, 10, 8));
	s.fill(rect(3, 25, 6, 6), sheet_fixture::SPRITE);
	return s;
}

// Two frames of 10 x 2 whose second lies 2 pixels left of the first's
// right edge and one row lower: the pad is -2, so the frame height plus
// the pad is 0 and one row down is the same row again.
sheet overlapping_frames()
{
	sheet s(20, 5);
	s.frame(rect(1, 1, 10, 2), sheet_fixture::CLEAR);
	s.frame(rect(9, 2, 10, 2), sheet_fixture::CLEAR);
	return s;
}

TEST(FrameDetection, ReportsTheLayoutFromOneClick)
{
	sheet single(12, 10);
	single.frame(rect(1, 1, 10, 8));
	sheet sprite(40, 40);
	sprite.fill(rect(15, 15, 6, 6), sheet_fixture::SPRITE);

	const struct {
		const char *name;
		sheet s;
		int x, y;
		std::vector<std::string> reports;
		std::vector<std::string> lines;
	} cases[] = {
	    {"two rows of three with pad 4",
	     six_frames(),
	     5,
	     5,
	     {"rect rect(1, 1, 11, 9)", "pad 4", "frames 6", "per_row 3"},
	     {"SEARCHING FOR BORDER AROUND 5,5\n", "STEPPED TO 0,0\n", "RETURNING rect(1, 1, 11, 9)\n",
	      "NEXT RECT: rect(15, 1, 25, 9) VS rect(1, 1, 11, 9)\n",
	      "SETTING... rect(29, 1, 39, 9) VS rect(29, 1, 39, 9)\n", "ITER\n",
	      "MATCHING: rect(1, 13, 11, 21) VS rect(1, 13, 11, 21)\n", "MISMATCH: 0/3 -- ", "SETTING NUM FRAMES TO 6\n"}},
	    {"a single frame", single, 5, 5, {"rect rect(1, 1, 11, 9)"}, {"FAIL FIND 16 >= 12\n"}},
	    {"an unbordered sprite: its box with a margin of 5",
	     sprite,
	     17,
	     17,
	     {"rect rect(10, 10, 26, 26)"},
	     {"TRYING HEURISTIC SEARCH AROUND 17,17\n", "CALC RECT 10,10,25,25\n"}},
	    {"a click on a side line", single, 0, 5, {}, {"RETURNING rect(0, 0, 0, 0)\n"}},
	    {"a sprite below a frame is not taken for the frame",
	     frame_above_sprite(),
	     5,
	     27,
	     {"rect rect(0, 20, 14, 36)"},
	     {"TRYING HEURISTIC SEARCH AROUND 5,27\n"}},
	    {"a frame height plus pad of 0 ends the rows",
	     overlapping_frames(),
	     3,
	     2,
	     {"rect rect(1, 1, 11, 3)", "pad -2", "frames 2", "per_row 2"},
	     {"NEXT RECT: rect(9, 2, 19, 4) VS rect(1, 1, 11, 3)\n"}},
	};
	for(const auto &c : cases) {
		const detection d = detect(c.s, c.x, c.y);
		EXPECT_EQ(d.reports, c.reports) << c.name << "\n" << d.log;
		for(const std::string &line : c.lines) {
			EXPECT_NE(d.log.find(line), std::string::npos) << c.name << ": no " << line << " in\n" << d.log;
		}
	}
}

TEST(FrameDetection, SidesRunningOnMakeTheRectangleTaller)
{
	sheet s(12, 16);
	s.frame(rect(1, 1, 10, 8));
	for(int y = 10; y != 16; ++y) {
		s.set(0, y, sheet_fixture::BORDER);
		s.set(11, y, sheet_fixture::BORDER);
	}
	EXPECT_EQ(editor_dialogs::get_rect_inside_border(sprite_sheet(s.surface()), 0, 0), rect(1, 1, 10, 14));
}

TEST(FrameDetection, ASheetWithoutBackgroundEndsQuickly)
{
	sheet s(1024, 1024);
	s.fill(rect(0, 0, 1024, 1024), sheet_fixture::SPRITE);
	const sprite_sheet sheet_copy(s.surface());
	testing::internal::CaptureStderr();
	// The search runs on this thread alone: its processor time, the best of
	// three, does not count other work on the machine.
	double ms = 1e9;
	rect r;
	for(int run = 0; run != 3; ++run) {
		const std::clock_t start = std::clock();
		r = editor_dialogs::get_border_rect_heuristic_search(sheet_copy, 512, 512);
		ms = std::min(ms, 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC);
	}
	testing::internal::GetCapturedStderr();
	EXPECT_LE(r.w(), 0);
	if(!SANITIZED_BUILD) {
		EXPECT_LE(ms, 100);
	}
}
} // namespace
