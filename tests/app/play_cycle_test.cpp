#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include "app/level_runner.hpp"
#include "app/play_keys.hpp"
#include "audio/sound.hpp"
#include "core/debug_console.hpp"
#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "ingame/draw_scene.hpp"
#include "ingame/message_dialog.hpp"
#include "ingame/performance_data.hpp"
#include "ingame/screen_effects.hpp"
#include "input/input.hpp"
#include "level/screen_position.hpp"
#include "net/stats.hpp"
#include "objects/object_cycle_fixture.hpp"
#include "objects/playable_custom_object.hpp"
#include "support/fixture_level.hpp"
#include "support/sound_module.hpp"
#include "support/system_tools.hpp"
#include "support/uploaded_stats.hpp"
#include "values/json_parser.hpp"

namespace
{
using object_cycle_fixture::logged_object;
using object_cycle_fixture::logged_object_ptr;
using strings = std::vector<std::string>;

const strings MOUSE_EVENTS = {"mouse_down",  "mouse_up",    "mouse_move", "mouse_down*", "mouse_up*",  "mouse_move*",
                              "mouse_enter", "mouse_leave", "click",      "drag",        "drag_start", "drag_end"};

// A runner over a heap level of 640 x 480 at the top-left of the view, with
// the mouse buttons held made up by the test.
class PlayCycleGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		// The play cycle reads the joysticks, as after start-up.
		SDL_InitSubSystem(SDL_INIT_JOYSTICK);
		const std::string cell = object_cycle_fixture::CELL;
		file("data/objects/ghost.cfg", "{id: 'ghost', animation: [{id: 'normal', " + cell + "}]}");
		file("data/objects/swallower.cfg", "{id: 'swallower', zorder: -5, on_click: 'swallow_mouse_event()', "
		                                   "animation: [{id: 'normal', " +
		                                       cell + "}]}");
		lvl_.reset(new test_support::fixture_level(rect(0, 0, 640, 480)));
		lvl_->set_as_current_level();
		last_draw_position() = screen_position();
		input::mouse_button_state() = [this] { return held_; };
		runner_.reset(new level_runner(lvl_, level_cfg_, return_cfg_));
		// No title over the level (one an earlier test paused with, say):
		// the fixture has no font to draw one in.
		set_scene_title("", 0);
	}
	void TearDown() override
	{
		runner_.reset();
		input::mouse_button_state() = nullptr;
		level::clear_current_level();
		lvl_.reset();
		ObjectTypeFixture::TearDown();
	}
	logged_object_ptr make(const std::string &type, int x, int y)
	{
		const logged_object_ptr obj(new logged_object(type, x, y));
		static_cast<test_support::fixture_level &>(*lvl_).add_character(obj);
		return obj;
	}
	void button(Uint8 type, int x, int y, int b = 1)
	{
		SDL_Event e = {};
		e.type = type;
		e.button.button = static_cast<Uint8>(b);
		e.button.x = static_cast<Uint16>(x);
		e.button.y = static_cast<Uint16>(y);
		runner_->handle_mouse_events(e);
	}
	void motion(int x, int y)
	{
		SDL_Event e = {};
		e.type = SDL_MOUSEMOTION;
		e.motion.x = static_cast<Uint16>(x);
		e.motion.y = static_cast<Uint16>(y);
		runner_->handle_mouse_events(e);
	}
	static void push(const SDL_Event &e)
	{
		SDL_Event copy = e;
		SDL_PushEvent(&copy);
	}
	static void drain()
	{
		SDL_Event e;
		while(SDL_PollEvent(&e)) {
		}
	}

	level_ptr lvl_;
	std::string level_cfg_ = "fixture.cfg", return_cfg_ = "fixture.cfg";
	std::unique_ptr<level_runner> runner_;
	int held_ = 0;
};

TEST_F(PlayCycleGl, OnlyTheLowestSwallowingObjectGetsTheClick)
{
	const logged_object_ptr upper = make("ghost", 100, 100), lower = make("swallower", 100, 100);
	const logged_object_ptr far = make("ghost", 400, 400);
	button(SDL_MOUSEBUTTONDOWN, 110, 110);
	button(SDL_MOUSEBUTTONUP, 110, 110);
	EXPECT_EQ(lower->events(MOUSE_EVENTS), (strings{"mouse_down", "mouse_down*", "mouse_up", "click", "mouse_up*"}));
	EXPECT_EQ(upper->events(MOUSE_EVENTS), (strings{"mouse_down", "mouse_down*", "mouse_up", "mouse_up*"}));
	// Every object of the level hears the starred events.
	EXPECT_EQ(far->events(MOUSE_EVENTS), (strings{"mouse_down*", "mouse_up*"}));
}

