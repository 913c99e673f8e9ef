// The screen effects and text functions, run by scripts and read back from
// the scene drawer's frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "graphics/bitmap_font.hpp"
#include "graphics/raster_distortion.hpp"
#include "gui/vector_text.hpp"
#include "ingame/draw_scene.hpp"
#include "ingame/level_scene_host.hpp"
#include "ingame/screen_effects.hpp"
#include "level/screen_position.hpp"
#include "object_function_test_support.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_type_fixture.hpp"
#include "support/recording_scene_host.hpp"
#include "support/test_entity.hpp"
#include "values/json_parser.hpp"

namespace
{
using object_function_test::compile;

// Follows an effect all the way from a script: the command reaches level_scene_host, the host
// hands it to the scene drawer, and the pixels or the drawer's state are read back. The drawer's
// flashes and title are not members of this fixture, so SetUp has to clear what an earlier test
// left.
class ScreenEffectFunctionsGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		sign_with_default_font();
		current_level_slot() = static_cast<level_view *>(&lvl_);
		obj_.reset(new custom_object("sign", 160, 120, true));
		// Placed once, so that every later frame draws; no flash of an
		// earlier test is left.
		frame_once();
		// Flashes are used up by drawing, so frames are drawn until none remains.
		while(screen_flash_count() != 0) {
			frame_once();
		}
		set_scene_title("", 0);
	}
	void TearDown() override
	{
		current_level_slot() = nullptr;
		ObjectTypeFixture::TearDown();
	}

	void run(const std::string &text) { obj_->execute_command(compile(text)->execute(*obj_)); }
	// Clearing first means that a pixel shows only what this frame drew, which is why black can
	// stand for no effect.
	void frame_once()
	{
		gl_window::clear_frame();
		draw_scene(lvl_, pos_, obj_.get());
	}
	// Red, green, blue and alpha of the screen's top-left pixel (no title
	// there) after one frame.
	uint32_t corner_after_frame()
	{
		frame_once();
		// The mask drops the top byte. Red is the lowest byte, so 0x00ff00 is pure green.
		return gl_window::read_screen()[0] & 0xffffff;
	}
	// The brightest red on the screen after one frame.
	int brightest_red_after_frame()
	{
		frame_once();
		int best = 0;
		// Taking the maximum over the whole screen makes the result independent of where the
		// title's letters are placed.
		for(uint32_t word : gl_window::read_screen()) {
			best = std::max(best, int(word & 0xff));
		}
		return best;
	}

	test_support::fixture_level lvl_{rect(0, 0, gl_window::WIDTH, gl_window::HEIGHT)};
	screen_position pos_;
	custom_object_ptr obj_;
	// Scripts' effects go to the scene drawer, as in the game.
	level_scene_host host_;
	// Declared after host_ so that it is destroyed first: the scope is left while the host it
	// refers to still exists.
	test_support::scene_host_scope host_in_use_{host_};
};

TEST_F(ScreenEffectFunctionsGl, FlashesLastTheirFramesAndChangeByTheDelta)
{
	// Red 255 at alpha 128 over black gives 255 * 128 / 255 = 128. The tolerance of 2 allows for
	// rounding in the blend. The flash covers exactly ten frames, and the eleventh is black again.
	run("screen_flash([255, 0, 0, 128], 10)");
	EXPECT_EQ(screen_flash_count(), 1);
	for(int n = 0; n != 10; ++n) {
		const uint32_t c = corner_after_frame();
		EXPECT_NEAR(int(c & 0xff), 128, 2) << "frame " << n;
		EXPECT_EQ(c & 0xffff00, 0u) << "frame " << n;
	}
	EXPECT_EQ(corner_after_frame(), 0u);

	// A null delta is no delta.
	run("screen_flash([0, 255, 0, 255], null, 1)");
	EXPECT_EQ(corner_after_frame(), 0x00ff00u);
	EXPECT_EQ(corner_after_frame(), 0u);

	// The delta is applied after a frame is drawn, so the first frame still has alpha 0 and shows
	// nothing, and the next two show 25 and 50.
	run("screen_flash([255, 0, 0, 0], [0, 0, 0, 25], 10)");
	EXPECT_EQ(corner_after_frame(), 0u);
	EXPECT_NEAR(int(corner_after_frame() & 0xff), 25, 2);
	EXPECT_NEAR(int(corner_after_frame() & 0xff), 50, 2);
}

