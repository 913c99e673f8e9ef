#pragma once
// Driving an editor as a user does: a mouse of the test's own behind the
// editor's mouse seam, button events through SDL's queue to the editor's
// dispatch, frames of its per-frame step between them, and held modifier
// keys.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "editor/editor.hpp"
#include "level/level_files.hpp"

namespace editor_events
{
// Gives the editor of a level file its playing copy, opens it for editing
// on its own copy with the object selection tool, its output dropped.
inline void start_editing(editor &e, const std::string &name)
{
	testing::internal::CaptureStderr();
	e.set_playing_level(level_ptr(load_level(name)));
	e.setup_for_editing();
	e.toggle_active_level();
	e.change_tool(editor::TOOL_SELECT_OBJECT);
	testing::internal::GetCapturedStderr();
}

// The mouse the editor reads while it lives, in drawing pixels.
class mouse
{
public:
	explicit mouse(editor &e) : editor_(e)
	{
		editor::mouse_reader() = [this](int *x, int *y) {
			*x = x_;
			*y = y_;
			return buttons_;
		};
	}
	~mouse() { editor::mouse_reader() = nullptr; }
	mouse(const mouse &) = delete;
	mouse &operator=(const mouse &) = delete;

	// Moves to the level position (drawing pixels from the editor's camera
	// and zoom) and runs one frame.
	void move_to(int level_x, int level_y)
	{
		x_ = (level_x - editor_.xpos()) / editor_.zoom();
		y_ = (level_y - editor_.ypos()) / editor_.zoom();
		editor_.process();
	}
	void press(int button = SDL_BUTTON_LEFT)
	{
		buttons_ |= SDL_BUTTON(button);
		send(SDL_MOUSEBUTTONDOWN, button);
	}
	void release(int button = SDL_BUTTON_LEFT)
	{
		buttons_ &= ~SDL_BUTTON(button);
		send(SDL_MOUSEBUTTONUP, button);
		editor_.process();
	}
	// A press and release at the level position, with a frame before.
	void click(int level_x, int level_y, int button = SDL_BUTTON_LEFT)
	{
		move_to(level_x, level_y);
		press(button);
		release(button);
	}
	// A press at one level position and the release at another.
	void drag(int x1, int y1, int x2, int y2, int button = SDL_BUTTON_LEFT)
	{
		move_to(x1, y1);
		press(button);
		move_to(x2, y2);
		release(button);
	}

private:
	void send(Uint8 type, int button)
	{
		SDL_Event event{};
		event.button.type = type;
		event.button.button = Uint8(button);
		event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
		event.button.x = Uint16(x_);
		event.button.y = Uint16(y_);
		GTEST_ASSERT_EQ(SDL_PushEvent(&event), 0);
		SDL_Event got;
		while(SDL_PollEvent(&got)) {
			if(got.type == type) {
				editor_.handle_event(got, false);
			}
		}
	}

	editor &editor_;
	int x_ = 0, y_ = 0, buttons_ = 0;
};

// Holds the modifier keys while it lives.
class mod_keys
{
public:
	explicit mod_keys(int mods) : saved_(SDL_GetModState()) { SDL_SetModState(SDLMod(mods)); }
	~mod_keys() { SDL_SetModState(saved_); }
	mod_keys(const mod_keys &) = delete;
	mod_keys &operator=(const mod_keys &) = delete;

private:
	SDLMod saved_;
};
} // namespace editor_events
