#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_loop.hpp"
#include "app/level_runner.hpp"
#include "app/level_runner_probe.hpp"
#include "core/decimal.hpp"
#include "core/file_watcher.hpp"
#include "core/preferences.hpp"
#include "editor/editor.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "editor/editor_panel_gui.hpp"
#include "editor/editor_panels.hpp"
#include "editor_dialogs/panel_setup.hpp"
#include "formula/formula_variable_storage.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/font.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_image_fixture.hpp"
#include "gui/gui_section.hpp"
#include "ingame/draw_scene.hpp"
#include "ingame/screen_effects.hpp"
#include "input/controls_wait_timer.hpp"
#include "input/joystick.hpp"
#include "level/level_files.hpp"
#include "level/screen_position.hpp"
#include "net/stats.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_type_fixture.hpp"
#include "objects/player_info.hpp"
#include "support/fixture_level.hpp"
#include "support/uploaded_stats.hpp"
#include "values/json_parser.hpp"

namespace
{
SDL_Event resize_event(int w, int h)
{
	SDL_Event event;
	event.type = SDL_VIDEORESIZE;
	event.resize.w = w;
	event.resize.h = h;
	return event;
}

// Each request from an 800 x 600 window, and the size it gets.
TEST(VideoResize, KeepsTheAspectRatioOrTakesTheRequest)
{
	struct row {
		int w, h;
		bool proportional;
		int want_w, want_h;
	};
	const row rows[] = {
	    {1000, 700, false, 1000, 750}, {801, 600, false, 803, 602}, {640, 600, false, 640, 480},
	    {700, 500, false, 668, 501},   {800, 600, false, 800, 600}, {1000, 700, true, 1000, 700},
	    {0, 0, false, 4, 3},           {5, 0, false, 4, 3},         {0, 0, true, 1, 1},
	};
	for(const row &r : rows) {
		SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
		preferences::set_actual_screen_width(800);
		preferences::set_actual_screen_height(600);
		preferences::set_proportional_resize(r.proportional);
		const point got = video_resize_dimensions(r.w, r.h);
		EXPECT_EQ(got.x, r.want_w);
		EXPECT_EQ(got.y, r.want_h);
	}
	preferences::set_proportional_resize(false);
}

// One pad, holding one button or none.
class one_pad : public joystick_devices
{
public:
	int count() override { return 1; }
	void *open(int) override { return this; }
	void close(void *) override {}
	int num_buttons(void *) override { return 6; }
	bool button(void *, int n) override { return n == held; }
	int axis(void *, int) override { return 0; }
	int num_hats(void *) override { return 0; }
	int hat(void *, int) override { return 0; }
	void update() override {}
	int held = -1;
};

std::string level_text(const std::string &keys)
{
	return "{preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, 1999, 999]" +
	       (keys.empty() ? "" : ", " + keys) + "}";
}

const char *const HERO = "{_addr: '0x1', type: 'hero', x: 100, y: 100, is_human: true, label: 'hero'}";

// A hero type that logs its events, a door with teleport offsets, and the
// levels the runner moves between.
class LevelRunnerGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		// Events earlier tests left unread would reach this test's runner,
		// or fill the queue it waits on.
		SDL_Event event;
		while(SDL_PollEvent(&event)) {
		}
		if(!graphical_font::get("default")) {
			// The scene draws level titles in it.
			graphical_font::init(json::parse("{font: [{id: 'default', texture: 'font_sheet.png', kerning: 0, "
			                                 "chars: [{chars: 'A', rect: [30, 0, 33, 9]}]}]}"));
		}
		type_file("data/objects/hero.cfg", "hero",
		          "no_move_to_standing: true, "
		          "on_window_resize: 'set(vars.size, [width, height])', "
		          "on_enter_level: 'add(vars.entered, 1)', "
		          "on_player_change_on_teleport: 'set(vars.changed_to, new_playable.label)', "
		          "on_player_death: 'add(vars.deaths, 1)', "
		          "on_load_checkpoint: 'add(vars.loaded, 1)', "
		          "on_finish: 'end_game()'");
		type_file("data/objects/door.cfg", "door",
		          "teleport_offset_x: 10, teleport_offset_y: -5, on_player_death: 'add(vars.deaths, 1)'");
		level_file("start.cfg",
		           std::string("id: 'start.cfg', character: [") + HERO +
		               ", {_addr: '0x2', type: 'door', x: 600, y: 300, face_right: false, label: 'door'}]");
		level_file("next.cfg",
		           "id: 'next.cfg', title: 'Next', "
		           "character: [{_addr: '0x1', type: 'door', x: 400, y: 200, face_right: false, label: 'door'}, "
		           "{_addr: '0x2', type: 'door', x: 900, y: 250, face_right: true, label: 'east'}]");
		level_file("saved.cfg", "id: 'saved.cfg', character: [{_addr: '0x1', type: 'hero', x: 700, y: 50, "
		                        "is_human: true, label: 'saved'}]");
		level_file("pair.cfg",
		           "id: 'pair.cfg', character: [{_addr: '0x1', type: 'hero', x: 10, y: 10, is_human: true}, "
		           "{_addr: '0x2', type: 'hero', x: 50, y: 10, is_human: true}]");
		reload_level_paths();
		preferences::set_frame_time_millis(FRAME);
		lvl_.reset(load_quietly("start.cfg"));
		lvl_->set_as_current_level();
		level_cfg_ = "start.cfg";
		prepare_stats_upload();
		take_stats_uploads();
		saved_panels_ = editor_panels::get_factories();
	}
	void TearDown() override
	{
		editor_panels::get_factories() = saved_panels_;
		level::clear_current_level();
		lvl_.reset();
		// Each test opens the editor as the first of a run.
		editor::close_all();
		// A paused runner's title stays until it is replaced.
		set_scene_title("", 0);
		preferences::set_frame_time_millis(20);
		reload_level_paths();
		ObjectTypeFixture::TearDown();
	}
	void level_file(const std::string &name, const std::string &keys) { file("data/level/" + name, level_text(keys)); }
	// The editor's document and panels, the history slider's pieces and the
	// button's font (the repository's, the working directory being the
	// scratch one).
	void editor_documents()
	{
		file("data/editor.cfg", "{tileset: [{category: 'a', type: 'a'}]}");
		editor_dialogs::install_panels();
		editor_panel_gui::load();
		framed_gui_element::init(gui_image_fixture::gui_document());
		static font::manager fonts;
		std::filesystem::copy_file(std::string(TARNWICK_TEST_DATA) + "/../../UbuntuMono-R.ttf", "UbuntuMono-R.ttf");
	}
	// The editor opened over the runner's level, its lines dropped; false
	// when it did not open.
	bool open_the_editor()
	{
		editor_documents();
		testing::internal::CaptureStderr();
		runner_.toggle_editor();
		testing::internal::GetCapturedStderr();
		return runner_.get_editor() != nullptr;
	}
	static level *load_quietly(const std::string &name)
	{
		testing::internal::CaptureStderr();
		level *lvl = load_level(name);
		testing::internal::GetCapturedStderr();
		return lvl;
	}
	entity_ptr hero() const { return lvl_->player(); }
	static variant var(const entity_ptr &e, const std::string &name)
	{
		return static_cast<custom_object &>(*e).vars()->get_value(name);
	}
	// The statistics records of every level since the last call, as text.
	// The statistics recorded since the last call, as an upload thread of
	// its own sends them: one that an earlier test ran and ended leaves
	// sending off, which drops what is flushed.
	static std::string stats_text()
	{
		std::string text;
		for(const variant &doc : test_support::uploaded_documents(1, [] {})) {
			text += doc.write_json(true);
		}
		return text;
	}
	// Takes a forced portal; its stderr is dropped. The time it took in ms.
	int take(level::portal p, bool *ended = nullptr)
	{
		lvl_->force_enter_portal(p);
		const Uint32 start = SDL_GetTicks();
		testing::internal::CaptureStderr();
		const bool end = runner_.take_portal();
		testing::internal::GetCapturedStderr();
		if(ended) {
			*ended = end;
		}
		return int(SDL_GetTicks() - start);
	}
	static level::portal to(const std::string &dest, const std::string &transition = "instant")
	{
		level::portal p;
		p.level_dest = dest;
		p.transition = transition;
		p.dest = point(300, 150);
		return p;
	}

	static const int FRAME = 25;
	level_ptr lvl_;
	std::string level_cfg_, return_cfg_;
	level_runner runner_{lvl_, level_cfg_, return_cfg_};
	editor_panels::factories saved_panels_;
	// With the editor open the play cycle watches files; the watches, made
	// in this test's folder, end with it.
	const sys::filesystem_manager watching_;
};

