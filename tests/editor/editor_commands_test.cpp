/*
 * Runs editor commands on a level that the editor holds twice, as its own edited copy and as a
 * playing copy, and checks that both change alike. Levels are compared as JSON text: a test takes
 * the text of each level, runs a command, then undoes it and expects the first text again. What
 * that text leaves out, such as the events an object received, is read from the objects
 * themselves. The fixture builds the level and opens the editor; its helper for undo and redo
 * leaves the command applied, so a test that wants the earlier state must undo once more.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor_panels.hpp"
#include "editor/editor_test_access.hpp"
#include "editor_fixture.hpp"
#include "objects/custom_object.hpp"
#include "objects/playable_custom_object.hpp"

namespace
{
// Overlapping matches count too, as the search resumes one character after the last hit: "aa" is
// found twice in "aaa".
int count_of(const std::string &text, const std::string &part)
{
	int n = 0;
	for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
		++n;
	}
	return n;
}

// The level as its file would hold it, its objects in label order and
// without their addresses (an object taken out and put back comes last).
std::string document(const level &lvl)
{
	variant doc = lvl.write();
	// Taken out so that a differing "cycle" does not make two otherwise equal levels compare as
	// different.
	doc.remove_attr_in_place(variant("cycle"));
	std::vector<variant> chars;
	// "_addr" numbers the objects in their order.
	for(variant c : doc["character"].as_list()) {
		c.remove_attr_in_place(variant("_addr"));
		// A player's note of the level it was made the player of.
		c.remove_attr_in_place(variant("objects_destroyed"));
		chars.push_back(c);
	}
	// The sort is not stable, so objects sharing a label could come out in either order.
	// Comparisons rely on distinct labels within a level.
	std::sort(chars.begin(), chars.end(),
	          [](const variant &a, const variant &b) { return a["label"].as_string() < b["label"].as_string(); });
	doc.add_attr_in_place(variant("character"), variant(&chars));
	return doc.write_json(true);
}

// What an object's handlers logged, as "added,changing,...".
std::string log_of(const level &lvl, const std::string &label)
{
	const entity_ptr e = lvl.get_entity_by_label(label);
	if(!e) {
		// Tells a missing object from one that is present but has logged nothing, which gives an
		// empty string.
		return "(none)";
	}
	std::string text;
	for(const variant &v : e->get_value("tmp").as_callable()->get_value("log").as_list()) {
		text += (text.empty() ? "" : ",") + v.as_string();
	}
	return text;
}

// Holds the modifier keys while it lives.
class mod_keys
{
public:
	// The old state is read in the initialiser, before the body overwrites it, so the destructor
	// can put it back.
	explicit mod_keys(int mods) : saved_(SDL_GetModState()) { SDL_SetModState(SDLMod(mods)); }
	~mod_keys() { SDL_SetModState(saved_); }
	// A copy would restore the saved state a second time, at the end of its own life.
	mod_keys(const mod_keys &) = delete;
	mod_keys &operator=(const mod_keys &) = delete;

private:
	SDLMod saved_;
};
} // namespace

// An editor with its playing copy over a level of a hero, a parent "p" of
// the children "c1" and "c2", and "q" with three points. The "logger" type
// logs the editor's events in a variable the documents do not hold.
class EditorCommandsGl : public EditorFixture
{
protected:
	void SetUp() override
	{
		EditorFixture::SetUp();
		// The log has to stay out of the documents because undo and redo fire events too. Their
		// entries pile up, and a document holding them could not match the one taken before the
		// command.
		type_file("data/objects/logger.cfg", "logger",
		          "tmp: {log: []}, vars: {pts: [], txt: 'x'}, editor_info: {category: 'logs', var: [{name: 'pts', "
		          "type: 'points'}, {name: 'txt', type: 'text'}]}, on_editor_added: \"add(tmp.log, ['added'])\", "
		          "on_editor_removed: \"add(tmp.log, ['removed'])\", on_editor_changing_variable: \"add(tmp.log, "
		          "['changing'])\", on_editor_changed_variable: \"add(tmp.log, ['changed'])\"");
	}
	editor *opened(const std::string &name, bool with_player = true)
	{
		file("data/level/" + name,
		     std::string("{preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, 1999, 999], character: [") +
		         (with_player ? "{_addr: '0x1', type: 'hero', x: 100, y: 100, is_human: true, label: 'hero'}," : "") +
		         "{_addr: '0x2', type: 'logger', x: 300, y: 100, label: 'p'},"
		         "{_addr: '0x3', type: 'logger', x: 340, y: 100, label: 'c1'},"
		         "{_addr: '0x4', type: 'logger', x: 380, y: 100, label: 'c2'},"
		         "{_addr: '0x5', type: 'logger', x: 600, y: 600, label: 'q', vars: {pts: [[310, 300], [320, 300], "
		         "[900, 900]]}}]}");
		// The level file was only just written, so the paths are read again before the editor
		// looks it up by name.
		reload_level_paths();
		editor *e = open(name);
		testing::internal::CaptureStderr();
		// A second load of the same file, so the two levels share labels but not objects. Tests
		// therefore look up an object by label in each level.
		level_ptr playing(load_level(name));
		e->set_playing_level(playing);
		e->setup_for_editing();
		// Edited in the editor's own copy.
		e->toggle_active_level();
		testing::internal::GetCapturedStderr();
		for(const level_ptr &lvl : e->get_level_list()) {
			// The file does not state who spawned the children, so the link is set here, in both
			// levels; otherwise removing "p" in one of them would not be a removal of a parent.
			lvl->get_entity_by_label("c1")->set_spawned_by("p");
			lvl->get_entity_by_label("c2")->set_spawned_by("p");
		}
		return e;
	}
	// Runs the command, then undoes and redoes it, comparing both levels with
	// their documents before and after; the standard error of the command.
	std::string undoable(editor &e, const std::function<void()> &command)
	{
		std::vector<std::string> before, after;
		for(const level_ptr &lvl : e.get_level_list()) {
			before.push_back(document(*lvl));
		}
		const size_t steps = e.undo_depth();
		testing::internal::CaptureStderr();
		command();
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(e.undo_depth(), steps + 1) << "one undo step";
		for(const level_ptr &lvl : e.get_level_list()) {
			after.push_back(document(*lvl));
		}
		e.undo_command();
		for(size_t n = 0; n != e.get_level_list().size(); ++n) {
			// Levels are matched by their place in the list, so the command must not reorder them.
			EXPECT_EQ(document(*e.get_level_list()[n]), before[n]) << "undone, level " << n;
		}
		e.redo_command();
		for(size_t n = 0; n != e.get_level_list().size(); ++n) {
			EXPECT_EQ(document(*e.get_level_list()[n]), after[n]) << "redone, level " << n;
		}
		return err;
	}
	entity_ptr object(const std::string &type, int x, int y, const std::string &label, bool player = false)
	{
		entity_ptr e(new custom_object(type, x, y, true));
		if(player) {
			// The player object is built from the plain one before reset() lets go of it, so the
			// source is still alive while it is read.
			e.reset(new playable_custom_object(static_cast<const custom_object &>(*e)));
		}
		e->set_label(label);
		return e;
	}
};

TEST_F(EditorCommandsGl, ThePrimitivesFireTheirEventsOncePerLevel)
{
	editor *e = opened("events.cfg");
	// Stops the test here if the playing copy is absent, since index 1 is used below.
	GTEST_ASSERT_EQ(e->get_level_list().size(), 2u);
	undoable(*e, [&] { e->add_object(object("logger", 800, 100, "n")); });
	undoable(*e, [&] {
		editor::action_list undo, redo;
		e->generate_mutate_commands(e->get_level().get_entity_by_label("q"), "txt", variant("y"), undo, redo);
		// The lists are captured by copy: undoable() calls undo and redo after this lambda has
		// returned, when the local vectors are gone.
		e->execute_command(
		    [redo] {
			    for(auto &f : redo)
				    f();
		    },
		    [undo] {
			    for(auto &f : undo)
				    f();
		    });
	});
	for(const level_ptr &lvl : e->get_level_list()) {
		// Added, undone (removed), redone (added).
		EXPECT_EQ(log_of(*lvl, "n"), "added,removed,added");
		// One pair each for the change, its undo and its redo.
		EXPECT_EQ(log_of(*lvl, "q"), "changing,changed,changing,changed,changing,changed");
		EXPECT_EQ(lvl->get_entity_by_label("q")->get_value("vars").as_callable()->get_value("txt").as_string(), "y");
	}
	// Held from before the deletion, so its log can still be read once the level no longer finds
	// it by label.
	const entity_ptr q = e->get_level_list()[1]->get_entity_by_label("q");
	e->get_level().editor_select_object(e->get_level().get_entity_by_label("q"));
	undoable(*e, [&] { e->delete_selected_objects(); });
	EXPECT_EQ(log_of(*e->get_level_list()[1], "q"), "(none)");
	// The 6 entries from the variable, then removed, added and removed again. Undo must put back
	// this very object for its log to reach 9.
	EXPECT_EQ(q->get_value("tmp").as_callable()->get_value("log").num_elements(), 9);
}

TEST_F(EditorCommandsGl, RemovingAParentTakesItsChildrenAndUndoBringsThemBackParentFirst)
{
	editor *e = opened("children.cfg");
	const entity_ptr c1 = e->get_level_list()[0]->get_entity_by_label("c1");
	e->get_level().editor_select_object(e->get_level().get_entity_by_label("p"));
	const std::string err = undoable(*e, [&] { e->delete_selected_objects(); });
	// Two children in each of the two levels.
	EXPECT_EQ(count_of(err, "REMOVING CHILD OBJECT: "), 4) << err;
	for(const level_ptr &lvl : e->get_level_list()) {
		EXPECT_FALSE(lvl->get_entity_by_label("p"));
		EXPECT_FALSE(lvl->get_entity_by_label("c1"));
	}
	// undoable() ended with the objects removed, so one more undo brings them back for the order
	// check.
	e->undo_command();
	const std::vector<entity_ptr> &chars = e->get_level_list()[0]->get_chars();
	const auto at = [&](const std::string &label) {
		for(size_t n = 0; n != chars.size(); ++n) {
			if(chars[n]->label() == label) {
				return int(n);
			}
		}
		return -1;
	};
	EXPECT_LT(at("p"), at("c1"));
	EXPECT_LT(at("p"), at("c2"));
	// Delete, undo, redo and the extra undo, in that order.
	EXPECT_EQ(log_of(*e->get_level_list()[0], "c1"), "removed,added,removed,added");
	EXPECT_EQ(e->get_level_list()[0]->get_entity_by_label("c1"), c1);

	// A child alone is not removed: the step only clears the selection.
	e->get_level().editor_clear_selection();
	e->get_level().editor_select_object(c1);
	e->delete_selected_objects();
	EXPECT_TRUE(e->get_level_list()[0]->get_entity_by_label("c1"));
	EXPECT_TRUE(e->get_level().editor_selection().empty());
	e->undo_command();
	// The selection comes back, so the deletion that removed nothing still left a step to undo.
	EXPECT_EQ(e->get_level().editor_selection().size(), 1u);
}

TEST_F(EditorCommandsGl, ADragSnapsAndLeavesOneStep)
{
	editor *e = opened("drag.cfg");
	const entity_ptr q = e->get_level().get_entity_by_label("q");
	e->get_level().editor_select_object(q);
	e->get_level().set_editor_highlight(q);
	// The anchor is q's own position, so the unsnapped target equals the mouse position passed to
	// each drag call.
	editor_test_access::set_anchor(*e, 600, 600);
	e->begin_object_drag();
	const size_t steps = e->undo_depth();
	const int changed = e->level_changed();
	std::vector<std::string> before;
	for(const level_ptr &lvl : e->get_level_list()) {
		before.push_back(document(*lvl));
	}
	// A move of 3 pixels neither shifts q nor adds an undo step.
	e->drag_selected_objects(603, 600);
	EXPECT_EQ(q->x(), 600);
	EXPECT_EQ(e->undo_depth(), steps);
	// 600 + 40 snaps down to 640; with Ctrl it stays 640 + 3.
	e->drag_selected_objects(640, 640);
	EXPECT_EQ(q->x(), 640);
	EXPECT_EQ(q->y(), 640);
	{
		const mod_keys ctrl(KMOD_LCTRL);
		e->drag_selected_objects(643, 610);
	}
	EXPECT_EQ(q->x(), 643);
	EXPECT_EQ(q->y(), 610);
	// Below zero the snap goes toward zero too: -5 gives 0, -40 gives -32.
	e->drag_selected_objects(-5, -40);
	EXPECT_EQ(q->x(), 0);
	EXPECT_EQ(q->y(), -32);
	// The last position is 700 + 32 * 4 = 828, which snaps down to 25 * 32 = 800. The check reads
	// the other level, so the drag must move both copies.
	for(int step = 0; step != 5; ++step) {
		e->drag_selected_objects(700 + 32 * step, 700);
	}
	EXPECT_EQ(e->get_level_list()[1]->get_entity_by_label("q")->x(), 800);
	// All the moves since the drag began share one step, so the single undo below must return both
	// levels to the start.
	EXPECT_EQ(e->undo_depth(), steps + 1);
	EXPECT_EQ(e->level_changed(), changed + 1);
	e->undo_command();
	for(size_t n = 0; n != e->get_level_list().size(); ++n) {
		EXPECT_EQ(document(*e->get_level_list()[n]), before[n]) << n;
	}
}

TEST_F(EditorCommandsGl, DuplicatesHaveOneNewLabelInBothLevels)
{
	editor *e = opened("duplicate.cfg");
	e->get_level().editor_select_object(e->get_level().get_entity_by_label("q"));
	e->get_level().editor_select_object(e->get_level().get_entity_by_label("p"));
	const size_t count = e->get_level_list()[0]->get_chars().size();
	undoable(*e, [&] { e->duplicate_selected_objects(); });
	std::vector<std::string> labels[2];
	for(size_t n = 0; n != 2; ++n) {
		// Only the two selected objects are copied; the children of "p" add nothing to the count.
		GTEST_ASSERT_EQ(e->get_level_list()[n]->get_chars().size(), count + 2);
		for(const entity_ptr &c : e->get_level_list()[n]->get_chars()) {
			// The labels given in the level file do not start with an underscore, so this picks
			// out the new objects.
			if(c->label()[0] == '_') {
				labels[n].push_back(c->label());
			}
		}
	}
	EXPECT_EQ(labels[0].size(), 2u);
	// Compares the order as well as the names: the duplicates must be listed alike in both levels.
	EXPECT_EQ(labels[0], labels[1]);
	EXPECT_NE(labels[0][0], labels[0][1]);
}

TEST_F(EditorCommandsGl, TheRectangleTakesObjectsAndPointsInOneStep)
{
	editor *e = opened("rect.cfg");
	// The property panel shows q.
	e->change_tool(editor::TOOL_SELECT_OBJECT);
	const_cast<editor_panels::property_panel *>(e->property_dialog())
	    ->set_entity(e->get_level().get_entity_by_label("q"));
	// "p", "c1" and "c2" stand inside the rectangle, and so do the first two points of "q". Its
	// position (600, 600) and its point (900, 900) are outside, so "q" survives with one point
	// left.
	undoable(*e, [&] { e->remove_objects_in_rect(280, 80, 400, 320); });
	for(const level_ptr &lvl : e->get_level_list()) {
		EXPECT_FALSE(lvl->get_entity_by_label("p"));
		EXPECT_FALSE(lvl->get_entity_by_label("c1"));
		const entity_ptr q = lvl->get_entity_by_label("q");
		ASSERT_TRUE(q);
		EXPECT_EQ(q->get_value("vars").as_callable()->get_value("pts").write_json(false), "[[900,900]]");
	}
}

TEST_F(EditorCommandsGl, PlayerObjectsReplaceOrJoinThePlayers)
{
	struct player_case {
		const char *what;
		bool with_player;
		int mods;
	};
	const player_case cases[] = {
	    {"replaces the player", true, 0},
	    {"joins the players with Shift", true, KMOD_LSHIFT},
	    {"becomes the player of a level without one", false, 0},
	};
	int n = 0;
	for(const player_case &c : cases) {
		// Each case has a level file of its own, "players0.cfg" onwards, so no case starts from
		// what an earlier one left.
		editor *e = opened("players" + std::to_string(n++) + ".cfg", c.with_player);
		std::vector<std::string> before;
		for(const level_ptr &lvl : e->get_level_list()) {
			before.push_back(document(*lvl));
		}
		{
			const mod_keys mods(c.mods);
			testing::internal::CaptureStderr();
			e->add_object(object("hero", 900, 100, "hero2", true));
			testing::internal::GetCapturedStderr();
		}
		for(const level_ptr &lvl : e->get_level_list()) {
			const entity_ptr copy = lvl->get_entity_by_label("hero2");
			ASSERT_TRUE(copy) << c.what;
			EXPECT_EQ(lvl->player() == copy, c.mods == 0) << c.what;
			// The cases expect 1, 2 and 1 players: only Shift over an existing player keeps both.
			EXPECT_EQ(lvl->players().size(), size_t(c.with_player && c.mods != 0 ? 2 : 1)) << c.what;
			EXPECT_EQ(bool(lvl->get_entity_by_label("hero")), c.with_player && c.mods != 0) << c.what;
		}
		e->undo_command();
		for(size_t l = 0; l != e->get_level_list().size(); ++l) {
			const level &lvl = *e->get_level_list()[l];
			EXPECT_FALSE(lvl.get_entity_by_label("hero2")) << c.what;
			EXPECT_EQ(lvl.players().size(), size_t(c.with_player ? 1 : 0)) << c.what;
			EXPECT_EQ(bool(lvl.player()), c.with_player) << c.what;
			if(c.with_player) {
				// Undo must restore the player role as well as the object; being back in the level
				// under its label is not enough.
				EXPECT_EQ(lvl.player(), lvl.get_entity_by_label("hero")) << c.what;
			}
			EXPECT_EQ(document(lvl), before[l]) << c.what;
		}
	}
}

TEST_F(EditorCommandsGl, AChangeOutsideTheHistoryCountsAsUnsaved)
{
	editor *e = opened("panel.cfg");
	EXPECT_FALSE(e->has_unsaved_changes());
	for(const level_ptr &lvl : e->get_level_list()) {
		// Called directly for each level instead of through execute_command(), so the undo depth
		// stays 0 while the level still counts as changed.
		e->mutate_object_value(lvl, lvl->get_entity_by_label("q"), "txt", variant("z"));
	}
	EXPECT_TRUE(e->has_unsaved_changes());
	EXPECT_EQ(e->undo_depth(), 0u);
}
