// The debug console: its place and prompt, commands run against the focus
// object, the history keys, developer messages and the errors of typed
// formulas, driven through the dialog's own event entry.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../gui/gui_image_fixture.hpp"
#include "../objects/object_type_fixture.hpp"
#include "../support/failure_message.hpp"
#include "../support/fixture_level.hpp"
#include "core/debug_console.hpp"
#include "core/preferences.hpp"
#include "editing_widgets/console_dialog.hpp"
#include "graphics/raster.hpp"
#include "gui/gui_section.hpp"
#include "objects/custom_object.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "objects/playable_custom_object.hpp"
#include "text_editor_fixture.hpp"
#include "values/json_parser.hpp"

namespace
{
using debug_console::console_dialog;
using text_editor_fixture::key;
using text_editor_fixture::typed;
typedef std::vector<std::string> rows;

// An object whose values "doc", "frame" and "std" fail as loads deep in a
// formula can.
struct failing_kid : custom_object {
	failing_kid() : custom_object("kid", 10, 20, true) {}
	variant get_value(const std::string &key) const override
	{
		if(key == "doc") {
			throw json::parse_error("bad document", "doc.cfg", 2, 3);
		}
		if(key == "frame") {
			throw frame::error();
		}
		if(key == "std") {
			throw std::runtime_error("out of range");
		}
		return custom_object::get_value(key);
	}
};

class ConsoleGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		with_text_font();
		gui_section::init(gui_image_fixture::gui_document());
		std::filesystem::create_directories("data/objects");
		type_file("data/objects/kid.cfg", "kid");
		debug_ = preferences::debug();
		preferences::set_debug(true);
		if(SDL_WasInit(0) == 0) {
			SDL_InitSubSystem(SDL_INIT_TIMER);
		}
		lvl_ = new test_support::fixture_level(rect(0, 0, 640, 480));
		kid_ = new custom_object("kid", 10, 20, true);
		lvl_->add_character(kid_);
		current_level_slot() = static_cast<level_view *>(lvl_.get());
		console_ = new console_dialog(*lvl_, *kid_);
	}
	void TearDown() override
	{
		console_.reset();
		current_level_slot() = nullptr;
		kid_.reset();
		lvl_.reset();
		preferences::set_debug(debug_);
		ObjectTypeFixture::TearDown();
	}
	// Typed, then Return; what went to standard error.
	std::string enter(const std::string &command)
	{
		testing::internal::CaptureStderr();
		for(const SDL_Event &e : typed(command + "\n")) {
			console_->process_event(e, false);
		}
		return testing::internal::GetCapturedStderr();
	}
	void press(int sym) { console_->process_event(key(sym, 0), false); }
	const rows &shown() const { return console_->text_editor()->get_data(); }

	bool debug_ = false;
	boost::intrusive_ptr<test_support::fixture_level> lvl_;
	custom_object_ptr kid_;
	debug_console::console_dialog_ptr console_;
};

TEST_F(ConsoleGl, OpensAtTheBottomWithThePromptAndTakesMessages)
{
	EXPECT_EQ(console_->x(), 0);
	EXPECT_EQ(console_->y(), graphics::screen_height() - 200);
	EXPECT_EQ(console_->width(), 600);
	EXPECT_EQ(console_->height(), 200);
	EXPECT_EQ(shown(), rows{"--> "});
	EXPECT_TRUE(console_->has_keyboard_focus());
	const std::vector<debug_console::console *> &open = debug_console::open_consoles();
	EXPECT_EQ(std::count(open.begin(), open.end(), console_.get()), 1);

	// A message goes above the command being typed, which stays.
	for(const SDL_Event &e : typed("ab")) {
		console_->process_event(e, false);
	}
	debug_console::add_message("hello");
	console_->set_focus(kid_);
	EXPECT_EQ(shown(), (rows{"hello", "Selected object: " + kid_->debug_description(), "--> ab"}));
	EXPECT_EQ(console_->text_editor()->cursor_col(), 6);

	console_.reset();
	EXPECT_TRUE(debug_console::open_consoles().empty());
}

