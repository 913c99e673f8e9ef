// The bundled game "tarnwick" as the engine loads it: its module, the
// documents start-up reads, every object type and level, and a few hundred
// cycles of play with the hero's controls held. Runs from the repository
// root under Xvfb like the engine (textures need the window).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/png_writer.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/gl_window.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_section.hpp"
#include "ingame/draw_scene.hpp"
#include "input/controls.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "level/screen_position.hpp"
#include "object_functions/gui_algorithm.hpp"
#include "object_functions/user_object_functions.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "scenery/water.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/module_loader.hpp"

namespace
{
// The top of the ground row every level stands on: the feet of a
// standing object are on it.
const int GROUND_Y = 512;

variant module_document(const std::string &name)
{
	return json::parse_from_file(module::map_file(name));
}

// The message of the assertion that f fails, or "" when it passes.
template <typename F> std::string failure_of(F f)
{
	assert_recover_scope scope;
	try {
		f();
	} catch(const validation_failure_exception &e) {
		return e.msg;
	}
	return "";
}

int count_of_type(const level &lvl, const std::string &type)
{
	int n = 0;
	for(const entity_ptr &e : lvl.chars()) {
		n += e->get_value("type").as_string() == type;
	}
	return n;
}

int coins_of(const entity &hero)
{
	return hero.get_value("vars").as_callable()->get_value("coins").as_int();
}

entity_ptr first_of_type(const level &lvl, const std::string &type)
{
	for(const entity_ptr &e : lvl.chars()) {
		if(e->get_value("type").as_string() == type) {
			return e;
		}
	}
	return entity_ptr();
}
} // namespace

class BundledGameGl : public testing::Test
{
protected:
	// What start-up does before the first level, once for the suite.
	static void SetUpTestSuite()
	{
		// The game's 800 x 600 window from the start (the area the camera
		// shows and objects are active in), with the texture manager made
		// before it as at start-up.
		GTEST_ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
		gl_window::ensure_texture_manager();
		GTEST_ASSERT_TRUE(gl_window::set_mode(800, 600));
		module::loaded_modules().assign(1, module::core_module());
		module::load("tarnwick");
		graphical_font::init(module_document("data/fonts.cfg"));
		init_custom_object_functions(module_document("data/functions.cfg"));
		tile_map::init(module_document("data/tiles.cfg"));
		const variant gui = module_document("data/gui.cfg");
		gui_section::init(gui);
		framed_gui_element::init(gui);
		reload_level_paths();
	}
	static void TearDownTestSuite()
	{
		level::clear_current_level();
		module::loaded_modules().assign(1, module::core_module());
	}

	void SetUp() override
	{
		keys_ = SDL_GetKeyState(&key_count_);
		std::memset(keys_, 0, key_count_);
	}
	void TearDown() override
	{
		std::memset(keys_, 0, key_count_);
		level::clear_current_level();
	}

	// A level of the game, loaded as the runner loads it and made current.
	level_ptr play(const std::string &name)
	{
		testing::internal::CaptureStderr();
		level_ptr lvl(load_level(name));
		testing::internal::GetCapturedStderr();
		lvl->set_as_current_level();
		last_draw_position() = screen_position();
		// Loading started the controls of a one-player game at its cycle.
		controls::set_delay(0);
		return lvl;
	}

	// n cycles of the level with these controls held (released otherwise).
	void cycles(level &lvl, int n, std::initializer_list<controls::CONTROL_ITEM> held = {})
	{
		for(int i = 0; i != n; ++i) {
			std::memset(keys_, 0, key_count_);
			for(controls::CONTROL_ITEM c : held) {
				keys_[controls::get_keycode(c)] = 1;
			}
			// The level reads the keys into the controls of its cycle; the
			// camera, moved after it as the play cycle does, decides which
			// objects the next cycle processes.
			lvl.process(last_draw_position());
			update_camera(lvl, last_draw_position(), nullptr, false);
		}
	}

	Uint8 *keys_ = nullptr;
	int key_count_ = 0;
};

