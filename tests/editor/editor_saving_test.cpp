#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../gui/gui_image_fixture.hpp"
#include "core/preferences.hpp"
#include "editor_fixture.hpp"
#include "gui/framed_gui_element.hpp"
#include "support/system_tools.hpp"

namespace
{
bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

void push_key(SDLKey key)
{
	SDL_Event event = {};
	event.type = SDL_KEYDOWN;
	event.key.keysym.sym = key;
	SDL_PushEvent(&event);
}

void push_quit()
{
	SDL_Event event = {};
	event.type = SDL_QUIT;
	SDL_PushEvent(&event);
}

void drain_events()
{
	SDL_Event event;
	while(SDL_PollEvent(&event)) {
	}
}

// Keeps the level path preference as it was.
class level_path_scope
{
public:
	level_path_scope() : path_(preferences::level_path()), set_(preferences::level_path_set()) {}
	~level_path_scope() { preferences::set_level_path(path_, set_); }
	level_path_scope(const level_path_scope &) = delete;
	level_path_scope &operator=(const level_path_scope &) = delete;

private:
	std::string path_;
	bool set_;
};
} // namespace

// An editor with its playing copy active, as the runner leaves it.
class EditorSavingGl : public EditorFixture
{
protected:
	void TearDown() override
	{
		drain_events();
		preferences::set_editor_save_to_user_preferences(false);
		EditorFixture::TearDown();
	}
	editor *opened(const std::string &name, const std::string &keys = "")
	{
		// The question's labels and buttons.
		with_text_font();
		framed_gui_element::init(gui_image_fixture::gui_document());
		level_file(name, keys);
		editor *e = open_with_playing_copy(name, false);
		return e;
	}
	// An edit of the editor's own copy, through the history.
	void edit(editor &e)
	{
		const level_ptr own = e.get_level_list().front();
		const entity_ptr box = own->get_entity_by_label("box");
		const int x = box->x();
		e.execute_command([own, box, x] { own->relocate_object(box, x + 64, box->y()); },
		                  [own, box, x] { own->relocate_object(box, x, box->y()); });
	}
	bool save(editor &e, std::string *err)
	{
		testing::internal::CaptureStderr();
		const bool saved = e.save_level();
		*err = testing::internal::GetCapturedStderr();
		return saved;
	}
};

TEST_F(EditorSavingGl, SavingWritesTheEditorsOwnCopyAndReadsBackTheSame)
{
	editor *e = opened("saved.cfg");
	ASSERT_TRUE(e->playing_level_active());
	edit(*e);
	// The playing level moved on in play; the file gets the edited copy.
	e->get_level().get_entity_by_label("hero")->set_pos(700, 100);
	std::string err;
	ASSERT_TRUE(save(*e, &err)) << err;
	EXPECT_TRUE(contains(err, "GET LEVEL FILENAME: saved.cfg\n")) << err;
	EXPECT_TRUE(contains(err, "WRITE_LEVEL: data/level/saved.cfg\n")) << err;
	EXPECT_TRUE(e->playing_level_active());
	EXPECT_FALSE(e->has_unsaved_changes());

	const std::string text = test_support::file_contents("data/level/saved.cfg");
	const variant doc = json::parse(text, json::JSON_PARSE_PLAIN);
	EXPECT_FALSE(doc.has_key("cycle"));
	for(const variant &c : doc["character"].as_list()) {
		if(c["label"].as_string() == "hero") {
			EXPECT_EQ(c["x"].as_int(), 100);
		}
		if(c["label"].as_string() == "box") {
			EXPECT_EQ(c["x"].as_int(), 564);
		}
	}
	// Read back and written again: the same text.
	level again("saved.cfg", variant());
	again.set_editor();
	again.finish_loading();
	variant written = again.write();
	written.remove_attr_in_place(variant("cycle"));
	EXPECT_EQ(written.write_json(true), text);

	// After a save an undo is an unsaved change too.
	e->undo_command();
	EXPECT_TRUE(e->has_unsaved_changes());
}

TEST_F(EditorSavingGl, AFailedWriteIsShownAndLeavesTheOldFileAndTheChanges)
{
	editor *e = opened("full.cfg");
	const std::string old = test_support::file_contents("data/level/full.cfg");
	edit(*e);
	std::string err;
	bool saved = true;
	{
		// Below the document, above the lines the save writes.
		const test_support::file_size_limit limit(700);
		saved = save(*e, &err);
	}
	EXPECT_FALSE(saved);
	EXPECT_TRUE(contains(err, "The level could not be saved to data/level/full.cfg")) << err;
	EXPECT_EQ(test_support::file_contents("data/level/full.cfg"), old);
	EXPECT_TRUE(e->has_unsaved_changes());
	EXPECT_EQ(e->level_changed(), 1);
}

