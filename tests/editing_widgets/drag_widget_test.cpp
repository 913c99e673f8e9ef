/*
 * Drives a drag widget with pointer events and checks which events it claims, which commands its
 * handlers issue, how its rectangle moves and which mouse cursor is active. Widgets are built from
 * JSON text through the factory, and the fixture's recording environment collects what their
 * handlers return. A step first warps the real pointer and then sends an event with the same
 * coordinates, so the polled mouse state and the event agree. The cursor test compares the
 * widget's cursor with pictures drawn as text, packed into the bit layout SDL uses.
 */
#include "editing_widgets/drag_widget.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../graphics/gl_window.hpp"
#include "../graphics/image_dir.hpp"
#include "../gui/test_widget.hpp"
#include "../gui/text_widget_fixture.hpp"
#include "factory_widget.hpp"
#include "gui/gui_section.hpp"
#include "support/failure_message.hpp"

namespace
{
using widget_test::doc;
using environment = widget_test::recording_environment;

// The handles: 16 x 16 sections of the fixture image.
class DragWidgetGl : public testing::Test
{
protected:
	// The window is ensured before the sections are requested from the image. The rect names
	// inclusive corners, so 0 to 15 gives 16 pixels in each direction.
	void SetUp() override
	{
		gl_window::ensure();
		for(const char *id : {"drag-widget-horizontal", "drag-widget-vertical"}) {
			gui_section::get(doc(std::string(R"({"id": ")") + id +
			                     R"(", "rect": [0, 0, 15, 15], "image": "images/gui_64x64.png"})"));
		}
	}
	// A drag widget made by the factory from the document.
	boost::intrusive_ptr<gui::drag_widget> make(const std::string &document)
	{
		// The environment goes in as a raw pointer; env_ belongs to the fixture and so outlives a
		// widget held by a test's local variable.
		return editing_widget_test::factory_widget<gui::drag_widget>(document, env_.get());
	}
	// The pointer at (x, y) of the window, as SDL_GetMouseState reads it.
	static void point_at(int x, int y)
	{
		// The warp can queue a motion event of its own. Draining the queue keeps it from
		// lingering, and the two assertions confirm that the pointer really arrived. Both start
		// values are -1, which no position used in these tests equals.
		SDL_WarpMouse(Uint16(x), Uint16(y));
		SDL_PumpEvents();
		SDL_Event ignored;
		while(SDL_PollEvent(&ignored)) {
		}
		int mx = -1, my = -1;
		SDL_GetMouseState(&mx, &my);
		GTEST_ASSERT_EQ(mx, x);
		GTEST_ASSERT_EQ(my, y);
	}

	// Constructed before SetUp runs, so it is already in place when the sections name
	// images/gui_64x64.png.
	scoped_image_dir images_;
	boost::intrusive_ptr<environment> env_{new environment};
};

enum kind { MOVE, PRESS, RELEASE };

// One event at a pointer position: whether it comes claimed, whether the
// widget returns it claimed, and the commands its handlers give.
struct step {
	// Filled by position in the case tables, so the order of the fields matters. A button of 0
	// goes with MOVE, where it is not read. Empty commands mean that no handler may issue
	// anything.
	int x, y;
	kind what;
	Uint8 button;
	bool claimed_before, claimed_after;
	std::string commands;
};

// A fragment of a JSON object without braces, spliced in after the other keys. The deltas are the
// previous position minus the new one: going from x 100 to 105 reports -5, and then from 105 to
// 103 reports 2.
const std::string ALL_HANDLERS =
    R"("on_drag_start": "['start', drag_x, drag_y]", "on_drag": "['drag', drag_dx, drag_dy]",
       "on_drag_end": "['end', drag_x, drag_y]")";