TEST_F(ScreenEffectFunctionsGl, TitleShowsFiftyFramesFadingOverTheLastTen)
{
	run("title('A')");
	EXPECT_EQ(scene_title_duration(), 50);
	// Frame n is drawn with 49 - n frames remaining. Index 39 has 10 left and is still at full
	// brightness, index 44 has 5 and gives 255 * 5 / 10 = 127, and index 48 has 1 and is darker
	// still.
	int reds[50];
	for(int &red : reds) {
		red = brightest_red_after_frame();
	}
	EXPECT_EQ(scene_title_duration(), 0);
	EXPECT_EQ(reds[0], 255);
	EXPECT_EQ(reds[39], 255);
	// The frame that draws with 5 of 10 remaining fades to half.
	EXPECT_NEAR(reds[44], 255 * 5 / 10, 3);
	EXPECT_LT(reds[48], reds[44]);
	EXPECT_EQ(brightest_red_after_frame(), 0);
	run("title('A', 3)");
	EXPECT_EQ(scene_title_duration(), 3);
}

TEST_F(ScreenEffectFunctionsGl, BlurSetsReplacesAndRemovesTheTrail)
{
	// Alpha and fade are thousandths, so 500 is 0.5 and the default fade of 10 is 0.01.
	// Granularity is a plain count and is not scaled.
	run("blur(500)");
	GTEST_ASSERT_TRUE(obj_->blur());
	// A plain pointer kept to prove identity: the second command must change this same trail, not
	// build a new one. It must not be used after blur() has removed the trail.
	const blur_info *first = obj_->blur().get();
	EXPECT_DOUBLE_EQ(first->alpha(), 0.5);
	EXPECT_DOUBLE_EQ(first->fade(), 0.01);
	EXPECT_EQ(first->granularity(), 1);
	// A running trail only takes the new settings.
	run("blur(250, 20, 3)");
	EXPECT_EQ(obj_->blur().get(), first);
	EXPECT_DOUBLE_EQ(first->alpha(), 0.25);
	EXPECT_DOUBLE_EQ(first->fade(), 0.02);
	EXPECT_EQ(first->granularity(), 3);
	// Without arguments alpha is 0, which removes the trail instead of keeping an invisible one.
	run("blur()");
	EXPECT_FALSE(obj_->blur());
}

TEST_F(ScreenEffectFunctionsGl, ShakeSetsTheScreenPositionAndZerosStopIt)
{
	run("shake_screen(500, -300, 100, 50)");
	// A reference to the drawer's own position, so the second command shows through it as well. No
	// frame is drawn in between, and the checks see the values just as the commands stored them.
	const screen_position &p = last_draw_position();
	EXPECT_EQ(p.shake_x_offset, 500);
	EXPECT_EQ(p.shake_y_offset, -300);
	EXPECT_EQ(p.shake_x_vel, 100);
	EXPECT_EQ(p.shake_y_vel, 50);
	run("shake_screen(0, 0, 0, 0)");
	EXPECT_EQ(p.shake_x_offset, 0);
	EXPECT_EQ(p.shake_y_offset, 0);
	EXPECT_EQ(p.shake_x_vel, 0);
	EXPECT_EQ(p.shake_y_vel, 0);
}

TEST_F(ScreenEffectFunctionsGl, TextAlignmentsAndUnknownFonts)
{
	// An align of -1 is left, 0 is centre and 1 is right. The fourth argument may be a word or a
	// boolean, with true for centre and false for left. An unknown word such as 'middle' falls
	// back to left without an error, whereas textv refuses it.
	const struct {
		const char *formula;
		int align;
		int size;
	} cases[] = {{"text('Hi')", -1, 2},
	             {"text('Hi', 'default', 3, 'center')", 0, 3},
	             {"text('Hi', 'default', 2, true)", 0, 2},
	             {"text('Hi', 'default', 2, 'middle')", -1, 2},
	             {"text('Hi', 'default', 2, 'right')", 1, 2},
	             {"text('Hi', 'default', 2, false)", -1, 2}};
	for(const auto &c : cases) {
		run(c.formula);
		GTEST_ASSERT_TRUE(obj_->text()) << c.formula;
		EXPECT_EQ(obj_->text()->align, c.align) << c.formula;
		EXPECT_EQ(obj_->text()->size, c.size) << c.formula;
		EXPECT_EQ(obj_->text()->text, "Hi") << c.formula;
	}
	EXPECT_NE(object_function_test::failure_of([&] { run("text('Hi', 'nofont')"); }).find("UNKNOWN FONT: nofont"),
	          std::string::npos);
}