TEST_F(LevelRunnerGl, PauseTitleHoldsWhilePausedAndFadesAfter)
{
	runner_.toggle_pause();
	EXPECT_TRUE(runner_.paused());
	EXPECT_EQ(scene_title_duration(), INT_MAX);
	runner_.toggle_pause();
	EXPECT_FALSE(runner_.paused());
	EXPECT_EQ(scene_title_duration(), 25);
}

// Without "data/editor.cfg" the editor does not open and play goes on.
TEST_F(LevelRunnerGl, TheEditorWithoutItsDocumentDoesNotOpen)
{
	testing::internal::CaptureStderr();
	runner_.toggle_editor();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("The level editor could not open: "), std::string::npos) << err;
	EXPECT_FALSE(runner_.get_editor());
	EXPECT_EQ(level::current_ptr(), lvl_.get());
	EXPECT_FALSE(runner_.paused());
	runner_.toggle_pause();
	runner_.close_editor();
	EXPECT_FALSE(runner_.paused());
	EXPECT_FALSE(lvl_->editor());
	EXPECT_EQ(scene_title_duration(), 25);
}

// Ctrl+E opens the editor over the running level, then switches between
// play and edit mode; Escape's close gives the window back.
TEST_F(LevelRunnerGl, TheEditorOpensOverTheRunningLevel)
{
	editor_documents();
	const int width = preferences::actual_screen_width();
	testing::internal::CaptureStderr();
	runner_.toggle_editor();
	const std::string err = testing::internal::GetCapturedStderr();
	ASSERT_TRUE(runner_.get_editor()) << err;
	EXPECT_NE(err.find("EDITOR RESOLUTION: 1200,"), std::string::npos) << err;
	EXPECT_EQ(preferences::actual_screen_width(), 1200);
	EXPECT_EQ(runner_.get_editor()->get_level_list().back(), lvl_);
	EXPECT_TRUE(lvl_->editor());
	EXPECT_EQ(level::current_ptr(), lvl_.get());
	EXPECT_FALSE(runner_.paused());

	EXPECT_FALSE(runner_.history_slider());
	testing::internal::CaptureStderr();
	runner_.toggle_editor();
	EXPECT_TRUE(runner_.paused());
	// Paused in the editor: the history slider with its "Trails" button.
	// Beside the menu bar's buttons (the menus, "Scripts" the last of them,
	// and the code button), none of them covered.
	ASSERT_TRUE(runner_.history_slider());
	const editor_menu_dialog &bar = runner_.get_editor()->menu_dialog();
	ASSERT_TRUE(bar.code_button());
	EXPECT_GT(bar.items_right(), bar.code_button()->x());
	EXPECT_GE(runner_.history_slider()->x(), bar.items_right());
	EXPECT_EQ(runner_.history_slider()->y(), 4);
	ASSERT_TRUE(runner_.history_button());
	EXPECT_EQ(runner_.history_button()->x(), runner_.history_slider()->x() + runner_.history_slider()->width());
	runner_.toggle_history_trails();
	EXPECT_FALSE(runner_.history_trails().empty());
	runner_.toggle_editor();
	EXPECT_FALSE(runner_.paused());
	EXPECT_FALSE(runner_.history_slider());
	EXPECT_TRUE(runner_.history_trails().empty());
	runner_.close_editor();
	testing::internal::GetCapturedStderr();
	EXPECT_FALSE(runner_.get_editor());
	EXPECT_FALSE(lvl_->editor());
	EXPECT_EQ(preferences::actual_screen_width(), width);
}

