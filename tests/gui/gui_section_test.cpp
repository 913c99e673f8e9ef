/*
 * Checks that sections are found by name and by document, and that a scaled blit puts the right
 * image pixels on the screen. Both tests run gui_section::init on the shared document before their
 * first lookup. The drawing test reads back one screen pixel per case and compares it with the
 * colour of the image cell it must come from.
 */
#include "gui/gui_section.hpp"

#include <string>

#include <gtest/gtest.h>

#include "core/asserts.hpp"
#include "gui_image_fixture.hpp"

namespace
{
using gui_image_fixture::BLACK;
using gui_image_fixture::image_colour;

class GuiSectionGl : public gui_image_fixture::gui_image_test
{
};

TEST_F(GuiSectionGl, RegistryAndLookups)
{
	gui_section::init(gui_image_fixture::gui_document());
	const const_gui_section_ptr button = gui_section::get("button");
	EXPECT_EQ(button->width(), 16);
	EXPECT_EQ(button->height(), 16);
	// The comparison is between pointers: a document with just a name must give the registered
	// object itself.
	EXPECT_EQ(gui_section::get(json::parse(R"({"name": "button"})", json::JSON_PARSE_PLAIN)), button);
	// A full entry registers under its id.
	const const_gui_section_ptr fresh = gui_section::get(json::parse(
	    R"({"id": "fresh", "rect": [0, 0, 7, 3], "image": "images/gui_64x64.png"})", json::JSON_PARSE_PLAIN));
	EXPECT_EQ(gui_section::get("fresh"), fresh);
	// The corners of "rect" are inclusive, so 0 to 7 is 8 wide and 0 to 3 is 4 high.
	EXPECT_EQ(fresh->width(), 8);
	EXPECT_EQ(fresh->height(), 4);
	// Seven integers of trimming are ignored.
	EXPECT_EQ(gui_section::get("seven")->draw_area().w(), 16);
	EXPECT_EQ(gui_section::get("trimmed")->draw_area().w(), 12);

	const assert_recover_scope recover;
	try {
		gui_section::get("x");
		ADD_FAILURE() << "an unknown key gave a section";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(e.msg.find("GUI section x not found in cache"), std::string::npos) << e.msg;
	}
}

TEST_F(GuiSectionGl, ScaledByTheWidth)
{
	gui_section::init(gui_image_fixture::gui_document());
	// For "button", screen pixels 4 and 44 are 4 / 3 = 1 and 44 / 3 = 14 pixels into the section,
	// which begins at image pixel 16: hence 17 and 30.
	const struct {
		const char *id;
		int w, h;
		int x, y;
		uint32_t colour;
	} cases[] = {
	    // 16 -> 48: scale 3.
	    {"button", 48, 48, 4, 4, image_colour(17, 17)},
	    {"button", 48, 48, 44, 44, image_colour(30, 30)},
	    {"button", 48, 48, 48, 20, BLACK},
	    // Trimmed margins scaled by 3 (48 wide) and by 2 (40 wide).
	    {"trimmed", 48, 48, 5, 20, BLACK},
	    {"trimmed", 48, 48, 7, 20, image_colour(2, 7)},
	    {"trimmed", 48, 48, 41, 41, image_colour(13, 13)},
	    {"trimmed", 48, 48, 42, 20, BLACK},
	    {"trimmed", 40, 40, 3, 20, BLACK},
	    {"trimmed", 40, 40, 5, 5, image_colour(2, 2)},
	    {"trimmed", 40, 40, 36, 20, BLACK},
	    // Seven integers of trimming: the whole area is drawn.
	    {"seven", 16, 16, 0, 0, image_colour(0, 0)},
	    // No width: nothing drawn.
	    {"empty", 16, 16, 0, 0, BLACK},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(std::string(t.id) + " " + std::to_string(t.w) + " at " + std::to_string(t.x) + "," +
		             std::to_string(t.y));
		// Pixels left by the previous case would otherwise be read as this one's.
		gl_window::clear_frame();
		gui_section::get(t.id)->blit(0, 0, t.w, t.h);
		EXPECT_EQ(pixel(gl_window::read_screen(), t.x, t.y), t.colour);
	}
}
} // namespace