TEST_F(ScreenEffectFunctionsGl, VectorTextsReplaceAndClear)
{
	// Joins all texts into one string, so that number, order, content, font and size are compared
	// in a single check.
	auto texts = [&] {
		std::string res;
		for(const gui::vector_text_ptr &t : obj_->vector_texts()) {
			res += t->text() + "/" + t->font() + "/" + std::to_string(t->size()) + ";";
		}
		return res;
	};
	with_text_font();
	// The null description is skipped, so three arguments give two texts. The first has no font or
	// size and gets UbuntuMono-R and 12. The spelling 'centre' is accepted and stored as "center".
	run("textv(me, {text: 'a', rect: [0, 0, 50, 20]}, null, {text: 'b', font: 'f', size: 3, align: 'centre', rect: "
	    "[1, 2, 30, 40]})");
	EXPECT_EQ(texts(), "a/UbuntuMono-R/12;b/f/3;");
	EXPECT_EQ(obj_->vector_texts()[1]->get_value("align"), variant("center"));
	// The rectangle is x, y, width and height, so the width is its third number.
	EXPECT_EQ(obj_->vector_texts()[1]->get_value("width"), variant(30));
	// Not an object first: it is the first description, for the runner.
	run("textv({text: 'c', rect: [0, 0, 50, 20]})");
	EXPECT_EQ(texts(), "c/UbuntuMono-R/12;");
	// Each call replaces the whole set, so naming an object with no descriptions empties it.
	run("textv(me)");
	EXPECT_EQ(texts(), "");
	run("textv({text: 'd', rect: [0, 0, 50, 20]}, {text: 'e', rect: [0, 0, 50, 20]})");
	run("clear_textv()");
	EXPECT_EQ(texts(), "");
	run("textv({text: 'd', rect: [0, 0, 50, 20]})");
	run("clear_textv(me)");
	EXPECT_EQ(texts(), "");
	EXPECT_NE(object_function_test::failure_of([&] {
		          run("textv({text: 'x', rect: [0, 0, 50, 20], align: 'middle'})");
	          }).find("Invalid value for \"align\" attribute: middle"),
	          std::string::npos);
}

TEST(ScreenEffectFunctions, BadFlashArgumentsFailTheAssertion)
{
	// Each formula breaks one rule: a colour of three components, a fractional duration, a delta
	// of three components, or a string where a list is due. All of them end in the same message.
	// Evaluation alone raises it, so no object or window is needed.
	for(const char *formula : {"screen_flash([255, 0, 0], 5)", "screen_flash([255, 0, 0, 128], 2.5)",
	                           "screen_flash([255, 0, 0, 128], [1, 2, 3], 5)", "screen_flash('red', 5)",
	                           "screen_flash([255, 0, 0, 128], 'x', 5)"}) {
		EXPECT_NE(object_function_test::failure_of([&] { compile(formula)->execute(); })
		              .find("BAD ARGUMENT TO screen_flash() FUNCTION: ARGUMENT FORMAT IS screen_flash([r,g,b,a], "
		                    "(optional)[dr,dg,db,da], duration)"),
		          std::string::npos)
		    << formula;
	}
	// The counterpart to the loop: a null delta in the middle is a valid call. failure_of answers
	// "no failure" when nothing was raised.
	EXPECT_EQ(object_function_test::failure_of([] { compile("screen_flash([255, 0, 0, 128], null, 5)")->execute(); }),
	          "no failure");
}

TEST(ScreenEffectFunctions, DistortionIsARadialDistortion)
{
	const variant d = compile("distortion(10, 20, 30)")->execute();
	EXPECT_TRUE(dynamic_cast<const graphics::radial_distortion *>(d.as_callable()));
	EXPECT_NE(object_function_test::failure_of([] {
		          compile("distortion('a', 20, 30)")->execute();
	          }).find("but found string"),
	          std::string::npos);
}

TEST(ScreenEffectFunctions, HelpTexts)
{
	const auto &help = game_logic::get_function_helpstrings("custom_object");
	for(const char *text : {
	        "screen_flash(list int[4] color, (optional) list int[4] delta, int duration): flashes the screen the given "
	        "color, and keeps the flash going for duration cycles. If delta is given, the color of the flash will be "
	        "changed every cycle until the duration expires.",
	        "title(string text, int duration=50): shows level title text on the screen for duration cycles",
	        "shake_screen(int x_offset, int y_offset, int x_velocity, int y_velocity): makes the screen camera shake",
	        "distortion(int, int, int): (currently unsupported",
	        "blur(int alpha=0, int fade=10, int granularity=1): creates a motion blur for the current object.",
	        "text(string text, (optional)string font='default', (optional)int size=2, (optional)bool "
	        "centered=false): adds text for the current object",
	        "textv(object, text_map, ...): Adds text objects to the object.  object format: {text:<string>, align: "
	        "\"left|right|center\", size:<n>, rect:[x,y,w,h]}",
	        "clear_textv(object): Clears all the custom text from the object",
	    }) {
		// Compares entire texts, so any change of wording in the help fails here.
		EXPECT_NE(std::find(help.begin(), help.end(), text), help.end()) << text;
	}
}
} // namespace