TEST_F(PlayCycleGl, APressedMoveIsADragWithoutAClick)
{
	const logged_object_ptr obj = make("ghost", 100, 100);
	motion(105, 105);
	button(SDL_MOUSEBUTTONDOWN, 110, 110);
	held_ = 1;
	motion(112, 112);
	motion(114, 114);
	held_ = 0;
	button(SDL_MOUSEBUTTONUP, 114, 114);
	motion(300, 300);
	EXPECT_EQ(obj->events(MOUSE_EVENTS),
	          (strings{"mouse_enter", "mouse_move", "mouse_move*", "mouse_down", "mouse_down*", "mouse_move",
	                   "mouse_move*", "drag_start", "mouse_move", "mouse_move*", "drag", "mouse_up", "mouse_up*",
	                   "drag_end", "mouse_move*", "mouse_leave"}));
	EXPECT_FALSE(obj->being_dragged());
	EXPECT_EQ(obj->mouse_buttons(), 0);

	// Nothing reaches the objects while paused.
	obj->log.clear();
	runner_->toggle_pause();
	button(SDL_MOUSEBUTTONDOWN, 110, 110);
	EXPECT_TRUE(obj->log.empty());
}

TEST_F(PlayCycleGl, CyclesPublishTheirRecordAndQuitOnTheWindowClosing)
{
	drain();
	EXPECT_TRUE(runner_->play_cycle());
	EXPECT_EQ(runner_->cycle(), 1);
	const performance_data *record = performance_data::current();
	GTEST_ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->cycle, 1);
	EXPECT_EQ(record->cycles_per_second, 50);
	EXPECT_GE(record->delay, 1);

	SDL_Event quit = {};
	quit.type = SDL_QUIT;
	push(quit);
	EXPECT_FALSE(runner_->play_cycle());
	EXPECT_TRUE(runner_->quit());
	EXPECT_TRUE(runner_->done());
	EXPECT_TRUE(runner_->play_level());
}

// The cycle that first places the camera draws the level too: the window
// shows it one cycle sooner.
TEST_F(PlayCycleGl, TheFirstCycleDrawsTheLevel)
{
	file("data/objects/hero.cfg",
	     "{id: 'hero', is_human: true, animation: [{id: 'normal', " + std::string(object_cycle_fixture::CELL) + "}]}");
	const entity_ptr hero(new playable_custom_object(custom_object("hero", 200, 100, true)));
	lvl_->add_player(hero);
	// No title over the level: the fixture has no font to draw one in.
	set_scene_title("", 0);
	drain();
	// A frame long enough that the cycle is never late, whatever the build
	// or the machine's load: a late cycle rightly skips its draw.
	const int frame = preferences::frame_time_millis();
	preferences::set_frame_time_millis(1000);
	const unsigned long before = graphics::draw_call_count();
	EXPECT_TRUE(runner_->play_cycle());
	preferences::set_frame_time_millis(frame);
	EXPECT_TRUE(last_draw_position().init);
	EXPECT_GT(graphics::draw_call_count(), before);
}

// A cycle too late to draw still ages the screen effects by one: a slow
// frame does not stretch a flash.
TEST_F(PlayCycleGl, ASkippedDrawStillAgesTheFlashes)
{
	using graphics::color_transform;
	while(screen_flash_count() != 0) {
		age_screen_effects();
	}
	screen_color_flash(color_transform(255, 0, 0, 255), color_transform(0, 0, 0, 0), 2);
	drain();
	// Past the first cycle's deadline before it starts.
	SDL_Delay(Uint32(preferences::frame_time_millis() + 5));
	const unsigned long before = graphics::draw_call_count();
	EXPECT_TRUE(runner_->play_cycle());
	EXPECT_EQ(graphics::draw_call_count(), before) << "the draw was skipped";
	EXPECT_EQ(screen_flash_count(), 1);
	while(screen_flash_count() != 0) {
		age_screen_effects();
	}
}

