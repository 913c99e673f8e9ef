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
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/level_runner.hpp"
#include "app/level_runner_probe.hpp"
#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/png_writer.hpp"
#include "core/preferences.hpp"
#include "core/string_utils.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/font.hpp"
#include "graphics/gl_window.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_section.hpp"
#include "ingame/draw_scene.hpp"
#include "ingame/screen_effects.hpp"
#include "ingame/speech_dialog.hpp"
#include "input/controls.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "level/screen_position.hpp"
#include "net/stats.hpp"
#include "object_functions/gui_algorithm.hpp"
#include "object_functions/user_object_functions.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/editor_variable_info.hpp"
#include "scenery/water.hpp"
#include "support/bundled_game.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/module_loader.hpp"

namespace
{
// The top of the ground row every level stands on: the feet of a
// standing object are on it.
const int GROUND_Y = 512;

using bundled_game::module_document;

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
		// The game's 800 x 600 window from the start: the area the camera
		// shows and objects are active in.
		bundled_game::load();
		// The TrueType text of the cave's sign, open as start-up opens it.
		static font::manager ttf;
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
		// The level reads the keys into the controls of its cycle; the
		// camera, moved after it as the play cycle does, decides which
		// objects the next cycle processes.
		for(int i = 0; i != n; ++i) {
			hold(lvl, std::vector<controls::CONTROL_ITEM>(held));
		}
	}

	// One cycle with these controls held.
	void hold(level &lvl, const std::vector<controls::CONTROL_ITEM> &held)
	{
		std::memset(keys_, 0, key_count_);
		for(controls::CONTROL_ITEM c : held) {
			keys_[controls::get_keycode(c)] = 1;
		}
		lvl.process(last_draw_position());
		update_camera(lvl, last_draw_position(), nullptr, false);
	}

	// The level runner's death and restart, as its play cycles run them:
	// the death noticed, 30 cycles of the level with the keys let go, then
	// the fade and the level read again with the hero's restore point in it.
	void restart(level_ptr &lvl)
	{
		std::string level_cfg = lvl->id(), return_cfg;
		level_runner runner(lvl, level_cfg, return_cfg);
		const level_runner::current_scope current(runner);
		// The fade's frames at a millisecond each.
		const int frame = preferences::frame_time_millis();
		preferences::set_frame_time_millis(1);
		level_runner_probe::cycle(runner) = 100;
		const level *dead = lvl.get();
		testing::internal::CaptureStderr();
		for(int i = 0; i != 40 && lvl.get() == dead; ++i) {
			EXPECT_TRUE(runner.handle_death_and_restart());
			if(lvl.get() == dead) {
				cycles(*lvl, 1);
			}
			++level_runner_probe::cycle(runner);
		}
		const std::string said = testing::internal::GetCapturedStderr();
		preferences::set_frame_time_millis(frame);
		set_scene_title("", 0);
		take_stats_uploads();
		EXPECT_NE(lvl.get(), dead) << said;
		EXPECT_EQ(level_runner_probe::cycle(runner), 131);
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
	                      "checkbox-filled",
	                      "checkbox-empty",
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

// Every effect the objects' scripts play and every tune of the levels'
// groups (the function level_music) is a WAV file of the module.
TEST_F(BundledGameGl, EverySoundTheScriptsPlayIsAFileOfTheModule)
{
	std::vector<std::string> files;
	sys::list_directory("modules/tarnwick/data/objects", &files, nullptr, 0);
	std::set<std::string> effects;
	const std::regex sound_call("sound\\('([^']+)'");
	for(const std::string &file : files) {
		const std::string text = sys::read_file(file);
		for(auto m = std::sregex_iterator(text.begin(), text.end(), sound_call); m != std::sregex_iterator(); ++m) {
			effects.insert((*m)[1]);
		}
	}
	EXPECT_EQ(effects, (std::set<std::string>{"checkpoint.wav", "coin.wav", "death.wav", "jump.wav", "splash.wav",
	                                          "spring.wav", "stomp.wav"}));
	for(const std::string &effect : effects) {
		EXPECT_EQ(module::map_file("sounds/" + effect), "modules/tarnwick/sounds/" + effect);
		EXPECT_EQ(sys::read_file(module::map_file("sounds/" + effect)).substr(0, 4), "RIFF") << effect;
	}
	std::set<std::string> tunes;
	const std::string functions = sys::read_file(module::map_file("data/functions.cfg"));
	const std::regex tune_name("'([a-z]+\\.wav)'");
	for(auto m = std::sregex_iterator(functions.begin(), functions.end(), tune_name); m != std::sregex_iterator();
	    ++m) {
		tunes.insert((*m)[1]);
	}
	for(const std::string &tune : tunes) {
		EXPECT_EQ(sys::read_file("modules/tarnwick/music/" + tune).substr(0, 4), "RIFF") << tune;
	}
	EXPECT_EQ(tunes.size(), 4u);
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

// Every level can be edited: the editor's tileset list offers each tile
// type the levels hold, and each object type they place has editor
// information whose variables the type sets, so the property panel shows
// their values.
TEST_F(BundledGameGl, TheEditorOffersEveryTileAndObjectTypeTheLevelsUse)
{
	std::set<std::string> tilesets;
	for(const variant &t : module_document("data/editor.cfg")["tileset"].as_list()) {
		tilesets.insert(t["type"].as_string());
		EXPECT_TRUE(t["preview"].is_map()) << t["type"].as_string();
	}
	std::vector<std::string> files;
	sys::list_directory("modules/tarnwick/data/level", &files, nullptr, 0);
	EXPECT_GE(files.size(), 6u);
	for(const std::string &file : files) {
		const std::string name = file.substr(file.rfind('/') + 1);
		SCOPED_TRACE(name);
		for(const std::string &tile :
		    split(module_document("data/level/" + name)["tile_map"]["unique_tiles"].as_string())) {
			EXPECT_TRUE(tilesets.count(tile)) << tile;
		}
		const level_ptr lvl = play(name);
		for(const entity_ptr &e : lvl->get_chars()) {
			const std::string id = e->get_value("type").as_string();
			const const_custom_object_type_ptr type = custom_object_type::get(id);
			GTEST_ASSERT_TRUE(type) << id;
			const const_editor_entity_info_ptr &info = type->editor_info();
			GTEST_ASSERT_TRUE(info) << id << " has no editor information";
			EXPECT_FALSE(info->category().empty()) << id;
			for(const editor_variable_info &var : info->vars()) {
				EXPECT_EQ(type->variables().count(var.name()), 1u) << id << " does not set " << var.name();
			}
		}
	}
}

TEST_F(BundledGameGl, EveryLevelLoadsWithItsHeroOnTheGroundAndADoorOnward)
{
	const std::vector<std::string> order = {"titlescreen.cfg", "level1.cfg", "level2.cfg", "level3.cfg",
	                                        "level4.cfg",      "level5.cfg", "ending.cfg", "titlescreen.cfg"};
	for(size_t i = 0; i + 1 != order.size(); ++i) {
		SCOPED_TRACE(order[i]);
		const level_ptr lvl = play(order[i]);
		ASSERT_TRUE(lvl->player());
		EXPECT_EQ(lvl->player()->get_value("type").as_string(), "tarnwick_playable");
		cycles(*lvl, 50);
		EXPECT_TRUE(lvl->player()->get_value("is_standing").as_bool());
		EXPECT_EQ(lvl->player()->feet_y(), GROUND_Y);
		GTEST_ASSERT_EQ(lvl->portals().size(), 1u);
		EXPECT_EQ(lvl->portals().front().level_dest, order[i + 1]);
		EXPECT_EQ(count_of_type(*lvl, "door"), 1);
		// The whole door is drawn: no tile (drawn over it) in its frame.
		const entity_ptr door = first_of_type(*lvl, "door");
		for(int y = door->y(); y < door->y() + 64; y += 4) {
			for(int x = door->x(); x < door->x() + 64; x += 4) {
				EXPECT_FALSE(lvl->solid(x, y)) << "the door at " << door->x() << " is cut at " << x << ", " << y;
			}
		}
		// Ground and the level's frame: a tile under the hero's feet and
		// none above the ground at the start; stone walls at both edges.
		EXPECT_TRUE(lvl->solid(lvl->player()->feet_x(), GROUND_Y + 4));
		EXPECT_FALSE(lvl->solid(lvl->player()->feet_x(), GROUND_Y - 8));
		const rect box = lvl->boundaries();
		for(int y = 0; y < box.y2(); y += 32) {
			EXPECT_TRUE(lvl->solid(box.x() + 4, y + 4) && lvl->solid(box.x2() - 4, y + 4)) << y;
		}
		// A checkpoint in every play level, near where the hero enters it
		// (a portal records no restore point).
		const bool play_level = order[i] != "titlescreen.cfg" && order[i] != "ending.cfg";
		EXPECT_EQ(count_of_type(*lvl, "checkpoint"), play_level) << order[i];
		if(play_level) {
			EXPECT_LT(std::abs(first_of_type(*lvl, "checkpoint")->midpoint().x - lvl->player()->midpoint().x), 250);
		}
		// A title over the play levels and the ending, not the title screen
		// (its logo is the title); the coin count only while playing.
		EXPECT_EQ(lvl->title().empty(), order[i] == "titlescreen.cfg");
		const std::vector<std::string> gui = lvl->gui_algorithm_names();
		EXPECT_EQ(gui, play_level                 ? std::vector<std::string>{"default"}
		               : order[i] == "ending.cfg" ? std::vector<std::string>{"ending"}
		                                          : std::vector<std::string>{});
	}
}

TEST_F(BundledGameGl, HeroRunsAndJumps)
{
	const level_ptr lvl = play("titlescreen.cfg");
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
	int highest = hero->feet_y(), landed = 0;
	for(int i = 0; i != 80; ++i) {
		cycles(*lvl, 1);
		highest = std::min(highest, hero->feet_y());
		landed += hero->feet_y() == GROUND_Y;
	}
	// Over two tiles up, and back on the ground; one jump for one press.
	EXPECT_LT(highest, GROUND_Y - 64);
	EXPECT_EQ(hero->feet_y(), GROUND_Y);
	EXPECT_GT(landed, 40);
	// Held, jump goes on jumping: the hero lands and leaves again.
	int takeoffs = 0;
	bool was_standing = true;
	for(int i = 0; i != 100; ++i) {
		cycles(*lvl, 1, {controls::CONTROL_JUMP});
		const bool standing = hero->get_value("is_standing").as_bool();
		takeoffs += was_standing && !standing;
		was_standing = standing;
	}
	EXPECT_GE(takeoffs, 3);
	cycles(*lvl, 40);

	// Left runs back.
	const int before = hero->x();
	cycles(*lvl, 30, {controls::CONTROL_LEFT});
	EXPECT_LT(hero->x(), before - 50);
	EXPECT_EQ(hero->get_value("facing").as_int(), -1);
}

TEST_F(BundledGameGl, TouchedCoinIsCountedAndGone)
{
	const level_ptr lvl = play("level1.cfg");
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

TEST_F(BundledGameGl, BeetleWalksItsTrenchToAndFro)
{
	const level_ptr lvl = play("level2.cfg");
	const entity_ptr walker = first_of_type(*lvl, "walker");
	ASSERT_TRUE(walker);
	// The trench of cells 16 to 18, a cell deep.
	int left = walker->solid_rect().x(), right = walker->solid_rect().x2(), turns = 0,
	    facing = walker->get_value("facing").as_int();
	for(int i = 0; i != 600; ++i) {
		cycles(*lvl, 1);
		left = std::min(left, walker->solid_rect().x());
		right = std::max(right, walker->solid_rect().x2());
		turns += walker->get_value("facing").as_int() != facing;
		facing = walker->get_value("facing").as_int();
	}
	EXPECT_EQ(walker->feet_y(), GROUND_Y + 32);
	EXPECT_GE(left, 16 * 32);
	EXPECT_LE(right, 19 * 32);
	EXPECT_GT(right - left, 80);
	EXPECT_GE(turns, 4);
}

TEST_F(BundledGameGl, BeetleEndsUnderAHeroComingDown)
{
	const level_ptr lvl = play("level2.cfg");
	cycles(*lvl, 2);
	const entity_ptr hero = lvl->player(), walker = first_of_type(*lvl, "walker");
	ASSERT_TRUE(walker);
	// Coming down on its shell squashes it flat with a bounce; flat, it lies
	// still and harmless for a moment, then it is gone. Neither is solid to
	// the other: he does not land on it and ride it, and the engine reports
	// no collision while they overlap.
	testing::internal::CaptureStderr();
	hero->set_pos(walker->x(), walker->y() - 60);
	hero->set_value("velocity_y", variant(100));
	int lowest_speed = 0, squashed = 0, squashed_x = 0;
	for(int i = 0; i != 30; ++i) {
		cycles(*lvl, 1);
		lowest_speed = std::min(lowest_speed, hero->get_value("velocity_y").as_int());
		if(lvl->get_entity_by_label(walker->label()) && walker->get_value("animation").as_string() == "squashed") {
			if(squashed++ == 0) {
				squashed_x = walker->x();
				// Walked into while flat, it does him no harm.
				hero->set_pos(walker->x(), walker->y());
				hero->set_value("velocity_y", variant(0));
			}
			EXPECT_EQ(walker->x(), squashed_x);
		}
	}
	EXPECT_GE(squashed, 8);
	EXPECT_LE(squashed, 14);
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_EQ(said.find("COLLIDES WITH"), std::string::npos) << said;
	EXPECT_FALSE(lvl->get_entity_by_label(walker->label()));
	EXPECT_LE(lowest_speed, -700);
	EXPECT_GT(hero->hitpoints(), 0);
}

TEST_F(BundledGameGl, SpringThrowsTheHeroHigh)
{
	const level_ptr lvl = play("level4.cfg");
	cycles(*lvl, 2);
	const entity_ptr hero = lvl->player(), spring = first_of_type(*lvl, "spring");
	ASSERT_TRUE(spring);
	// Dropped onto it from above, already falling.
	hero->set_pos(spring->x(), spring->y() - 80);
	hero->set_value("velocity_y", variant(100));
	int highest = hero->feet_y();
	for(int i = 0; i != 120; ++i) {
		cycles(*lvl, 1);
		highest = std::min(highest, hero->feet_y());
	}
	// Far higher than the hero jumps on its own (about 75 pixels), and
	// above the cliff beside it.
	EXPECT_LT(highest, GROUND_Y - 200);
}

TEST_F(BundledGameGl, HeroRunsOffAPlatformAndFalls)
{
	const level_ptr lvl = play("level1.cfg");
	cycles(*lvl, 2);
	const entity_ptr hero = lvl->player();
	// Dropped onto the low platform (cells 8 to 11 of row 14).
	hero->set_pos(9 * 32, 14 * 32 - 100);
	hero->set_value("velocity_y", variant(100));
	cycles(*lvl, 40);
	GTEST_ASSERT_EQ(hero->feet_y(), 14 * 32);
	for(int i = 0; i != 120 && hero->feet_y() != GROUND_Y; ++i) {
		cycles(*lvl, 1, {controls::CONTROL_RIGHT});
	}
	EXPECT_EQ(hero->feet_y(), GROUND_Y);
	EXPECT_GT(hero->x(), 11 * 32);
}

TEST_F(BundledGameGl, RaftWaitsCarriesTheHeroAcrossAndKeepsItsSpeedInAJump)
{
	const level_ptr lvl = play("level3.cfg");
	ASSERT_TRUE(lvl->get_water());
	// Below the ground's top, over the tarn's cells only.
	EXPECT_TRUE(lvl->is_underwater(rect(600, 520, 32, 32)));
	EXPECT_FALSE(lvl->is_underwater(rect(100, 400, 32, 32)));
	EXPECT_FALSE(lvl->is_underwater(rect(12 * 32 - 40, 520, 32, 32)));
	const entity_ptr raft = first_of_type(*lvl, "moving_platform"), hero = lvl->player();
	ASSERT_TRUE(raft);
	const int home = raft->x();
	// Level with the bank, from bank to bank of the tarn.
	EXPECT_EQ(raft->platform_rect().y(), GROUND_Y);
	EXPECT_EQ(home, 12 * 32);
	cycles(*lvl, 100);
	EXPECT_EQ(raft->x(), home);
	// Stood on, it crosses and stops flush with the far bank.
	hero->set_pos(home + 64, GROUND_Y - 80);
	hero->set_value("velocity_y", variant(100));
	cycles(*lvl, 200);
	EXPECT_EQ(hero->get_value("standing_on").as_callable(), raft.get());
	EXPECT_EQ(raft->x(), home + 384);
	EXPECT_EQ(raft->platform_rect().x2(), 32 * 32);
	EXPECT_TRUE(lvl->solid(32 * 32 + 2, GROUND_Y + 2));
	// Left alone, it goes home; a hero who jumps straight up from it while
	// it floats lands on it again.
	hero->set_pos(33 * 32, GROUND_Y - 80);
	hero->set_value("velocity_y", variant(100));
	cycles(*lvl, 20);
	const int back = raft->x();
	EXPECT_LT(back, home + 384);
	hero->set_pos(raft->x() + 96, GROUND_Y - 80);
	hero->set_value("velocity_y", variant(100));
	cycles(*lvl, 20);
	GTEST_ASSERT_EQ(hero->get_value("standing_on").as_callable(), raft.get());
	cycles(*lvl, 1, {controls::CONTROL_JUMP});
	for(int i = 0; i != 45; ++i) {
		cycles(*lvl, 1);
	}
	EXPECT_EQ(hero->get_value("standing_on").as_callable(), raft.get());
	EXPECT_GT(hero->hitpoints(), 0);
}

TEST_F(BundledGameGl, HeroGoingIntoTheTarnSplashesOnItsSurface)
{
	const level_ptr lvl = play("level3.cfg");
	cycles(*lvl, 2);
	const entity_ptr hero = lvl->player();
	const int surface = lvl->get_water()->areas().front().bounds.y();
	// Dropped over the middle of the tarn.
	hero->set_pos(22 * 32, GROUND_Y - 120);
	hero->set_value("velocity_y", variant(100));
	entity_ptr splash;
	for(int i = 0; i != 60 && !splash; ++i) {
		cycles(*lvl, 1);
		splash = first_of_type(*lvl, "splash");
	}
	GTEST_ASSERT_TRUE(splash) << "no splash; the hero is at " << hero->midpoint().x << ", " << hero->feet_y();
	EXPECT_EQ(hero->hitpoints(), 0);
	// Where he went in, its frame's bottom a little under the surface.
	EXPECT_EQ(splash->midpoint().x, hero->midpoint().x);
	EXPECT_EQ(splash->y() + 64, surface + 8);
	// It plays once, then it is gone.
	int shown = 0;
	for(; shown != 60 && lvl->get_entity_by_label(splash->label()); ++shown) {
		cycles(*lvl, 1);
	}
	EXPECT_GE(shown, 15);
	EXPECT_LE(shown, 25);
}

TEST_F(BundledGameGl, TitleScreenLeadsIntoTheFirstLevelWithNoCoins)
{
	const level_ptr lvl = play("titlescreen.cfg");
	EXPECT_TRUE(first_of_type(*lvl, "title_logo"));
	// Back from the ending with coins, the hero starts again with none.
	lvl->player()->get_value("vars").mutable_callable()->set_value("coins", variant(7));
	const level::portal *portal = nullptr;
	for(int i = 0; i != 400 && !portal; ++i) {
		cycles(*lvl, 1, {controls::CONTROL_RIGHT});
		portal = lvl->get_portal();
	}
	ASSERT_TRUE(portal) << "the hero never reached the door";
	EXPECT_EQ(portal->level_dest, "level1.cfg");
	EXPECT_EQ(coins_of(*lvl->player()), 0);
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
	// Two pages, each up as long as reading it at 200 words a minute takes
	// and two seconds more: ten words (250 cycles), then eleven (265).
	int shown = 52;
	for(; shown != 1000 && lvl->current_speech_dialog(); ++shown) {
		cycles(*lvl, 1);
	}
	EXPECT_GE(shown, 250 + 265);
	EXPECT_LE(shown, 250 + 265 + 40);
}

TEST_F(BundledGameGl, GreetingNamesTheKeysBoundToTheControls)
{
	struct row {
		int left, right, jump;
		const char *said;
	};
	const int left = controls::get_keycode(controls::CONTROL_LEFT),
	          right = controls::get_keycode(controls::CONTROL_RIGHT),
	          jump = controls::get_keycode(controls::CONTROL_JUMP);
	const std::vector<row> rows = {
	    {SDLK_LEFT, SDLK_RIGHT, SDLK_a, "Arrow keys run, A jumps."},
	    {SDLK_LEFT, SDLK_RIGHT, SDLK_s, "Arrow keys run, S jumps."},
	    {SDLK_j, SDLK_l, SDLK_SPACE, "J and L run, SPACE jumps."},
	};
	for(const row &r : rows) {
		SCOPED_TRACE(r.said);
		controls::set_keycode(controls::CONTROL_LEFT, r.left);
		controls::set_keycode(controls::CONTROL_RIGHT, r.right);
		controls::set_keycode(controls::CONTROL_JUMP, r.jump);
		// The type reads the bindings when its scripts are read, as after
		// start-up has read the preferences.
		custom_object_type::invalidate_object("level_start_speech");
		const level_ptr lvl = play("level1.cfg");
		cycles(*lvl, 2);
		const auto dialog = std::dynamic_pointer_cast<speech_dialog>(lvl->current_speech_dialog());
		GTEST_ASSERT_TRUE(dialog);
		std::string text;
		for(const std::string &line : dialog->lines()) {
			text += line + " ";
		}
		EXPECT_NE(text.find(r.said), std::string::npos) << text;
	}
	controls::set_keycode(controls::CONTROL_LEFT, left);
	controls::set_keycode(controls::CONTROL_RIGHT, right);
	controls::set_keycode(controls::CONTROL_JUMP, jump);
	custom_object_type::invalidate_object("level_start_speech");
}

TEST_F(BundledGameGl, HeadsUpDisplaysDraw)
{
	for(const char *name : {"level1.cfg", "ending.cfg"}) {
		const level_ptr lvl = play(name);
		cycles(*lvl, 2);
		for(const std::string &id : lvl->gui_algorithm_names()) {
			const gui_algorithm_ptr hud = gui_algorithm::get(id);
			ASSERT_TRUE(hud);
			EXPECT_EQ(failure_of([&] { hud->draw(*lvl); }), "") << name;
		}
	}
}

// The places where a player could be stuck, and what happens there: the
// hero is put at the spot (mid x, feet y), the keys are held for the
// cycles, and he must end alive standing at the height given (and past the
// x given, when it is not 0), or dead.
namespace
{
struct trap_case {
	const char *what;
	const char *level;
	int mid_x, feet_y;
	std::vector<controls::CONTROL_ITEM> keys;
	int cycles;
	bool dies;
	int end_feet_y, end_min_x, end_max_x;
};
} // namespace

TEST_F(BundledGameGl, TrapsAreCrossedOrCostALife)
{
	const auto R = controls::CONTROL_RIGHT, L = controls::CONTROL_LEFT, J = controls::CONTROL_JUMP;
	const int G = GROUND_Y;
	const std::vector<trap_case> table = {
	    {"title: the left edge holds", "titlescreen.cfg", 80, G, {L}, 150, false, G, 32, 200},
	    {"meadow: the left edge holds", "level1.cfg", 80, G, {L}, 150, false, G, 32, 200},
	    {"meadow: the right edge holds", "level1.cfg", 45 * 32, G, {R}, 150, false, G, 44 * 32, 47 * 32},
	    {"meadow: onto the low platform", "level1.cfg", 7 * 32, G, {R, J}, 25, false, 14 * 32, 8 * 32, 12 * 32},
	    {"meadow: from the low platform to the high one",
	     "level1.cfg",
	     11 * 32 + 8,
	     14 * 32,
	     {R, J},
	     14,
	     false,
	     12 * 32,
	     12 * 32,
	     16 * 32},
	    {"meadow: up the wall from its foot", "level1.cfg", 20 * 32, G, {R, J}, 15, false, 14 * 32, 21 * 32, 23 * 32},
	    {"meadow: the pit", "level1.cfg", 23 * 32 + 32, G - 40, {}, 60, true, 0, 0, 0},
	    {"meadow: up the wall from its face and over the pit",
	     "level1.cfg",
	     21 * 32 - 12,
	     G,
	     {R, J},
	     60,
	     false,
	     G,
	     26 * 32,
	     34 * 32},
	    {"meadow: walking off the wall's top into the pit", "level1.cfg", 21 * 32, 14 * 32, {R}, 60, true, 0, 0, 0},
	    {"beetles: the pit", "level2.cfg", 7 * 32, G - 10, {R}, 60, true, 0, 0, 0},
	    {"beetles: walking along a beetle's trench", "level2.cfg", 16 * 32 + 12, G + 32, {R}, 200, true, 0, 0, 0},
	    {"beetles: out of an empty trench", "level2.cfg", 17 * 32, G + 32, {R, J}, 40, false, G, 19 * 32, 24 * 32},
	    {"beetles: the trench jumped over from the wall",
	     "level2.cfg",
	     15 * 32,
	     14 * 32,
	     {R, J},
	     40,
	     false,
	     G,
	     19 * 32,
	     25 * 32},
	    {"tarn: the water", "level3.cfg", 25 * 32, G - 20, {}, 30, true, 0, 0, 0},
	    {"tarn: the far bank's edge", "level3.cfg", 33 * 32, G, {L}, 60, true, 0, 0, 0},
	    {"heights: the foot of the cliff, without the spring",
	     "level4.cfg",
	     13 * 32,
	     G,
	     {R, J},
	     60,
	     false,
	     G,
	     12 * 32,
	     14 * 32},
	    {"heights: down from the cliff, over the trench",
	     "level4.cfg",
	     22 * 32,
	     12 * 32,
	     {R},
	     60,
	     false,
	     G,
	     26 * 32,
	     35 * 32},
	    {"heights: the pit", "level4.cfg", 36 * 32 + 32, G - 20, {}, 60, true, 0, 0, 0},
	    {"heights: the right edge holds", "level4.cfg", 43 * 32, G, {R}, 150, false, G, 42 * 32, 45 * 32},
	    {"heights: walking onto the spring, up the cliff",
	     "level4.cfg",
	     7 * 32,
	     G,
	     {R},
	     70,
	     false,
	     12 * 32,
	     14 * 32,
	     24 * 32},
	    {"cave: the chasm, below the gust", "level5.cfg", 20 * 32, G + 40, {}, 60, true, 0, 0, 0},
	    {"cave: across the chasm from the rock, with the gust",
	     "level5.cfg",
	     17 * 32,
	     14 * 32,
	     {R, J},
	     45,
	     false,
	     G,
	     23 * 32,
	     36 * 32},
	    {"cave: the chasm from the rock, becalmed", "level5.cfg", 17 * 32, 14 * 32, {R, J}, 80, true, 0, 0, 0},
	    {"cave: the right edge holds", "level5.cfg", 45 * 32, G, {R}, 150, false, G, 44 * 32, 47 * 32},
	};
	for(const trap_case &c : table) {
		SCOPED_TRACE(c.what);
		const level_ptr lvl = play(c.level);
		cycles(*lvl, 2);
		const entity_ptr hero = lvl->player();
		// Beetles stay out of these spots: only the cases about them keep
		// theirs.
		if(std::string(c.what).find("beetle") == std::string::npos) {
			for(const entity_ptr &e : lvl->get_chars()) {
				if(e->get_value("type").as_string() == "walker") {
					lvl->remove_character(e);
				}
			}
		}
		if(std::string(c.what).find("empty") != std::string::npos) {
			lvl->remove_character(first_of_type(*lvl, "walker"));
		}
		if(std::string(c.what).find("becalmed") != std::string::npos) {
			lvl->remove_character(first_of_type(*lvl, "gust"));
		}
		// Put there as if arriving, coming down.
		hero->set_pos(c.mid_x - 32, c.feet_y - 64);
		hero->set_value("velocity_y", variant(100));
		bool died = false;
		for(int i = 0; i != c.cycles && !died; ++i) {
			hold(*lvl, c.keys);
			died = hero->hitpoints() <= 0;
		}
		EXPECT_EQ(died, c.dies) << "at " << hero->midpoint().x << ", " << hero->feet_y();
		if(c.dies || died) {
			continue;
		}
		// Keys released, he comes to a stand where the case says.
		for(int i = 0; i != 100 && !hero->get_value("is_standing").as_bool(); ++i) {
			cycles(*lvl, 1);
		}
		EXPECT_EQ(hero->feet_y(), c.end_feet_y);
		EXPECT_GE(hero->midpoint().x, c.end_min_x);
		EXPECT_LE(hero->midpoint().x, c.end_max_x);
		EXPECT_GT(hero->hitpoints(), 0);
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

	// The dialog's pointer stands on its frame, its tip under the hero's
	// feet, and the hero stands in full above both. The box's top is where
	// the frame's colours end going up from the pane; the pointer is the
	// unbroken run of rows with those colours above it near the hero.
	const std::vector<std::vector<int>> frame = {{85, 53, 53}, {222, 178, 120}, {40, 20, 20}};
	const auto framed = [&](int x, int y) { return std::count(frame.begin(), frame.end(), rgb(x, y)) > 0; };
	const int feet_x = hero->feet_x() - cam_x, feet_y = hero->feet_y() - cam_y;
	int box_top = 570;
	while(box_top > 0 && framed(200, box_top - 1)) {
		--box_top;
	}
	int tip_y = box_top, tip_x1 = 0, tip_x2 = 0;
	for(int y = box_top - 1; y > box_top - 60; --y) {
		int x1 = 800, x2 = -1;
		for(int x = std::max(0, feet_x - 60); x != std::min(800, feet_x + 60); ++x) {
			if(framed(x, y)) {
				x1 = std::min(x1, x);
				x2 = std::max(x2, x);
			}
		}
		if(x2 < 0) {
			break;
		}
		tip_y = y;
		tip_x1 = x1;
		tip_x2 = x2;
	}
	EXPECT_LT(box_top, 570);
	EXPECT_LT(tip_y, box_top - 4) << "no pointer on the box's top at " << box_top;
	EXPECT_LE(tip_x1, feet_x);
	EXPECT_GE(tip_x2 + 1, feet_x);
	EXPECT_LT(feet_y, tip_y);
	// His boots, just above his feet.
	EXPECT_EQ(rgb(feet_x - 6, feet_y - 4), (std::vector<int>{70, 44, 30}));
}

// The key plan of the end-to-end playthrough (tests/e2e/bundled_game_play.sh),
// level by level, run here cycle by cycle: each step holds its keys for a
// number of cycles, or until the hero dies (then the keys are let go, as the
// playthrough lets them go when the engine reports the death, and the level
// runner restarts the level from his checkpoint copy) or reaches the door. The plan
// holds where the keys of a real player arrive a little early or late: each
// level ends in its door with the step marked as loose a few cycles longer
// or shorter, and with the jump of a Right and jump pair a cycle or two
// behind the Right.
namespace
{
enum until_what { CYCLES, DEATH, DOOR };
struct plan_step {
	until_what until;
	int cycles;
	std::vector<controls::CONTROL_ITEM> keys;
	bool loose;
};
struct level_plan {
	std::string level;
	std::vector<plan_step> steps;
	bool dies;
};
const auto RIGHT = controls::CONTROL_RIGHT, LEFT = controls::CONTROL_LEFT, JUMP = controls::CONTROL_JUMP;
const std::vector<level_plan> &playthrough()
{
	static const std::vector<level_plan> plan = {
	    {"titlescreen.cfg", {{DOOR, 400, {RIGHT}, false}}, false},
	    // To the wall, one jump onto it and off its top into the pit; back
	    // at the start, to the wall, then jumping, held, up it, over the pit
	    // and on.
	    {"level1.cfg",
	     {{CYCLES, 200, {RIGHT}, true},
	      {CYCLES, 5, {RIGHT, JUMP}, false},
	      {DEATH, 300, {RIGHT}, false},
	      {CYCLES, 40, {}, true},
	      {CYCLES, 200, {RIGHT}, true},
	      {DOOR, 600, {RIGHT, JUMP}, false}},
	     true},
	    // Into the pit after the checkpoint; back at the checkpoint, jumping
	    // over the pit, the wall, the beetles.
	    {"level2.cfg", {{DEATH, 300, {RIGHT}, false}, {CYCLES, 40, {}, true}, {DOOR, 600, {RIGHT, JUMP}, false}}, true},
	    // From the level's wall onto the raft, still on it while it crosses,
	    // off at the far bank.
	    {"level3.cfg",
	     {{CYCLES, 60, {LEFT}, true},
	      {CYCLES, 10, {}, false},
	      {CYCLES, 112, {RIGHT}, true},
	      {CYCLES, 150, {}, true},
	      {DOOR, 400, {RIGHT}, false}},
	     false},
	    // From the level's wall, jumping onto the spring, up the cliff, over
	    // the beetle and the pit.
	    {"level4.cfg", {{CYCLES, 60, {LEFT}, true}, {CYCLES, 10, {}, false}, {DOOR, 600, {RIGHT, JUMP}, false}}, false},
	    // From the level's wall, jumping, held, up the rock and across the
	    // chasm with the gust; then walking to the door.
	    {"level5.cfg",
	     {{CYCLES, 60, {LEFT}, true},
	      {CYCLES, 10, {}, false},
	      {CYCLES, 200, {RIGHT, JUMP}, true},
	      {DOOR, 400, {RIGHT}, false}},
	     false},
	    {"ending.cfg", {{DOOR, 400, {RIGHT}, false}}, false},
	};
	return plan;
}
} // namespace

TEST_F(BundledGameGl, PlaythroughKeysFinishEveryLevel)
{
	// The plan as it stands; the loose steps shorter and longer; the jump
	// of a Right and jump pair late or early; a cycle with no key between
	// two steps; the hero a few pixels on at the start (keys of the level
	// before that were read in this one's first cycles).
	struct variant_of_plan {
		int shift, jump_late, gap, nudge;
	};
	std::vector<variant_of_plan> variants = {{0, 0, 0, 0}, {-8, 0, 0, 0}, {8, 0, 0, 0},  {-16, 0, 0, 0}, {16, 0, 0, 0},
	                                         {0, 1, 0, 0}, {0, 2, 0, 0},  {0, -1, 0, 0}, {0, 0, 1, 0},   {0, 0, 2, 0},
	                                         {0, 0, 0, 3}, {0, 0, 0, 6},  {0, 0, 0, 40}};
	for(int gap = 3; gap < 120; gap += 7) {
		variants.push_back({0, 0, gap, 0});
	}
	for(const level_plan &plan : playthrough()) {
		for(const variant_of_plan &v : variants) {
			SCOPED_TRACE(plan.level + " shift " + std::to_string(v.shift) + " jump late " +
			             std::to_string(v.jump_late) + " gap " + std::to_string(v.gap) + " nudge " +
			             std::to_string(v.nudge));
			level_ptr lvl = play(plan.level);
			entity_ptr hero = lvl->player();
			hero->set_pos(hero->x() + v.nudge, hero->y());
			cycles(*lvl, 10);
			bool door = false, died = false;
			for(const plan_step &step : plan.steps) {
				cycles(*lvl, v.gap);
				const int n = step.cycles + (step.loose ? v.shift : 0);
				for(int i = 0; i != n && !door; ++i) {
					std::vector<controls::CONTROL_ITEM> held;
					for(controls::CONTROL_ITEM c : step.keys) {
						const bool pair = step.keys.size() == 2 && c != JUMP;
						if(c == JUMP ? i >= v.jump_late : !pair || i >= -v.jump_late) {
							held.push_back(c);
						}
					}
					hold(*lvl, held);
					door = step.until == DOOR && lvl->get_portal();
					if(hero->hitpoints() > 0) {
						continue;
					}
					GTEST_ASSERT_EQ(step.until, DEATH) << "died at " << hero->midpoint().x << ", " << hero->feet_y();
					restart(lvl);
					GTEST_ASSERT_NE(lvl->player(), hero);
					hero = lvl->player();
					died = true;
					// At the checkpoint's pole, standing still on the ground (the
					// copy was taken standing, not coming down from a jump).
					EXPECT_EQ(hero->midpoint().x, first_of_type(*lvl, "checkpoint")->midpoint().x);
					EXPECT_EQ(hero->get_value("velocity_x").as_int(), 0);
					EXPECT_EQ(hero->feet_y(), GROUND_Y);
					break;
				}
			}
			EXPECT_TRUE(door) << "the hero ended at " << hero->midpoint().x << ", " << hero->feet_y();
			EXPECT_EQ(died, plan.dies);
		}
	}
}
