#pragma once
// The editor with the real palettes: the editor's game folder (tests/editor)
// with the frames of buttons and the scrollbar sections, the engine's font and the tile "q" of the
// palette tests and a 1280 x 1024 window. The tileset list and the object
// palette are shared by every editor of the run: a test may put its own in
// place (tilesets, characters); they are given back afterwards.

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <SDL.h>

#include "../editor/editor_fixture.hpp"
#include "../gui/gui_image_fixture.hpp"
#include "editor/editor_panels.hpp"
#include "editor_dialogs/character_editor_dialog.hpp"
#include "editor_dialogs/tileset_editor_dialog.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_section.hpp"
#include "palette_fixture.hpp"
#include "tiles/tile_map.hpp"

class EditorPaletteFixture : public EditorFixture
{
protected:
	void SetUp() override
	{
		EditorFixture::SetUp();
		with_text_font();
		framed_gui_element::init(gui_image_fixture::gui_document());
		// The scrollbar of a long grid.
		gui_section::init(gui_image_fixture::gui_document());
		ASSERT_TRUE(gl_window::set_mode(1280, 1024));
		file("data/tiles/q.cfg", "{tile_pattern: [{image: 'quadrants_64x64.png', tiles: '+0', pattern: 'q'}]}");
		tile_map::init(json::parse("{q: 'q.cfg'}"));
		tile_map::load_all();
	}
	void TearDown() override
	{
		editor::mouse_reader() = nullptr;
		if(tilesets_saved_) {
			editor::all_tilesets() = saved_tilesets_;
		}
		if(characters_saved_) {
			editor::all_characters() = saved_characters_;
		}
		tile_map::init(json::parse("{}"));
		EditorFixture::TearDown();
	}

	// The editor of a level file of the test's own, prepared for editing:
	// its tile palette made and current.
	editor *edited(const std::string &name)
	{
		level_file(name);
		editor *e = open(name);
		testing::internal::CaptureStderr();
		e->setup_for_editing();
		testing::internal::GetCapturedStderr();
		return e;
	}
	// Tilesets of these categories, the first with the tile "q" as its
	// preview, the others with none; the editors' first list comes back at
	// the end.
	void tilesets(const std::vector<std::string> &categories)
	{
		if(!tilesets_saved_) {
			// The first editor of the test reads the editor's document, and
			// its tilesets, before this list takes their place.
			open("room.cfg");
			saved_tilesets_ = editor::all_tilesets();
			tilesets_saved_ = true;
		}
		editor::all_tilesets().clear();
		for(const std::string &c : categories) {
			editor::all_tilesets().emplace_back(
			    json::parse("{category: '" + c + "', type: 'q', " +
			                    (editor::all_tilesets().empty() ? "preview: {tiles: 'q'}" : "") + "}",
			                json::JSON_PARSE_PLAIN));
		}
	}
	// Palette entries of these ids and categories, all with one picture.
	// None leaves the palette to the types with editor information.
	void characters(const std::vector<std::pair<std::string, std::string>> &entries)
	{
		if(!characters_saved_) {
			saved_characters_ = editor::all_characters();
			characters_saved_ = true;
		}
		// An empty palette is built again from the types on the next call.
		std::vector<editor::object_palette_entry> &palette = editor::all_characters();
		palette.clear();
		for(const auto &entry : entries) {
			palette.emplace_back(entry.first, entry.second,
			                     json::parse(object_type_fixture::STAND, json::JSON_PARSE_PLAIN));
		}
	}
	// The mouse the editor and its panels read.
	static void mouse_at(int x, int y)
	{
		editor::mouse_reader() = [x, y](int *mx, int *my) {
			*mx = x;
			*my = y;
			return 0;
		};
	}
	// A click on a widget's middle; (x, y) is its corner on the screen.
	static void click(gui::widget &target, int x, int y, int w, int h)
	{
		SDL_Event e = {};
		e.type = SDL_MOUSEMOTION;
		e.motion.x = Uint16(x + w / 2);
		e.motion.y = Uint16(y + h / 2);
		target.process_event(e, false);
		for(const Uint8 type : {Uint8(SDL_MOUSEBUTTONDOWN), Uint8(SDL_MOUSEBUTTONUP)}) {
			e = {};
			e.type = type;
			e.button.button = SDL_BUTTON_LEFT;
			e.button.x = Uint16(x + w / 2);
			e.button.y = Uint16(y + h / 2);
			target.process_event(e, false);
		}
	}
	// The fastest of `runs` runs of the step, drawing finished, in ms.
	static double best_ms(int runs, const std::function<void()> &step)
	{
		double best = 1e9;
		for(int n = 0; n != runs; ++n) {
			glFinish();
			const auto start = std::chrono::steady_clock::now();
			step();
			glFinish();
			best = std::min(
			    best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
		}
		return best;
	}
	static SDL_Event key(SDLKey sym)
	{
		SDL_Event e = {};
		e.type = SDL_KEYDOWN;
		e.key.keysym.sym = sym;
		return e;
	}

private:
	std::vector<editor::tileset> saved_tilesets_;
	std::vector<editor::object_palette_entry> saved_characters_;
	bool tilesets_saved_ = false, characters_saved_ = false;
};