// Paused in the editor, the history slider steps the level back through its
// backups and forward again by playing the cycles over; a level without a
// player starts in the editor, paused.
TEST_F(LevelRunnerGl, HistorySliderAndThePlayerlessStart)
{
	editor_documents();
	testing::internal::CaptureStderr();
	runner_.toggle_editor();
	ASSERT_TRUE(runner_.get_editor());
	runner_.toggle_editor();
	ASSERT_TRUE(runner_.paused());
	// Twelve cycles of play with their backups, as the game loop keeps them.
	for(int i = 0; i != 12; ++i) {
		controls::read_local_controls();
		lvl_->process(last_draw_position());
		lvl_->backup();
	}
	const int present = lvl_->cycle();
	const int first = lvl_->earliest_backup_cycle();
	ASSERT_LT(first, present);
	runner_.on_history_change(0.0);
	EXPECT_EQ(lvl_->cycle(), first);
	// The right end is the newest cycle of the controls' record.
	runner_.on_history_change(1.0);
	EXPECT_GE(lvl_->cycle(), present);
	EXPECT_EQ(lvl_->cycle(), controls::num_local_cycles());
	runner_.close_editor();
	testing::internal::GetCapturedStderr();

	// "next.cfg" has no player.
	level_ptr playerless(load_quietly("next.cfg"));
	std::string cfg = "next.cfg", back;
	level_runner runner(playerless, cfg, back);
	SDL_Event quit;
	quit.type = SDL_QUIT;
	SDL_PushEvent(&quit);
	testing::internal::CaptureStderr();
	runner.play_level();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(runner.get_editor()) << err;
	EXPECT_TRUE(runner.paused());
	EXPECT_EQ(err.find("HAS NO PLAYER"), std::string::npos) << err;
	runner.close_editor();
	level::clear_current_level();
	lvl_->set_as_current_level();
}

TEST_F(LevelRunnerGl, PauseMenuResults)
{
	struct row {
		PAUSE_GAME_RESULT result;
		bool with_player, done, quit, quit_record;
		const char *return_cfg;
	};
	const row rows[] = {
	    {PAUSE_GAME_EXIT, true, true, true, true, ""},
	    {PAUSE_GAME_EXIT, false, true, true, false, ""},
	    {PAUSE_GAME_TITLESCREEN, true, true, false, false, "titlescreen.cfg"},
	    {PAUSE_GAME_RESUME, true, false, false, false, ""},
	};
	for(const row &r : rows) {
		SCOPED_TRACE(int(r.result));
		level_ptr lvl(load_quietly(r.with_player ? "start.cfg" : "next.cfg"));
		lvl->set_as_current_level();
		std::string cfg, back;
		level_runner runner(lvl, cfg, back);
		runner.handle_pause_game_result(r.result);
		EXPECT_EQ(runner.done(), r.done);
		EXPECT_EQ(runner.quit(), r.quit);
		EXPECT_EQ(back, r.return_cfg);
		const std::string records = stats_text();
		EXPECT_EQ(records.find("\"quit\"") != std::string::npos, r.quit_record) << records;
		if(r.quit_record) {
			EXPECT_NE(records.find("\"x\""), std::string::npos) << records;
		}
	}
}

TEST_F(LevelRunnerGl, CurrentRunnerNestsAndRestores)
{
	EXPECT_EQ(level_runner::get_current(), nullptr);
	{
		const level_runner::current_scope outer(runner_);
		EXPECT_EQ(level_runner::get_current(), &runner_);
		std::string cfg, back;
		level_runner inner(lvl_, cfg, back);
		try {
			const level_runner::current_scope scope(inner);
			EXPECT_EQ(level_runner::get_current(), &inner);
			throw multiplayer_exception();
		} catch(const multiplayer_exception &) {
		}
		EXPECT_EQ(level_runner::get_current(), &runner_);
	}
	EXPECT_EQ(level_runner::get_current(), nullptr);
}

