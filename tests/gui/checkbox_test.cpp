/*
 * Drives a checkbox from outside: built from code with a text or a ready-made label, built from a
 * document, and drawn to the screen. One built from code shows a grid of two cells, which the
 * helpers read to learn the size of the tick box and the label in use. Clicks go straight to the
 * widget as a press and a release, without the event queue. Expected sizes and colours follow from
 * the areas of the fixture's image.
 */
#include "gui/checkbox.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../values/value_test_support.hpp"
#include "gui/graphical_font_label.hpp"
#include "gui/grid.hpp"
#include "gui/widget_factory.hpp"
#include "test_widget.hpp"
#include "text_widget_fixture.hpp"
#include "values/variant.hpp"

namespace
{
using text_widget_fixture::press;
using text_widget_fixture::release;
using widget_test::doc;

using environment = widget_test::recording_environment;

// The fixture's tick boxes: "checkbox_ticked" 10 x 10 from image pixel
// (8, 8), "checkbox_unticked" 14 x 16 from (40, 0).
class CheckboxGl : public text_widget_fixture::framed_widget_test
{
protected:
	// The face's cells: the tick box, then the label.
	static const std::vector<gui::widget_ptr> &cells(const gui::checkbox &c)
	{
		// The cast to a reference throws std::bad_cast if the label is no grid, so this suits
		// checkboxes built from code but not the one from a document. The result refers into the
		// current face: copy a cell's pointer to keep it over a click.
		return dynamic_cast<const gui::grid &>(*c.label()).cells();
	}
	static void click(gui::checkbox &c)
	{
		// The centre is worked out once, before the press, so both events share one point even if
		// handling the first changes the widget.
		const int x = c.x() + c.width() / 2, y = c.y() + c.height() / 2;
		c.process_event(press(x, y), false);
		c.process_event(release(x, y), false);
	}
	static std::string tick(const gui::checkbox &c)
	{
		// This is the size on the widget, scale included: the 14 x 16 image area gives "28 x 32"
		// at resolution 1.
		const gui::widget &box = *cells(c)[0];
		return std::to_string(box.width()) + " x " + std::to_string(box.height());
	}
};

TEST_F(CheckboxGl, ClicksToggleTheBoxAndTellTheCallback)
{
	std::vector<bool> told;
	// The checks at the end of the loop compare pointers, so they show that this very widget, not
	// a copy, is moved from face to face.
	const gui::widget_ptr caller_label(new widget_test::test_widget);
	caller_label->set_dim(30, 12);
	const struct {
		const char *what;
		bool with_text;
		int resolution;
		const char *ticked, *unticked;
	} cases[] = {
	    {"a text label", true, 0, "10 x 10", "14 x 16"},
	    {"the caller's label", false, 0, "10 x 10", "14 x 16"},
	    {"resolution 1 doubles the tick box", true, 1, "20 x 20", "28 x 32"},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.what);
		told.clear();
		const auto record = [&](bool checked) { told.push_back(checked); };
		// Both forms start ticked, so the two clicks below must report false and then true.
		gui::checkbox_ptr c(t.with_text ? new gui::checkbox("AB", true, record, t.resolution)
		                                : new gui::checkbox(caller_label, true, record, t.resolution));
		c->set_loc(20, 20);
		EXPECT_TRUE(c->checked());
		EXPECT_EQ(tick(*c), t.ticked);
		EXPECT_EQ(c->style(), gui::button::BUTTON_STYLE_NORMAL);
		EXPECT_EQ(c->resolution(), t.resolution ? gui::button::BUTTON_SIZE_DOUBLE_RESOLUTION
		                                        : gui::button::BUTTON_SIZE_NORMAL_RESOLUTION);
		// The face plus the button's paddings.
		const int w = c->width(), h = c->height();
		EXPECT_EQ(w, c->label()->width() + 20);
		EXPECT_EQ(h, c->label()->height() + 8);
		// Holding the pointer keeps the first label alive after its face is gone. Otherwise a new
		// label could get the same address, and the comparison of old and new would mean nothing.
		const gui::widget_ptr first_label = cells(*c)[1];

		click(*c);
		EXPECT_FALSE(c->checked());
		EXPECT_EQ(tick(*c), t.unticked);
		// The other face is larger; the box keeps its first size.
		EXPECT_GT(c->label()->width() + 20, w);
		EXPECT_EQ(c->width(), w);
		EXPECT_EQ(c->height(), h);
		const gui::widget_ptr second_label = cells(*c)[1];

		click(*c);
		EXPECT_TRUE(c->checked());
		EXPECT_EQ(tick(*c), t.ticked);
		EXPECT_EQ(c->width(), w);
		EXPECT_EQ(c->height(), h);
		EXPECT_EQ(told, (std::vector<bool>{false, true}));

		if(t.with_text) {
			// Rebuilt on every toggle, in "door_label" at size 2.
			EXPECT_NE(second_label, first_label);
			EXPECT_NE(cells(*c)[1], second_label);
			const auto &text = dynamic_cast<const gui::graphical_font_label &>(*cells(*c)[1]);
			EXPECT_EQ(text.text(), "AB");
			EXPECT_EQ(text.get_value("font"), variant("door_label"));
			EXPECT_EQ(text.size(), 2);
		} else {
			EXPECT_EQ(first_label, caller_label);
			EXPECT_EQ(second_label, caller_label);
			EXPECT_EQ(cells(*c)[1], caller_label);
		}
	}

