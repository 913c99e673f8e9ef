#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/preferences.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_section.hpp"
#include "ingame/speech_dialog.hpp"
#include "input/controls.hpp"
#include "input/joystick.hpp"
#include "level/screen_position.hpp"
#include "object_functions/fast_forward.hpp"
#include "support/test_entity.hpp"
#include "values/json_parser.hpp"

namespace
{
variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

// Every glyph of the font "default" is the sheet's white 4 x 10 cell, with
// no kerning: at size 2 each character is a white 8 x 20 block, so a drawn
// character shows the colour it was drawn in.
const char *const FONT = R"({font: [{id: "default", texture: "font_sheet.png", kerning: 0, chars: [
	{chars: "H", rect: [30, 0, 33, 9]}, {chars: "e", rect: [30, 0, 33, 9]}, {chars: "l", rect: [30, 0, 33, 9]},
	{chars: "o", rect: [30, 0, 33, 9]}, {chars: " ", rect: [30, 0, 33, 9]}, {chars: "w", rect: [30, 0, 33, 9]},
	{chars: "r", rect: [30, 0, 33, 9]}, {chars: "d", rect: [30, 0, 33, 9]}, {chars: "!", rect: [30, 0, 33, 9]},
	{chars: "a", rect: [30, 0, 33, 9]}, {chars: "b", rect: [30, 0, 33, 9]}, {chars: "c", rect: [30, 0, 33, 9]},
]}]})";

// The dialog's sections on 8 x 8 cells of the fixture GUI image.
const char *const GUI = R"({
	section: [
		{id: "speech_dialog_top_corner", rect: [0, 0, 7, 7], image: "images/gui_64x64.png"},
		{id: "speech_dialog_bottom_corner", rect: [8, 0, 15, 7], image: "images/gui_64x64.png"},
		{id: "speech_dialog_top_edge", rect: [16, 0, 23, 7], image: "images/gui_64x64.png"},
		{id: "speech_dialog_bottom_edge", rect: [24, 0, 31, 7], image: "images/gui_64x64.png"},
		{id: "speech_dialog_side_edge", rect: [32, 0, 39, 7], image: "images/gui_64x64.png"},
		{id: "speech_dialog_arrow", rect: [40, 0, 47, 7], image: "images/gui_64x64.png"},
		{id: "speech_text_down_arrow", rect: [48, 0, 55, 7], image: "images/gui_64x64.png"},
		{id: "cursor", rect: [56, 0, 63, 7], image: "images/gui_64x64.png"},
	],
	framed_gui_element: [{id: "regular_window", rect: [0, 8, 63, 63], corner_height: 8, image: "images/gui_64x64.png"}],
})";

uint32_t rgba_word(int r, int g, int b)
{
	return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 255u << 24;
}

SDL_Event key_event(int key)
{
	SDL_Event e{};
	e.type = SDL_KEYDOWN;
	e.key.keysym.sym = static_cast<SDLKey>(key);
	return e;
}

// One pad whose button 0 the test holds or releases.
class one_pad : public joystick_devices
{
public:
	int count() override { return 1; }
	void *open(int) override { return this; }
	void close(void *) override {}
	int num_buttons(void *) override { return 2; }
	bool button(void *, int n) override { return n == 0 && pressed; }
	int axis(void *, int) override { return 0; }
	int num_hats(void *) override { return 0; }
	int hat(void *, int) override { return 0; }
	void update() override {}
	bool pressed = false;
};
} // namespace

class SpeechDialogGl : public testing::Test
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		gl_window::clear_frame();
		gui_section::init(doc(GUI));
		framed_gui_element::init(doc(GUI));
		graphical_font::init(doc(FONT));
		last_draw_position() = screen_position();
		reset_fast_forward();
	}
	void TearDown() override { reset_fast_forward(); }

	scoped_image_dir images_;
};