TEST_F(BundledGameGl, ModuleIsTheTopOfTheStack)
{
	ASSERT_FALSE(module::loaded_modules().empty());
	EXPECT_EQ(module::loaded_modules().front().name, "tarnwick");
	EXPECT_EQ(module::loaded_modules().front().base_path[0], "modules/tarnwick/");
	EXPECT_EQ(module::get_module_pretty_name(), "Tarnwick");
	// Start-up reads these from the module, not the engine's test content.
	for(const char *name : {"module.cfg", "data/difficulty.cfg", "data/music.cfg", "data/fonts.cfg", "data/preload.cfg",
	                        "data/functions.cfg", "data/tiles.cfg", "data/gui.cfg"}) {
		EXPECT_EQ(module::map_file(name), std::string("modules/tarnwick/") + name);
	}
	EXPECT_EQ(get_level_path("titlescreen.cfg"), "modules/tarnwick/data/level/titlescreen.cfg");
}

TEST_F(BundledGameGl, StartUpDocumentsHoldWhatTheEngineAsksFor)
{
	// The fonts the speech dialog, labels, the banner and the frame counter
	// ask for, with every character the game's texts use.
	for(const char *id : {"default", "door_label", "white_outline"}) {
		const const_graphical_font_ptr font = graphical_font::get(id);
		ASSERT_TRUE(font) << id;
		const rect one = font->dimensions("A", 1);
		EXPECT_GT(one.w(), 0) << id;
		EXPECT_GT(one.h(), 0) << id;
		EXPECT_EQ(font->dimensions("coins x 10!", 2).w(), font->dimensions("COINS X 10!", 2).w()) << id;
		EXPECT_EQ(font->dimensions("AB", 2).w(), 2 * font->dimensions("A", 2).w()) << id;
	}
	for(const char *id : {"speech_dialog_top_corner",
	                      "speech_dialog_bottom_corner",
	                      "speech_dialog_top_edge",
	                      "speech_dialog_bottom_edge",
	                      "speech_dialog_side_edge",
	                      "speech_dialog_arrow",
	                      "speech_text_down_arrow",
	                      "cursor",
	                      "achievements_left",
	                      "achievements_right",
	                      "achievements_main",
	                      "checkbox_ticked",
	                      "checkbox_unticked",
	                      "scrollbar-vertical-up-arrow",
	                      "scrollbar-vertical-down-arrow",
	                      "scrollbar-vertical-handle-middle",
	                      "scrollbar-vertical-handle-bottom",
	                      "scrollbar-vertical-handle-top",
	                      "scrollbar-vertical-background",
	                      "slider_side_left",
	                      "slider_side_right",
	                      "slider_middle",
	                      "slider_button"}) {
		EXPECT_EQ(failure_of([&] { gui_section::get(std::string(id)); }), "") << id;
	}
	for(const char *id : {"regular_window", "empty_window", "regular_button", "regular_button_pressed",
	                      "regular_button_focus", "default_button", "default_button_pressed", "default_button_focus"}) {
		EXPECT_TRUE(framed_gui_element::get(id)) << id;
	}
	// Every preload item names something that loads.
	const variant preload = module_document("data/preload.cfg");
	ASSERT_TRUE(preload["preload"].is_list());
	for(const variant &item : preload["preload"].as_list()) {
		const std::string type = item["type"].as_string(), name = item["name"].as_string();
		if(type == "object") {
			EXPECT_TRUE(custom_object_type::get(name)) << name;
		} else {
			EXPECT_EQ(type, "texture");
			EXPECT_TRUE(sys::file_exists(module::map_file("images/" + name))) << name;
		}
	}
	EXPECT_TRUE(module_document("data/music.cfg")["music"].is_list());
	EXPECT_GE(module_document("data/difficulty.cfg")["difficulties"].num_elements(), 1u);
}

TEST_F(BundledGameGl, EveryObjectTypeLoads)
{
	std::vector<std::string> files;
	sys::list_directory("modules/tarnwick/data/objects", &files, nullptr, 0);
	EXPECT_GE(files.size(), 8u);
	for(const std::string &file : files) {
		// Listed with their directory; the id is the bare name.
		const std::string name = file.substr(file.rfind('/') + 1);
		const std::string id = name.substr(0, name.size() - 4);
		EXPECT_EQ(failure_of([&] { EXPECT_TRUE(custom_object_type::get(id)) << id; }), "") << id;
	}
	EXPECT_TRUE(custom_object_type::get("tarnwick_playable")->is_human());
}

