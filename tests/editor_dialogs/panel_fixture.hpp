#pragma once
// The editor's game folder (tests/editor/editor_fixture.hpp) with what the
// editor dialogs' panels draw with: the text font, the button frames, and
// tiles of one opaque pattern "g".

#include <SDL.h>

#include <string>

#include "../editor/editor_fixture.hpp"
#include "../gui/gui_image_fixture.hpp"
#include "gui/framed_gui_element.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_parser.hpp"

class PanelFixture : public EditorFixture
{
protected:
	void SetUp() override
	{
		EditorFixture::SetUp();
		with_text_font();
		framed_gui_element::init(gui_image_fixture::gui_document());
		file("data/tiles/plain.cfg", "{tile_pattern: [{image: 'tile_fixtures/sheet64.png', tiles: '+0', id: 'plain', "
		                             "opaque: true, pattern: 'g'}]}");
		tile_map::init(json::parse("{g: 'plain.cfg'}", json::JSON_PARSE_PLAIN));
	}
	void TearDown() override
	{
		SDL_Event event;
		while(SDL_PollEvent(&event)) {
		}
		tile_map::init(json::parse("{}", json::JSON_PARSE_PLAIN));
		EditorFixture::TearDown();
	}

	// A one-tile layer at (x, y) for a level file's "tile_map" list.
	static std::string layer(int zorder, int x = 0, int y = 0)
	{
		return "{x: " + std::to_string(x) + ", y: " + std::to_string(y) + ", zorder: " + std::to_string(zorder) +
		       ", unique_tiles: 'g', tiles: 'g'}";
	}

	// The editor of a new level file with its playing copy shown, as the
	// runner leaves it; `keys` are added to the level.
	editor *opened(const std::string &name, const std::string &keys = "")
	{
		level_file(name, keys);
		editor *e = open_with_playing_copy(name, false);
		return e;
	}

	// A left click at (x, y) in window pixels: press and release.
	static void click(gui::widget &w, int x, int y)
	{
		SDL_Event e = {};
		e.type = SDL_MOUSEBUTTONDOWN;
		e.button.type = SDL_MOUSEBUTTONDOWN;
		e.button.button = SDL_BUTTON_LEFT;
		e.button.x = Uint16(x);
		e.button.y = Uint16(y);
		w.process_event(e, false);
		e.type = e.button.type = SDL_MOUSEBUTTONUP;
		w.process_event(e, false);
	}
	static void move_mouse(gui::widget &w, int x, int y)
	{
		SDL_Event e = {};
		e.type = SDL_MOUSEMOTION;
		e.motion.type = SDL_MOUSEMOTION;
		e.motion.x = Uint16(x);
		e.motion.y = Uint16(y);
		w.process_event(e, false);
	}
};
