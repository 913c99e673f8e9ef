/*
 * Checks the editor's undo and redo history through its effects: the order in which actions run,
 * the depths of both stacks, the change count and the tile refreshes seen by an object in the
 * level. The table test runs its cases in turn on one editor and clears the history before each.
 * The other tests use empty actions, since only the layers panel's rebuild count or the unsaved
 * state matters there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/editor_test_access.hpp"
#include "editor_dialogs/editor_layers_dialog.hpp"
#include "editor_fixture.hpp"
#include "objects/custom_object.hpp"
#include "support/failure_message.hpp"

// The history on an editor whose level holds an object that logs each tile
// refresh: the commands are plain actions writing to a log.
class EditorUndoGl : public EditorFixture
{
protected:
	void SetUp() override
	{
		EditorFixture::SetUp();
		type_file("data/objects/watcher.cfg", "watcher",
		          "vars: {log: []}, on_level_tiles_refreshed: \"add(vars.log, ['refreshed'])\"");
	}
	editor *opened(const std::string &name)
	{
		level_file(name, "");
		editor *e = open(name);
		testing::internal::CaptureStderr();
		e->setup_for_editing();
		testing::internal::GetCapturedStderr();
		return e;
	}
	// The count comes from the watcher's own script log, so add_watcher must have run on this
	// editor first.
	int refreshes(editor &e)
	{
		const entity_ptr w = e.get_level().get_entity_by_label("w");
		return int(w->get_value("vars").as_callable()->get_value("log").num_elements());
	}
	void add_watcher(editor &e)
	{
		entity_ptr w(new custom_object("watcher", 10, 10, true));
		w->set_label("w");
		e.get_level().add_character(w);
	}
};

TEST_F(EditorUndoGl, TheHistoryTable)
{
	editor *e = opened("undo.cfg");
	add_watcher(*e);
	std::vector<std::string> log;
	// A command that logs its redo and undo and rebuilds the tiles, as a
	// tile edit does.
	auto command = [&](const std::string &name) {
		// The name is captured by value because the history keeps both actions after this call has
		// returned.
		e->execute_command(
		    [&log, e, name] {
			    log.push_back("do " + name);
			    e->get_level().rebuild_tiles();
		    },
		    [&log, e, name] {
			    log.push_back("undo " + name);
			    e->get_level().rebuild_tiles();
		    });
	};
	struct step_case {
		const char *what;
		std::function<void()> steps;
		// The change count grows by one for each command executed, but undoing a merged group
		// takes off only one: three grouped commands and one undo give 3 - 1 = 2.
		int changed;
		size_t undo, redo;
		std::vector<std::string> log;
		int refreshes;
	};
	const std::vector<step_case> cases = {
	    {"execute, execute, undo",
	     [&] {
		     command("a");
		     command("b");
		     e->undo_command();
	     },
	     1,
	     1,
	     1,
	     {"do a", "do b", "undo b"},
	     3},
	    {"undo with nothing to undo", [&] { e->undo_command(); }, 0, 0, 0, {}, 0},
	    {"a new command empties the redo stack",
	     [&] {
		     command("a");
		     e->undo_command();
		     command("b");
	     },
	     1,
	     1,
	     0,
	     {"do a", "undo a", "do b"},
	     3},
	    {"a group of three is one command, undone newest first with one rebuild",
	     [&] {
		     e->begin_command_group();
		     command("a");
		     command("b");
		     command("c");
		     e->end_command_group();
		     e->undo_command();
	     },
	     2,
	     0,
	     1,
	     {"do a", "do b", "do c", "undo c", "undo b", "undo a"},
	     2},
	    {"redo replays the merged actions",
	     [&] {
		     // Three refreshes are expected: one for closing the group, one for its undo and one
		     // for its redo, however many actions it merged.
		     e->begin_command_group();
		     command("a");
		     command("b");
		     e->end_command_group();
		     e->undo_command();
		     // Drops the entries of the first run and the undo, so that the log shows only what
		     // the redo ran.
		     log.clear();
		     e->redo_command();
	     },
	     2,
	     1,
	     0,
	     {"do a", "do b"},
	     3},
	    {"an empty group adds nothing",
	     [&] {
		     // Closing a group refreshes the tiles once even when it holds no command.
		     e->begin_command_group();
		     e->end_command_group();
	     },
	     0,
	     0,
	     0,
	     {},
	     1},
	    {"nested groups merge into one",
	     [&] {
		     e->begin_command_group();
		     command("a");
		     // Closing the inner group only folds b and c into the outer one, so a single undo
		     // reverts d, c, b and a.
		     e->begin_command_group();
		     command("b");
		     command("c");
		     e->end_command_group();
		     command("d");
		     e->end_command_group();
		     e->undo_command();
	     },
	     3,
	     0,
	     1,
	     {"do a", "do b", "do c", "do d", "undo d", "undo c", "undo b", "undo a"},
	     2},
	};
	for(const step_case &c : cases) {
		editor_test_access::clear_history(*e);
		log.clear();
		// The watcher's log keeps growing from case to case, so only the difference counts.
		const int before = refreshes(*e);
		c.steps();
		EXPECT_EQ(e->level_changed(), c.changed) << c.what;
		EXPECT_EQ(e->undo_depth(), c.undo) << c.what;
		EXPECT_EQ(e->redo_depth(), c.redo) << c.what;
		EXPECT_EQ(log, c.log) << c.what;
		EXPECT_EQ(refreshes(*e) - before, c.refreshes) << c.what;
	}

	// Ending a group when none is open must fail an assertion.
	const std::string failure = test_support::failure_of([e] { e->end_command_group(); }, "ended");
	EXPECT_NE(failure.find(" ASSERT NE FAILED: "), std::string::npos) << failure;
	EXPECT_NE(failure.find("undo_commands_groups_.empty() == true"), std::string::npos) << failure;
}

TEST_F(EditorUndoGl, TheLayersPanelIsRebuiltWhenTheHistoryMoves)
{
	editor *e = opened("layers.cfg");
	const auto *layers = dynamic_cast<const editor_dialogs::editor_layers_dialog *>(e->layers_dialog());
	GTEST_ASSERT_NE(layers, nullptr);
	const int before = layers->builds();
	e->execute_command([] {}, [] {});
	EXPECT_EQ(layers->builds(), before);
	e->undo_command();
	EXPECT_EQ(layers->builds(), before + 1);
	// The stack is empty by now, so this undo must leave the panel alone.
	e->undo_command();
	EXPECT_EQ(layers->builds(), before + 1);
	e->redo_command();
	EXPECT_EQ(layers->builds(), before + 2);
}

TEST_F(EditorUndoGl, UnsavedChangesFollowTheHistoryPosition)
{
	editor *e = opened("position.cfg");
	EXPECT_FALSE(e->has_unsaved_changes());
	e->execute_command([] {}, [] {});
	EXPECT_TRUE(e->has_unsaved_changes());
	// As a save leaves it.
	editor_test_access::mark_saved(*e);
	EXPECT_FALSE(e->has_unsaved_changes());
	e->undo_command();
	e->execute_command([] {}, [] {});
	// Undo and execute cancel out in the count, yet the new command has replaced the saved one, so
	// a count of zero does not mean saved.
	EXPECT_EQ(e->level_changed(), 0);
	EXPECT_TRUE(e->has_unsaved_changes());
	// Going back and forth returns to the replacement command, never to the saved state.
	e->undo_command();
	e->redo_command();
	EXPECT_TRUE(e->has_unsaved_changes());
}
