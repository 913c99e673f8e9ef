/*
 * Checks a drop-down in both its forms, a list box showing a label and a combo box showing a text
 * editor. A table of cases runs scripted steps against a fresh widget, then compares the recorded
 * handler calls, whether the list is open, the selection and the shown text. Further tests cover
 * handlers written as formulas, the type field, the placement of the inner widgets and the drawn
 * pixels. The fixture registers the button image before a widget is made and collects handler
 * calls in one string, so their order is checked as well.
 */
#include "editing_widgets/dropdown_widget.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../gui/test_widget.hpp"
#include "gui/gui_section.hpp"
#include "support/failure_message.hpp"
#include "text_editor_fixture.hpp"
#include "values/variant.hpp"

namespace
{
using gui::dropdown_widget;
using text_editor_fixture::key;
using text_editor_fixture::mouse;

// The button image: 12 x 8 pixels of the fixture sheet.
void add_button_section()
{
	// The corners are inclusive: 16 to 27 is 12 pixels across and 16 to 23 is 8 down. The
	// placement and drawing tests depend on this size.
	gui_section::get(
	    widget_test::doc(R"({"id": "dropdown_button", "rect": [16, 16, 27, 23], "image": "images/gui_64x64.png"})"));
}

bool ends_with(const std::string &text, const std::string &end)
{
	// The length is compared first because the subtraction is unsigned and would wrap round for a
	// text shorter than the ending.
	return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The box covers x 20 to 120 and y 10 to 34. The button square is as wide as the box is high, so
// it begins at x 96, which puts BUTTON_X at 108 and MID_Y at 22.
const int X = 20, Y = 10, W = 100, H = 24;

class DropdownTest : public text_editor_fixture::text_editor_test
{
protected:
	void SetUp() override
	{
		// The base fixture is set up first, then the section is added, so that both are ready
		// before a test constructs its widget.
		text_editor_fixture::text_editor_test::SetUp();
		add_button_section();
	}
	// A drop-down at (X, Y) whose handlers note their calls in log.
	gui::dropdown_widget_ptr make(const std::vector<std::string> &items, int type,
	                              game_logic::formula_callable *environment = nullptr)
	{
		gui::dropdown_widget_ptr d(new dropdown_widget(items, W, H, type, environment));
		d->set_loc(X, Y);
		// The handlers capture the fixture and append to log, with a space after each call. A
		// widget from make must therefore not outlive the test.
		d->set_on_change_handler([this](const std::string &text) { log += "change(" + text + ") "; });
		d->set_on_select_handler([this](int index, const std::string &text) {
			log += "select(" + std::to_string(index) + "," + text + ") ";
		});
		return d;
	}
	std::string log;
};

// What the test does to the widget, in the container's coordinates.
struct step {
	// The fields are shared between kinds. x is a coordinate for PRESS and RELEASE, the row for
	// PRESS_ROW, the key symbol for KEY and the index for SELECT; text is the typed text or, for
	// SET, the field name. Only PRESS and RELEASE read claimed, since the other events are
	// required to be claimed.
	enum kind { PRESS, RELEASE, PRESS_ROW, TYPE, KEY, SELECT, SET } what;
	int x = 0, y = 0;
	std::string text;
	variant value;
	bool claimed = true;
};
step press(int x, int y, bool claimed = true)
{
	return {step::PRESS, x, y, "", variant(), claimed};
}
step release(int x, int y, bool claimed = true)
{
	return {step::RELEASE, x, y, "", variant(), claimed};
}
// A press in the middle of a row of the open list.
step press_row(int row)
{
	return {step::PRESS_ROW, row, 0, "", variant(), true};
}
step type(const std::string &text)
{
	return {step::TYPE, 0, 0, text, variant(), true};
}
step key_press(int sym)
{
	return {step::KEY, sym, 0, "", variant(), true};
}
step select(int index)
{
	return {step::SELECT, index, 0, "", variant(), true};
}
step set(const std::string &field, const variant &value)
{
	return {step::SET, 0, 0, field, value, true};
}

// The right end of the button square, the middle of the box's height.
const int BUTTON_X = X + W - H / 2, MID_Y = Y + H / 2;
// Ten pixels inside the left edge, well clear of the button, so that a press lands in the combo
// box's editor.
const int EDITOR_X = X + 10;

variant list_of(const std::vector<std::string> &items)
{
	std::vector<variant> v;
	for(const std::string &s : items) {
		v.push_back(variant(s));
	}
	return variant(&v);
}

// The selection and selected_item are compared separately because they can disagree: a selection
// of 7 in a list of three is kept as 7, while selected_item reads null.
struct dropdown_case {
	const char *name;
	std::vector<std::string> items;
	int type;
	std::vector<step> steps;
	// The handler calls, then the state after the steps.
	std::string log;
	bool open;
	int selection;
	std::string shown;
	variant selected_item;
};

// Some outcomes are easy to break. Typed text that matches no item is reported with index -1.
// Presses up to h right of the box still count, so x 125 opens the list and x 144 does not.
// Calling set_selection on a combo box triggers the change handler but not the select handler,
// whereas writing the selection field triggers neither.
TEST_F(DropdownTest, CallsAndEventsMakeTheirHandlerCalls)
{
	const int LIST = dropdown_widget::DROPDOWN_LIST, COMBO = dropdown_widget::DROPDOWN_COMBOBOX;
	const std::vector<std::string> abc = {"a", "b", "c"};
	// A combo box starts with an empty editor although its selection is 0, which is why the case
	// with rejected indices expects an empty text together with the item "a". Writing item_list
	// puts the selection back to 0, so a selection of 2 followed by the list x, y reads "x".
	const std::vector<dropdown_case> cases = {
	    {"an empty list shows No items and opens an empty list",
	     {},
	     LIST,
	     {press(BUTTON_X, MID_Y)},
	     "",
	     true,
	     0,
	     "No items",
	     variant()},
	    {"a row chosen in a list box",
	     abc,
	     LIST,
	     {press(X + 10, MID_Y), release(X + 10, MID_Y), press_row(1)},
	     "select(1,b) ",
	     false,
	     1,
	     "b",
	     variant("b")},
	    {"a row chosen in a combo box reports the text, then the choice",
	     abc,
	     COMBO,
	     {press(BUTTON_X, MID_Y), press_row(2)},
	     "change(c) select(2,c) ",
	     false,
	     2,
	     "c",
	     variant("c")},
	    {"a typed text that is no item, and Enter",
	     abc,
	     COMBO,
	     {press(EDITOR_X, MID_Y), type("zz"), key_press(SDLK_RETURN)},
	     "change(z) change(zz) select(-1,zz) ",
	     false,
	     -1,
	     "zz",
	     variant()},
	    {"an item typed, and Tab",
	     abc,
	     COMBO,
	     {press(EDITOR_X, MID_Y), type("b"), key_press(SDLK_TAB)},
	     "change(b) select(1,b) ",
	     false,
	     1,
	     "b",
	     variant("b")},
	    {"a press within h right of the box opens the list",
	     abc,
	     LIST,
	     {press(X + W + 5, MID_Y)},
	     "",
	     true,
	     0,
	     "a",
	     variant("a")},
	    {"a press further right is not the widget's",
	     abc,
	     LIST,
	     {press(X + W + H, MID_Y, false)},
	     "",
	     false,
	     0,
	     "a",
	     variant("a")},
	    {"with the list open a press outside closes it, claimed, with no handler",
	     abc,
	     LIST,
	     {press(BUTTON_X, MID_Y), press(300, 200)},
	     "",
	     false,
	     0,
	     "a",
	     variant("a")},
	    {"a press on the button closes the open list",
	     abc,
	     LIST,
	     {press(BUTTON_X, MID_Y), press(BUTTON_X, MID_Y)},
	     "",
	     false,
	     0,
	     "a",
	     variant("a")},
	    {"set_selection shows the item; a combo box reports its text",
	     abc,
	     COMBO,
	     {select(1)},
	     "change(b) ",
	     false,
	     1,
	     "b",
	     variant("b")},
	    {"set_selection with the size or -1 changes nothing",
	     abc,
	     COMBO,
	     {select(3), select(-1)},
	     "",
	     false,
	     0,
	     "",
	     variant("a")},
	    {"item_list keeps the label and rows, selected_item reads the new list",
	     abc,
	     LIST,
	     {set("selection", variant(2)), set("item_list", list_of({"x", "y"}))},
	     "",
	     false,
	     0,
	     "a",
	     variant("x")},
	    {"selection written from a script is not shown or reported",
	     abc,
	     LIST,
	     {set("selection", variant(2))},
	     "",
	     false,
	     2,
	     "a",
	     variant("c")},
	    {"a selection outside the list reads null",
	     abc,
	     LIST,
	     {set("selection", variant(7))},
	     "",
	     false,
	     7,
	     "a",
	     variant()},
	};
	for(const dropdown_case &c : cases) {
		SCOPED_TRACE(c.name);
		// Handler calls of the previous case would otherwise be counted for this one.
		log.clear();
		const gui::dropdown_widget_ptr d = make(c.items, c.type);
		for(const step &s : c.steps) {
			switch(s.what) {
			case step::PRESS:
			case step::RELEASE:
				EXPECT_EQ(d->process_event(
				              mouse(s.what == step::PRESS ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, s.x, s.y), false),
				          s.claimed);
				break;
			case step::PRESS_ROW: {
				const int row_h = d->dropdown_menu()->row_height();
				// With a row height of 0 the computed position would be the same for each row, so
				// the case stops instead of pressing in the wrong place.
				ASSERT_GT(row_h, 0);
				// The list begins 2 pixels below the box, at y 36. Half a row is added to hit the
				// middle: row 1 with a height of 20 would be pressed at 36 + 20 + 10 = 66.
				const int y = Y + H + 2 + s.x * row_h + row_h / 2;
				EXPECT_TRUE(d->process_event(mouse(SDL_MOUSEBUTTONDOWN, X + 10, y), false));
				break;
			}
			case step::TYPE:
				// Each event must be claimed by the editor. Typing "zz" calls the change handler
				// twice, first with "z" and then with "zz".
				for(const SDL_Event &e : text_editor_fixture::typed(s.text)) {
					EXPECT_TRUE(d->process_event(e, false));
				}
				break;
			case step::KEY:
				EXPECT_TRUE(d->process_event(key(s.x), false));
				break;
			case step::SELECT:
				d->set_selection(s.x);
				break;
			case step::SET:
				d->set_value(s.text, s.value);
				break;
			}
		}
		EXPECT_EQ(log, c.log);
		EXPECT_EQ(d->is_open(), c.open);
		EXPECT_EQ(d->get_value("selection"), variant(c.selection));
		// A list box shows its value in the label and a combo box in the editor, so the type
		// decides which one is read.
		EXPECT_EQ(c.type == LIST ? d->get_label()->text() : d->get_editor()->text(), c.shown);
		EXPECT_EQ(d->get_value("selected_item"), c.selected_item);
		// The rows stay those the widget was built with.
		EXPECT_EQ(d->dropdown_menu()->nrows(), int(c.items.size()));
	}
}

TEST_F(DropdownTest, FormulaHandlersSeeTheirValues)
{
	const boost::intrusive_ptr<widget_test::recording_environment> env(new widget_test::recording_environment);
	const gui::dropdown_widget_ptr d = make({"a", "b", "c"}, dropdown_widget::DROPDOWN_COMBOBOX, env.get());
	// These replace the handlers installed by make, which is why log must still be empty at the
	// end.
	d->set_value("on_select", variant("['select', selection]"));
	d->set_value("on_change", variant("['change', selection]"));
	d->process_event(mouse(SDL_MOUSEBUTTONDOWN, EDITOR_X, MID_Y), false);
	for(const SDL_Event &e : text_editor_fixture::typed("zz")) {
		d->process_event(e, false);
	}
	d->process_event(key(SDLK_RETURN), false);
	// Text set by code calls the change handler as typing does. In a combo box the formula for
	// on_select sees the text of a matching item, 'b', but -1 when the text matches none, as with
	// "zz".
	d->get_editor()->set_text("b");
	d->process_event(key(SDLK_TAB), false);
	EXPECT_EQ(env->commands, "['change', 'z'] ['change', 'zz'] ['select', -1] ['change', 'b'] ['select', 'b'] ");
	EXPECT_EQ(log, "");
}

TEST_F(DropdownTest, ScriptHandlersWithoutEnvironmentAreIgnoredWithOneLine)
{
	const gui::dropdown_widget_ptr d = make({"a", "b"}, dropdown_widget::DROPDOWN_LIST);
	for(const char *field : {"on_change", "on_select"}) {
		// Capturing is started and ended for each field, so that each must produce exactly its own
		// line.
		testing::internal::CaptureStderr();
		d->set_value(field, variant("['x']"));
		EXPECT_EQ(testing::internal::GetCapturedStderr(),
		          std::string("dropdown_widget::set_value(") + field + ") called without environment!\n");
	}
	// The handlers set by code still run.
	d->process_event(mouse(SDL_MOUSEBUTTONDOWN, BUTTON_X, MID_Y), false);
	d->process_event(mouse(SDL_MOUSEBUTTONDOWN, X + 10, Y + H + 2 + d->dropdown_menu()->row_height() / 2), false);
	EXPECT_EQ(log, "select(0,a) ");
}

TEST_F(DropdownTest, TypeFieldAndMaximumHeight)
{
	const gui::dropdown_widget_ptr d = make({"a"}, dropdown_widget::DROPDOWN_LIST);
	d->set_value("type", variant("combo"));
	EXPECT_EQ(d->type(), dropdown_widget::DROPDOWN_COMBOBOX);
	d->set_value("type", variant("listbox"));
	EXPECT_EQ(d->type(), dropdown_widget::DROPDOWN_LIST);
	EXPECT_TRUE(ends_with(test_support::failure_of([&] { d->set_value("type", variant("x")); }),
	                      "ASSERTION FAILED: Unreognised type: x\n"));
	// 24 for the box, 100 for the list and the gap of 2 make 126. Changing the drop-down height to
	// 40 leaves this maximum as it was.
	EXPECT_EQ(d->get_max_height(), H + 100 + 2);
	d->set_dropdown_height(40);
	EXPECT_EQ(d->get_max_height(), H + 100 + 2);
}

TEST_F(DropdownTest, PiecesArePlacedAsTheTableSays)
{
	// The second height is smaller than the image's 8 pixels, so the centring offsets become
	// negative and round towards zero. For h = 5 the image lies at x = 95 - 3 = 92 and y = -1, and
	// for h = 24 at x = 82 and y = 8.
	for(const int h : {24, 5}) {
		SCOPED_TRACE(h);
		const gui::dropdown_widget_ptr d(new dropdown_widget({"item"}, W, h, dropdown_widget::DROPDOWN_COMBOBOX));
		const gui::widget_ptr &image = d->dropdown_image();
		EXPECT_EQ(image->width(), 12);
		EXPECT_EQ(image->height(), 8);
		EXPECT_EQ(image->x(), W - h + (h - 12) / 2);
		EXPECT_EQ(image->y(), (h - 8) / 2);
		// The editor uses at least the image's height. Its expected size is 80 by 28 for h = 24
		// and 96 by 12 for h = 5.
		const int m = std::max(h, 8);
		// The editor keeps 20 of its width for the scroll bar.
		EXPECT_EQ(d->get_editor()->width(), W - m + 24 - 20);
		EXPECT_EQ(d->get_editor()->height(), m + 4);
		EXPECT_EQ(d->get_editor()->x(), -2);
		EXPECT_EQ(d->get_editor()->y(), -2);
		EXPECT_EQ(d->get_label()->x(), 0);
		EXPECT_EQ(d->get_label()->y(), (h - d->get_label()->height()) / 2);
		EXPECT_EQ(d->dropdown_menu()->x(), 0);
		EXPECT_EQ(d->dropdown_menu()->y(), h + 2);
		EXPECT_EQ(d->dropdown_menu()->width(), W);
		EXPECT_EQ(d->dropdown_menu()->height(), 100);
		EXPECT_EQ(d->zorder(), 1);
	}
}
} // namespace

namespace
{
class DropdownDrawingGl : public DropdownTest
{
protected:
	void SetUp() override
	{
		// The window comes first so that the rest of the set-up and the drawing find it ready.
		gl_window::ensure();
		DropdownTest::SetUp();
	}
	// Pixels are stored row by row. Nothing checks the range, so x and y must lie within the
	// window.
	static uint32_t at(const std::vector<uint32_t> &s, int x, int y) { return s[x + y * gl_window::WIDTH]; }
	// Whether the outline's grey is at or next to the pixel.
	static bool grey_near(const std::vector<uint32_t> &s, int x, int y)
	{
		// One pixel of tolerance either way allows for where a line is rasterised. The point must
		// lie at least one pixel inside the window, because its neighbours are read too.
		for(int dy = -1; dy <= 1; ++dy) {
			for(int dx = -1; dx <= 1; ++dx) {
				if((at(s, x + dx, y + dy) & 0xffffff) == 0x808080) {
					return true;
				}
			}
		}
		return false;
	}
};

TEST_F(DropdownDrawingGl, OutlinesButtonImageAndOpenList)
{
	for(const int type : {int(dropdown_widget::DROPDOWN_LIST), int(dropdown_widget::DROPDOWN_COMBOBOX)}) {
		SCOPED_TRACE(type);
		const gui::dropdown_widget_ptr d = make({"a", "b"}, type);
		gl_window::clear_frame();
		d->draw();
		const std::vector<uint32_t> closed = gl_window::read_screen();
		const bool list = type == dropdown_widget::DROPDOWN_LIST;
		// The box's outline (the combo box's editor draws its own there).
		if(list) {
			EXPECT_TRUE(grey_near(closed, X - 1, MID_Y));
			EXPECT_TRUE(grey_near(closed, X + 10, Y - 1));
			EXPECT_TRUE(grey_near(closed, X + 10, Y + H + 1));
		}
		// The button square's frame, for both.
		EXPECT_TRUE(grey_near(closed, X + W - H, MID_Y));
		EXPECT_TRUE(grey_near(closed, X + W + 1, MID_Y));
		EXPECT_TRUE(grey_near(closed, X + W - H / 2, Y - 1));
		EXPECT_TRUE(grey_near(closed, X + W - H / 2, Y + H + 1));
		// The image, centred in the square: its corner pixels.
		const int ix = X + W - H + (H - 12) / 2, iy = Y + (H - 8) / 2;
		// The square starts at x 96, so the image's corner is at (102, 18). Both opposite corners
		// are compared, which fixes position and size; the pixel just past the right edge must not
		// show the sheet's next column, 28.
		EXPECT_EQ(at(closed, ix, iy), gui_image_fixture::image_colour(16, 16));
		EXPECT_EQ(at(closed, ix + 11, iy + 7), gui_image_fixture::image_colour(27, 23));
		EXPECT_NE(at(closed, ix + 12, iy + 3), gui_image_fixture::image_colour(28, 19));
		// Nothing below the box while closed; the list's grey background
		// when open.
		EXPECT_EQ(at(closed, X + 50, Y + H + 40), gui_image_fixture::BLACK);
		// The same point, (70, 74), is read before and after opening. It lies inside the list,
		// which starts at y 36, so only its background can turn it from black to grey.
		d->process_event(mouse(SDL_MOUSEBUTTONDOWN, BUTTON_X, MID_Y), false);
		gl_window::clear_frame();
		d->draw();
		const std::vector<uint32_t> open = gl_window::read_screen();
		EXPECT_EQ(at(open, X + 50, Y + H + 40) & 0xffffff, 0x323232u);
	}
}
} // namespace
