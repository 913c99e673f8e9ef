/*
 * Checks how a progress bar clamps its value, when it completes, how documents and scripts set its
 * fields, and which pixels it fills. Completion is counted either through a formula recorded by
 * the environment or through a C++ callback, and it must happen once until a reset or a higher max
 * makes the bar incomplete again. The drawing test compares single screen pixels on both sides of
 * the borders of the filled area.
 */
#include "gui/progress_bar.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "../values/value_test_support.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/widget_factory.hpp"
#include "gui_image_fixture.hpp"
#include "test_widget.hpp"
#include "values/variant.hpp"

namespace
{
using widget_test::doc;

using environment = widget_test::recording_environment;

// Each completion of a document bar here executes 'done' in the environment.
int completions(const environment &e)
{
	int n = 0;
	// Continuing one character after the last hit finds each occurrence once, so a bar that fires
	// twice counts as 2.
	for(size_t at = e.commands.find("'done'"); at != std::string::npos; at = e.commands.find("'done'", at + 1)) {
		++n;
	}
	return n;
}

// Gives the message of the failure f raises, newline included, for comparison as a whole.
std::string failure_body(const std::function<void()> &f)
{
	return value_test::failure_body(test_support::failure_of(f));
}

TEST(ProgressBar, SettingProgressCompletesOnceUntilReset)
{
	typedef gui::progress_bar bar;
	// When the limits cross, min wins: with min 50 and max 40, setting 45 stores 50, and as 50 is
	// not below 40 the bar completes.
	const struct {
		const char *what;
		const char *keys; // added to a document with "on_completion": "'done'"
		std::function<void(bar &)> calls;
		int progress, max;
		// The state and the count are checked separately: a bar can stand at its max without being
		// completed, as one loaded there does.
		bool completed;
		int callbacks;
	} cases[] = {
	    {"100 twice fires once", "", [](bar &b) { b.set_progress(100), b.set_progress(100); }, 100, 100, true, 1},
	    {"after reset it fires again", "",
	     [](bar &b) {
		     b.set_progress(100);
		     // Reset puts progress back and clears the completed state, so the next 100 fires a
		     // second time.
		     b.reset();
		     b.set_progress(100);
	     },
	     100, 100, true, 2},
	    {"reset alone fires nothing", R"("progress": 60)", [](bar &b) { b.reset(); }, 0, 100, false, 0},
	    {"150 stores max", "", [](bar &b) { b.set_progress(150); }, 100, 100, true, 1},
	    {"-5 stores min", R"("min": 10)", [](bar &b) { b.set_progress(-5); }, 10, 100, false, 0},
	    {"min above max gives min", R"("min": 50, "max": 40)", [](bar &b) { b.set_progress(45); }, 50, 40, true, 1},
	    {"advancing adds and clamps", R"("progress": 50)",
	     [](bar &b) {
		     b.advance_progress(30);
		     // The first step gives 50 + 30 = 80; this one would give 110, is cut to 100 and
		     // completes the bar.
		     b.advance_progress(30);
	     },
	     100, 100, true, 1},
	    {"a script sets progress", "", [](bar &b) { b.set_value("progress", variant(100)); }, 100, 100, true, 1},
	    {"a document at max starts uncompleted", R"("progress": 100)", [](bar &) {}, 100, 100, false, 0},
	    {"max below an uncompleted bar's progress pulls it down and fires", R"("progress": 80)",
	     [](bar &b) { b.set_value("max", variant(50)); }, 50, 50, true, 1},
	    {"max below a completed bar's progress changes only max", "",
	     [](bar &b) {
		     b.set_progress(100);
		     // The bar has already completed, so progress stays at 100, above the new max, and the
		     // callback does not run again.
		     b.set_value("max", variant(50));
	     },
	     100, 50, true, 1},
	    {"max above progress uncompletes, and the bar fires again", "",
	     [](bar &b) {
		     b.set_progress(100);
		     // At 100 of 200 the bar is no longer complete, which lets the next line fire again.
		     b.set_value("max", variant(200));
		     b.set_progress(200);
	     },
	     200, 200, true, 2},
	    {"min above progress leaves it until the next move", R"("progress": 20)",
	     [](bar &b) { b.set_value("min", variant(50)); }, 20, 100, false, 0},
	    {"the next move clamps to the new min", R"("progress": 20)",
	     [](bar &b) {
		     b.set_value("min", variant(50));
		     // Advancing by 0 still clamps: 20 + 0 lies below the new min and becomes 50.
		     b.advance_progress(0);
	     },
	     50, 100, false, 0},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.what);
		boost::intrusive_ptr<environment> env(new environment);
		// The comma is added just when there are keys to follow it, so that the document stays
		// well formed.
		const std::string keys = *t.keys ? std::string(", ") + t.keys : std::string();
		gui::progress_bar_ptr b(new bar(doc(R"({"on_completion": "'done'")" + keys + "}"), env.get()));
		t.calls(*b);
		EXPECT_EQ(b->progress(), t.progress);
		EXPECT_EQ(b->max_value(), t.max);
		EXPECT_EQ(b->completed(), t.completed);
		EXPECT_EQ(completions(*env), t.callbacks);
	}