TEST_F(DragWidgetGl, EventsReportTheDrag)
{
	// SDL 1.2 delivers a wheel step as a button press and release, which is why it can start and
	// end a drag like an ordinary button.
	const Uint8 LEFT = SDL_BUTTON_LEFT, RIGHT = SDL_BUTTON_RIGHT, WHEEL = SDL_BUTTON_WHEELDOWN;
	const struct {
		const char *name;
		std::string handlers;
		// The steps of a case run on one widget and build on each other. In the second case a
		// claimed press must not start a drag, and the final unclaimed release shows this by
		// reporting nothing.
		std::vector<step> steps;
	} cases[] = {
	    {"a drag on the band, another button's release ignored",
	     ALL_HANDLERS,
	     {{100, 150, PRESS, LEFT, false, true, "['start', 100, 150] "},
	      {105, 150, MOVE, 0, false, false, "['drag', -5, 0] "},
	      {105, 150, RELEASE, RIGHT, false, false, ""},
	      {103, 140, MOVE, 0, false, false, "['drag', 2, 10] "},
	      {103, 140, PRESS, RIGHT, false, false, ""},
	      {103, 140, RELEASE, LEFT, false, true, "['end', 103, 140] "},
	      {110, 140, MOVE, 0, false, false, ""}}},
	    {"claimed events pass unchanged",
	     ALL_HANDLERS,
	     {{100, 150, PRESS, LEFT, true, true, ""},
	      {100, 150, RELEASE, LEFT, true, true, ""},
	      {100, 150, RELEASE, LEFT, false, false, ""}}},
	    {"a wheel step starts and ends a drag",
	     ALL_HANDLERS,
	     {{100, 150, PRESS, WHEEL, false, true, "['start', 100, 150] "},
	      {100, 150, RELEASE, WHEEL, false, true, "['end', 100, 150] "}}},
	    {"the handle outside the band, and outside both",
	     ALL_HANDLERS,
	     {{50, 150, PRESS, LEFT, false, false, ""}, {110, 200, PRESS, LEFT, false, true, "['start', 110, 200] "}}},
	    {"without a start handler the press is still claimed",
	     R"("on_drag": "['drag', drag_dx, drag_dy]")",
	     {{100, 150, PRESS, LEFT, false, true, ""}, {99, 150, MOVE, 0, false, false, "['drag', 1, 0] "}}},
	    {"without a drag handler the release still reports",
	     R"("on_drag_end": "['end', drag_x, drag_y]")",
	     {{100, 150, PRESS, LEFT, false, true, ""},
	      {120, 150, MOVE, 0, false, false, ""},
	      {120, 150, RELEASE, LEFT, false, true, "['end', 120, 150] "}}},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// No direction is given, so the drag is horizontal and the band lies along the left edge
		// at x = 100. The handle sits at half the height, 100 + 200 / 2 = 200, which is why a
		// press at (110, 200) starts a drag although (50, 150) does not.
		const auto w = make(R"({"type": "drag_widget", "rect": [100, 100, 200, 200], )" + c.handlers + "}");
		GTEST_ASSERT_TRUE(w);
		for(const step &s : c.steps) {
			SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
			point_at(s.x, s.y);
			const SDL_Event e = s.what == MOVE    ? widget_test::motion(s.x, s.y)
			                    : s.what == PRESS ? text_widget_fixture::press(s.x, s.y, s.button)
			                                      : text_widget_fixture::release(s.x, s.y, s.button);
			// Cleared before each event, so the comparison covers this step alone. The environment
			// puts a space after each command, hence the trailing spaces in the expected texts.
			env_->commands.clear();
			EXPECT_EQ(w->process_event(e, s.claimed_before), s.claimed_after);
			EXPECT_EQ(env_->commands, s.commands);
		}
	}
}