TEST_F(BundledGameGl, EveryLevelLoadsWithItsHeroOnTheGroundAndADoorOnward)
{
	for(const std::pair<std::string, std::string> &step :
	    {std::make_pair(std::string("titlescreen.cfg"), std::string("level1.cfg")),
	     std::make_pair(std::string("level1.cfg"), std::string("level2.cfg")),
	     std::make_pair(std::string("level2.cfg"), std::string("titlescreen.cfg"))}) {
		SCOPED_TRACE(step.first);
		const level_ptr lvl = play(step.first);
		ASSERT_TRUE(lvl->player());
		EXPECT_EQ(lvl->player()->get_value("type").as_string(), "tarnwick_playable");
		cycles(*lvl, 50);
		EXPECT_TRUE(lvl->player()->get_value("is_standing").as_bool());
		EXPECT_EQ(lvl->player()->feet_y(), GROUND_Y);
		GTEST_ASSERT_EQ(lvl->portals().size(), 1u);
		EXPECT_EQ(lvl->portals().front().level_dest, step.second);
		EXPECT_EQ(count_of_type(*lvl, "door"), 1);
		// Ground and the level's frame: a tile under the hero's feet and
		// none above the ground at the start.
		EXPECT_TRUE(lvl->solid(lvl->player()->feet_x(), GROUND_Y + 4));
		EXPECT_FALSE(lvl->solid(lvl->player()->feet_x(), GROUND_Y - 8));
	}
}

TEST_F(BundledGameGl, HeroRunsAndJumps)
{
	const level_ptr lvl = play("level1.cfg");
	cycles(*lvl, 20);
	const entity_ptr hero = lvl->player();
	const int x0 = hero->x();
	cycles(*lvl, 60, {controls::CONTROL_RIGHT});
	EXPECT_GT(hero->x() - x0, 150);
	EXPECT_EQ(hero->feet_y(), GROUND_Y);
	EXPECT_EQ(hero->get_value("animation").as_string(), "walk");
	EXPECT_EQ(hero->get_value("facing").as_int(), 1);

	// Released, the hero stops within a second and stands.
	cycles(*lvl, 50);
	const int stopped = hero->x();
	cycles(*lvl, 10);
	EXPECT_EQ(hero->x(), stopped);
	EXPECT_EQ(hero->get_value("animation").as_string(), "stand");

	cycles(*lvl, 1, {controls::CONTROL_JUMP});
	int highest = hero->feet_y();
	for(int i = 0; i != 80; ++i) {
		cycles(*lvl, 1);
		highest = std::min(highest, hero->feet_y());
	}
	// Well over one tile up, and back on the ground.
	EXPECT_LT(highest, GROUND_Y - 48);
	EXPECT_EQ(hero->feet_y(), GROUND_Y);

	// Left runs back.
	const int before = hero->x();
	cycles(*lvl, 30, {controls::CONTROL_LEFT});
	EXPECT_LT(hero->x(), before - 50);
	EXPECT_EQ(hero->get_value("facing").as_int(), -1);
}

TEST_F(BundledGameGl, TouchedCoinIsCountedAndGone)
{
	// The coins over open ground, where the hero can be put beside one.
	const level_ptr lvl = play("level2.cfg");
	cycles(*lvl, 2);
	const entity_ptr hero = lvl->player();
	const int coins = count_of_type(*lvl, "coin");
	GTEST_ASSERT_GT(coins, 3);
	const entity_ptr coin = first_of_type(*lvl, "coin");
	hero->set_pos(coin->x(), coin->y());
	cycles(*lvl, 3);
	EXPECT_EQ(coins_of(*hero), 1);
	EXPECT_EQ(count_of_type(*lvl, "coin"), coins - 1);
	EXPECT_FALSE(lvl->get_entity_by_label(coin->label()));
	// Coins far from the hero stay.
	cycles(*lvl, 20);
	EXPECT_EQ(count_of_type(*lvl, "coin"), coins - 1);
}