	// Without "on_completion" a bar still completes; nothing runs.
	boost::intrusive_ptr<environment> env(new environment);
	gui::progress_bar_ptr quiet(new bar(doc("{}"), env.get()));
	quiet->set_progress(100);
	EXPECT_TRUE(quiet->completed());
	EXPECT_EQ(env->commands, "");

	// A bar built in code calls its own callback; an empty one is removed.
	int calls = 0;
	// The arguments are progress, min and max.
	bar coded(0, 0, 10);
	coded.set_completion_callback([&] { ++calls; });
	coded.set_progress(10);
	// Without the reset the bar would still be completed, and the second set_progress would show
	// nothing about the removed callback.
	coded.reset();
	coded.set_completion_callback(boost::function<void()>());
	coded.set_progress(10);
	EXPECT_EQ(calls, 1);
	EXPECT_TRUE(coded.completed());
}

TEST(ProgressBar, DocumentsAndScriptFields)
{
	boost::intrusive_ptr<environment> env(new environment);
	testing::internal::CaptureStderr();
	const gui::widget_ptr w = widget_factory::create(
	    doc(R"({"type": "progress", "id": "bar", "min": 2.9, "max": true, "progress": 7, "padding": [4, null],
	           "colour": [1, 2, 3], "resolution": "double"})"),
	    env.get());
	testing::internal::GetCapturedStderr();
	gui::progress_bar *b = dynamic_cast<gui::progress_bar *>(w.get());
	GTEST_ASSERT_NE(b, nullptr);
	// Numbers are cut to integers, 2.9 to 2, and true counts as 1.
	EXPECT_EQ(b->get_value("min"), variant(2));
	EXPECT_EQ(b->get_value("max"), variant(1));
	// Loading does not clamp: 7 stays although max is 1.
	EXPECT_EQ(b->get_value("progress"), variant(7));
	EXPECT_EQ(b->hpadding(), 4);
	// A null element of the pair counts as 0, whereas a null "padding" as a whole gives the
	// default of 10.
	EXPECT_EQ(b->vpadding(), 0);
	// Red is in the highest byte here, unlike in the words of read_screen(), and a colour of three
	// numbers is opaque.
	EXPECT_EQ(b->color().rgba(), 0x010203ffu);
	EXPECT_TRUE(b->upscaled());
	// The widget's own fields read as null, even the id it has.
	EXPECT_EQ(b->id(), "bar");
	for(const char *key : {"id", "draw_area", "is_visible"}) {
		EXPECT_TRUE(b->get_value(key).is_null()) << key;
	}

	// Written keys reach the widget as well.
	b->set_value("visible", variant(false));
	EXPECT_FALSE(b->visible());
	b->set_value("color", variant("red"));
	EXPECT_EQ(b->color().rgba(), 0xff0000ffu);
	// Null takes back the "double" from the document.
	b->set_value("resolution", variant());
	EXPECT_FALSE(b->upscaled());
	b->set_value("padding", doc("[6, 8]"));
	EXPECT_EQ(b->hpadding(), 6);
	EXPECT_EQ(b->vpadding(), 8);

	// The defaults: grey, paddings 10, 0 to 100.
	gui::progress_bar_ptr plain(new gui::progress_bar(doc(R"({"color": null, "padding": null})"), nullptr));
	EXPECT_EQ(plain->color().rgba(), 0x808080ffu);
	EXPECT_EQ(plain->hpadding(), 10);
	EXPECT_EQ(plain->vpadding(), 10);
	EXPECT_EQ(plain->get_value("max"), variant(100));

	EXPECT_EQ(failure_body(
	              [&] { gui::progress_bar_ptr p(new gui::progress_bar(doc(R"({"padding": [4, 6, 8]})"), env.get())); }),
	          "Padding field must be two element, found 3\n");
	// The pair is checked in the same way when a script sets it.
	EXPECT_EQ(failure_body([&] { b->set_value("padding", doc("[1]")); }),
	          "Padding field must be two element, found 1\n");
	// An "on_completion" formula needs an environment, so this fails during construction and not
	// at the first completion.
	EXPECT_EQ(failure_body(
	              [&] { gui::progress_bar_ptr p(new gui::progress_bar(doc(R"({"on_completion": "1"})"), nullptr)); }),
	          "You must specify a callable environment\n");

	// complete() without an environment only says so.
	testing::internal::CaptureStderr();
	// This bar was built with a null environment and has no formula, so the call just prints.
	plain->complete();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "progress_bar::complete() called without environment!\n");
}