// A drag moves the left or top edge while the opposite edge stays put. For the horizontal case the
// rectangle goes from x 100, width 100 to x 106, width 94, so the right edge remains at 200.
TEST_F(DragWidgetGl, TheWatchedEdgeFollowsEachReportedDrag)
{
	for(const char *direction : {"horizontal", "vertical"}) {
		SCOPED_TRACE(direction);
		const auto w = make(R"({"type": "drag_widget", "rect": [100, 100, 100, 100], "direction": ")" +
		                    std::string(direction) + "\", " + ALL_HANDLERS + "}");
		const bool horizontal = w->direction() == gui::drag_widget::DRAG_HORIZONTAL;
		const int x = horizontal ? 100 : 150, y = horizontal ? 150 : 100;
		point_at(x, y);
		w->process_event(text_widget_fixture::press(x, y), false);
		// The pointer moves by 6 on both axes so that the check also proves the other axis is
		// ignored.
		point_at(x + 6, y + 6);
		w->process_event(widget_test::motion(x + 6, y + 6), false);
		EXPECT_EQ(w->area(), horizontal ? rect(106, 100, 94, 100) : rect(100, 106, 100, 94));
		// The band is under the pointer: the next press there drags again.
		w->process_event(text_widget_fixture::release(x + 6, y + 6), false);
		env_->commands.clear();
		EXPECT_TRUE(w->process_event(text_widget_fixture::press(x + 6, y + 6), false));
		EXPECT_EQ(env_->commands, "['start', " + std::to_string(x + 6) + ", " + std::to_string(y + 6) + "] ");
	}
}

// A missing direction means horizontal, while a direction that is present but not "horizontal",
// even an empty one, gives vertical.
TEST_F(DragWidgetGl, Documents)
{
	const struct {
		std::string keys;
		int direction; // -1: the construction fails with the message
		const char *message;
	} cases[] = {
	    {R"("direction": "vertical")", gui::drag_widget::DRAG_VERTICAL, ""},
	    {R"("direction": "sideways")", gui::drag_widget::DRAG_VERTICAL, ""},
	    {R"("direction": "")", gui::drag_widget::DRAG_VERTICAL, ""},
	    {R"("direction": "horizontal")", gui::drag_widget::DRAG_HORIZONTAL, ""},
	    {"", gui::drag_widget::DRAG_HORIZONTAL, ""},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.keys);
		const auto w =
		    make(R"({"type": "drag_widget", "rect": [1, 2, 3, 4])" + (c.keys.empty() ? "" : ", " + c.keys) + "}");
		GTEST_ASSERT_TRUE(w);
		EXPECT_EQ(w->direction(), c.direction);
		EXPECT_EQ(w->area(), rect(1, 2, 3, 4));
	}
	const std::string three = R"({"type": "drag_widget", "rect": [1, 2, 3]})";
	EXPECT_NE(test_support::failure_of([&] { make(three); }).find("ASSERT EQ FAILED: r.size() != 4: 3 != 4"),
	          std::string::npos);
	// Built directly because make supplies the fixture's environment, and this check needs a null
	// one.
	EXPECT_NE(test_support::failure_of([&] {
		          gui::drag_widget(doc(R"({"rect": [1, 2, 3, 4]})"), nullptr);
	          }).find("ASSERTION FAILED: You must specify a callable environment"),
	          std::string::npos);
	// Directions given as numbers are checked too: 2 is neither constant, and the message ends
	// with the rejected value.
	EXPECT_NE(test_support::failure_of([] {
		          const gui::drag_widget::handler none;
		          gui::drag_widget(0, 0, 10, 10, 2, none, none, none);
	          }).find("Drag direction not given as horizontal or vertical 2"),
	          std::string::npos);
}

// A cursor image as rows of 32 pixels: 'X' black, '.' white, ' ' clear.
typedef std::vector<std::pair<int, std::string>> picture;

const picture LEFT_RIGHT = {
    {11, "     XX                  XX     "}, {12, "    X.X                  X.X    "},
    {13, "   X..X                  X..X   "}, {14, "  X...XXXXXXXXXXXXXXXXXXXX...X  "},
    {15, " X............................X "}, {16, "  X...XXXXXXXXXXXXXXXXXXXX...X  "},
    {17, "   X..X                  X..X   "}, {18, "    X.X                  X.X    "},
    {19, "     XX                  XX     "},
};

