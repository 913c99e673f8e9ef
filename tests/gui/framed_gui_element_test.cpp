/*
 * Checks how a frame is cut out of an image and put together again on the screen. Each test first
 * loads the fixture's document, because frames are then looked up by id in what init stored. One
 * test compares the image areas of the pieces and tries a doubled and an unknown id; the other
 * blits over a 100 x 100 target and reads back single pixels.
 */
#include "gui/framed_gui_element.hpp"

#include <string>

#include <gtest/gtest.h>

#include "core/asserts.hpp"
#include "gui_image_fixture.hpp"

namespace
{
using gui_image_fixture::image_colour;

class FramedGuiElementGl : public gui_image_fixture::gui_image_test
{
};

std::string text_of(const rect &r)
{
	// The form is "x,y wxh", so a failed comparison shows the whole area at once.
	return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.w()) + "x" +
	       std::to_string(r.h());
}

TEST_F(FramedGuiElementGl, NinePiecesFromTheDocument)
{
	framed_gui_element::init(gui_image_fixture::gui_document());
	const const_framed_gui_element_ptr frame = framed_gui_element::get("frame");
	// The frame covers 64 x 64 image pixels with corners of 8, so the far corners start at 64 - 8
	// = 56 and the edges are 64 - 2 * 8 = 48 long.
	const struct {
		framed_gui_element::piece piece;
		const char *area;
	} pieces[] = {
	    {framed_gui_element::TOP_RIGHT, "56,0 8x8"},     {framed_gui_element::TOP_LEFT, "0,0 8x8"},
	    {framed_gui_element::BOTTOM_RIGHT, "56,56 8x8"}, {framed_gui_element::BOTTOM_LEFT, "0,56 8x8"},
	    {framed_gui_element::TOP_EDGE, "8,0 48x8"},      {framed_gui_element::BOTTOM_EDGE, "8,56 48x8"},
	    {framed_gui_element::LEFT_EDGE, "0,8 8x48"},     {framed_gui_element::RIGHT_EDGE, "56,8 8x48"},
	    {framed_gui_element::INTERIOR, "8,8 48x48"},
	};
	for(const auto &p : pieces) {
		EXPECT_EQ(text_of(frame->piece_area(p.piece)), p.area) << p.piece;
	}
	// The later of two entries with one id wins.
	EXPECT_EQ(text_of(framed_gui_element::get("twice")->area()), "8,8 16x16");
	// Corners of 2 in a 16 x 16 area: the interior starts at 8 + 2 = 10 and measures 16 - 4 = 12.
	EXPECT_EQ(text_of(framed_gui_element::get("twice")->piece_area(framed_gui_element::INTERIOR)), "10,10 12x12");

	// Has to be in place before the lookup, whose failure is expected as an exception.
	const assert_recover_scope recover;
	try {
		framed_gui_element::get("nothing");
		ADD_FAILURE() << "an unknown id gave a frame";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(e.msg.find("Framed GUI element nothing not found in cache"), std::string::npos) << e.msg;
	}
}

TEST_F(FramedGuiElementGl, DrawnOverTheTarget)
{
	framed_gui_element::init(gui_image_fixture::gui_document());
	// Positions are on the screen, colours are named by image pixel. At x = 97 the right corner
	// starts at 100 - 8 = 92, so the offset 5 gives image pixel 56 + 5 = 61; upscaled, x = 12
	// gives 12 / 2 = 6.
	const struct {
		const char *id;
		bool upscaled;
		int x, y;
		uint32_t colour;
	} cases[] = {
	    // Corners at their own size.
	    {"frame", false, 2, 2, image_colour(2, 2)},
	    {"frame", false, 97, 2, image_colour(61, 2)},
	    {"frame", false, 2, 97, image_colour(2, 61)},
	    {"frame", false, 97, 97, image_colour(61, 61)},
	    // The interior stretched over what the edges leave: 48 image pixels
	    // over 100.
	    {"frame", false, 40, 40, image_colour(27, 27)},
	    {"frame", false, 12, 12, image_colour(14, 14)},
	    // Upscaled: corners twice as large.
	    {"frame", true, 12, 12, image_colour(6, 6)},
	    {"frame", true, 50, 4, image_colour(32, 2)},
	    // No corners: the interior is the whole image.
	    {"flat", false, 4, 4, image_colour(2, 2)},
	    {"flat", false, 95, 95, image_colour(61, 61)},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(std::string(t.id) + (t.upscaled ? " upscaled " : " ") + std::to_string(t.x) + "," +
		             std::to_string(t.y));
		gl_window::clear_frame();
		framed_gui_element::get(t.id)->blit(0, 0, 100, 100, t.upscaled);
		const std::vector<uint32_t> screen = gl_window::read_screen();
		EXPECT_EQ(pixel(screen, t.x, t.y), t.colour);
		// The target covers columns 0 to 99, so 100 is the first one outside.
		EXPECT_EQ(pixel(screen, 100, 50), gui_image_fixture::BLACK) << "nothing right of the target";
	}
}
} // namespace