TEST_F(EditorSavingGl, ThePathOfALevel)
{
	level_file("known.cfg");
	const level_path_scope kept;
	EXPECT_EQ(editor::level_save_path("known.cfg"), "data/level/known.cfg");
	// A new level of a module goes to that module's level folder.
	EXPECT_EQ(editor::level_save_path("mm:fresh.cfg"), "modules/mymod/data/level/fresh.cfg");
	preferences::set_level_path("elsewhere/", true);
	EXPECT_EQ(editor::level_save_path("known.cfg"), "elsewhere/known.cfg");
	// The file part only: never a file named after the module.
	EXPECT_EQ(editor::level_save_path("mm:fresh.cfg"), "elsewhere/fresh.cfg");
	preferences::set_level_path("data/level/", false);
	preferences::set_editor_save_to_user_preferences(true);
	EXPECT_EQ(editor::level_save_path("known.cfg"), "user/mymod/data/level/known.cfg");
}

TEST_F(EditorSavingGl, NeighboursGetTheirBackLinksOnlyWhenTheyDiffer)
{
	const std::string plain = "{preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, 99, 99]";
	file("data/level/left.cfg", plain + ", next_level: 'middle.cfg'}");
	file("data/level/right.cfg", plain + ", previous_level: 'elsewhere.cfg'}");
	editor *e = opened("middle.cfg", "previous_level: 'left.cfg', next_level: 'right.cfg'");
	const std::string left = test_support::file_contents("data/level/left.cfg");
	edit(*e);
	std::string err;
	ASSERT_TRUE(save(*e, &err)) << err;
	EXPECT_EQ(test_support::file_contents("data/level/left.cfg"), left);
	EXPECT_TRUE(contains(err, "WRITE_NEIGHBOUR_LEVEL: data/level/right.cfg\n")) << err;
	EXPECT_FALSE(contains(err, "WRITE_NEIGHBOUR_LEVEL: data/level/left.cfg")) << err;
	const variant right = json::parse(test_support::file_contents("data/level/right.cfg"), json::JSON_PARSE_PLAIN);
	EXPECT_EQ(right["previous_level"].as_string(), "middle.cfg");

	// Unknown to the index, or a file of another module: left alone.
	file("modules/mymod/data/level/theirs.cfg", plain + "}");
	editor *f = opened("lonely.cfg", "previous_level: 'nowhere.cfg', next_level: 'theirs.cfg'");
	const std::string theirs = test_support::file_contents("modules/mymod/data/level/theirs.cfg");
	edit(*f);
	ASSERT_TRUE(save(*f, &err)) << err;
	EXPECT_TRUE(contains(err, "NEIGHBOUR LEVEL nowhere.cfg IS NOT IN THE LEVEL INDEX: LEFT ALONE")) << err;
	EXPECT_TRUE(contains(err, "NEIGHBOUR LEVEL theirs.cfg (modules/mymod/data/level/theirs.cfg) IS NOT A FILE OF THE "
	                          "EDITED MODULE: LEFT ALONE"))
	    << err;
	EXPECT_EQ(test_support::file_contents("modules/mymod/data/level/theirs.cfg"), theirs);
}

TEST_F(EditorSavingGl, SaveAsMovesTheEditorToTheNewName)
{
	editor *e = opened("before.cfg");
	edit(*e);
	testing::internal::CaptureStderr();
	const bool saved = e->save_level_as("mm:after.cfg");
	const std::string err = testing::internal::GetCapturedStderr();
	ASSERT_TRUE(saved) << err;
	EXPECT_EQ(e->filename(), "mm:after.cfg");
	EXPECT_EQ(editor::last_edited_level(), "mm:after.cfg");
	EXPECT_EQ(open("mm:after.cfg"), e);
	EXPECT_TRUE(contains(err, "WRITE_LEVEL: modules/mymod/data/level/after.cfg\n")) << err;
	const variant doc =
	    json::parse(test_support::file_contents("modules/mymod/data/level/after.cfg"), json::JSON_PARSE_PLAIN);
	EXPECT_EQ(doc["id"].as_string(), "mm:after.cfg");
	EXPECT_FALSE(e->has_unsaved_changes());

	// Over another level only when the question agrees.
	file("modules/mymod/data/level/taken.cfg", "{preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, 99, 99]}");
	reload_level_paths();
	const std::string taken = test_support::file_contents("modules/mymod/data/level/taken.cfg");
	push_key(SDLK_ESCAPE);
	testing::internal::CaptureStderr();
	EXPECT_FALSE(e->save_level_as("taken.cfg"));
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(test_support::file_contents("modules/mymod/data/level/taken.cfg"), taken);
	EXPECT_EQ(e->filename(), "mm:after.cfg");
}

