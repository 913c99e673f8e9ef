#pragma once
// An editor over a level and its playing copy, for the tile commands, mouse
// tools and keys: tile patterns for the tileset types ("g" solid), an
// opaque box, the
// camera at (-100, -100) so that a level point (x, y) lies under the mouse
// at (x + 100, y + 100), and input delivered through SDL's event queue.

#include <SDL.h>

#include <map>
#include <string>
#include <vector>

#include "editor/editor_test_access.hpp"
#include "editor_fixture.hpp"
#include "fake_mouse.hpp"
#include "tiles/tile_map.hpp"

class EditorToolsFixture : public EditorFixture
{
protected:
	void SetUp() override
	{
		EditorFixture::SetUp();
		// The box drawn opaque, so that the mouse finds it.
		file("data/objects/box.cfg", "{id: 'box', animation: [{id: 'stand', image: 'frames/sheet.png', rect: [0, 16, "
		                             "15, 31]}], solid_area: [0, 0, 15, 15], editor_info: {category: 'Props'}}");
		std::string patterns;
		for(const char *type : {"g", "h", "b", "c", "d"}) {
			patterns += std::string(patterns.empty() ? "" : ", ") + "{image: 'tile_fixtures/compile.png', tiles: '" +
			            (type[0] == 'g' ? "0" : "4") + "', id: 'tile_" + type + "', pattern: '" + type + "'" +
			            (type[0] == 'g' ? ", solid: true" : "") + "}";
		}
		file("data/tiles/editing.cfg", "{tile_pattern: [" + patterns + "]}");
		tile_map::init(json::parse("{g: 'editing.cfg', h: 'editing.cfg', b: 'editing.cfg', c: 'editing.cfg', "
		                           "d: 'editing.cfg'}"));
		// As the first editor of a run loads them.
		tile_map::load_all();
	}
	void TearDown() override
	{
		SDL_SetModState(KMOD_NONE);
		if(editor_) {
			settle();
		}
		tile_map::init(json::parse("{}"));
		EditorFixture::TearDown();
	}

	// The editor of a new level file with the edited level active; `keys`
	// go into the level document.
	editor *opened(const std::string &name, const std::string &keys = "")
	{
		level_file(name, keys);
		editor *e = open_with_playing_copy(name, true);
		e->change_tool(editor::TOOL_ADD_RECT);
		e->set_pos(-100, -100);
		zoom_to(*e, 1);
		e->set_tileset(3);
		editor_ = e;
		return e;
	}

	// Puts the mouse over the level point.
	void point_at(int x, int y)
	{
		mouse_.x = (x - editor_->xpos()) / editor_->zoom();
		mouse_.y = (y - editor_->ypos()) / editor_->zoom();
	}
	// A button event through the event queue; what the editor wrote to
	// standard error.
	std::string button(Uint8 type, int button)
	{
		SDL_Event event = {};
		event.type = type;
		event.button.type = type;
		event.button.button = Uint8(button);
		event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
		// The dialogs see the event at a spot of the small test window that
		// none of them covers; the handlers read the mouse.
		event.button.x = 30;
		event.button.y = 100;
		return deliver(event);
	}
	std::string press(int b)
	{
		mouse_.buttons |= SDL_BUTTON(b);
		return button(SDL_MOUSEBUTTONDOWN, b);
	}
	std::string release(int b)
	{
		mouse_.buttons &= ~SDL_BUTTON(b);
		return button(SDL_MOUSEBUTTONUP, b);
	}
	// Press at one level point, a frame, release at another.
	std::string drag(int x1, int y1, int x2, int y2, int b = SDL_BUTTON_LEFT)
	{
		point_at(x1, y1);
		std::string err = press(b);
		point_at(x2, y2);
		err += frame();
		return err + release(b);
	}
	std::string key(SDLKey sym, int mod = KMOD_NONE)
	{
		SDL_Event event = {};
		event.type = SDL_KEYDOWN;
		event.key.type = SDL_KEYDOWN;
		event.key.state = SDL_PRESSED;
		event.key.keysym.sym = sym;
		event.key.keysym.mod = SDLMod(mod);
		return deliver(event);
	}
	std::string frame()
	{
		testing::internal::CaptureStderr();
		editor_->process();
		return testing::internal::GetCapturedStderr();
	}

	// Every level's tile rebuilds finished, as the frames would finish them.
	void settle()
	{
		for(int i = 0; i != 5000; ++i) {
			bool busy = false;
			for(const level_ptr &lvl : editor_->get_level_list()) {
				lvl->complete_rebuild_tiles_in_background();
				busy = busy || lvl->tile_rebuild_state().rebuild_in_progress;
			}
			if(!busy) {
				return;
			}
			SDL_Delay(1);
		}
		ADD_FAILURE() << "a tile rebuild did not finish";
	}

	// The ids of layer zorder over the cells of the rectangle, in each level.
	std::vector<std::string> ids(int zorder, int x1, int y1, int x2, int y2, size_t level = 0) const
	{
		std::vector<std::string> found;
		editor_->get_level_list().at(level)->get_tile_rect(zorder, x1, y1, x2, y2, found);
		return found;
	}
	// Both levels hold the same ids there.
	std::vector<std::string> both(int zorder, int x1, int y1, int x2, int y2) const
	{
		const std::vector<std::string> edited = ids(zorder, x1, y1, x2, y2, 0);
		EXPECT_EQ(ids(zorder, x1, y1, x2, y2, 1), edited) << "the playing level differs";
		return edited;
	}
	// The tile layers of each level's document.
	std::vector<std::string> documents() const
	{
		std::vector<std::string> docs;
		for(const level_ptr &lvl : editor_->get_level_list()) {
			docs.push_back(lvl->write()["tile_map"].write_json());
		}
		return docs;
	}

	fake_mouse mouse_;
	editor *editor_ = nullptr;

private:
	std::string deliver(SDL_Event &event)
	{
		testing::internal::CaptureStderr();
		SDL_PushEvent(&event);
		SDL_Event got;
		while(SDL_PollEvent(&got)) {
			if(got.type == event.type) {
				editor_->handle_event(got, false);
			}
		}
		// The side panels' lists note every click, most off their rows.
		std::string err = testing::internal::GetCapturedStderr();
		for(size_t at; (at = err.find(OFF_ROWS)) != std::string::npos;) {
			err.erase(at, sizeof OFF_ROWS - 1);
		}
		return err;
	}
	static constexpr const char OFF_ROWS[] = "SELECT ROW: -1\n";
};
