#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "editor/editor_script.hpp"
#include "editor_fixture.hpp"
#include "support/recording_console.hpp"
#include "support/sanitized_build.hpp"

namespace
{
// The scripts of every test; the document is read once per process.
const char *const SCRIPTS = R"doc({script: [
	{id: 'nothing', script: 'null'},
	{id: 'number', script: '3'},
	{id: 'map', script: "{'a': 1}"},
	{id: 'nested', script: "[[debug('a'), debug('b')], debug('c')]"},
	{id: 'twice', script: "debug('first')"},
	{id: 'unknown_tile', script: "add_tiles('zz', 1, 1)"},
	{id: 'clear_g', script: "remove_tiles('g', 0, 0, 3, 0)"},
	{id: 'cells', script: 'debug([[c.x, c.y] | c <- cells])'},
	{id: 'no_debug_text', script: 'debug()'},
	{id: 'fill_and_look', script: "[[add_tiles('g', c.x, c.y, c.x + 1), debug(c.tiles, c.right.tiles)] | c <- cells]"},
	{id: 'debug_two', script: "debug(1, 'a')"},
	{id: 'twice', script: "debug('second')"},
	{id: 'object_and_tiles', script: "[add_object('box', 640, 64, true), add_tiles('g', 0, 0, 2, 0)]"},
	{id: 'failing_command', script: "[add_tiles('g', 0, 0), add_object('no_such_type', 0, 0, true)]"},
	{id: 'failing_formula', script: "[add_tiles('g', 0, 0), add_tiles(3, 0, 0)]"},
	{id: 'fill', script: "[add_tiles('g', c.x, c.y) | c <- cells]"},
]})doc";

// The editor's copy and the playing level of one level file.
class EditorScriptGl : public EditorFixture
{
protected:
	void SetUp() override
	{
		EditorFixture::SetUp();
		file("data/editor/scripts.cfg", SCRIPTS);
	}

	editor *opened(const std::string &name, const std::string &dimensions = "[0, 0, 1999, 999]")
	{
		file("data/level/" + name, "{preloads: '', auto_move_camera: [0, 0], dimensions: " + dimensions +
		                               ", character: [{_addr: '0x1', type: 'hero', x: 100, y: 100, "
		                               "is_human: true, label: 'hero'}]}");
		reload_level_paths();
		editor *e = open_with_playing_copy(name, true);
		EXPECT_EQ(e->get_level_list().size(), 2u);
		return e;
	}
	// Runs the script; the lines it wrote with "debug".
	static std::string run(editor &e, const std::string &id)
	{
		testing::internal::CaptureStderr();
		try {
			editor_script::run(id, e);
		} catch(...) {
			testing::internal::GetCapturedStderr();
			throw;
		}
		std::istringstream lines(testing::internal::GetCapturedStderr());
		std::string debug;
		for(std::string line; std::getline(lines, line);) {
			if(line.compare(0, 16, "DEBUG FUNCTION: ") == 0) {
				debug += line + "\n";
			}
		}
		return debug;
	}
	// The ids of one layer from cell (x1, y) to (x2, y), in every level.
	static std::vector<std::string> row(const editor &e, int zorder, int x1, int x2, int y = 0)
	{
		std::vector<std::string> all;
		for(const level_ptr &lvl : e.get_level_list()) {
			std::vector<std::string> ids;
			lvl->get_tile_rect(zorder, x1 * 32, y * 32, x2 * 32, y * 32, ids);
			all.insert(all.end(), ids.begin(), ids.end());
		}
		return all;
	}
	static std::vector<std::string> times(size_t n, const std::string &id) { return std::vector<std::string>(n, id); }
};
} // namespace

TEST_F(EditorScriptGl, ListsTheScriptsInDocumentOrderLeavingOutOneThatDoesNotParse)
{
	testing::internal::CaptureStderr();
	const std::vector<std::string> ids = editor_script::list_scripts();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(ids, (std::vector<std::string>{"nothing", "number", "map", "nested", "twice", "unknown_tile", "clear_g",
	                                         "cells", "fill_and_look", "debug_two", "twice", "object_and_tiles",
	                                         "failing_command", "failing_formula", "fill"}));
	// Reported with its id and where it failed, when first read.
	EXPECT_NE(err.find("ERROR IN EDITOR SCRIPT 'no_debug_text'"), std::string::npos) << err;
	EXPECT_NE(err.find("incorrect number of arguments to function 'debug'"), std::string::npos) << err;
	editor &e = *opened("listing.cfg");
	EXPECT_EQ(run(e, "no_debug_text"), "");
	EXPECT_EQ(run(e, "no_such_script"), "");
	EXPECT_EQ(e.undo_depth(), 0u);
}

