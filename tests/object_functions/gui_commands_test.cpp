/*
 * Tests the commands that a display's on_draw formula can return. Visible results are checked by
 * drawing a display on a cleared screen and reading the pixels; the rest by evaluating a formula
 * and looking at the command object it returns. Both ways share display_, which has to be set
 * before eval is used. Some tests also read OpenGL's state, to see that a command leaves no colour
 * or line width behind.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>
#include <string>

#include "formula/formula.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/statusbar_image.hpp"
#include "object_functions/gui_commands.hpp"
#include "object_functions/gui_fixture.hpp"

namespace
{
const uint32_t BLACK = 0xff000000;

class GuiCommandsGl : public GuiFixture
{
protected:
	// An on_draw formula of the display, evaluated with no variables.
	variant eval(const std::string &text)
	{
		// The table is built on the current display, so names of animations are looked up in
		// whichever one was made last.
		gui_command_function_symbol_table table(display_.get());
		return game_logic::formula(variant(text), &table).execute();
	}
	// Draws what an on_draw formula returns on a black screen.
	std::vector<uint32_t> draw(const std::string &on_draw)
	{
		// Displays are cached by name for the whole process.
		static int count = 0;
		// Stays in display_ after the call, where eval finds it.
		display_ = hud("commands_" + std::to_string(++count), "{on_draw: \"" + on_draw + "\"}");
		gl_window::clear_frame();
		display_->draw(level_);
		return gl_window::read_screen();
	}
	static uint32_t at(const std::vector<uint32_t> &s, int x, int y) { return s[x + y * gl_window::WIDTH]; }

	gui_algorithm_ptr display_;
};

TEST_F(GuiCommandsGl, ColourTakesTheLowByteOfEachInteger)
{
	const std::vector<uint32_t> s = draw("[color(300, -1, 12.9, 255), draw_circle(50, 50, 20)]");
	// 300 is 256 + 44 and leaves 44, -1 leaves 255 and 12.9 is cut to 12. Red is the lowest byte
	// of the pixel and alpha the highest.
	EXPECT_EQ(at(s, 50, 50), 44u | 255u << 8 | 12u << 16 | 0xffu << 24);
	EXPECT_EQ(at(s, 100, 100), BLACK);
	// The display sets opaque white again when it is done.
	GLfloat colour[4];
	glGetFloatv(GL_CURRENT_COLOR, colour);
	EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f);
}

TEST_F(GuiCommandsGl, LinesLeaveTheDefaultWidth)
{
	const std::vector<uint32_t> s = draw("draw_line(5, 10, 20, 100, 20)");
	// The line of width 5 is centred on row 20, so row 30 must stay black.
	EXPECT_NE(at(s, 50, 20), BLACK);
	EXPECT_EQ(at(s, 50, 30), BLACK);
	GLfloat width = 0;
	glGetFloatv(GL_LINE_WIDTH, &width);
	EXPECT_EQ(width, 1.0f);
}

TEST_F(GuiCommandsGl, TextWithAnUnknownFontDrawsNothing)
{
	const std::vector<uint32_t> s = draw("[draw_text('no_such_font', 'hello', 0, 0), draw_text('hi', 10, 10)]");
	// Counts the whole screen, so a single pixel drawn anywhere fails the test.
	EXPECT_EQ(std::count(s.begin(), s.end(), BLACK), long(s.size()));
}

TEST_F(GuiCommandsGl, DrawNumberReusesFourCachedCommands)
{
	statusbar_image::write();
	// Draws nothing, but gives eval a display to work with.
	draw("null");
	// Each list differs from the first in one argument, so an argument left out of the comparison
	// would return the wrong command.
	const std::string args[] = {"1200, 3, 0, 0", "1200, 3, 0, 20", "1250, 3, 0, 0", "1200, 4, 0, 0", "1200, 3, 5, 0"};
	// Holding the commands here keeps replaced ones alive, so a new one cannot get the same
	// address and pass for the old.
	variant made[5];
	for(int n = 0; n != 5; ++n) {
		made[n] = eval("draw_number(" + args[n] + ")");
		ASSERT_TRUE(made[n].is_callable());
	}
	EXPECT_EQ(eval("draw_number(1200, 3, 0, 20)").as_callable(), made[1].as_callable());
	EXPECT_EQ(eval("draw_number(1200, 4, 0, 0)").as_callable(), made[3].as_callable());
	// The fifth took the first one's entry.
	EXPECT_EQ(eval("draw_number(1200, 3, 5, 0)").as_callable(), made[4].as_callable());
	// Asked for after the others, because a miss makes a new command and takes up an entry again.
	EXPECT_NE(eval("draw_number(1200, 3, 0, 0)").as_callable(), made[0].as_callable());
	EXPECT_TRUE(eval("draw_number(1200, 3, 0, 0)").as_callable()->get_value("anything").is_null());
}

TEST_F(GuiCommandsGl, AnimationsThatAreMissing)
{
	display_ = hud("with_animation", std::string("{animation: ") + object_type_fixture::STAND + "}");
	// The coordinates of a missing animation are never evaluated.
	EXPECT_TRUE(eval("draw_animation('none', 'not a number', 0)").is_null());
	EXPECT_TRUE(eval("draw_animation_area('none', 'not a number', 0, 1)").is_null());
	EXPECT_TRUE(eval("draw_animation('stand', 1, 2)").is_callable());
	EXPECT_TRUE(eval("draw_animation_area('stand', 1, 2, 3, 4, 5, 6)").is_callable());
	const std::string failure =
	    object_type_fixture::failure_of([&] { eval("draw_animation_area('stand', 1, 2, 3, 4, 5)"); });
	// Seven arguments were accepted above. With six the count is refused, which happens only for
	// an animation that exists: the missing one passed with four.
	EXPECT_NE(failure.find("ASSERT EQ FAILED: args().size()"), std::string::npos) << failure;
}
} // namespace
