#pragma once
// Text editors in a scratch game folder with the engine's font, the clock,
// the modifiers and the mouse buttons made up by the test, and the events
// they are driven with.

#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "../graphics/gl_window.hpp"
#include "../graphics/image_dir.hpp"
#include "../gui/gui_image_fixture.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "graphics/font.hpp"
#include "gui/gui_section.hpp"
#include "input/input.hpp"

namespace text_editor_fixture
{
class text_editor_test : public testing::Test
{
protected:
	void SetUp() override
	{
		std::filesystem::copy_file(std::string(TARNWICK_TEST_DATA) + "/../../UbuntuMono-R.ttf", "UbuntuMono-R.ttf");
		// Character cells are measured on textures, which need the manager
		// (not the window).
		gl_window::ensure_texture_manager();
		// Started once for the program: fonts opened stay open.
		static font::manager ttf;
		// The scroll bar's pieces.
		gui_section::init(gui_image_fixture::gui_document());
		gui::text_editor_widget::ticks_source() = [this]() { return now; };
		gui::text_editor_widget::modifier_source() = [this]() { return modifiers; };
		input::mouse_button_state() = [this]() { return buttons; };
	}
	void TearDown() override
	{
		gui::text_editor_widget::ticks_source() = nullptr;
		gui::text_editor_widget::modifier_source() = nullptr;
		input::mouse_button_state() = nullptr;
	}

	// A multi-row editor of ncols columns and nrows lines at (0, 0).
	static gui::text_editor_widget_ptr editor_of(int ncols, int nrows, const std::string &text = "")
	{
		gui::text_editor_widget_ptr e(new gui::text_editor_widget(100, 100));
		e->set_dim(ncols * e->char_width() + 26, nrows * e->char_height() + 6);
		e->set_text(text);
		return e;
	}

	scoped_image_dir dir_;
	unsigned now = 100000;
	int modifiers = 0;
	int buttons = 0;
};

// A key press; the character is the key's own unless given.
inline SDL_Event key(int sym, int unicode = -1, int mod = 0)
{
	SDL_Event e = {};
	e.type = SDL_KEYDOWN;
	e.key.keysym.sym = SDLKey(sym);
	e.key.keysym.unicode = Uint16(unicode < 0 ? (sym < 128 ? sym : 0) : unicode);
	e.key.keysym.mod = SDLMod(mod);
	return e;
}
inline SDL_Event ctrl(int sym)
{
	return key(sym, 0, KMOD_LCTRL);
}
inline std::vector<SDL_Event> typed(const std::string &text)
{
	std::vector<SDL_Event> keys;
	for(const char c : text) {
		keys.push_back(key(c == '\n' ? int(SDLK_RETURN) : int(c)));
	}
	return keys;
}
inline SDL_Event mouse(Uint8 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT)
{
	SDL_Event e = {};
	e.type = type;
	if(type == SDL_MOUSEMOTION) {
		e.motion.x = Uint16(x);
		e.motion.y = Uint16(y);
	} else {
		e.button.button = button;
		e.button.x = Uint16(x);
		e.button.y = Uint16(y);
	}
	return e;
}
} // namespace text_editor_fixture