// Waits for remote controls before the run do not count against its
// schedule.
TEST_F(LevelRunnerGl, ScheduleStartsAfterEarlierWaits)
{
	{
		const controls_wait_timer wait;
		SDL_Delay(20);
	}
	std::string cfg, back;
	level_runner runner(lvl_, cfg, back);
	EXPECT_EQ(level_runner_probe::pause_time(runner), -controls_wait_timer::total_millis());
	EXPECT_LE(level_runner_probe::pause_time(runner), -10);
}

TEST_F(LevelRunnerGl, WindowResizeTellsThePlayer)
{
	runner_.on_window_resize(resize_event(1000, 750));
	EXPECT_EQ(var(hero(), "size"), json::parse("[1000, 750]"));

	level_ptr empty(load_quietly("next.cfg"));
	std::string cfg, back;
	level_runner runner(empty, cfg, back);
	runner.on_window_resize(resize_event(640, 480));
}

// Each transition name: the time one portal takes, in frames. Flip folds
// the old level and unfolds the new one; fade and the iris (for any name
// not known, a misspelling included) run the way out only.
TEST_F(LevelRunnerGl, TransitionFramesByName)
{
	struct row {
		const char *name;
		int min_frames, max_frames;
	};
	const row rows[] = {{"instant", 0, 20}, {"fade", 21, 41}, {"flip", 42, 80}, {"fdae", 21, 41}, {"", 21, 41}};
	for(const row &r : rows) {
		SCOPED_TRACE(r.name);
		lvl_.reset(load_quietly("start.cfg"));
		lvl_->set_as_current_level();
		bool ended = false;
		const int ms = take(to("next.cfg", r.name), &ended);
		EXPECT_TRUE(ended);
		EXPECT_EQ(lvl_->id(), "next.cfg");
		EXPECT_EQ(level_cfg_, "next.cfg");
		// The clock counts whole milliseconds: the time may read up to one
		// short of the frames it took, never half a frame.
		EXPECT_GE(ms, r.min_frames * FRAME - FRAME / 2);
		EXPECT_LT(ms, (r.max_frames + 1) * FRAME);
	}
}

TEST_F(LevelRunnerGl, LevelChangeMovesThePlayerAndTellsIt)
{
	const entity_ptr h = hero();
	take(to("next.cfg"));
	EXPECT_EQ(lvl_->player(), h);
	EXPECT_EQ(h->x(), 300);
	EXPECT_EQ(h->y(), 150);
	EXPECT_EQ(var(h, "entered"), variant(1));
	EXPECT_EQ(level::current_ptr(), lvl_.get());
	EXPECT_EQ(scene_title_duration(), 150);
	EXPECT_FALSE(runner_.done());
}

// The waiting room of a networked start is seen from a camera of its own,
// and it is its player's current level from the start.
TEST_F(LevelRunnerGl, TheWaitingRoomStartsAfreshAndIsItsPlayersLevel)
{
	level_file("waiting-room.cfg", std::string("id: 'waiting-room.cfg', character: [") + HERO + "]");
	reload_level_paths();
	screen_position &camera = last_draw_position();
	camera.init = true;
	camera.x = 123400;
	camera.focus_x = 1234;
	testing::internal::CaptureStderr();
	const level_ptr waiting = open_waiting_room();
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(level::current_ptr(), waiting.get());
	EXPECT_FALSE(camera.init);
	EXPECT_EQ(camera.x, 0);
	EXPECT_EQ(camera.focus_x, 0);
	GTEST_ASSERT_TRUE(waiting->player());
	EXPECT_EQ(waiting->player()->is_human()->current_level(), "waiting-room.cfg");

	// A waiting room without a player (a module's own) opens as well.
	level_file("waiting-room.cfg", "id: 'waiting-room.cfg', character: []");
	reload_level_paths();
	testing::internal::CaptureStderr();
	const level_ptr empty = open_waiting_room();
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(level::current_ptr(), empty.get());
	EXPECT_FALSE(empty->player());
}

// A level with objects for difficulty 0 alone and for 4 and up: a player
// who comes in by a portal finds those of its own difficulty.
TEST_F(LevelRunnerGl, APortalBringsThePlayerToTheObjectsOfItsDifficulty)
{
	level_file("ranked.cfg", "id: 'ranked.cfg', character: ["
	                         "{_addr: '0x1', type: 'door', x: 400, y: 200, label: 'easy', max_difficulty: 0}, "
	                         "{_addr: '0x2', type: 'door', x: 500, y: 200, label: 'hard', min_difficulty: 4}, "
	                         "{_addr: '0x3', type: 'door', x: 600, y: 200, label: 'any'}]");
	reload_level_paths();
	struct row {
		int difficulty;
		std::vector<std::string> labels;
	};
	const row rows[] = {{0, {"any", "easy"}}, {2, {"any"}}, {4, {"any", "hard"}}, {6, {"any", "hard"}}};
	for(const row &r : rows) {
		SCOPED_TRACE(r.difficulty);
		const entity_ptr h = hero();
		h->set_value("difficulty", variant(r.difficulty));
		take(to("ranked.cfg"));
		EXPECT_EQ(lvl_->id(), "ranked.cfg");
		EXPECT_EQ(lvl_->player(), h);
		std::vector<std::string> labels;
		for(const entity_ptr &e : lvl_->get_chars()) {
			if(e != h) {
				labels.push_back(e->label());
			}
		}
		std::sort(labels.begin(), labels.end());
		EXPECT_EQ(labels, r.labels);
	}
}