TEST_F(PlayCycleGl, ClosingTheWindowRecordsAQuitAtThePlayer)
{
	file("data/objects/hero.cfg",
	     "{id: 'hero', is_human: true, animation: [{id: 'normal', " + std::string(object_cycle_fixture::CELL) + "}]}");
	const entity_ptr hero(new playable_custom_object(custom_object("hero", 200, 100, true)));
	lvl_->add_player(hero);
	prepare_stats_upload();
	take_stats_uploads();
	drain();
	SDL_Event quit = {};
	quit.type = SDL_QUIT;
	push(quit);
	// Uploaded by an upload thread of its own: one that an earlier test ran
	// and ended leaves sending off, which drops what is flushed.
	std::string records;
	for(const variant &doc : test_support::uploaded_documents(1, [&] { EXPECT_FALSE(runner_->play_cycle()); })) {
		records += doc.write_json(true);
	}
	EXPECT_NE(records.find("\"type\": \"quit\""), std::string::npos) << records;
	EXPECT_NE(records.find("\"x\""), std::string::npos) << records;
}

TEST_F(PlayCycleGl, FocusLossPausesOnlyWithAutopause)
{
	const bool autopause = preferences::allow_autopause();
	SDL_Event lost = {};
	lost.type = SDL_ACTIVEEVENT;
	lost.active.gain = 0;
	lost.active.state = SDL_APPINPUTFOCUS;
	for(const bool on : {false, true}) {
		preferences::set_allow_autopause(on);
		drain();
		push(lost);
		runner_->play_cycle();
		EXPECT_EQ(runner_->paused(), on);
	}
	// A paused game stays paused; the cycle count stands still.
	const int cycle = runner_->cycle();
	push(lost);
	runner_->play_cycle();
	EXPECT_TRUE(runner_->paused());
	EXPECT_EQ(runner_->cycle(), cycle);
	preferences::set_allow_autopause(autopause);
}

TEST_F(PlayCycleGl, KeysPauseAndQuickSave)
{
	const test_support::temp_dir dir;
	const std::string old_user_data = preferences::user_data_path();
	preferences::set_preferences_path(dir.path());
	SDL_Event key = {};
	key.type = SDL_KEYDOWN;
	const auto press = [&](SDLKey sym, SDLMod mod) {
		drain();
		key.key.keysym.sym = sym;
		push(key);
		SDL_SetModState(mod);
		runner_->play_cycle();
		SDL_SetModState(KMOD_NONE);
	};
	press(SDLK_p, KMOD_NONE);
	EXPECT_FALSE(runner_->paused());
	press(SDLK_p, KMOD_RCTRL);
	EXPECT_TRUE(runner_->paused());
	press(SDLK_p, KMOD_LCTRL);
	EXPECT_FALSE(runner_->paused());

	press(SDLK_s, KMOD_LCTRL);
	const variant saved = json::parse(sys::read_file(dir.path() + "/save.cfg"), json::JSON_PARSE_PLAIN);
	EXPECT_EQ(saved["id"].as_string(), "fixture.cfg");
	preferences::set_preferences_path(old_user_data);
}

TEST_F(PlayCycleGl, ABackwardFrameRestoresTheNewestBackup)
{
	const logged_object_ptr ghost = make("ghost", 100, 100);
	for(int i = 0; i != 3; ++i) {
		EXPECT_TRUE(runner_->play_cycle());
		lvl_->backup();
	}
	const int cycle = lvl_->cycle();
	// The frame draws no title: the fixture has no bitmap font.
	set_scene_title("", 0);
	runner_->reverse_cycle();
	EXPECT_EQ(lvl_->cycle(), cycle);
	runner_->reverse_cycle();
	EXPECT_EQ(lvl_->cycle(), cycle - 1);
	EXPECT_EQ(lvl_->earliest_backup_cycle(), cycle - 2);
}
} // namespace