TEST_F(EditorSavingGl, TheQuitQuestion)
{
	struct question_case {
		const char *what;
		std::vector<int> events; // key symbols; 0 for a window close
		bool allow_cancel;
		bool result, saved;
	};
	const std::vector<question_case> cases = {
	    {"Enter saves", {SDLK_RETURN}, true, true, true},
	    // Escape goes on as "No" does, with or without a Cancel button (a
	    // question asked once more would take the Enter that follows).
	    {"Escape leaves without saving", {SDLK_ESCAPE}, true, true, false},
	    {"Escape leaves without saving without Cancel", {SDLK_ESCAPE, SDLK_RETURN}, false, true, false},
	    // Asked to close again while asking: leaving without saving, and the
	    // request is left to end the game.
	    {"a window close leaves", {0}, true, true, false},
	    {"a window close leaves without Cancel", {0}, false, true, false},
	};
	int n = 0;
	for(const question_case &c : cases) {
		editor *e = opened("quit" + std::to_string(n++) + ".cfg");
		EXPECT_TRUE(e->confirm_quit(c.allow_cancel)) << "nothing to save: " << c.what;
		edit(*e);
		drain_events();
		// One answer to each question as it is shown: a later one is pushed
		// while the question before it runs.
		std::thread answers([&c] {
			for(size_t k = 0; k != c.events.size(); ++k) {
				if(k != 0) {
					std::this_thread::sleep_for(std::chrono::milliseconds(300));
				}
				if(c.events[k] == 0) {
					push_quit();
				} else {
					push_key(SDLKey(c.events[k]));
				}
			}
		});
		testing::internal::CaptureStderr();
		const bool result = e->confirm_quit(c.allow_cancel);
		const std::string err = testing::internal::GetCapturedStderr();
		answers.join();
		EXPECT_EQ(result, c.result) << c.what;
		EXPECT_EQ(contains(err, "WRITE_LEVEL: "), c.saved) << c.what;
		EXPECT_EQ(e->has_unsaved_changes(), !c.saved) << c.what;
		// A window close is left, once, to end the game; keys leave none.
		const bool closed = std::count(c.events.begin(), c.events.end(), 0) != 0;
		SDL_Event left;
		EXPECT_EQ(SDL_PeepEvents(&left, 1, SDL_GETEVENT, SDL_QUITMASK), closed ? 1 : 0) << c.what;
		EXPECT_EQ(SDL_PeepEvents(&left, 1, SDL_PEEKEVENT, SDL_QUITMASK), 0) << c.what;
		EXPECT_EQ(contains(err, "QUIT REQUESTED WHILE ASKING TO SAVE: LEAVING WITHOUT SAVING"), closed) << c.what;
	}
}

TEST_F(EditorSavingGl, AWindowCloseWhileAskingEndsTheRun)
{
	editor *e = opened("quit_twice.cfg");
	edit(*e);
	drain_events();
	// The second request comes while the question of the first is shown; a
	// later Enter would answer a question asked once more (and save).
	std::thread answers([] {
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		push_quit();
		std::this_thread::sleep_for(std::chrono::milliseconds(600));
		push_key(SDLK_RETURN);
	});
	SDL_Event quit = {};
	quit.type = SDL_QUIT;
	testing::internal::CaptureStderr();
	const bool first_claimed = e->handle_event(quit, false);
	// The request put back reaches the editor as the runner's loop goes on.
	SDL_Event again;
	ASSERT_EQ(SDL_PeepEvents(&again, 1, SDL_GETEVENT, SDL_QUITMASK), 1);
	const bool second_claimed = e->handle_event(again, false);
	answers.join();
	const std::string err = testing::internal::GetCapturedStderr();
	// Unclaimed, the level runner ends the run on each.
	EXPECT_FALSE(first_claimed);
	EXPECT_FALSE(second_claimed);
	EXPECT_TRUE(e->done());
	EXPECT_FALSE(contains(err, "WRITE_LEVEL: ")) << err;
	EXPECT_TRUE(e->has_unsaved_changes());
}