TEST_F(ConsoleGl, RunsCommandsAgainstTheFocusAndRecallsThem)
{
	const std::string err = enter("1+2");
	EXPECT_EQ(shown(), (rows{"--> 1+2", "3", "--> "}));
	EXPECT_NE(err.find("EVALUATING: 1+2\n"), std::string::npos);
	EXPECT_NE(err.find("OUTPUT: 3\n"), std::string::npos);

	enter("foo(");

	// The result's commands run against the focus.
	enter("set(x, 50)");
	EXPECT_EQ(kid_->x(), 50) << shown()[shown().size() - 2];

	// An empty command: a prompt row, no history.
	const size_t before = shown().size();
	enter("");
	EXPECT_EQ(shown().size(), before + 1);
	EXPECT_EQ(console_->history(), (rows{"1+2", "foo(", "set(x, 50)"}));

	const struct {
		int key;
		const char *command;
	} walk[] = {
	    {SDLK_UP, "set(x, 50)"}, {SDLK_UP, "foo("}, {SDLK_UP, "1+2"}, {SDLK_UP, ""}, // from the oldest to the blank
	    {SDLK_UP, "set(x, 50)"}, {SDLK_DOWN, ""},   {SDLK_DOWN, ""},                 // past the newest: the blank
	};
	for(const auto &w : walk) {
		press(w.key);
		EXPECT_EQ(shown().back(), std::string("--> ") + w.command) << w.command;
	}
}

// The console follows the level being played (a portal, a restart): the
// player that went along stays the focus; an object left behind gives way to
// the new level's player.
TEST_F(ConsoleGl, FollowsTheLevelBeingPlayed)
{
	const custom_object_ptr base(new custom_object("kid", 30, 40, true));
	const entity_ptr hero(new playable_custom_object(*base));
	hero->set_label("hero");
	const boost::intrusive_ptr<test_support::fixture_level> next(new test_support::fixture_level(rect(0, 0, 640, 480)));
	next->add_player(hero);

	console_->set_level(*lvl_);
	EXPECT_EQ(shown(), rows{"--> "}) << "the same level changes nothing";
	console_->set_focus(hero);
	console_->set_level(*next);
	EXPECT_EQ(console_->current_level(), next.get());
	EXPECT_EQ(console_->focus(), hero) << "the player went along";

	console_->set_focus(kid_);
	console_->text_editor()->set_focus(false);
	const boost::intrusive_ptr<test_support::fixture_level> third(
	    new test_support::fixture_level(rect(0, 0, 640, 480)));
	third->add_player(hero);
	console_->set_level(*third);
	EXPECT_EQ(console_->focus(), hero) << "the kid stayed behind";
	EXPECT_EQ(shown()[shown().size() - 2], "Selected object: " + hero->debug_description());
	EXPECT_FALSE(console_->has_keyboard_focus()) << "the keys stay with the game";
	console_->text_editor()->set_focus(true);
	EXPECT_NE(enter("label").find("OUTPUT: 'hero'\n"), std::string::npos);
}

// Whatever a typed formula throws stays in the console and play goes on.
TEST_F(ConsoleGl, ErrorsOfTypedFormulasAreShown)
{
	console_->set_focus(new failing_kid);
	const struct {
		const char *command, *shown;
	} cases[] = {
	    {"foo(", "error parsing formula: "},
	    {"doc", "error executing formula: PARSE ERROR: doc.cfg: line 2 col 3: bad document"},
	    {"frame", "error executing formula: "},
	    {"std", "error executing formula: out of range"},
	};
	for(const auto &c : cases) {
		const size_t before = shown().size();
		enter(c.command);
		GTEST_ASSERT_GT(shown().size(), before + 1) << c.command;
		EXPECT_EQ(shown()[before].find(c.shown), 0u) << c.command << ": " << shown()[before];
		EXPECT_EQ(shown().back(), "--> ");
	}
}

// With the prompt deleted nothing runs; outside a validation scope the
// console goes on with a fresh prompt, inside one the check fails.
TEST_F(ConsoleGl, CommandWithoutAPromptIsDiscarded)
{
	console_->text_editor()->set_text("1+2");
	testing::internal::CaptureStderr();
	press(SDLK_RETURN);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err.find("EVALUATING"), std::string::npos);
	EXPECT_EQ(shown(), (rows{"1+2", "No prompt found in debug console", "--> "}));
	EXPECT_TRUE(console_->history().empty());

	console_->text_editor()->set_text("3+4");
	EXPECT_NE(test_support::failure_of([&] { press(SDLK_RETURN); }).find("No prompt found in debug console: 3+4"),
	          std::string::npos);
}
} // namespace