TEST_F(BundledGameGl, WalkerTurnsAtTheWall)
{
	const level_ptr lvl = play("level1.cfg");
	const entity_ptr walker = first_of_type(*lvl, "walker");
	ASSERT_TRUE(walker);
	const int start = walker->x();
	int rightmost = start, turned_at = -1;
	for(int i = 0; i != 600 && turned_at < 0; ++i) {
		cycles(*lvl, 1);
		rightmost = std::max(rightmost, walker->x());
		if(walker->get_value("facing").as_int() < 0) {
			turned_at = i;
		}
	}
	GTEST_ASSERT_GE(turned_at, 0) << "the walker never turned";
	// The stone column at x 640 is the wall it met.
	EXPECT_GT(rightmost, start + 150);
	EXPECT_LE(walker->solid_rect().x2(), 640);
	const int x = walker->x();
	cycles(*lvl, 60);
	EXPECT_LT(walker->x(), x - 40);
}

TEST_F(BundledGameGl, HeroWalksThroughTheWalkerAndEndsItFromAbove)
{
	const level_ptr lvl = play("level1.cfg");
	cycles(*lvl, 2);
	const entity_ptr hero = lvl->player(), walker = first_of_type(*lvl, "walker");
	ASSERT_TRUE(walker);
	hero->set_pos(walker->x() + 4, walker->y());
	cycles(*lvl, 10);
	EXPECT_TRUE(first_of_type(*lvl, "walker"));
	EXPECT_EQ(hero->feet_y(), GROUND_Y);

	hero->set_pos(walker->x(), walker->y() - 60);
	hero->set_value("velocity_y", variant(100));
	int lowest_speed = 0;
	for(int i = 0; i != 30; ++i) {
		cycles(*lvl, 1);
		lowest_speed = std::min(lowest_speed, hero->get_value("velocity_y").as_int());
	}
	EXPECT_FALSE(first_of_type(*lvl, "walker"));
	EXPECT_LE(lowest_speed, -700);
}

TEST_F(BundledGameGl, SpringThrowsTheHeroHigh)
{
	const level_ptr lvl = play("level1.cfg");
	cycles(*lvl, 2);
	const entity_ptr hero = lvl->player(), spring = first_of_type(*lvl, "spring");
	ASSERT_TRUE(spring);
	// A hundred pixels before it, long enough for the camera to follow;
	// then dropped onto it from above, already falling.
	hero->set_pos(spring->x() - 100, spring->y());
	cycles(*lvl, 100);
	GTEST_ASSERT_EQ(hero->feet_y(), GROUND_Y);
	hero->set_pos(spring->x(), spring->y() - 80);
	hero->set_value("velocity_y", variant(100));
	int highest = hero->feet_y();
	for(int i = 0; i != 120; ++i) {
		cycles(*lvl, 1);
		highest = std::min(highest, hero->feet_y());
	}
	// Far higher than the hero jumps on its own (about 80 pixels).
	EXPECT_LT(highest, GROUND_Y - 200);
}

TEST_F(BundledGameGl, HeroRunsOffAPlatformAndFalls)
{
	const level_ptr lvl = play("level1.cfg");
	cycles(*lvl, 2);
	const entity_ptr hero = lvl->player();
	// Dropped onto the low platform (cells 9 to 15 of row 12).
	hero->set_pos(10 * 32, 12 * 32 - 100);
	hero->set_value("velocity_y", variant(100));
	cycles(*lvl, 40);
	GTEST_ASSERT_EQ(hero->feet_y(), 12 * 32);
	for(int i = 0; i != 120 && hero->feet_y() != GROUND_Y; ++i) {
		cycles(*lvl, 1, {controls::CONTROL_RIGHT});
	}
	EXPECT_EQ(hero->feet_y(), GROUND_Y);
	EXPECT_GT(hero->x(), 15 * 32);
}

TEST_F(BundledGameGl, SecondLevelHasWaterAndARaft)
{
	const level_ptr lvl = play("level2.cfg");
	ASSERT_TRUE(lvl->get_water());
	EXPECT_TRUE(lvl->is_underwater(rect(600, 520, 32, 32)));
	EXPECT_FALSE(lvl->is_underwater(rect(100, 400, 32, 32)));
	const entity_ptr raft = first_of_type(*lvl, "moving_platform");
	ASSERT_TRUE(raft);
	const int x = raft->x(), y = raft->y();
	cycles(*lvl, 100);
	EXPECT_GT(raft->x(), x + 100);
	EXPECT_EQ(raft->y(), y);
	// Four seconds out and four back, wherever the camera is.
	cycles(*lvl, 300);
	EXPECT_NEAR(raft->x(), x, 4);
}