	// Unchecked at the start: the first click ticks.
	told.clear();
	// No resolution is passed here; the undoubled 14 x 16 shows that the default is the normal
	// one.
	gui::checkbox_ptr off(new gui::checkbox("A", false, [&](bool checked) { told.push_back(checked); }));
	EXPECT_EQ(tick(*off), "14 x 16");
	click(*off);
	EXPECT_EQ(told, std::vector<bool>{true});
}

TEST_F(CheckboxGl, DocumentsArePlainButtons)
{
	boost::intrusive_ptr<environment> env(new environment);
	testing::internal::CaptureStderr();
	// The factory gets a plain pointer to the environment, which the test's own intrusive_ptr
	// keeps alive to the end. Text printed during creation is captured and dropped.
	const gui::widget_ptr w = widget_factory::create(
	    doc(R"({"type": "checkbox", "label": {"type": "section", "name": "button"}, "on_click": "'hit'"})"), env.get());
	testing::internal::GetCapturedStderr();
	gui::checkbox *c = dynamic_cast<gui::checkbox *>(w.get());
	GTEST_ASSERT_NE(c, nullptr);
	// The document's label, the default style, no tick box.
	EXPECT_EQ(c->style(), gui::button::BUTTON_STYLE_DEFAULT);
	EXPECT_EQ(dynamic_cast<const gui::grid *>(c->label().get()), nullptr);
	EXPECT_EQ(c->width(), 36);
	click(*c);
	EXPECT_EQ(env->commands, "'hit' ");
	// The click ran the command but left the state alone: this checkbox does not toggle.
	EXPECT_FALSE(c->checked());

	// An environment is passed, so the missing handler is what the constructor complains about.
	const std::string failure = value_test::failure_body(
	    test_support::failure_of([&] { gui::checkbox_ptr b(new gui::checkbox(doc(R"({"label": "x"})"), env.get())); }));
	EXPECT_EQ(failure, "Button must be supplied with an on_click handler\n");
}

TEST_F(CheckboxGl, DrawsTheTickBoxAtItsScale)
{
	for(int resolution : {0, 1}) {
		SCOPED_TRACE(resolution);
		const int scale = resolution + 1;
		gui::checkbox_ptr c(new gui::checkbox(
		    "AB", true, [](bool) {}, resolution));
		c->set_loc(20, 20);
		gl_window::clear_frame();
		c->draw();
		const std::vector<uint32_t> screen = gl_window::read_screen();
		// The face is placed when drawn; its cells are relative to it.
		const gui::widget &box = *cells(*c)[0];
		const int bx = c->label()->x() + box.x(), by = c->label()->y() + box.y();
		// Image pixels 15 and 17 lie in the fixture's cells 1 and 2.
		EXPECT_EQ(pixel(screen, bx + 7 * scale, by + 7 * scale), gui_image_fixture::image_colour(15, 15));
		// The image area starts at 8, so offset 8 shows image pixel 8 + 8 = 16, and at scale 2
		// offset 16 shows 8 + 16 / 2 = 16 again. Offsets 7 and 8 lie on either side of a colour
		// border, which makes a shift or a wrong scale visible.
		EXPECT_EQ(pixel(screen, bx + 8 * scale, by + 8 * scale), gui_image_fixture::image_colour(16, 16));
		// The last pixel of the box: offset 9, or 19 at scale 2, is image pixel 17 both times.
		EXPECT_EQ(pixel(screen, bx + 10 * scale - 1, by + 10 * scale - 1), gui_image_fixture::image_colour(17, 17));
		// Past the box: the button's own frame (image pixel (8, 8) on).
		EXPECT_EQ(pixel(screen, bx + 10 * scale, by), gui_image_fixture::image_colour(8, 8));
	}
}
} // namespace