// Where the player lands: the label's object with its teleport offset (the
// object faces left, so 10 pixels to its left), unless an edge text is given.
TEST_F(LevelRunnerGl, DestinationLabelAndEdgeTexts)
{
	struct row {
		const char *label, *edge;
		int x, y;
	};
	// x -1: the right edge less 128.
	const row rows[] = {{"door", "", 390, 195},
	                    {"east", "", 910, 245},
	                    {"nobody", "", 300, 150},
	                    {"door", "left", 32, -1},
	                    {"door", "right", -1, -1}};
	for(const row &r : rows) {
		SCOPED_TRACE(std::string(r.label) + "/" + r.edge);
		lvl_.reset(load_quietly("start.cfg"));
		lvl_->set_as_current_level();
		const entity_ptr h = hero();
		level::portal p = to("next.cfg");
		p.dest_label = r.label;
		p.dest_str = r.edge;
		take(p);
		EXPECT_EQ(h->x(), r.x >= 0 ? r.x : lvl_->boundaries().x2() - 128);
		if(r.y >= 0) {
			EXPECT_EQ(h->y(), r.y);
		}
	}
}

// A portal to a level that fails a check while it is built, or that no
// module holds, is reported once and not taken: the player stays where it
// is and the run goes on (ending it would start the level with the portal
// again, and again).
TEST_F(LevelRunnerGl, PortalToALevelThatFailsLeavesThePlayerWhereItIs)
{
	level_file("broken.cfg", "id: 'broken.cfg', dimensions: [0, 0, 2147483647, 10]");
	reload_level_paths();
	const level *before = lvl_.get();
	const std::string level_file_before = level_cfg_;
	for(const char *dest : {"broken.cfg", "nowhere.cfg"}) {
		for(int attempt = 0; attempt != 2; ++attempt) {
			lvl_->force_enter_portal(to(dest));
			testing::internal::CaptureStderr();
			const bool took = runner_.take_portal();
			const std::string err = testing::internal::GetCapturedStderr();
			EXPECT_FALSE(took) << dest;
			EXPECT_FALSE(runner_.done()) << dest;
			EXPECT_EQ(lvl_.get(), before) << dest;
			EXPECT_EQ(level_cfg_, level_file_before) << dest;
			if(attempt == 1) {
				EXPECT_EQ(err, "") << dest;
			} else if(std::string(dest) == "broken.cfg") {
				EXPECT_NE(std::string::npos, err.find("ERROR LOADING LEVEL broken.cfg: ")) << err;
				EXPECT_NE(std::string::npos, err.find("PORTAL TO broken.cfg NOT TAKEN: THE PLAYER STAYS IN ")) << err;
			} else {
				EXPECT_NE(std::string::npos, err.find("PORTAL TO nowhere.cfg NOT TAKEN: NO SUCH LEVEL IN THE MODULES"))
				    << err;
			}
		}
	}
}

TEST_F(LevelRunnerGl, SavedGameLeavesThePlayerOut)
{
	const entity_ptr h = hero();
	level::portal p = to("next.cfg");
	p.saved_game = true;
	p.level_dest = "saved.cfg";
	take(p);
	EXPECT_EQ(lvl_->id(), "saved.cfg");
	GTEST_ASSERT_TRUE(lvl_->player());
	EXPECT_EQ(lvl_->player()->label(), "saved");
	EXPECT_FALSE(lvl_->has_character(*h));
	EXPECT_TRUE(var(h, "entered").is_null());
	EXPECT_EQ(h->x(), 100);
}

// Inside the level: the label's object at -150 hundredths is at pixel -2;
// no "enter_level", and the cycle goes on.
TEST_F(LevelRunnerGl, TeleportInsideTheLevel)
{
	const entity_ptr h = hero();
	lvl_->get_entity_by_label("door")->set_centi_x(-150);
	const level *before = lvl_.get();
	level::portal p = to("");
	p.dest_label = "door";
	bool ended = true;
	take(p, &ended);
	EXPECT_FALSE(ended);
	EXPECT_EQ(lvl_.get(), before);
	EXPECT_EQ(level_cfg_, "");
	EXPECT_EQ(h->x(), -12);
	EXPECT_EQ(h->y(), 295);
	EXPECT_TRUE(var(h, "entered").is_null());
}

TEST_F(LevelRunnerGl, NewPlayableTakesOverOnTeleport)
{
	const entity_ptr h = hero();
	const level_ptr pair(load_quietly("pair.cfg"));
	level::portal p = to("");
	p.new_playable = pair->players()[1];
	p.new_playable->set_label("twin");
	take(p);
	EXPECT_EQ(var(h, "changed_to"), variant("twin"));
	EXPECT_EQ(lvl_->player(), p.new_playable);
	EXPECT_EQ(p.new_playable->x(), 300);
}