TEST_F(EditorScriptGl, RunsTheReturnedCommandsAsOneStep)
{
	editor &e = *opened("commands.cfg");
	const test_support::recording_console console;

	// Values that are no commands: an empty step.
	for(const char *id : {"nothing", "number", "map"}) {
		EXPECT_EQ(run(e, id), "") << id;
		EXPECT_EQ(e.undo_depth(), 0u) << id;
		EXPECT_FALSE(e.command_group_open()) << id;
	}
	// Nested lists run flattened, in order.
	EXPECT_EQ(run(e, "nested"), "DEBUG FUNCTION: 'a'\nDEBUG FUNCTION: 'b'\nDEBUG FUNCTION: 'c'\n");
	EXPECT_EQ(console.log, "'a'\n'b'\n'c'\n");
	// Both entries of an id run the later script.
	EXPECT_EQ(run(e, "twice"), "DEBUG FUNCTION: 'second'\n");
	// One line of the debug texts of every argument.
	const std::string two = variant(1).to_debug_string() + " " + variant("a").to_debug_string();
	EXPECT_EQ(run(e, "debug_two"), "DEBUG FUNCTION: " + two + "\n");
	EXPECT_EQ(console.log.substr(console.log.size() - two.size() - 1), two + "\n");

	// A tile no tileset has goes on layer 0.
	run(e, "unknown_tile");
	EXPECT_EQ(row(e, 0, 1, 1, 1), times(2, "zz"));
	GTEST_ASSERT_EQ(e.undo_depth(), 1u);

	// Removing clears the layer of the id only.
	e.add_tile_rect(1000, "g", 0, 0, 3 * 32, 0);
	e.add_tile_rect(-100, "b", 0, 0, 3 * 32, 0);
	run(e, "clear_g");
	EXPECT_EQ(row(e, 1000, 0, 3), times(8, ""));
	EXPECT_EQ(row(e, -100, 0, 3), times(8, "b"));

	// An object and tiles: a labelled copy in both levels, told it was
	// added; one undo takes back both.
	const size_t steps = e.undo_depth();
	run(e, "object_and_tiles");
	EXPECT_EQ(e.undo_depth(), steps + 1);
	std::string label;
	for(const level_ptr &lvl : e.get_level_list()) {
		int boxes = 0;
		for(const entity_ptr &c : lvl->get_chars()) {
			if(c->get_value("type").as_string() == "box") {
				++boxes;
				label = label.empty() ? c->label() : label;
				EXPECT_EQ(c->label(), label);
			}
		}
		EXPECT_EQ(boxes, 1);
	}
	EXPECT_FALSE(label.empty());
	EXPECT_EQ(row(e, 1000, 0, 2), times(6, "g"));
	e.undo_command();
	for(const level_ptr &lvl : e.get_level_list()) {
		EXPECT_FALSE(lvl->get_entity_by_label(label)) << "the object stayed after undo";
	}
	EXPECT_EQ(row(e, 1000, 0, 2), times(6, ""));
}

TEST_F(EditorScriptGl, ReadsTheCellsOfTheSelectionOrOfTheBoundaries)
{
	editor &e = *opened("cells.cfg", "[-40, 0, 39, 31]");
	EXPECT_EQ(run(e, "cells"), "DEBUG FUNCTION: [[-1, 0], [0, 0], [1, 0]]\n");
	e.set_selection(editor::tile_selection{point(3, 1), point(0, 0), point(2, 2)});
	EXPECT_EQ(run(e, "cells"), "DEBUG FUNCTION: [[3, 1], [0, 0], [2, 2]]\n");

	// Every cell read sees the level as it was before the run.
	e.set_selection(editor::tile_selection{point(5, 5)});
	e.add_tile_rect(0, "old", 6 * 32, 5 * 32, 6 * 32, 5 * 32);
	EXPECT_EQ(run(e, "fill_and_look"), "DEBUG FUNCTION: [] ['old']\n");
	EXPECT_EQ(row(e, 1000, 5, 6, 5), times(4, "g"));
}

TEST_F(EditorScriptGl, AFailureLeavesTheHistoryWhole)
{
	editor &e = *opened("failing.cfg");
	// The formula fails: nothing ran.
	EXPECT_THROW(run(e, "failing_formula"), validation_failure_exception);
	EXPECT_EQ(e.undo_depth(), 0u);
	EXPECT_EQ(row(e, 1000, 0, 0), times(2, ""));

	// A command fails: what ran before it is one closed step.
	EXPECT_THROW(run(e, "failing_command"), validation_failure_exception);
	EXPECT_FALSE(e.command_group_open());
	EXPECT_EQ(e.undo_depth(), 1u);
	EXPECT_EQ(row(e, 1000, 0, 0), times(2, "g"));
	e.undo_command();
	EXPECT_EQ(row(e, 1000, 0, 0), times(2, ""));
	// Later steps group as before.
	run(e, "object_and_tiles");
	EXPECT_EQ(e.undo_depth(), 1u);
	e.undo_command();
}

TEST_F(EditorScriptGl, FillsAThousandCellsAndUndoesThemQuickly)
{
	// 40 x 25 cells.
	editor &e = *opened("bulk.cfg", "[0, 0, 1279, 799]");
	auto start = std::chrono::steady_clock::now();
	run(e, "fill");
	const auto ran = std::chrono::steady_clock::now() - start;
	EXPECT_EQ(e.undo_depth(), 1u);
	EXPECT_EQ(row(e, 1000, 0, 39, 24), times(80, "g"));
	start = std::chrono::steady_clock::now();
	e.undo_command();
	const auto undone = std::chrono::steady_clock::now() - start;
	EXPECT_EQ(row(e, 1000, 0, 39, 24), times(80, ""));
	const long ran_ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(ran).count());
	const long undone_ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(undone).count());
	RecordProperty("run_ms", int(ran_ms));
	RecordProperty("undo_ms", int(undone_ms));
	std::cout << "1000 cells: run " << ran_ms << " ms, undo " << undone_ms << " ms\n";
	// Far above the aim of 100 ms each, so that only a gross slowdown fails;
	// a sanitised build is timed but not held to it.
	if(!SANITIZED_BUILD) {
		EXPECT_LT(ran_ms, 1000);
		EXPECT_LT(undone_ms, 1000);
	}
}