TEST_F(SpeechDialogGl, TextIsSplitAndItsEmphasisTakenOut)
{
	// Markup entries as begin, then 'e' for emphasis or '-' for default.
	const struct {
		std::vector<std::string> text;
		std::vector<std::string> lines;
		std::vector<std::string> markup;
	} cases[] = {
	    {{"Hello <em>world</em>!"}, {"Hello world!"}, {"0-6e11-"}},
	    {{"a <em>b"}, {"a b"}, {"0-2e"}},
	    {{"a </em>b"}, {"a </em>b"}, {"0-"}},
	    {{"<em>a</em> and <em>b</em>"}, {"a and b"}, {"0-0e1-6e7-"}},
	    // A close before the open stays text and ends no span: nothing is
	    // drawn twice.
	    {{"x</em> <em>y</em>"}, {"x</em> y"}, {"0-7e8-"}},
	    {{"a\n\nb\n", "c"}, {"a", "b", "c"}, {"0-", "0-", "0-"}},
	    {{}, {}, {}},
	};
	for(const auto &c : cases) {
		speech_dialog d;
		d.set_text(c.text);
		EXPECT_EQ(d.lines(), c.lines) << (c.text.empty() ? "" : c.text[0]);
		std::vector<std::string> markup;
		for(const auto &line : d.line_markup()) {
			std::string m;
			for(const speech_dialog::text_markup &t : line) {
				m += std::to_string(t.begin) + (t.color ? "e" : "-");
				if(t.color) {
					EXPECT_EQ(t.color->rgba(), 0xffffffffu);
				}
			}
			markup.push_back(m);
		}
		EXPECT_EQ(markup, c.markup) << (c.text.empty() ? "" : c.text[0]);
		EXPECT_EQ(d.chars_shown(), 0);
	}
}

TEST_F(SpeechDialogGl, PagesOfTwoLinesTypedOneCharacterPerStep)
{
	speech_dialog d;
	d.set_text({"ab", "cd", "ef"});
	EXPECT_EQ(d.page_length(), 4);
	for(int i = 1; i <= 5; ++i) {
		EXPECT_FALSE(d.process());
		EXPECT_EQ(d.chars_shown(), std::min(i, 4));
	}
	// The page scrolls by one line: the old second line stays complete.
	EXPECT_FALSE(d.advance_text());
	EXPECT_EQ(d.lines(), (std::vector<std::string>{"cd", "ef"}));
	EXPECT_EQ(d.chars_shown(), 2);
	d.process();
	EXPECT_EQ(d.chars_shown(), 3);
	// An advance while typing completes the page, the next one ends.
	EXPECT_FALSE(d.advance_text());
	EXPECT_EQ(d.chars_shown(), 4);
	EXPECT_TRUE(d.advance_text());

	speech_dialog empty;
	empty.set_text({});
	SDL_Event motion{};
	motion.type = SDL_MOUSEMOTION;
	EXPECT_FALSE(empty.key_press(motion));
	EXPECT_TRUE(empty.key_press(key_event('q')));
}

TEST_F(SpeechDialogGl, ChoicesWrapAndArePickedOnlyOnACompletePage)
{
	speech_dialog d;
	d.set_text({"ab"});
	d.set_options({"Yes", "No", "Maybe"});
	const int up = controls::get_keycode(0), down = controls::get_keycode(1);
	// While typing any key completes the page and picks nothing.
	EXPECT_FALSE(d.key_press(key_event(SDLK_RETURN)));
	EXPECT_EQ(d.chars_shown(), 2);
	EXPECT_EQ(d.selected_option(), 0);
	EXPECT_FALSE(d.key_press(key_event(up)));
	EXPECT_EQ(d.selected_option(), 2);
	EXPECT_FALSE(d.key_press(key_event(down)));
	EXPECT_EQ(d.selected_option(), 0);
	EXPECT_FALSE(d.key_press(key_event(down)));
	EXPECT_FALSE(d.key_press(key_event('q')));
	SDL_Event click{};
	click.type = SDL_MOUSEBUTTONDOWN;
	EXPECT_FALSE(d.key_press(click));
	EXPECT_EQ(d.selected_option(), 1);
	for(const int pick : {int(SDLK_SPACE), int(SDLK_RETURN), controls::get_keycode(5), controls::get_keycode(6)}) {
		EXPECT_TRUE(d.key_press(key_event(pick))) << pick;
	}
	EXPECT_EQ(d.selected_option(), 1);

	// Eight pixels a character: widest + 20, at least 150.
	d.set_options({"ab", "abc"});
	EXPECT_EQ(d.option_width(), 150);
	d.set_options({"a", std::string(25, 'a')});
	EXPECT_EQ(d.option_width(), 220);
	EXPECT_EQ(d.selected_option(), 0);
}