TEST_F(LevelRunnerGl, AnotherNumberOfSlotsEndsTheRun)
{
	lvl_->force_enter_portal(to("pair.cfg"));
	testing::internal::CaptureStderr();
	EXPECT_THROW(runner_.take_portal(), multiplayer_exception);
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(runner_.done());
	EXPECT_EQ(lvl_->id(), "pair.cfg");
	EXPECT_EQ(level_cfg_, "pair.cfg");
}

// Dead at cycle 100: the restart comes in the cycle where the count is 130,
// in a fresh copy of the restore point's level.
TEST_F(LevelRunnerGl, DeathRestartsThirtyCyclesLater)
{
	const entity_ptr h = hero(), door = lvl_->get_entity_by_label("door");
	h->save_checkpoint();
	h->set_value("hitpoints", variant(0));
	const level *dead_level = lvl_.get();
	int restarted_at = -1;
	testing::internal::CaptureStderr();
	for(level_runner_probe::cycle(runner_) = 100; level_runner_probe::cycle(runner_) <= 140;
	    ++level_runner_probe::cycle(runner_)) {
		EXPECT_TRUE(runner_.handle_death_and_restart());
		if(level_runner_probe::cycle(runner_) == 100) {
			EXPECT_EQ(runner_.die_at(), 100);
		}
		if(restarted_at < 0 && lvl_.get() != dead_level) {
			restarted_at = runner_.cycle();
		}
	}
	const std::string said = testing::internal::GetCapturedStderr();
	// The death is reported once, when it is noticed, with the hero's
	// midpoint (a hero with no frame is a point).
	EXPECT_EQ(said.find("PLAYER DIES IN start.cfg AT 100,100\n"), 0u) << said;
	EXPECT_EQ(said.rfind("PLAYER DIES IN "), 0u) << said;
	EXPECT_EQ(restarted_at, 130);
	EXPECT_EQ(runner_.die_at(), -1);
	EXPECT_EQ(var(door, "deaths"), variant(1));
	EXPECT_EQ(lvl_->id(), "start.cfg");
	const entity_ptr back = lvl_->player();
	GTEST_ASSERT_TRUE(back);
	EXPECT_NE(back, h);
	EXPECT_EQ(var(back, "loaded"), variant(1));
	EXPECT_TRUE(back->saved_checkpoint());
	EXPECT_EQ(level::current_ptr(), lvl_.get());
	EXPECT_NE(stats_text().find("\"die\""), std::string::npos);
}

TEST_F(LevelRunnerGl, DeathWithoutRestorePointEndsTheRun)
{
	hero()->set_value("hitpoints", variant(0));
	level_runner_probe::cycle(runner_) = 10;
	EXPECT_TRUE(runner_.handle_death_and_restart());
	level_runner_probe::cycle(runner_) = 40;
	EXPECT_FALSE(runner_.handle_death_and_restart());
}

// The level loop gives the player a restore point at the level's start, so
// that a death with no script checkpoint restarts the level with the fade
// and "load_checkpoint"; an autosave makes none, and such a death ends the
// run.
TEST_F(LevelRunnerGl, LevelLoopRestorePoint)
{
	for(const bool autosave : {false, true}) {
		SCOPED_TRACE(autosave ? "autosave.cfg" : "start.cfg");
		lvl_.reset(load_quietly("start.cfg"));
		lvl_->set_as_current_level();
		const entity_ptr h = hero();
		set_up_level_for_play(*lvl_, autosave ? "autosave.cfg" : "start.cfg");
		EXPECT_EQ(bool(h->saved_checkpoint()), !autosave);
		h->set_value("hitpoints", variant(0));
		level_runner_probe::cycle(runner_) = 10;
		EXPECT_TRUE(runner_.handle_death_and_restart());
		level_runner_probe::cycle(runner_) = 40;
		const Uint32 start = SDL_GetTicks();
		testing::internal::CaptureStderr();
		const bool goes_on = runner_.handle_death_and_restart();
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(goes_on, !autosave);
		if(autosave) {
			continue;
		}
		// The fade out runs its frames before the level comes back.
		EXPECT_GE(int(SDL_GetTicks() - start), 20 * FRAME);
		const entity_ptr back = lvl_->player();
		GTEST_ASSERT_TRUE(back);
		EXPECT_NE(back, h);
		EXPECT_EQ(lvl_->id(), "start.cfg");
		EXPECT_EQ(var(back, "loaded"), variant(1));
	}
}

// A level whose player can be taken away, as a death handler might.
class vanishing_player_level : public test_support::fixture_level
{
public:
	vanishing_player_level() : fixture_level(rect(0, 0, 1000, 1000)) {}
	entity_ptr player() const override { return gone ? entity_ptr() : fixture_level::player(); }
	bool gone = false;
};

TEST_F(LevelRunnerGl, RestartWithThePlayerGoneEndsTheRun)
{
	const entity_ptr h = hero();
	h->save_checkpoint();
	h->set_value("hitpoints", variant(0));
	boost::intrusive_ptr<vanishing_player_level> vanishing(new vanishing_player_level);
	vanishing->add_player(h);
	lvl_ = vanishing;
	level_runner_probe::cycle(runner_) = 10;
	EXPECT_TRUE(runner_.handle_death_and_restart());
	EXPECT_EQ(runner_.die_at(), 10);
	vanishing->gone = true;
	level_runner_probe::cycle(runner_) = 40;
	EXPECT_FALSE(runner_.handle_death_and_restart());
	EXPECT_EQ(lvl_.get(), vanishing.get());
}

