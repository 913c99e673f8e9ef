// Every test binary run, in one process or one suite at a time, starts each
// test where CTest runs its suite: suites whose names end in "Gl" (they open
// a window and read the engine's font and data) in the repository root, the
// others in the test binary's own directory, which holds no game data. So a
// test depends neither on the directory the binary was started from nor on
// the one an earlier test left behind.
//
// The CTest test "one_process" runs the whole program this way. A new suite
// stays clean in it when it
// - names itself ...Gl if it opens a window, and gets the window through
//   gl_window::ensure() (tests/graphics/gl_window.hpp), which gives every
//   test the 320 x 240 window with a stencil buffer;
// - restores in TearDown (or TearDownTestSuite) what it changes globally:
//   GL state such as the scissor test, the module stack, preferences other
//   than the screen sizes, the working directory;
// - leaves no objects alive (break reference cycles: an object's variable
//   that refers to itself, handlers that capture other objects) and no
//   current level;
// - does not rely on being the first to read a once-per-process document
//   (for achievements, tests/support/achievements_document.hpp) and uses
//   ids of its own in process-wide lists such as the attained achievements.

#include <unistd.h>

#include <iostream>
#include <set>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "core/preferences.hpp"
#include "editing_widgets/x11_clipboard.hpp"
#include "editor/editor.hpp"
#include "formula/formula.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/texture.hpp"
#include "ingame/screen_effects.hpp"
#include "input/controls.hpp"
#include "level/level.hpp"
#include "level/screen_position.hpp"
#include "net/stats.hpp"
#include "object_functions/gui_algorithm.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "tiles/tile_map.hpp"
#include "values/difficulty.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"

namespace
{
bool opens_a_window(const std::string &suite)
{
	return suite.size() > 2 && suite.compare(suite.size() - 2, 2, "Gl") == 0;
}

void enter_directory_of(const std::string &suite)
{
	const char *dir = opens_a_window(suite) ? TARNWICK_SOURCE_ROOT : TARNWICK_TEST_BINARY_DIR;
	if(::chdir(dir) != 0) {
		ADD_FAILURE() << "cannot enter " << dir;
	}
}

class working_directory_listener : public ::testing::EmptyTestEventListener
{
	// Before the suite's own set-up, and again before each test.
	void OnTestSuiteStart(const ::testing::TestSuite &suite) override
	{
		enter_directory_of(suite.name());
		const std::vector<custom_object *> alive = all_custom_objects().in_address_order();
		alive_ = std::set<custom_object *>(alive.begin(), alive.end());
	}
	void OnTestStart(const ::testing::TestInfo &info) override { enter_directory_of(info.test_suite_name()); }
	// What a test copied is not on the clipboard of the next one.
	void OnTestEnd(const ::testing::TestInfo &) override { release_selections(); }
	// A suite leaves no current level and no objects behind: the object
	// suites count every live object, and a level left current points at
	// whatever the suite's statics become. The heads-up displays the
	// suite's levels loaded are dropped first (they hold script objects and
	// were read from the suite's own module stack).
	//
	// Caches and tables that suites fill with their own documents start
	// empty again for the next suite, as in a process of its own: the
	// heads-up displays, the images by name (suites write different images
	// under the same names), the bitmap fonts, the tile definitions and the
	// object types read from the suite's folders, the difficulty names, the
	// texts put in place of documents, the maps of the last value lookups
	// (they may hold objects), the screen sizes in the preferences, the
	// camera, the lock-step controls (a level of several players leaves its
	// count behind). No formula is left as the last one run (its text would end the
	// next suite's error messages); the scene title goes (a paused game's
	// title never runs out) and other screen effects still in progress run
	// out. The editors the suite opened are closed, and the next one reads
	// its own "data/editor.cfg" and editor scripts again and chooses its
	// window size. The play statistics the suite's levels recorded (editors
	// flush them on opening) are not uploaded by the next suite's upload
	// thread.
	void OnTestSuiteEnd(const ::testing::TestSuite &suite) override
	{
		editor::close_all();
		prepare_stats_upload();
		take_stats_uploads();
		gui_algorithm::clear_cache();
		graphics::texture::clear_cache();
		preferences::set_actual_screen_width(screen_[0]);
		preferences::set_actual_screen_height(screen_[1]);
		preferences::set_virtual_screen_width(screen_[2]);
		preferences::set_virtual_screen_height(screen_[3]);
		// Events a suite queued and never read would fill SDL's queue.
		SDL_Event event;
		for(int n = 0; n != 10000 && SDL_WasInit(SDL_INIT_VIDEO) && SDL_PollEvent(&event); ++n) {
		}
		difficulty_table().clear();
		json::clear_file_contents();
		graphical_font::clear_all();
		tile_map::init(json::parse("{}"));
		custom_object_type::invalidate_all_objects();
		last_draw_position() = screen_position();
		controls::new_level(0, 1, 0);
		game_logic::formula_detail::executing_formula = nullptr;
		variant_lookup_state &lookups = variant_lookup_context();
		lookups.missing_key_map = variant();
		lookups.missing_key = variant();
		lookups.found_key_map = variant();
		set_scene_title("", 0);
		for(int frames = 0;
		    frames != 100000 && (screen_flash_count() || scene_title_duration() || achievement_displayed()); ++frames) {
			age_screen_effects();
		}
		if(level::current_ptr()) {
			ADD_FAILURE() << suite.name() << " left a current level";
			level::clear_current_level();
		}
		std::string left;
		for(custom_object *obj : all_custom_objects().in_address_order()) {
			if(!alive_.count(obj)) {
				left += " " + obj->type()->id();
			}
		}
		if(left.empty()) {
			return;
		}
		// Objects left behind harm only the suites after this one: a fault
		// where others follow in the same process, a note where the suite
		// runs alone.
		const std::string text = suite.name() + std::string(" left objects alive:") + left;
		if(::testing::UnitTest::GetInstance()->test_suite_to_run_count() > 1) {
			ADD_FAILURE() << text;
		} else {
			std::cerr << text << "\n";
		}
	}
	std::set<custom_object *> alive_;
	// The screen sizes the process started with, given back after each suite.
	const int screen_[4] = {preferences::actual_screen_width(), preferences::actual_screen_height(),
	                        preferences::virtual_screen_width(), preferences::virtual_screen_height()};
};

const bool installed = [] {
	::testing::UnitTest::GetInstance()->listeners().Append(new working_directory_listener);
	return true;
}();
} // namespace