picture up_down()
{
	picture p = {
	    {1, "                X               "},  {2, "               X.X              "},
	    {3, "              X...X             "},  {4, "             X.....X            "},
	    {5, "            X.......X           "},  {6, "            XXXX.XXXX           "},
	    {25, "            XXXX.XXXX           "}, {26, "            X.......X           "},
	    {27, "             X.....X            "}, {28, "              X...X             "},
	    {29, "               X.X              "}, {30, "                X               "},
	};
	// The shaft is the same in rows 7 to 24, so it is added by a loop. The order of rows does not
	// matter, since each carries its own number.
	for(int row = 7; row <= 24; ++row) {
		p.push_back({row, "               X.X              "});
	}
	return p;
}

// The data and mask bytes of the picture, as SDL_CreateCursor takes them.
std::pair<std::vector<Uint8>, std::vector<Uint8>> cursor_bytes(const picture &p)
{
	// A row of 32 pixels takes 4 bytes, leftmost pixel in the highest bit, so 32 rows need 128
	// bytes. Black sets both bits, white only the mask bit, clear neither. Row 12 of LEFT_RIGHT
	// has X.X in columns 4 to 6, giving byte 48 the data 0x0A and the mask 0x0E.
	std::vector<Uint8> data(128), mask(128);
	for(const auto &row : p) {
		for(int col = 0; col != 32; ++col) {
			const Uint8 bit = Uint8(0x80 >> (col % 8));
			if(row.second[col] != ' ') {
				mask[row.first * 4 + col / 8] |= bit;
			}
			if(row.second[col] == 'X') {
				data[row.first * 4 + col / 8] |= bit;
			}
		}
	}
	return {data, mask};
}

TEST_F(DragWidgetGl, CursorsShowOverTheBandAndTheHandle)
{
	for(const bool horizontal : {true, false}) {
		SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
		const auto w = make(std::string(R"({"type": "drag_widget", "rect": [100, 100, 100, 100], "direction": )") +
		                    (horizontal ? "\"horizontal\"" : "\"vertical\"") + "}");
		SDL_Cursor *const cursor = w->drag_cursor();
		GTEST_ASSERT_NE(cursor, nullptr);
		const auto bytes = cursor_bytes(horizontal ? LEFT_RIGHT : up_down());
		EXPECT_EQ(std::vector<Uint8>(cursor->data, cursor->data + 128), bytes.first);
		EXPECT_EQ(std::vector<Uint8>(cursor->mask, cursor->mask + 128), bytes.second);
		EXPECT_EQ(cursor->area.w, 32);
		EXPECT_EQ(cursor->hot_x, 16);
		EXPECT_EQ(cursor->hot_y, 16);

		// Remembered so that the last check can demand this very cursor back once the pointer has
		// left.
		SDL_Cursor *const before = SDL_GetCursor();
		// The band, then the handle (below the vertical band), then away.
		const int band_x = horizontal ? 95 : 150, band_y = horizontal ? 110 : 95;
		// A claimed motion changes nothing.
		point_at(band_x, band_y);
		EXPECT_TRUE(w->process_event(widget_test::motion(band_x, band_y), true));
		EXPECT_EQ(SDL_GetCursor(), before);
		// Band and handle must show the same cursor. Going from one to the other without leaving
		// must also not lose the earlier cursor, which the step after the loop expects to be
		// restored.
		for(const auto &at : {std::make_pair(band_x, band_y), std::make_pair(112, 150)}) {
			point_at(at.first, at.second);
			EXPECT_FALSE(w->process_event(widget_test::motion(at.first, at.second), false));
			EXPECT_EQ(SDL_GetCursor(), cursor);
		}
		point_at(300, 20);
		w->process_event(widget_test::motion(300, 20), false);
		EXPECT_EQ(SDL_GetCursor(), before);
	}
}
} // namespace
