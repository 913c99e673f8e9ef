/*
 * Drives real editors over small level files and checks what can be seen of them: the stderr
 * report, the level list, the dialogs and their places, the palettes and the screen mode. Most
 * tests write a level file, open an editor on it, then give it a playing level and run its set-up,
 * in that order, since the set-up works on both levels. Much of the state outlives an editor
 * (tilesets, object palette, panel factories, chosen size, SDL's modifier keys), so tests that
 * depend on it put it into a known state themselves.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/debug_console.hpp"
#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "editor/editor_mode_dialog.hpp"
#include "editor/editor_panels.hpp"
#include "editor/editor_resolution_manager.hpp"
#include "editor/editor_test_access.hpp"
#include "editor_dialogs/character_editor_dialog.hpp"
#include "editor_dialogs/segment_editor_dialog.hpp"
#include "editor_fixture.hpp"
#include "graphics/raster.hpp"
#include "level/level_files.hpp"
#include "support/failure_message.hpp"

namespace
{
bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

int count_of(const std::string &text, const std::string &part)
{
	// The search goes on one character after each hit, so overlapping hits count too: "aa" is
	// found twice in "aaa".
	int n = 0;
	for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
		++n;
	}
	return n;
}

// A console open while it lives, keeping the developer messages it gets.
class recording_console : public debug_console::console
{
public:
	// The list holds a plain pointer to this object, so the destructor has to take it out again;
	// otherwise the next developer message would go to a dead console.
	recording_console() { debug_console::open_consoles().push_back(this); }
	~recording_console() override
	{
		std::vector<debug_console::console *> &open = debug_console::open_consoles();
		open.erase(std::remove(open.begin(), open.end(), this), open.end());
	}
	void add_message(const std::string &text) override { messages.push_back(text); }
	// Looks through everything received since construction, as the messages are never cleared
	// between steps of a test.
	bool has(const std::string &part) const
	{
		return std::any_of(messages.begin(), messages.end(), [&](const std::string &m) { return contains(m, part); });
	}
	std::vector<std::string> messages;
};

// A playing level: a copy of the level file loaded as the runner loads it.
level_ptr playing_level(const std::string &name)
{
	// The load's output is dropped. Google Test allows one stderr capture at a time, so call this
	// before starting a capture, not inside one.
	testing::internal::CaptureStderr();
	level_ptr lvl(load_level(name));
	testing::internal::GetCapturedStderr();
	return lvl;
}
} // namespace

// The first editor of a run reads "data/editor.cfg" and reports its steps;
// a second one reads nothing and keeps the default size.
class EditorOpeningGl : public EditorFixture
{
};

TEST_F(EditorOpeningGl, TheFirstEditorReadsTheDocumentOnce)
{
	// The segment width is what gives the check on sub_levels() below its meaning: this is a level
	// that could be cut, and the editor's copy still has none.
	level_file("segments.cfg", "segment_width: 640");
	std::string err;
	editor *first = open("segments.cfg", &err);
	EXPECT_TRUE(contains(err, "BEGIN EDITOR::EDITOR\n")) << err;
	EXPECT_TRUE(contains(err, "tile_map::load_all(): ")) << err;
	EXPECT_TRUE(contains(err, "tileset::init(): ")) << err;
	EXPECT_TRUE(contains(err, "END EDITOR::EDITOR: ")) << err;
	EXPECT_EQ(first->xres(), 1200);
	EXPECT_EQ(first->yres(), 700);
	EXPECT_EQ(first->menu_dialog().width(), 1200);
	EXPECT_EQ(editor::all_tilesets().size(), 5u);
	// The editor's copy is not cut into segments.
	EXPECT_TRUE(first->get_level().sub_levels().empty());
	EXPECT_TRUE(preferences::time_travel_enabled());

	level_file("second.cfg");
	editor *second = open("second.cfg", &err);
	EXPECT_FALSE(contains(err, "tile_map::load_all(): ")) << err;
	EXPECT_TRUE(contains(err, "END EDITOR::EDITOR: ")) << err;
	// An editor that did not read the document has no size of its own, which shows as 0, while its
	// menu is as wide as that of the first.
	EXPECT_EQ(second->xres(), 0);
	EXPECT_EQ(second->menu_dialog().width(), 1200);
	EXPECT_EQ(editor::all_tilesets().size(), 5u);
}

// Without the editor dialogs' panels every factory fails, naming its panel,
// and an editor does not open.
TEST_F(EditorOpeningGl, AnUnfilledFactoryFailsNamingItsPanel)
{
	using test_support::failure_of;
	level_file("filled.cfg");
	editor *e = open("filled.cfg");
	// Replaces the filled table by an empty one. The editor above has to be open already, because
	// opening one makes a property panel and would fail from here on, as the end of this test
	// shows.
	editor_panels::get_factories() = editor_panels::factories();
	const editor_panels::factories &f = editor_panels::get_factories();
	const rect area(0, 0, 200, 200);
	// The names are those the failure messages use, so a panel renamed there has to be renamed
	// here. The calls are only stored at this point; each runs in the loop below.
	const std::vector<std::pair<std::string, std::function<void()>>> makers = {
	    {"object palette", [&] { f.character(*e); }},
	    {"tile palette", [&] { f.tileset(*e); }},
	    {"property panel", [&] { f.property(*e); }},
	    {"segment panel", [&] { f.segment(*e); }},
	    {"layers panel", [&] { f.layers(*e); }},
	    {"hex tile panel", [&] { f.hex_tileset(*e); }},
	    {"code panel", [&] { f.code(*e, area); }},
	    {"level properties dialog", [&] { f.level_properties(*e); }},
	    {"statistics dialog", [&] { f.stats(*e); }},
	    {"module properties dialog", [&] { f.module_properties(*e, ""); }},
	    {"new object dialog", [&] { f.custom_object(*e, area); }},
	    {"level chooser", [&] { f.choose_level("Open Level"); }},
	};
	for(const auto &maker : makers) {
		const std::string failure = failure_of(maker.second, "made");
		EXPECT_TRUE(contains(failure, " ASSERTION FAILED: The editor's " + maker.first +
		                                  " cannot be made: the editor dialogs were not installed"))
		    << failure;
	}

	level_file("unfilled.cfg");
	const std::string failure = failure_of([this] { open("unfilled.cfg"); }, "opened");
	EXPECT_TRUE(contains(failure, "The editor's property panel cannot be made")) << failure;
	const std::vector<std::string> edited = editor::edited_levels();
	// The failed editor must not stay registered, or a later request for the file could be given a
	// half-made one.
	EXPECT_EQ(std::count(edited.begin(), edited.end(), "unfilled.cfg"), 0);
}

// Opening mends: the editor fails to open with the reason, and the next
// attempt reads the document again.
class EditorDocumentGl : public EditorFixture
{
};

TEST_F(EditorDocumentGl, BadDocumentsFailTheOpeningAndAreReadAgain)
{
	using test_support::failure_of;
	// Neither the list nor the outer object is closed, so this fails in the parser, before any
	// tileset is looked at.
	file("data/editor.cfg", "{tileset: [{category: 'a', type: 'a'},");
	std::string msg;
	try {
		// The failure may arrive as a parse error or as a failed assertion. Both are turned into
		// text, and the test asks only that the text names the file and the line.
		assert_recover_scope recover;
		open("room.cfg");
		// FAIL returns from the test at once, so the checks below run only with a caught message.
		FAIL() << "opened";
	} catch(const json::parse_error &e) {
		msg = e.what();
	} catch(const validation_failure_exception &e) {
		msg = "validation failure: " + e.msg;
	}
	EXPECT_TRUE(contains(msg, "data/editor.cfg")) << msg;
	EXPECT_TRUE(contains(msg, "line 1")) << msg;
	EXPECT_TRUE(editor::all_tilesets().empty());

	// This one parses, so the failure now comes from the check on its content. Getting a different
	// message also proves that the file was read again.
	file("data/editor.cfg", "{tileset: []}");
	EXPECT_TRUE(contains(failure_of([this] { open("room.cfg"); }, "opened"), "!tilesets.empty()"));

	// A list of two tilesets with an element that is not a tileset.
	file("data/editor.cfg", "{tileset: [{category: 'a', type: 'a'}, {category: 'b', zorder: 1}]}");
	msg = failure_of([this] { open("room.cfg"); }, "opened");
	EXPECT_TRUE(contains(msg, "did not find attribute \"type\" which was expected to be a string")) << msg;
	// The first element was good, yet nothing of it is kept: a list is taken as a whole or not at
	// all.
	EXPECT_TRUE(editor::all_tilesets().empty());

	// A bad "resolution" is reported and the default size used.
	file("data/editor.cfg", "{resolution: [1200], tileset: {category: 'a', type: 'a'}}");
	std::string err;
	editor *e = open("room.cfg", &err);
	EXPECT_TRUE(contains(err, "\"resolution\" in data/editor.cfg is not two positive integers")) << err;
	EXPECT_EQ(e->xres(), 0);
	EXPECT_EQ(e->yres(), 0);
	// Here "tileset" is a single map and not a list; it counts as a list of one.
	ASSERT_EQ(editor::all_tilesets().size(), 1u);
	// No "preview": an empty tile layer, never a null.
	ASSERT_TRUE(editor::all_tilesets()[0].preview());
	// Asking twice gives the same layer, not a new one for each call.
	EXPECT_EQ(editor::all_tilesets()[0].preview(), editor::all_tilesets()[0].preview());
	// With only a category and a type given, the layer is 0 and both speeds are 100.
	EXPECT_EQ(editor::all_tilesets()[0].zorder, 0);
	EXPECT_EQ(editor::all_tilesets()[0].x_speed, 100);
	EXPECT_EQ(editor::all_tilesets()[0].y_speed, 100);
}

// Tests of an editor in use. Those that need both levels and the dialogs go through opened();
// those about the steps of opening call open() and do the rest by hand.
class EditorGl : public EditorFixture
{
protected:
	// The editor of a level file of its own, set up as the runner opens it,
	// with a playing level.
	editor *opened(const std::string &name)
	{
		level_file(name);
		editor *e = open(name);
		// Comes before the set-up so that the set-up finds both levels. Loading the level captures
		// stderr itself, and that capture has ended before the next line starts another.
		e->set_playing_level(playing_level(name));
		testing::internal::CaptureStderr();
		e->setup_for_editing();
		testing::internal::GetCapturedStderr();
		return e;
	}
};

TEST_F(EditorGl, TheRegistryKeepsOneEditorPerFile)
{
	editor *e = open("room.cfg");
	EXPECT_FALSE(e->done());
	// Opening the file again has to undo this and nothing else: the same editor comes back, no
	// longer done, with the zoom set on the next line.
	e->quit();
	zoom_to(*e, 2);
	EXPECT_EQ(open("room.cfg"), e);
	EXPECT_FALSE(e->done());
	EXPECT_EQ(e->zoom(), 2);
	EXPECT_EQ(e->filename(), "room.cfg");
	EXPECT_EQ(e->chosen_tool(), editor::TOOL_ADD_RECT);
	EXPECT_TRUE(e->face_right());
	EXPECT_EQ(e->get_level_list().size(), 1u);
}

TEST_F(EditorGl, TheTwoLevels)
{
	level_file("two.cfg");
	editor *e = open("two.cfg");
	// Taken while the editor has one level. Once a playing level is set, get_level() returns that
	// one instead.
	const level_ptr own(&e->get_level());
	// With one level, toggling keeps it and nothing resets.
	e->toggle_active_level();
	EXPECT_EQ(&e->get_level(), own.get());
	EXPECT_EQ(level::current_ptr(), own.get());
	EXPECT_FALSE(e->playing_level_active());

	const level_ptr play = playing_level("two.cfg");
	e->set_playing_level(play);
	EXPECT_EQ(e->get_level_list(), (std::vector<level_ptr>{own, play}));
	EXPECT_TRUE(e->playing_level_active());
	const level_ptr replaced = playing_level("two.cfg");
	e->set_playing_level(replaced);
	// A second playing level takes the place of the first, so the list never grows past two, with
	// the editor's own copy in front.
	EXPECT_EQ(e->get_level_list(), (std::vector<level_ptr>{own, replaced}));
	EXPECT_EQ(&e->get_level(), replaced.get());

	e->toggle_active_level();
	EXPECT_EQ(&e->get_level(), own.get());
	// The current level has to follow the toggle, or code that asks for it would work on the level
	// that is not shown.
	EXPECT_EQ(level::current_ptr(), own.get());
	EXPECT_FALSE(e->playing_level_active());
	e->toggle_active_level();
	EXPECT_EQ(&e->get_level(), replaced.get());
}

TEST_F(EditorGl, ResettingThePlayingLevelStartsItAgainFromTheEditorsCopy)
{
	level_file("reset.cfg");
	editor *e = open("reset.cfg");
	const level_ptr play = playing_level("reset.cfg");
	e->set_playing_level(play);
	const entity_ptr hero = play->player();
	ASSERT_TRUE(hero);
	// Centi positions are hundredths of a pixel: 30000 is x 300, and the box's 90000 below is x
	// 900. Both differ from the places in the level file, so a reset can be told from no reset.
	hero->set_centi_pos(30000, 10000);
	const entity_ptr box = play->get_entity_by_label("box");
	box->set_centi_pos(90000, 10000);

	// Only while the playing level is active.
	e->toggle_active_level();
	e->reset_playing_level(true);
	// With the editor's own copy active the call did nothing: the box is still at 900.
	EXPECT_EQ(play->get_entity_by_label("box")->x(), 900);
	e->toggle_active_level();

	testing::internal::CaptureStderr();
	e->reset_playing_level(true);
	const std::string err = testing::internal::GetCapturedStderr();
	// Back at the x it has in the editor's copy.
	EXPECT_EQ(play->get_entity_by_label("box")->x(), 500);
	// The player is kept where it was; the controls start again.
	ASSERT_TRUE(play->player());
	// Compares pointers: with true, the player is the very same object, carried over the reset
	// with its position, and not a copy placed at x 300.
	EXPECT_EQ(play->player(), hero);
	EXPECT_EQ(play->player()->x(), 300);
	EXPECT_TRUE(contains(err, "SET STARTING CYCLES: ")) << err;

	// Moves the player away from its start once more, so that the 100 expected below can only come
	// from the reset with false.
	play->player()->set_centi_pos(30000, 10000);
	testing::internal::CaptureStderr();
	e->reset_playing_level(false);
	testing::internal::GetCapturedStderr();
	ASSERT_TRUE(play->player());
	EXPECT_EQ(play->player()->x(), 100);
}

TEST_F(EditorGl, AltTurnsTheTileAndAddingToolsIntoThePicker)
{
	editor *e = opened("alt.cfg");
	for(int t = 0; t != editor::NUM_TOOLS; ++t) {
		SCOPED_TRACE(t);
		e->change_tool(editor::EDIT_TOOL(t));
		// Needed on each pass, since the pass before leaves Alt set. Without Alt the tool in
		// effect is the chosen one.
		SDL_SetModState(KMOD_NONE);
		EXPECT_EQ(e->tool(), t);
		SDL_SetModState(KMOD_RALT);
		// Relies on the order of the enum: the tools up to TOOL_ADD_OBJECT become the picker, the
		// later ones stay as they are. A tool inserted before TOOL_ADD_OBJECT is therefore
		// expected to turn into the picker too.
		EXPECT_EQ(e->tool(), t <= editor::TOOL_ADD_OBJECT ? editor::TOOL_PICKER : t);
	}
	// The modifier state belongs to SDL and not to the editor, so leaving Alt down would change
	// the tool seen by later tests.
	SDL_SetModState(KMOD_NONE);
}

TEST_F(EditorGl, EachToolHasItsSideDialog)
{
	editor *e = opened("tools.cfg");
	// The tile tools' dialog is current from the set-up on.
	ASSERT_TRUE(e->tileset_dialog());
	EXPECT_EQ(e->current_dialog(), e->tileset_dialog());
	EXPECT_TRUE(e->layers_dialog());
	// The object palette does not exist until its tool is chosen.
	EXPECT_FALSE(e->character_dialog());

	e->get_level().editor_select_object(e->get_level().get_entity_by_label("box"));
	// The palette entry of another category than the first entry's: the
	// object palette is told the editor's entry and shows its category.
	const std::vector<editor::object_palette_entry> &palette = editor::all_characters();
	// Stops at the first entry whose category differs from the front one, or at the last entry if
	// there is none, in which case the assertion below ends the test. With the categories Props
	// and people it stops at 1.
	int other = 0;
	while(other + 1 < int(palette.size()) && palette[size_t(other)].category == palette.front().category) {
		++other;
	}
	GTEST_ASSERT_NE(palette[size_t(other)].category, palette.front().category);
	// Chosen before the object palette exists, so the panel has to learn of the entry when its
	// tool is selected.
	e->set_object(other);
	// The pointer form of dynamic_cast gives null for a missing panel or one of another class, so
	// the check then fails instead of crashing.
	const auto told_entry = [e, &palette, other] {
		const auto *objects = dynamic_cast<const editor_dialogs::character_editor_dialog *>(e->character_dialog());
		return objects && e->get_object() == other && objects->category() == palette[size_t(other)].category;
	};
	const auto told_no_segment = [e] {
		const auto *segments = dynamic_cast<const editor_dialogs::segment_editor_dialog *>(e->segment_dialog());
		return segments && segments->segment() == -1;
	};
	const struct {
		editor::EDIT_TOOL tool;
		// A function and not a pointer, because a panel may be made only by the change of tool;
		// the loop calls it after that change.
		std::function<const gui::dialog *()> dialog;
		// What the panel shows of what it was told; none, nothing.
		std::function<bool()> told;
		bool clears_selection;
	} rows[] = {
	    {editor::TOOL_ADD_OBJECT, [e] { return e->character_dialog(); }, told_entry, false},
	    {editor::TOOL_SELECT_OBJECT, [e] { return e->property_dialog(); }, nullptr, false},
	    {editor::TOOL_EDIT_SEGMENTS, [e] { return e->segment_dialog(); }, told_no_segment, false},
	    {editor::TOOL_EDIT_HEXES, [e] { return e->hex_tileset_dialog(); }, nullptr, true},
	    {editor::TOOL_PENCIL, [e] { return e->tileset_dialog(); }, nullptr, true},
	};
	// The order of the rows matters for the selection. The row for the hexes starts with the box
	// still selected by the row before it, and so shows that the tool clears it; the pencil row
	// then starts with nothing selected.
	for(const auto &row : rows) {
		SCOPED_TRACE(row.tool);
		if(!row.clears_selection) {
			e->get_level().editor_select_object(e->get_level().get_entity_by_label("box"));
		}
		const int rebuilds = e->mode_dialog().rebuilds();
		// Without a segment selected beforehand, the -1 expected after the change would prove
		// nothing.
		editor_test_access::select_segment(*e, 3);
		testing::internal::CaptureStderr();
		e->change_tool(row.tool);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(contains(err, "CHANGE TOOL: " + std::to_string(int(row.tool)) + "\n")) << err;
		EXPECT_EQ(e->chosen_tool(), row.tool);
		EXPECT_EQ(e->selected_segment(), -1);
		ASSERT_TRUE(row.dialog());
		EXPECT_EQ(e->current_dialog(), row.dialog());
		if(row.told) {
			EXPECT_TRUE(row.told());
		}
		EXPECT_EQ(e->get_level().editor_selection().empty(), row.clears_selection);
		// Exactly one more: the tool dialog is rebuilt on a change of tool, but not several times
		// over.
		EXPECT_EQ(e->mode_dialog().rebuilds(), rebuilds + 1);
	}
	// The object palette is made once.
	const gui::dialog *objects = e->character_dialog();
	testing::internal::CaptureStderr();
	e->change_tool(editor::TOOL_ADD_OBJECT);
	testing::internal::GetCapturedStderr();
	// The same pointer as before, so choosing the tool again did not make a second palette.
	EXPECT_EQ(e->character_dialog(), objects);
	// The segment panel is told of no segment again.
	const_cast<editor_panels::segment_panel *>(e->segment_dialog())->set_segment(2);
	GTEST_ASSERT_FALSE(told_no_segment());
	testing::internal::CaptureStderr();
	e->change_tool(editor::TOOL_EDIT_SEGMENTS);
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(told_no_segment());
}

TEST_F(EditorGl, DialogsArePlacedAgainstTheRightEdge)
{
	editor *e = opened("place.cfg");
	testing::internal::CaptureStderr();
	e->change_tool(editor::TOOL_ADD_OBJECT);
	testing::internal::GetCapturedStderr();
	const int width = graphics::screen_width(), height = preferences::actual_screen_height();
	const editor_mode_dialog &tools = e->mode_dialog();
	EXPECT_EQ(tools.x(), width - tools.width());
	for(const gui::dialog *d :
	    std::vector<const gui::dialog *>{e->character_dialog(), e->property_dialog(), e->tileset_dialog()}) {
		ASSERT_TRUE(d);
		EXPECT_EQ(d->x(), width - d->width());
		// A side dialog reaches down to the bottom of the screen but is never lower than 10: on a
		// screen 700 high, one starting at y 695 gets 10, not 5.
		EXPECT_EQ(d->height(), std::max(10, height - d->y()));
	}
	// The layers panel stands left of the tool dialog and starts at 40, just under the menu, which
	// is 40 high and takes the width the tools leave free.
	EXPECT_EQ(e->layers_dialog()->x(), tools.x() - e->layers_dialog()->width());
	EXPECT_EQ(e->layers_dialog()->y(), 40);
	EXPECT_EQ(e->layers_dialog()->height(), height - 40);
	EXPECT_EQ(e->menu_dialog().width(), preferences::actual_screen_width() - tools.width());
	EXPECT_EQ(e->menu_dialog().height(), 40);
}

TEST_F(EditorGl, SetUpMovesStuckObjectsOrReportsThem)
{
	level_file("stuck.cfg");
	editor *e = open("stuck.cfg");
	// Set before the ground is added, so that the loop below reaches both levels.
	e->set_playing_level(playing_level("stuck.cfg"));
	// Ground under the box in both levels.
	for(const level_ptr &lvl : e->get_level_list()) {
		// The rectangle surrounds the box's place at (500,500), so the box starts out inside solid
		// ground.
		lvl->add_solid_rect(480, 480, 540, 540, 0, 0, 0, "");
	}
	recording_console console;
	testing::internal::CaptureStderr();
	e->setup_for_editing();
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(console.has("Adjusted position of ")) << testing::PrintToString(console.messages);
	// Only the old position is fixed; where the box ends up is left open, here and in the loop
	// below, which asks merely that it moved.
	EXPECT_TRUE(console.has(" to fit: (500,500) -> ("));
	for(const level_ptr &lvl : e->get_level_list()) {
		const entity_ptr box = lvl->get_entity_by_label("box");
		EXPECT_NE(point(box->x(), box->y()), point(500, 500));
	}
	EXPECT_EQ(editor::last_edited_level(), "stuck.cfg");

	// Ground everywhere: the box cannot be moved free.
	for(const level_ptr &lvl : e->get_level_list()) {
		// Covers the area of the level, which leaves no free place to move to, so the set-up can
		// only report the object.
		lvl->add_solid_rect(0, 0, 2000, 1000, 0, 0, 0, "");
	}
	testing::internal::CaptureStderr();
	e->setup_for_editing();
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(console.has(" is in an illegal position and can't be auto-corrected"));
}

TEST_F(EditorGl, TilesetsWrapAndSetTheLayerSpeedsOfBothLevels)
{
	editor *e = opened("tiles.cfg");
	ASSERT_EQ(editor::all_tilesets().size(), 5u);
	EXPECT_EQ(editor::all_tilesets()[1].x_speed, 2);
	EXPECT_EQ(editor::all_tilesets()[1].zorder, 0);
	EXPECT_EQ(editor::all_tilesets()[2].y_speed, 20);
	// An index out of range does not wrap by remainder: anything below 0 gives the last tileset
	// and anything past the end the first. With five tilesets, 7 gives 0 and not 2, and -2 gives 4
	// and not 3.
	for(const auto &row : std::vector<std::pair<int, int>>{{-1, 4}, {5, 0}, {7, 0}, {-2, 4}, {2, 2}}) {
		e->set_tileset(row.first);
		EXPECT_EQ(e->get_tileset(), row.second) << row.first;
	}
	e->set_tileset(0);
	for(const level_ptr &lvl : e->get_level_list()) {
		// Checked first because at() throws for a layer that is not there.
		ASSERT_TRUE(lvl->tile_maps().count(1000));
		EXPECT_EQ(lvl->tile_maps().at(1000).x_speed(), 50);
	}
}

TEST_F(EditorGl, ThePaletteHoldsTheTypesWithACategoryInByteOrder)
{
	editor *e = opened("palette.cfg");
	// A reference to the editor's own palette and not a copy, so the entry added further down goes
	// into the live list.
	std::vector<editor::object_palette_entry> &palette = editor::all_characters();
	ASSERT_EQ(palette.size(), 2u);
	// Upper case first.
	EXPECT_EQ(palette[0].node,
	          json::parse("{type: 'core:box', custom: 1, face_right: 0, x: 1500, y: 0}", json::JSON_PARSE_PLAIN));
	// Categories compare by byte value: "P" is 80 and "p" is 112, so "Props" comes before
	// "people", although ignoring case would turn them round.
	EXPECT_EQ(palette[0].category, "Props");
	EXPECT_EQ(palette[1].category, "people");
	EXPECT_EQ(palette[1].help, "The hero.");
	ASSERT_TRUE(palette[1].preview_frame());
	EXPECT_EQ(palette[1].preview_frame()->id(), "stand");

	for(const auto &row : std::vector<std::pair<int, int>>{{-1, 1}, {2, 0}, {1, 1}}) {
		e->set_object(row.first);
		EXPECT_EQ(e->get_object(), row.second) << row.first;
	}

	// An entry without animation shows its object's frame.
	palette.emplace_back("core:hero", "people", variant());
	// The capture starts after the entry was added, so the message expected below shows that the
	// picture is made when first asked for, not when the entry is constructed.
	testing::internal::CaptureStderr();
	const std::shared_ptr<const frame> &picture = palette.back().preview_frame();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(contains(err, "COULD NOT READ FROM FRAME: ")) << err;
	ASSERT_TRUE(picture);
	EXPECT_EQ(picture->id(), "stand");

	// The manager empties the palette, which is built again when next
	// asked for; an empty palette keeps index 0.
	{
		// Exists only to be destroyed at the end of the block, which is what empties the palette.
		editor::manager at_exit;
	}
	// Two again: the entry added by hand above is gone, as the palette was rebuilt from the object
	// types.
	EXPECT_EQ(editor::all_characters().size(), 2u);
	ASSERT_EQ(sys::remove_file("data/objects/hero.cfg"), 0);
	ASSERT_EQ(sys::remove_file("data/objects/box.cfg"), 0);
	// The removed files have to drop out of the index as well. The palette was just built again by
	// asking for its size, hence a second manager to empty it.
	custom_object_type::load_file_paths();
	{
		editor::manager at_exit;
	}
	// With no entries, "the last one" would be -1; the index has to stay 0 instead.
	e->set_object(-1);
	EXPECT_EQ(e->get_object(), 0);
	e->set_object(3);
	EXPECT_EQ(e->get_object(), 0);
}

namespace
{
// A code panel that keeps each document it is told to show ("<path>" with
// " focus" when it is to be shown), for telling apart a document shown
// again from none.
class recording_code_panel : public editor_panels::code_panel
{
public:
	explicit recording_code_panel(const rect &r) : code_panel(r.x(), r.y(), r.w(), r.h()) {}
	// Shows nothing and only notes the call, so the number of calls tells whether a document was
	// shown at all.
	void load_file(const std::string &path, bool focus) override { calls.push_back(path + (focus ? " focus" : "")); }
	bool has_keyboard_focus() const override { return false; }
	void process() override {}

	std::vector<std::string> calls;
};
} // namespace

TEST_F(EditorGl, TheCodePanelShowsTheDocumentOfTheChoice)
{
	// The inner type is defined inside the file of the outer one and has no file of its own. That
	// makes it a test of finding the file from a type name with a dot.
	file("data/objects/shell.cfg", "{id: 'shell', animation: [" + std::string(object_type_fixture::STAND) +
	                                   "], object_type: [{id: 'inner', animation: [" + object_type_fixture::STAND +
	                                   "]}]}");
	// The file is new, so the index has to be read again before the type can be found.
	custom_object_type::load_file_paths();
	editor *e = opened("code.cfg");
	// This pointer keeps the panel alive when the editor lets go of it at the end, and gives the
	// test access to the calls.
	const boost::intrusive_ptr<recording_code_panel> panel(new recording_code_panel(rect(0, 0, 300, 600)));
	e->set_code_panel(panel);
	EXPECT_EQ(editor::sidebar_width(), 300);

	e->change_tool(editor::EDIT_TOOL(editor::TOOL_SELECT_OBJECT));
	// No selection: the player's type.
	e->set_code_file();
	// One call in all, so neither setting the panel nor changing the tool may show a document by
	// itself.
	ASSERT_EQ(panel->calls.size(), 1u);
	EXPECT_TRUE(contains(panel->calls.back(), "data/objects/hero.cfg focus"));

	const entity_ptr inner = entity::create_from_variant(
	    json::parse("{type: 'shell.inner', custom: 1, x: 10, y: 10}", json::JSON_PARSE_PLAIN));
	e->get_level().add_character(inner);
	e->get_level().editor_select_object(inner);
	e->set_code_file();
	ASSERT_EQ(panel->calls.size(), 2u);
	// For "shell.inner" the part before the dot names the file.
	EXPECT_TRUE(contains(panel->calls.back(), "data/objects/shell.cfg focus"));

	// A tile tool whose type has no pattern files shows nothing.
	e->change_tool(editor::EDIT_TOOL(editor::TOOL_ADD_RECT));
	testing::internal::CaptureStderr();
	e->set_code_file();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(contains(err, "SET TILESET..\nTILESET: 0 FOR g\n")) << err;
	// Still the two calls from before: the panel was not told to show anything, not even an empty
	// path.
	EXPECT_EQ(panel->calls.size(), 2u);

	e->set_code_panel(nullptr);
	EXPECT_EQ(editor::sidebar_width(), 180);
}

// Each test starts as a run does, before any editor has chosen its size,
// and leaves no size chosen behind.
class EditorResolutionGl : public testing::Test
{
protected:
	void SetUp() override
	{
		// A window has to exist before its mode can be read or changed.
		gl_window::ensure();
		// The chosen size is shared by the whole process. If it were kept, the outcome would
		// depend on which tests ran earlier.
		editor_resolution_manager::forget_size();
	}
	void TearDown() override { editor_resolution_manager::forget_size(); }
};

TEST_F(EditorResolutionGl, TheFirstScopeSetsTheModeAndTheLastRestoresIt)
{
	const int w = preferences::actual_screen_width(), h = preferences::actual_screen_height();
	EXPECT_FALSE(editor_resolution_manager::is_active());
	testing::internal::CaptureStderr();
	{
		// Zeros ask for the default size: 1200 wide and 40 higher than the screen was, so 600
		// becomes 640.
		editor_resolution_manager outer(0, 0);
		EXPECT_TRUE(editor_resolution_manager::is_active());
		EXPECT_EQ(preferences::actual_screen_width(), 1200);
		EXPECT_EQ(preferences::actual_screen_height(), h + 40);
		{
			editor_resolution_manager inner(800, 600);
			// The inner scope's 800 x 600 is not used, because a scope is already active; its end
			// must not restore the old mode either, as the checks after it show.
			EXPECT_EQ(preferences::actual_screen_width(), 1200);
		}
		EXPECT_TRUE(editor_resolution_manager::is_active());
		EXPECT_EQ(preferences::actual_screen_width(), 1200);
	}
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(editor_resolution_manager::is_active());
	EXPECT_EQ(preferences::actual_screen_width(), w);
	EXPECT_EQ(preferences::actual_screen_height(), h);
	// One change of mode for two scopes. The inner scope's "EDITOR RESOLUTION MANAGER: " line is
	// not counted, as the text searched for has the colon right after "RESOLUTION".
	EXPECT_EQ(count_of(err, "EDITOR RESOLUTION: "), 1) << err;
	EXPECT_TRUE(contains(err, "EDITOR RESOLUTION: 1200," + std::to_string(h + 40) + "\n")) << err;
	EXPECT_TRUE(contains(err, "EDITOR RESOLUTION MANAGER: 800, 600\n")) << err;

	// The size chosen first stays for the run.
	testing::internal::CaptureStderr();
	{
		// No scope is active any more, yet the request for 640 x 480 still gives 1200: the size
		// outlives the scopes until forget_size() is called.
		editor_resolution_manager again(640, 480);
		EXPECT_EQ(preferences::actual_screen_width(), 1200);
	}
	err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(contains(err, "EDITOR RESOLUTION: 1200,")) << err;
}

// The editor's picking passes over objects of a hidden classification.
TEST_F(EditorGl, HiddenClassificationsAreNotPicked)
{
	editor *e = opened("hidden.cfg");
	level &lvl = e->get_level();
	const rect all(0, 0, 2000, 1000);
	// The hero and the box, counted first so that the drop to one below is known to come from
	// hiding.
	EXPECT_EQ(lvl.get_characters_in_rect(all, 0, 0).size(), 2u);
	lvl.hide_object_classification("crate", true);
	const std::vector<entity_ptr> shown = lvl.get_characters_in_rect(all, 0, 0);
	ASSERT_EQ(shown.size(), 1u);
	EXPECT_EQ(shown[0]->label(), "hero");
	// Hiding only affects what is found; showing the classification again brings the box back, so
	// it was never removed from the level.
	lvl.hide_object_classification("crate", false);
	EXPECT_EQ(lvl.get_characters_in_rect(all, 0, 0).size(), 2u);
}