namespace
{
// The debug charts count the game's cycles: one a play cycle.
TEST_F(PlayCycleGl, EachCycleAdvancesTheCharts)
{
	drain();
	const int before = debug_console::chart_cycle();
	for(int i = 0; i != 3; ++i) {
		EXPECT_TRUE(runner_->play_cycle());
	}
	EXPECT_EQ(debug_console::chart_cycle(), before + 3);
}

// The chart cycle moves on before the level processes: a sample a handler
// plots belongs to the cycle that plotted it.
TEST_F(PlayCycleGl, APlottedSampleBelongsToItsCycle)
{
	file("data/objects/plotter.cfg", "{id: 'plotter', is_human: true, on_process: \"debug_chart('plotted', 1)\", "
	                                 "animation: [{id: 'normal', " +
	                                     std::string(object_cycle_fixture::CELL) + "}]}");
	lvl_->add_player(entity_ptr(new playable_custom_object(custom_object("plotter", 200, 100, true))));
	set_scene_title("", 0);
	// The chart is drawn with its labels.
	std::filesystem::copy_file(std::string(TARNWICK_TEST_DATA) + "/../../UbuntuMono-R.ttf", "UbuntuMono-R.ttf");
	static font::manager ttf;
	debug_console::reset_charts();
	drain();
	for(int cycle = 0; cycle != 10 && debug_console::charts().empty(); ++cycle) {
		EXPECT_TRUE(runner_->play_cycle());
	}
	const auto plotted = debug_console::charts().find("plotted");
	GTEST_ASSERT_TRUE(plotted != debug_console::charts().end());
	EXPECT_EQ(plotted->second.last_cycle, debug_console::chart_cycle());
	debug_console::reset_charts();
}

// While a message box is up it takes the keys and the game waits; the
// window still closes.
TEST_F(PlayCycleGl, AMessageBoxTakesTheInputButNotTheWindowClosing)
{
	std::filesystem::copy_file(std::string(TARNWICK_TEST_DATA) + "/../../UbuntuMono-R.ttf", "UbuntuMono-R.ttf");
	static font::manager ttf;
	drain();
	message_dialog::show("", nullptr);
	SDL_Event key = {};
	key.type = SDL_KEYDOWN;
	key.key.keysym.sym = SDLK_ESCAPE;
	push(key);
	EXPECT_TRUE(runner_->play_cycle());
	EXPECT_EQ(message_dialog::get(), nullptr);

	// While it is up the level stands still; the runner's cycles go on.
	message_dialog::show("a text to type", nullptr);
	const int level_cycle = lvl_->cycle(), runner_cycle = runner_->cycle();
	EXPECT_TRUE(runner_->play_cycle());
	EXPECT_EQ(lvl_->cycle(), level_cycle);
	EXPECT_EQ(runner_->cycle(), runner_cycle + 1);

	SDL_Event quit = {};
	quit.type = SDL_QUIT;
	push(quit);
	EXPECT_FALSE(runner_->play_cycle());
	EXPECT_TRUE(runner_->quit());
	EXPECT_NE(message_dialog::get(), nullptr);
	message_dialog::clear();
}

// A sound an object plays as it is made starts on a mixer channel within a
// few cycles of the play loop, on SDL's silent driver: the drawn frames hand
// the mixer the sounds that have loaded.
TEST_F(PlayCycleGl, ASoundPlayedOnCreateStartsAChannel)
{
	const bool no_sound = preferences::no_sound(), no_music = preferences::no_music();
	test_support::prepare_sound_folders("");
	test_support::write_wav("sounds/beep.wav", 3000);
	sound::set_sound_volume(1.0f);
	sound::sound_init();
	ASSERT_TRUE(sound::sound_ok());
	const std::string cell = object_cycle_fixture::CELL;
	file("data/objects/hero.cfg", "{id: 'hero', is_human: true, animation: [{id: 'normal', " + cell + "}]}");
	file("data/objects/beeper.cfg",
	     "{id: 'beeper', on_create: \"sound('beep.wav')\", animation: [{id: 'normal', " + cell + "}]}");
	lvl_->add_player(entity_ptr(new playable_custom_object(custom_object("hero", 200, 100, true))));
	make("beeper", 300, 100);
	set_scene_title("", 0);
	drain();
	int playing = 0;
	for(int cycle = 0; cycle != 100 && playing == 0; ++cycle) {
		EXPECT_TRUE(runner_->play_cycle());
		playing = Mix_Playing(-1);
	}
	EXPECT_EQ(playing, 1);
	sound::sound_shutdown();
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
	preferences::set_no_sound(no_sound);
	preferences::set_no_music(no_music);
}
} // namespace