class ProgressBarGl : public gui_image_fixture::gui_image_test
{
};

TEST_F(ProgressBarGl, FillsTheDoneShareInsideThePaddings)
{
	// The framed bar below finds "regular_button" by name, so the frames must be registered first.
	framed_gui_element::init(gui_image_fixture::gui_document());
	// Words of read_screen(): r in the lowest byte.
	const uint32_t RED = 0xff0000ffu, BLACK = gui_image_fixture::BLACK;
	// 120 x 40 at (20, 30): the inner area starts at (30, 40), 100 x 20.
	gui::progress_bar b(50, 0, 100);
	b.set_loc(20, 30);
	b.set_dim(120, 40);
	b.set_value("color", doc("[255, 0, 0]"));
	gl_window::clear_frame();
	b.draw();
	std::vector<uint32_t> screen = gl_window::read_screen();
	// Progress 50 of 0 to 100 fills half of the 100 inner columns, 30 to 79, in rows 40 to 59.
	// Each border is checked by a point just outside it, and (25, 35) lies in the padding.
	const struct {
		int x, y;
		uint32_t colour;
	} filled[] = {
	    {30, 40, RED},   {79, 59, RED},   {80, 40, BLACK}, {29, 40, BLACK},
	    {30, 39, BLACK}, {30, 60, BLACK}, {25, 35, BLACK},
	};
	for(const auto &p : filled) {
		EXPECT_EQ(pixel(screen, p.x, p.y), p.colour) << p.x << ", " << p.y;
	}

	// With a frame: the frame under the whole widget, the bar over it.
	gui::progress_bar framed(50, 0, 100, "regular_button");
	framed.set_loc(20, 30);
	framed.set_dim(120, 40);
	gl_window::clear_frame();
	framed.draw();
	screen = gl_window::read_screen();
	// The point that was black without a frame now shows the frame, since the padding leaves it
	// uncovered.
	EXPECT_EQ(pixel(screen, 25, 35), gui_image_fixture::image_colour(8, 8));
	// No colour was set, so the bar has its default grey.
	EXPECT_EQ(pixel(screen, 30, 40), 0xff808080u);

	// A bar whose max is its min fills nothing.
	gui::progress_bar empty(5, 5, 5);
	empty.set_loc(20, 30);
	empty.set_dim(120, 40);
	// The framed bar drawn before would otherwise still be on the screen.
	gl_window::clear_frame();
	empty.draw();
	screen = gl_window::read_screen();
	// Here max - min is 0, so there is no share to fill, and even the points that were red before
	// must be black.
	for(const auto &p : filled) {
		EXPECT_EQ(pixel(screen, p.x, p.y), BLACK) << p.x << ", " << p.y;
	}
}
} // namespace