TEST_F(BundledGameGl, TitleScreenLeadsIntoTheFirstLevel)
{
	const level_ptr lvl = play("titlescreen.cfg");
	EXPECT_EQ(lvl->title(), "Tarnwick");
	EXPECT_TRUE(first_of_type(*lvl, "title_logo"));
	const level::portal *portal = nullptr;
	for(int i = 0; i != 400 && !portal; ++i) {
		cycles(*lvl, 1, {controls::CONTROL_RIGHT});
		portal = lvl->get_portal();
	}
	ASSERT_TRUE(portal) << "the hero never reached the door";
	EXPECT_EQ(portal->level_dest, "level1.cfg");
	// The three coins on the way.
	EXPECT_EQ(coins_of(*lvl->player()), 3);
}

TEST_F(BundledGameGl, FirstLevelOpensASpeechDialogThatLetsTheHeroRun)
{
	const level_ptr lvl = play("level1.cfg");
	EXPECT_TRUE(first_of_type(*lvl, "level_start_speech"));
	cycles(*lvl, 2);
	EXPECT_TRUE(lvl->current_speech_dialog());
	EXPECT_FALSE(first_of_type(*lvl, "level_start_speech"));
	// The game goes on under it: the hero runs.
	const int x = lvl->player()->x();
	cycles(*lvl, 50, {controls::CONTROL_RIGHT});
	EXPECT_GT(lvl->player()->x(), x + 100);
	// Two pages of three and a half seconds each, then none.
	cycles(*lvl, 250);
	EXPECT_TRUE(lvl->current_speech_dialog());
	cycles(*lvl, 100);
	EXPECT_FALSE(lvl->current_speech_dialog());
}

TEST_F(BundledGameGl, HeadsUpDisplayDrawsOverEveryLevel)
{
	for(const char *name : {"titlescreen.cfg", "level1.cfg", "level2.cfg"}) {
		const level_ptr lvl = play(name);
		cycles(*lvl, 2);
		const gui_algorithm_ptr hud = gui_algorithm::get("default");
		ASSERT_TRUE(hud);
		EXPECT_EQ(failure_of([&] { hud->draw(*lvl); }), "") << name;
	}
}

TEST_F(BundledGameGl, DrawnFrameShowsSkyGroundHeroAndDisplay)
{
	const level_ptr lvl = play("level1.cfg");
	cycles(*lvl, 30);
	gl_window::clear_frame();
	draw_scene(*lvl, last_draw_position(), lvl->player().get());
	// The heads-up display over it, as the play loop draws it.
	gui_algorithm::get("default")->draw(*lvl);
	const std::vector<uint32_t> screen = gl_window::read_screen();
	if(const char *dump = std::getenv("TARNWICK_DUMP_FRAME")) {
		(void)save_screenshot(dump, 9);
	}
	const auto rgb = [&](int x, int y) {
		const uint32_t w = screen[size_t(x) + size_t(y) * 800];
		return std::vector<int>{int(w & 0xff), int((w >> 8) & 0xff), int((w >> 16) & 0xff)};
	};
	const int cam_x = last_draw_position().x / 100, cam_y = last_draw_position().y / 100;
	// The sky colour of the meadow background far above everything.
	EXPECT_EQ(rgb(700, 10), (std::vector<int>{0x78, 0xaa, 0xeb}));
	// Grass on the ground row.
	EXPECT_EQ(rgb(200, GROUND_Y - cam_y + 2), (std::vector<int>{88, 170, 60}));
	// The greeting's speech dialog over the bottom of the screen, in the
	// pane colour the dialog fills with.
	EXPECT_EQ(rgb(200, 570), (std::vector<int>{85, 53, 53}));
	// The hero's green cloak in the middle of its frame.
	const entity_ptr hero = lvl->player();
	EXPECT_EQ(rgb(hero->x() - cam_x + 32, hero->y() - cam_y + 40), (std::vector<int>{40, 140, 90}));
	// The coin of the heads-up display in the top-left corner.
	EXPECT_EQ(rgb(4 + 32, 2 + 34), (std::vector<int>{250, 200, 40}));
}