TEST_F(LevelRunnerGl, TwoPlayerDeathStartsNoTimer)
{
	lvl_.reset(load_quietly("pair.cfg"));
	lvl_->player()->set_value("hitpoints", variant(0));
	level_runner_probe::cycle(runner_) = 5;
	EXPECT_TRUE(runner_.handle_death_and_restart());
	EXPECT_EQ(runner_.die_at(), -1);
}

// end_game() from a script marks the level; the screen then waits for a key
// (ending the run) or the window closing (which also quits).
TEST_F(LevelRunnerGl, EndOfGameScreen)
{
	// The text is drawn in the engine's font, which lies at the repository
	// root.
	std::filesystem::copy_file(std::string(TARNWICK_TEST_DATA) + "/../../UbuntuMono-R.ttf", "UbuntuMono-R.ttf");
	const font::manager ttf;
	EXPECT_FALSE(runner_.handle_end_game());
	hero()->handle_event("finish");
	GTEST_ASSERT_TRUE(lvl_->end_game());

	one_pad pad;
	const bool use_joystick = preferences::use_joystick();
	preferences::set_use_joystick(true);
	set_joystick_devices(&pad);
	testing::internal::CaptureStderr();
	joystick_init();
	testing::internal::GetCapturedStderr();
	// Closing the window ends the run as a key press does, without quitting.
	struct row {
		Uint8 type; // 0: none, button 5 is held
	};
	for(const row &r : {row{SDL_KEYDOWN}, row{SDL_QUIT}, row{0}}) {
		SCOPED_TRACE(int(r.type));
		std::string cfg, back;
		level_runner runner(lvl_, cfg, back);
		SDL_Event event = {};
		event.type = r.type;
		if(r.type) {
			GTEST_ASSERT_EQ(SDL_PushEvent(&event), 0);
		}
		pad.held = r.type == 0 ? 5 : -1;
		const Uint32 start = SDL_GetTicks();
		EXPECT_TRUE(runner.handle_end_game());
		EXPECT_GE(SDL_GetTicks() - start, Uint32(21 * FRAME + 19 * 40));
		EXPECT_TRUE(runner.done());
		EXPECT_FALSE(runner.quit());
		if(r.type == SDL_KEYDOWN) {
			// The last frame shown, white text on black (the test server's
			// swap copies, so the back buffer holds it too).
			const std::vector<uint32_t> shown = gl_window::read_screen();
			int white = 0;
			for(const uint32_t word : shown) {
				white += (word & 0xff) > 200;
			}
			EXPECT_GT(white, 50);
			EXPECT_EQ(shown[0] & 0xffffff, 0u);
			EXPECT_EQ(shown.back() & 0xffffff, 0u);
		}
	}
	joystick_shutdown();
	set_joystick_devices(nullptr);
	preferences::set_use_joystick(use_joystick);
}
// --- With the editor open. These open editors, which live for the rest of
// the run: the one-process run leaves them out.

// A death behind the editor is noticed once; 30 cycles later the level starts
// again from the editor's copy, with a live player. A death seen in the first
// cycle too.
TEST_F(LevelRunnerGl, WithTheEditorADeathRestartsThePlayingLevelOnce)
{
	ASSERT_TRUE(open_the_editor());
	const level *playing = lvl_.get();
	for(const int first : {100, 0}) {
		SCOPED_TRACE(first);
		const entity_ptr dead = hero();
		dead->set_value("hitpoints", variant(0));
		testing::internal::CaptureStderr();
		for(level_runner_probe::cycle(runner_) = first; level_runner_probe::cycle(runner_) <= first + 40;
		    ++level_runner_probe::cycle(runner_)) {
			EXPECT_TRUE(runner_.handle_death_and_restart());
		}
		const std::string said = testing::internal::GetCapturedStderr();
		EXPECT_EQ(said.find("PLAYER DIES IN start.cfg"), 0u) << said;
		EXPECT_EQ(said.rfind("PLAYER DIES IN "), 0u) << said;
		EXPECT_EQ(runner_.die_at(), -1);
		EXPECT_EQ(lvl_.get(), playing);
		GTEST_ASSERT_TRUE(hero());
		EXPECT_NE(hero(), dead);
		EXPECT_GT(hero()->hitpoints(), 0);
		EXPECT_FALSE(last_draw_position().init);
	}
	runner_.close_editor();
}

// A portal taken while editing moves the editor to the new level: edits go
// to the level that runs.
TEST_F(LevelRunnerGl, WithTheEditorAPortalTakesTheEditorAlong)
{
	ASSERT_TRUE(open_the_editor());
	take(to("next.cfg"));
	EXPECT_EQ(lvl_->id(), "next.cfg");
	const editor *moved = runner_.get_editor();
	GTEST_ASSERT_TRUE(moved);
	EXPECT_EQ(moved->filename(), "next.cfg");
	EXPECT_EQ(moved->get_level_list().back(), lvl_);
	EXPECT_TRUE(lvl_->editor());
	EXPECT_EQ(level::current_ptr(), lvl_.get());
	testing::internal::CaptureStderr();
	runner_.close_editor();
	testing::internal::GetCapturedStderr();
}

