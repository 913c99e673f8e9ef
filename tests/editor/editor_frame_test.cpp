/*
 * Runs an editor over small generated levels and checks what frames and events do to the view, the
 * ghosts, the quit question and the frame time. EditorFrameGl writes an object type and a level
 * file and opens the level; its "glow" objects log to tmp.log, which log_of turns into text to
 * compare. Input is state set beforehand: held_keys edits SDL's key table and fake_mouse supplies
 * position and buttons. Tests then call process(), handle_scrolling() or handle_event() and look
 * at the result.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "../gui/gui_image_fixture.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "editor/editor_test_access.hpp"
#include "editor_fixture.hpp"
#include "fake_mouse.hpp"
#include "gui/framed_gui_element.hpp"
#include "support/system_tools.hpp"

namespace
{
// Holds keys down in SDL's key table while it lives.
class held_keys
{
public:
	// SDL_GetKeyState returns SDL's own array, so whatever polls it later sees these writes. No
	// key event is posted.
	explicit held_keys(std::vector<SDLKey> keys) : keys_(keys)
	{
		for(SDLKey k : keys_) {
			SDL_GetKeyState(nullptr)[k] = 1;
		}
	}
	~held_keys()
	{
		for(SDLKey k : keys_) {
			SDL_GetKeyState(nullptr)[k] = 0;
		}
	}
	held_keys(const held_keys &) = delete;
	held_keys &operator=(const held_keys &) = delete;

private:
	std::vector<SDLKey> keys_;
};

// Joins the object's tmp.log entries with commas in list order, for example
// "start_level,draw,draw". An empty log gives an empty string.
std::string log_of(const entity &e)
{
	std::string text;
	for(const variant &v : e.get_value("tmp").as_callable()->get_value("log").as_list()) {
		text += (text.empty() ? "" : ",") + v.as_string();
	}
	return text;
}
} // namespace

// An editor over a level with the object "g" at (300, 300) of a type that
// logs its start and its drawing, and dies when its "doomed" is set.
class EditorFrameGl : public EditorFixture
{
protected:
	void SetUp() override
	{
		EditorFixture::SetUp();
		// An opaque 16 x 16 frame.
		file("data/objects/glow.cfg",
		     "{id: 'glow', animation: [{id: 'normal', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}], tmp: {log: "
		     "[]}, vars: {doomed: false}, editor_info: {category: 'glows'}, on_start_level: \"add(tmp.log, "
		     "['start_level'])\", on_draw: \"add(tmp.log, ['draw'])\", on_process: \"if(vars.doomed, die())\"}");
	}
	editor *opened(const std::string &name, const std::string &extra = "")
	{
		// The quit question's labels and buttons.
		with_text_font();
		framed_gui_element::init(gui_image_fixture::gui_document());
		// extra lands directly behind the last character in the list, so it has to be empty or
		// start with a comma.
		file("data/level/" + name, "{preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, 6399, 3199], "
		                           "character: [{_addr: '0x1', type: 'hero', x: 100, y: 100, is_human: true, label: "
		                           "'hero'}, {_addr: '0x2', type: 'glow', x: 300, y: 300, label: 'g'}" +
		                               extra + "]}");
		reload_level_paths();
		editor *e = open_with_playing_copy(name, true);
		e->change_tool(editor::TOOL_SELECT_OBJECT);
		return e;
	}
};

TEST_F(EditorFrameGl, TheZoomStepsAndScrolling)
{
	editor *e = opened("zoom.cfg");
	const std::vector<std::pair<void (editor::*)(), int>> steps = {
	    {&editor::zoom_in, 1},  {&editor::zoom_out, 2}, {&editor::zoom_out, 4}, {&editor::zoom_out, 8},
	    {&editor::zoom_out, 8}, {&editor::zoom_in, 4},  {&editor::zoom_in, 2},  {&editor::zoom_in, 1},
	};
	for(const auto &step : steps) {
		(e->*step.first)();
		EXPECT_EQ(e->zoom(), step.second);
	}
	zoom_to(*e, 2);
	e->set_pos(1000, 1000);
	{
		const held_keys keys({SDLK_LEFT, SDLK_DOWN});
		e->handle_scrolling();
	}
	EXPECT_EQ(e->xpos(), 1000 - 48);
	EXPECT_EQ(e->ypos(), 1000 + 48);
	{
		const held_keys keys({SDLK_RIGHT, SDLK_UP, SDLK_KP0});
		e->handle_scrolling();
	}
	// Keypad 0 adds 768 to the plain step of 48 in the direction held: x goes 952 + 816 = 1768 and
	// y goes 1048 - 816 = 232.
	EXPECT_EQ(e->xpos(), 1000 - 48 + 48 + 768);
	EXPECT_EQ(e->ypos(), 1000 + 48 - 48 - 768);
	zoom_to(*e, 1);
}

TEST_F(EditorFrameGl, TheMiddleButtonPansFromTheSecondFrame)
{
	editor *e = opened("pan.cfg");
	const fake_mouse mouse;
	const_cast<fake_mouse &>(mouse).buttons = SDL_BUTTON(SDL_BUTTON_MIDDLE);
	// Without a remembered mouse position the next frame has nothing to measure travel from, so
	// the view stays at (500, 500).
	editor_test_access::forget_mouse(*e);
	zoom_to(*e, 2);
	e->set_pos(500, 500);
	const_cast<fake_mouse &>(mouse).x = 100;
	const_cast<fake_mouse &>(mouse).y = 100;
	e->process();
	EXPECT_EQ(e->xpos(), 500);
	EXPECT_EQ(e->ypos(), 500);
	const_cast<fake_mouse &>(mouse).x = 110;
	const_cast<fake_mouse &>(mouse).y = 95;
	e->process();
	// The mouse went +10 and -5 on screen, which at zoom 2 is +20 and -10 in the level. The view
	// moves the opposite way: 500 - 20 = 480 and 500 + 10 = 510.
	EXPECT_EQ(e->xpos(), 480);
	EXPECT_EQ(e->ypos(), 510);
	zoom_to(*e, 1);
}

TEST_F(EditorFrameGl, EventsGoToTheDialogsFirst)
{
	editor *e = opened("dispatch.cfg");
	SDL_Event press = {};
	press.type = SDL_MOUSEBUTTONDOWN;
	press.button.button = SDL_BUTTON_LEFT;
	press.button.x = 10;
	press.button.y = 10;
	// Swallowed: claimed, and nothing else sees it.
	EXPECT_TRUE(e->handle_event(press, true));
	// Inside the menu bar, which claims it.
	EXPECT_TRUE(e->handle_event(press, false));
	// Over the level.
	press.button.x = 400;
	press.button.y = 400;
	EXPECT_FALSE(e->handle_event(press, false));

	// Escape with nothing to save closes at once.
	SDL_Event escape = {};
	escape.type = SDL_KEYDOWN;
	escape.key.keysym.sym = SDLK_ESCAPE;
	EXPECT_TRUE(e->handle_event(escape, false));
	EXPECT_TRUE(e->done());
}

TEST_F(EditorFrameGl, GhostsOfTheObjectUnderTheMouse)
{
	editor *e = opened("ghosts.cfg");
	fake_mouse mouse;
	e->set_pos(0, 0);
	mouse.x = 305;
	mouse.y = 305;
	e->process();
	GTEST_ASSERT_EQ(e->ghost_objects().size(), 1u);
	const entity_ptr ghost = e->ghost_objects().front();
	EXPECT_NE(ghost->label(), "g");
	EXPECT_EQ(e->get_level().editor_highlight(), e->get_level().get_entity_by_label("g"));
	// The frame that makes the ghost does not draw it; the next two frames add one "draw" each.
	EXPECT_EQ(log_of(*ghost), "start_level");
	e->process();
	e->process();
	EXPECT_EQ(log_of(*ghost), "start_level,draw,draw");
	EXPECT_EQ(log_of(*e->get_level().get_entity_by_label("g")), "");

	// Out of the level while an event is handled: a save made by the quit
	// question of a window close does not write it. Then it goes on.
	e->execute_command([] {}, [] {});
	// handle_event below waits in the quit question until a key arrives, so Return has to come
	// from another thread, late enough for the question to be open. The empty command recorded
	// above is what leaves something to save.
	std::thread answer([] {
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
		SDL_Event enter = {};
		enter.type = SDL_KEYDOWN;
		enter.key.keysym.sym = SDLK_RETURN;
		SDL_PushEvent(&enter);
	});
	SDL_Event close = {};
	close.type = SDL_QUIT;
	testing::internal::CaptureStderr();
	EXPECT_FALSE(e->handle_event(close, false));
	const std::string err = testing::internal::GetCapturedStderr();
	// Destroying a std::thread that is still joinable ends the program, so it is joined before a
	// failed assertion can return from the test.
	answer.join();
	EXPECT_TRUE(e->done());
	EXPECT_NE(err.find("WRITE_LEVEL: "), std::string::npos) << err;
	const std::string saved = test_support::file_contents("data/level/ghosts.cfg");
	EXPECT_EQ(saved.find(ghost->label()), std::string::npos);
	EXPECT_NE(saved.find("\"g\""), std::string::npos);
	GTEST_ASSERT_EQ(e->ghost_objects().size(), 1u);
	EXPECT_EQ(e->ghost_objects().front(), ghost);
	EXPECT_TRUE(e->get_level().has_character(*ghost));

	// A ghost that dies goes.
	const entity_ptr second = e->ghost_objects().front();
	second->set_value("doomed", variant::from_bool(true));
	e->process();
	EXPECT_FALSE(e->get_level().has_character(*second));

	// None over the playing level.
	e->toggle_active_level();
	// Ghosts left from the edited level are taken out and forgotten first, so a ghost found after
	// process() would be a new one.
	e->remove_ghost_objects();
	editor_test_access::forget_ghosts(*e);
	e->process();
	EXPECT_TRUE(e->ghost_objects().empty());
	e->toggle_active_level();
}

TEST_F(EditorFrameGl, AFrameOfALargeLevelTakesLittleTime)
{
	std::string extra;
	for(int n = 0; n != 48; ++n) {
		// 48 of these plus the hero and g make 50. They fill rows of 40: n = 47 lands at x 400 +
		// 120 * 7 = 1240, y 800. The addresses start at 10 to stay clear of 0x1 and 0x2.
		extra += ", {_addr: '0x" + std::to_string(n + 10) +
		         "', type: 'glow', x: " + std::to_string(400 + 120 * (n % 40)) +
		         ", y: " + std::to_string(600 + 200 * (n / 40)) + ", label: 'o" + std::to_string(n) + "'}";
	}
	editor *e = opened("large.cfg", extra);
	GTEST_ASSERT_EQ(e->get_level().get_chars().size(), 50u);
	fake_mouse mouse;
	mouse.x = 305;
	mouse.y = 305;
	e->set_pos(0, 0);
	e->process();
	GTEST_ASSERT_EQ(e->ghost_objects().size(), 1u);
	std::vector<double> frames;
	for(int n = 0; n != 200; ++n) {
		const auto start = std::chrono::steady_clock::now();
		e->process();
		frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
	}
	std::sort(frames.begin(), frames.end());
	// Entry 100 of the 200 sorted times. A few slow frames move the printed maximum but hardly
	// this value, which is the one tested.
	const double median = frames[frames.size() / 2];
	std::cout << "EDITOR FRAME: median " << median << " ms, slowest " << frames.back() << " ms\n";
	EXPECT_LE(median, 2.0);
}
