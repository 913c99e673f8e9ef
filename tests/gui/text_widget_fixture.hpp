#pragma once
// The window, the engine's TrueType font, the GUI sections of the test data
// and two bitmap fonts, for the tests of labels and picture widgets. The
// working directory is a scratch game folder with the fixture images.

#include <filesystem>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "graphics/bitmap_font.hpp"
#include "graphics/font.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_section.hpp"
#include "gui_image_fixture.hpp"
#include "test_widget.hpp"

namespace text_widget_fixture
{
// Glyphs of the font sheet: "A" the top 8 x 8 of the red cell, "B" of the
// green one; one pixel of kerning. "wide" has the same cells and none.
const char *const FONTS = R"({font: [
	{id: "door_label", texture: "font_sheet.png", kerning: 1,
	 chars: [{chars: "A", rect: [0, 0, 7, 7]}, {chars: "B", rect: [10, 0, 17, 7]}]},
	{id: "wide", texture: "font_sheet.png", kerning: 0, chars: [{chars: "AB", rect: [0, 0, 7, 7], pad: 2}]}]})";

class text_widget_test : public gui_image_fixture::gui_image_test
{
protected:
	void SetUp() override
	{
		gui_image_fixture::gui_image_test::SetUp();
		// The engine's font file, from the repository root into the game folder.
		std::filesystem::copy_file(std::string(TARNWICK_TEST_DATA) + "/../../UbuntuMono-R.ttf", "UbuntuMono-R.ttf");
		// Started once for the program: fonts opened stay open.
		static font::manager ttf;
		gui_section::init(gui_image_fixture::gui_document());
		graphical_font::init(json::parse(FONTS));
	}
};

// With the frames of the GUI document too: buttons and their kin.
class framed_widget_test : public text_widget_test
{
protected:
	void SetUp() override
	{
		text_widget_test::SetUp();
		framed_gui_element::init(gui_image_fixture::gui_document());
	}
};

// The screen of the in-game menus: an 800 x 600 window, the frames of the
// GUI document and "empty_window" round a menu, and the bitmap fonts given.
inline void open_menu_window(const variant &fonts)
{
	ASSERT_TRUE(gl_window::set_mode(800, 600));
	framed_gui_element::init(gui_image_fixture::gui_document());
	framed_gui_element::init(json::parse(R"({"framed_gui_element": [{"id": "empty_window",
		"rect": [0, 0, 63, 63], "corner_height": 8, "image": "images/gui_64x64.png"}]})"));
	graphical_font::init(fonts);
}

inline SDL_Event button(Uint8 type, int x, int y, Uint8 which = SDL_BUTTON_LEFT)
{
	SDL_Event e = {};
	e.type = type;
	e.button.button = which;
	e.button.x = Uint16(x);
	e.button.y = Uint16(y);
	return e;
}
inline SDL_Event press(int x, int y, Uint8 which = SDL_BUTTON_LEFT)
{
	return button(SDL_MOUSEBUTTONDOWN, x, y, which);
}
inline SDL_Event release(int x, int y, Uint8 which = SDL_BUTTON_LEFT)
{
	return button(SDL_MOUSEBUTTONUP, x, y, which);
}
} // namespace text_widget_fixture