// A level the editor asks for (opened from its menu) is played and edited in
// the runner's place, with its title on the screen.
TEST_F(LevelRunnerGl, WithTheEditorALevelItAsksForComesWithItsTitle)
{
	ASSERT_TRUE(open_the_editor());
	set_scene_title("", 0);
	runner_.get_editor()->request_level("next.cfg");
	testing::internal::CaptureStderr();
	runner_.follow_editor_request();
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(lvl_->id(), "next.cfg");
	GTEST_ASSERT_TRUE(runner_.get_editor());
	EXPECT_EQ(runner_.get_editor()->get_level_list().back(), lvl_);
	EXPECT_EQ(scene_title_duration(), 150);
	runner_.close_editor();
}

// Ctrl+R starts the playing level again around the player as it is;
// Ctrl+Alt+R starts the player again too, and the camera finds it anew.
TEST_F(LevelRunnerGl, WithTheEditorCtrlRKeepsThePlayerAndCtrlAltRDoesNot)
{
	ASSERT_TRUE(open_the_editor());
	SDL_Event key = {};
	key.type = SDL_KEYDOWN;
	key.key.keysym.sym = SDLK_r;
	bool should_pause = false;
	const entity_ptr h = hero();
	last_draw_position().init = true;
	SDL_SetModState(KMOD_LCTRL);
	runner_.handle_play_event(key, should_pause);
	EXPECT_EQ(hero(), h);
	EXPECT_TRUE(last_draw_position().init);
	SDL_SetModState(SDLMod(KMOD_LCTRL | KMOD_LALT));
	runner_.handle_play_event(key, should_pause);
	SDL_SetModState(KMOD_NONE);
	GTEST_ASSERT_TRUE(hero());
	EXPECT_NE(hero(), h);
	EXPECT_FALSE(last_draw_position().init);
	EXPECT_FALSE(should_pause);
	runner_.close_editor();
}

// Editing draws the level whatever it holds: one without a player (as File
// > New makes) opens paused in the editor, also with --edit, and is drawn
// where the editor's camera is. The level's "zoom" follows the editor's,
// and so does the camera's.
TEST_F(LevelRunnerGl, WithTheEditorALevelWithoutPlayerIsDrawnAtTheEditorsZoom)
{
	editor_documents();
	level_ptr playerless(load_quietly("next.cfg"));
	std::string cfg = "next.cfg", back;
	level_runner runner(playerless, cfg, back);
	last_draw_position() = screen_position();
	SDL_Event quit = {};
	quit.type = SDL_QUIT;
	SDL_PushEvent(&quit);
	const int drawn = level::draw_count();
	preferences::set_edit_on_start(true);
	testing::internal::CaptureStderr();
	runner.play_level();
	testing::internal::GetCapturedStderr();
	preferences::set_edit_on_start(false);
	EXPECT_TRUE(runner.get_editor());
	EXPECT_TRUE(runner.paused());
	EXPECT_GT(level::draw_count(), drawn);
	EXPECT_TRUE(last_draw_position().init);
	runner.close_editor();
	level::clear_current_level();
	lvl_->set_as_current_level();

	testing::internal::CaptureStderr();
	runner_.toggle_editor();
	runner_.toggle_editor();
	ASSERT_TRUE(runner_.get_editor());
	ASSERT_TRUE(runner_.paused());
	runner_.get_editor()->zoom_out();
	const float before = last_draw_position().zoom;
	// A cycle that ends past its time skips its frame: on a busy machine
	// the first may.
	const int drawn_before = level::draw_count();
	for(int n = 0; n != 10 && level::draw_count() == drawn_before; ++n) {
		EXPECT_TRUE(runner_.play_cycle());
	}
	testing::internal::GetCapturedStderr();
	EXPECT_GT(level::draw_count(), drawn_before);
	EXPECT_EQ(lvl_->zoom_level(), decimal::from_int(1) / decimal::from_int(runner_.get_editor()->zoom()));
	EXPECT_LT(last_draw_position().zoom, before);
	runner_.close_editor();
	EXPECT_EQ(lvl_->zoom_level(), decimal::from_int(1));
}

// With the editor open the play loop follows the files on disk: an edited
// object type moves the running objects to the new type within a second.
TEST_F(LevelRunnerGl, WithTheEditorAnEditedTypeReloads)
{
	editor_documents();
	testing::internal::CaptureStderr();
	runner_.toggle_editor();
	ASSERT_TRUE(runner_.get_editor());
	const entity_ptr h = hero();
	const const_custom_object_type_ptr first = h->type();
	// The first cycle watches the documents of the types in use.
	EXPECT_TRUE(runner_.play_cycle());
	type_file("data/objects/hero.cfg", "hero", "hitpoints: 7");
	const Uint32 written = SDL_GetTicks();
	while(h->type() == first && SDL_GetTicks() - written < 3000) {
		EXPECT_TRUE(runner_.play_cycle());
	}
	const Uint32 took = SDL_GetTicks() - written;
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(h->type(), first) << err;
	EXPECT_EQ(h->type()->hitpoints(), 7);
	EXPECT_LT(took, 1000u);
	EXPECT_NE(err.find("RELOAD OBJECT: hero -> "), std::string::npos) << err;
	runner_.close_editor();
}
} // namespace