TEST_F(SpeechDialogGl, AJoystickButtonHeldAtOpeningWaitsForItsRelease)
{
	one_pad pad;
	joystick_shutdown();
	const bool use_joystick = preferences::use_joystick();
	preferences::set_use_joystick(true);
	set_joystick_devices(&pad);
	joystick_init();
	pad.pressed = true;
	{
		speech_dialog d;
		d.set_text({"ab"});
		EXPECT_FALSE(d.detect_joystick_press());
		EXPECT_FALSE(d.detect_joystick_press());
		EXPECT_EQ(d.chars_shown(), 0);
		pad.pressed = false;
		EXPECT_FALSE(d.detect_joystick_press());
		pad.pressed = true;
		// A fresh press completes the page, the next one ends the box.
		EXPECT_FALSE(d.detect_joystick_press());
		EXPECT_EQ(d.chars_shown(), 2);
		EXPECT_FALSE(d.detect_joystick_press());
		pad.pressed = false;
		EXPECT_FALSE(d.detect_joystick_press());
		pad.pressed = true;
		EXPECT_TRUE(d.detect_joystick_press());
	}
	joystick_shutdown();
	set_joystick_devices(nullptr);
	preferences::set_use_joystick(use_joystick);
}

TEST_F(SpeechDialogGl, ExpiryAndFastForward)
{
	speech_dialog d;
	d.set_text({"ab"});
	d.set_expiry(1);
	EXPECT_TRUE(d.process());

	speech_dialog never;
	never.set_expiry(0);
	for(int i = 0; i != 5; ++i) {
		EXPECT_FALSE(never.process());
	}
	push_fast_forward();
	speech_dialog skipped;
	skipped.set_text({"ab"});
	EXPECT_TRUE(skipped.process());
	EXPECT_EQ(skipped.chars_shown(), 0);
}

// Sections read again (another module's, a reloaded document) frame the
// next dialog drawn: the corner's width sets the pane's inset.
TEST_F(SpeechDialogGl, SectionsReadAgainFrameTheNextDialog)
{
	speech_dialog before;
	before.set_text({"ab"});
	before.draw();
	EXPECT_EQ(before.pane_area().x(), 16);
	gui_section::init(
	    doc(R"({section: {id: "speech_dialog_top_corner", rect: [0, 0, 3, 3], image: "images/gui_64x64.png"}})"));
	speech_dialog after;
	after.set_text({"ab"});
	after.draw();
	EXPECT_EQ(after.pane_area().x(), 8);
}

TEST_F(SpeechDialogGl, ThePaneMovesToTheTopWhenTheSpeakerStandsHigh)
{
	const std::shared_ptr<const frame> body(
	    new frame(doc("{id: 'body', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}")));
	const entity_ptr high(new test_support::test_entity(body, 100, 0, true));
	const entity_ptr low(new test_support::test_entity(body, 100, 150, true));
	speech_dialog d;
	d.set_text({"ab"});
	d.draw();
	// The 8 x 8 corners: 16 in from the sides, 70 up from the bottom.
	EXPECT_EQ(d.pane_area(), rect(16, gl_window::HEIGHT - 70, gl_window::WIDTH - 32, 64));
	d.set_speaker_and_flip_side(high);
	d.draw();
	EXPECT_EQ(d.pane_area().y(), 2 * 8 + 50);
	// The pane keeps its place until the next speaker.
	last_draw_position().y = -100000;
	d.draw();
	EXPECT_EQ(d.pane_area().y(), 66);
	last_draw_position().y = 0;
	d.set_speaker_and_flip_side(low);
	d.draw();
	EXPECT_EQ(d.pane_area().y(), gl_window::HEIGHT - 70);
}

TEST_F(SpeechDialogGl, EmphasisIsDrawnInWhiteAndTheRestInTheTextColour)
{
	speech_dialog d;
	d.set_text({"Hello <em>world</em>!"});
	d.advance_text();
	gl_window::clear_frame();
	d.draw();
	const std::vector<uint32_t> screen = gl_window::read_screen();
	// Twelve 8-pixel characters centred in the pane's outer rectangle;
	// 20 high, vertically centred, 2 pixels up.
	const rect pane = d.pane_area();
	const int outer_x = pane.x() - 30, outer_w = pane.w() + 60;
	const int outer_y = pane.y() - 30, outer_h = pane.h() + 60;
	const int x0 = outer_x + outer_w / 2 - 12 * 8 / 2;
	const int y = outer_y + (outer_h - 20) / 2 - 2 + 10;
	const uint32_t text = rgba_word(255, 187, 10), white = rgba_word(255, 255, 255);
	for(int i = 0; i != 12; ++i) {
		const uint32_t expected = i >= 6 && i < 11 ? white : text;
		EXPECT_EQ(screen[size_t(x0 + 8 * i + 4 + y * gl_window::WIDTH)], expected) << "character " << i;
	}
	// Left of the text: the pane's fill.
	EXPECT_EQ(screen[size_t(x0 - 4 + y * gl_window::WIDTH)], rgba_word(85, 53, 53));
}
