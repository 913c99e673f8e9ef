#pragma once
// Driving the editor's bar, menus and palette as a user does: presses and
// releases pushed through SDL's queue and handed to the editor as the level
// runner hands them, with the mouse the editor reads put where they are.

#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

#include "../gui/gui_image_fixture.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "editor/editor_mode_dialog.hpp"
#include "editor_fixture.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/label.hpp"

namespace editor_menu_test
{
inline SDL_Event button_event(Uint8 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT)
{
	SDL_Event e = {};
	e.type = type;
	e.button.type = type;
	e.button.button = button;
	e.button.x = Uint16(x);
	e.button.y = Uint16(y);
	return e;
}

// Hands whatever is queued to the editor.
inline void deliver(editor &e)
{
	SDL_Event event;
	while(SDL_PollEvent(&event)) {
		e.handle_event(event, false);
	}
}

// The mouse the editor reads while it lives.
class mouse_at
{
public:
	mouse_at()
	{
		editor::mouse_reader() = [this](int *mx, int *my) {
			*mx = x;
			*my = y;
			return 0;
		};
	}
	~mouse_at() { editor::mouse_reader() = nullptr; }
	mouse_at(const mouse_at &) = delete;
	mouse_at &operator=(const mouse_at &) = delete;
	int x = 0, y = 0;
};

// A press and release at a point, pushed and handed to the editor.
inline void click(editor &e, mouse_at &mouse, int x, int y, Uint8 button = SDL_BUTTON_LEFT)
{
	mouse.x = x;
	mouse.y = y;
	SDL_Event down = button_event(SDL_MOUSEBUTTONDOWN, x, y, button);
	SDL_Event up = button_event(SDL_MOUSEBUTTONUP, x, y, button);
	SDL_PushEvent(&down);
	SDL_PushEvent(&up);
	deliver(e);
}

// A mouse motion handed to the editor: grids place their cells when they
// see an event.
inline void lay_out(editor &e)
{
	SDL_Event motion = {};
	motion.type = SDL_MOUSEMOTION;
	motion.motion.type = SDL_MOUSEMOTION;
	SDL_PushEvent(&motion);
	deliver(e);
}

// The middle of a cell of a grid that sits in a dialog.
inline point centre(const gui::dialog &d, const gui::grid &g, const gui::widget &cell)
{
	return point(d.x() + g.x() + cell.x() + cell.width() / 2, d.y() + g.y() + cell.y() + cell.height() / 2);
}

inline const gui::grid &bar_of(const editor_menu_dialog &menu)
{
	return dynamic_cast<const gui::grid &>(*menu.children().front());
}

inline std::string label_text(const gui::widget_ptr &w)
{
	const gui::label *l = dynamic_cast<const gui::label *>(w.get());
	return l ? l->text() : "?";
}

// The left column of the shown menu.
inline std::vector<std::string> menu_texts(const editor_menu_dialog &menu)
{
	std::vector<std::string> texts;
	if(!menu.context_menu()) {
		return texts;
	}
	const std::vector<gui::widget_ptr> &cells = menu.context_menu()->cells();
	for(size_t n = 0; n < cells.size(); n += 2) {
		texts.push_back(label_text(cells[n]));
	}
	return texts;
}

// Clicks a bar button: 0 File, 1 Edit, 2 View, 3 Window, 4 Statistics,
// 5 Scripts.
inline void open_menu(editor &e, mouse_at &mouse, int n)
{
	const editor_menu_dialog &menu = e.menu_dialog();
	const point p = centre(menu, bar_of(menu), *bar_of(menu).cells()[size_t(n)]);
	click(e, mouse, p.x, p.y);
}

// Clicks the row of the shown menu whose text is given; false when no row
// has it.
inline bool choose(editor &e, mouse_at &mouse, const std::string &text)
{
	const editor_menu_dialog &menu = e.menu_dialog();
	const std::vector<std::string> texts = menu_texts(menu);
	for(size_t n = 0; n != texts.size(); ++n) {
		if(texts[n] == text) {
			const point p = centre(menu, *menu.context_menu(), *menu.context_menu()->cells()[2 * n]);
			click(e, mouse, p.x, p.y);
			return true;
		}
	}
	return false;
}
} // namespace editor_menu_test

// An editor opened over its playing copy, with the fonts and frames its
// dialogs draw with.
class EditorMenuFixture : public EditorFixture
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		EditorFixture::SetUp();
	}
	void TearDown() override
	{
		SDL_Event event;
		while(SDL_PollEvent(&event)) {
		}
		SDL_SetModState(KMOD_NONE);
		EditorFixture::TearDown();
	}
	editor *opened(const std::string &name, const std::string &keys = "")
	{
		with_text_font();
		framed_gui_element::init(gui_image_fixture::gui_document());
		level_file(name, keys);
		editor *e = open_with_playing_copy(name, false);
		return e;
	}
};
