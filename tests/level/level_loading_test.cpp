#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "formula/formula_variable_storage.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "level/level_load_progress.hpp"
#include "level/level_services.hpp"
#include "objects/object_type_fixture.hpp"
#include "objects/player_info.hpp"
#include "support/uploaded_stats.hpp"
#include "tiles/compiled_tiles.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_parser.hpp"
#include "values/pml_formula_callable.hpp"
#include "values/variant_utils.hpp"

using object_type_fixture::failure_of;

namespace
{
// The keys every level document must have, then `keys`.
std::string level_text(const std::string &keys)
{
	return "{preloads: '', auto_move_camera: [0, 0]" + (keys.empty() ? "" : ", " + keys) + "}";
}

variant doc(const std::string &keys)
{
	return json::parse(level_text(keys), json::JSON_PARSE_PLAIN);
}

// A tile layer of w x h cells of tile type p at (x, y).
std::string layer(int zorder, int x, int y, int w, int h)
{
	std::string rows;
	for(int r = 0; r != h; ++r) {
		for(int c = 0; c != w; ++c) {
			rows += c ? ",p" : (r ? "\np" : "p");
		}
	}
	return "{x: " + std::to_string(x) + ", y: " + std::to_string(y) + ", zorder: " + std::to_string(zorder) +
	       ", tiles: '" + rows + "', unique_tiles: 'p'}";
}

size_t count(const std::string &text, const std::string &part)
{
	size_t n = 0;
	for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
		++n;
	}
	return n;
}

// Object types "box", tile types p (solid, opaque) and q, level files under
// data/level/.
class LevelLoadingGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		type_file("data/objects/box.cfg", "box");
		file("data/tiles/plain.cfg", "{tile_pattern: ["
		                             "{image: 'tile_fixtures/compile.png', tiles: '0', id: 'p', pattern: 'p', "
		                             "solid: true, opaque: true}, "
		                             "{image: 'tile_fixtures/compile.png', tiles: '4', id: 'q', pattern: 'q'}]}");
		init_tiles();
		reload_level_paths();
	}
	void TearDown() override
	{
		compiling_tiles() = false;
		clear_compiled_tiles();
		tile_map::init(json::parse("{}"));
		preferences::set_load_compiled(false);
		reload_level_paths();
		ObjectTypeFixture::TearDown();
	}
	// Tile definitions are made as the patterns load, so a compile state
	// set before this records them.
	static void init_tiles() { tile_map::init(json::parse("{p: 'plain.cfg', q: 'plain.cfg'}")); }

	void level_file(const std::string &name, const std::string &keys, const std::string &dir = "data/level/")
	{
		file(dir + name, level_text(keys));
	}
	// The text of the assertion that loading the name or document fails.
	static std::string load_failure(const std::string &name, const variant &document = variant())
	{
		return failure_of([&] {
			const level_ptr lvl(new level(name, document));
			lvl->finish_loading();
		});
	}
};

const char *const FIXTURE =
    "id: 'fix', dimensions: [0, 0, 1279, 479], "
    "tile_map: [{x: 0, y: 416, zorder: -10, tiles: 'p,p,p,p,p', unique_tiles: 'p'}, "
    "{x: 0, y: 0, zorder: 5, tiles: 'q', unique_tiles: 'q'}, {x: 64, y: 0, zorder: 5, tiles: 'q', unique_tiles: 'q'}], "
    "solid_rect: {rect: [600, 400, 639, 479]}, "
    "character: [{_addr: '0x1', type: 'box', x: 100, y: 300, label: 'first'}, "
    "{_addr: '0x2', type: 'box', x: 700, y: 300, label: 'second', attached_objects: '0x1, 0x99'}, "
    "{_addr: '0x3', type: 'box', x: 10, y: 10, is_human: true, label: 'hero'}], "
    "portal: {rect: [1200, 0, 1279, 479], level: 'next.cfg', dest: '10,10', transition: 'fade'}";

TEST_F(LevelLoadingGl, FixtureLevelLoadsByName)
{
	level_file("fix.cfg", FIXTURE);
	testing::internal::CaptureStderr();
	const level_ptr lvl(load_level("fix.cfg"));
	const std::string log = testing::internal::GetCapturedStderr();
	for(const char *line : {"in level constructor...\n", "\nLAYER -10 BUILT 5 tiles\n", "\ndone level constructor: ",
	                        "\nLOADING ATTACHED: 0x1, 0x99\nATTACHED: 0x1\nGOT ATTACHED\nATTACHED: 0x99\n"}) {
		EXPECT_NE(log.find(line), std::string::npos) << line << " in " << log;
	}
	EXPECT_EQ(count(log, "LAYER 5 BUILT 1 tiles\n"), 2u);
	EXPECT_EQ(count(log, "GOT ATTACHED"), 1u);

	EXPECT_EQ(lvl->id(), "fix");
	GTEST_ASSERT_EQ(lvl->get_chars().size(), 3u);
	const entity_ptr first = lvl->get_entity_by_label("first"), second = lvl->get_entity_by_label("second");
	ASSERT_TRUE(first && second);
	EXPECT_EQ(second->attached_objects(), std::vector<entity_ptr>{first});
	EXPECT_EQ(first->get_id(), 1);
	EXPECT_EQ(second->get_id(), 2);
	GTEST_ASSERT_EQ(lvl->players().size(), 1u);
	EXPECT_EQ(lvl->player()->label(), "hero");
	EXPECT_EQ(lvl->player()->is_human()->get_player_slot(), 0);
	EXPECT_EQ(lvl->portals().size(), 1u);

	// Ground from the tiles and from the solid rectangle.
	EXPECT_TRUE(lvl->solid(10, 420));
	EXPECT_TRUE(lvl->solid(610, 410));
	EXPECT_FALSE(lvl->solid(10, 300));
	// The second layer of zorder 5 replaced the first, whose tile stays.
	EXPECT_EQ(lvl->tile_maps().size(), 2u);
	size_t fives = 0;
	for(const level_tile &t : lvl->tiles()) {
		fives += t.zorder == 5;
	}
	EXPECT_EQ(fives, 2u);
	EXPECT_TRUE(lvl->layers().count(-10));
	EXPECT_EQ(lvl->sub_levels().size(), 0u);
}

// Every level built from its document records how long that took, under
// its id, sub-levels too; a level that fails to build records nothing.
TEST_F(LevelLoadingGl, BuiltLevelsRecordTheirLoadTime)
{
	level_file("part.cfg", "id: 'part'");
	reload_level_paths();
	const std::vector<variant> uploads = test_support::uploaded_documents(1, [&] {
		const level_ptr lvl(new level("whole.cfg", doc("sub_levels: 'part'")));
		load_failure("broken.cfg", doc("segment_width: 100"));
	});
	GTEST_ASSERT_EQ(uploads.size(), 1u);
	for(const char *id : {"whole.cfg", "part"}) {
		const std::vector<variant> records = test_support::level_records(uploads[0], id, "load");
		GTEST_ASSERT_EQ(records.size(), 1u) << id;
		EXPECT_EQ(records[0].get_keys().write_json(false), "[\"time\",\"type\"]") << id;
		EXPECT_EQ(records[0]["type"].as_string(), "load");
		EXPECT_GE(records[0]["time"].as_int(), 0);
	}
	EXPECT_TRUE(test_support::level_records(uploads[0], "broken.cfg", "load").empty());
}

TEST_F(LevelLoadingGl, WrittenLevelsReadBackTheSame)
{
	const std::string fixtures[] = {
	    FIXTURE,
	    "vars: {n: 3}, music: 'm.ogg', title: 'T', next_level: 'b.cfg', gui: ['default', 'map'], "
	    "tile_map: " +
	        layer(-3, 32, 64, 3, 2),
	    "character: {_addr: '0x7', type: 'box', x: 5, y: 6, label: 'only', vars: {k: 'v'}}, cycle: 40",
	};
	for(const std::string &keys : fixtures) {
		const level_ptr lvl(new level("fix.cfg", doc(keys)));
		lvl->finish_loading();
		const variant written = lvl->write();
		const level_ptr again(new level("fix.cfg", written));
		again->finish_loading();
		EXPECT_EQ(again->write().write_json(true), written.write_json(true)) << keys;
		EXPECT_EQ(again->get_chars().size(), lvl->get_chars().size()) << keys;
	}
}

TEST_F(LevelLoadingGl, ObjectsReferredToButNotInTheLevelAreSavedWithIt)
{
	const level_ptr lvl(new level("r.cfg", doc("character: {_addr: '0x1', type: 'box', x: 5, y: 6, label: 'holder'}")));
	lvl->finish_loading();
	const entity_ptr outside = entity::create_from_variant(json::parse("{type: 'box', x: 1, y: 2, label: 'away'}"));
	const entity_ptr holder = lvl->get_entity_by_label("holder");
	holder->vars()->add("friend", variant(outside.get()));
	holder->vars()->add("self", variant(holder.get()));
	// The text is made while the identities of the write still hold.
	std::string text;
	{
		game_logic::pml_formula_callable_serialization_scope scope;
		const variant written = lvl->write();
		const std::vector<variant> saved = written["serialized_objects"]["character"].as_list();
		GTEST_ASSERT_EQ(saved.size(), 1u);
		EXPECT_EQ(saved[0]["label"].as_string(), "away");
		text = written.write_json(true);
	}

	// As a level file (preprocessed) and as a saved game (plain).
	file("data/level/r.cfg", text);
	file("user/save.cfg", text);
	reload_level_paths();
	preferences::set_preferences_path("user/");
	for(const char *name : {"r.cfg", "save.cfg"}) {
		const level_ptr again(load_level(name));
		const entity_ptr holder2 = again->get_entity_by_label("holder");
		ASSERT_TRUE(holder2) << name;
		EXPECT_EQ(again->get_chars().size(), 1u) << name;
		const variant friend_value = holder2->vars()->get_value("friend");
		ASSERT_TRUE(friend_value.is_callable()) << name;
		const entity *restored = dynamic_cast<const entity *>(friend_value.as_callable());
		GTEST_ASSERT_NE(restored, nullptr) << name;
		EXPECT_EQ(restored->label(), "away") << name;
		EXPECT_NE(restored, outside.get()) << name;
		EXPECT_EQ(holder2->vars()->get_value("self").as_callable(), holder2.get()) << name;
		game_logic::pml_formula_callable_serialization_scope scope;
		EXPECT_EQ(again->write().write_json(true), text) << name;
		// The object refers to itself: the cycle is broken, as the garbage
		// collection of a running game would, so nothing outlives the test.
		holder2->vars()->add("self", variant());
	}
	holder->vars()->add("self", variant());
}

TEST_F(LevelLoadingGl, AForcedDifficultyDropsTheObjectsThatDoNotAppearAtIt)
{
	const std::string keys = "character: [{_addr: '0x1', type: 'box', x: 0, y: 0, label: 'easy', max_difficulty: 0}, "
	                         "{_addr: '0x2', type: 'box', x: 0, y: 0, label: 'any'}]";
	for(bool editor : {false, true}) {
		preferences::set_force_difficulty(1);
		const level_ptr lvl(new level("d.cfg", doc(keys)));
		lvl->set_editor(editor);
		lvl->finish_loading();
		preferences::set_force_difficulty(INT_MIN);
		EXPECT_EQ(lvl->get_chars().size(), editor ? 2u : 1u);
		EXPECT_EQ(lvl->get_chars().back()->label(), "any");
	}
}

// The objects of the document, serialized ones and the level's own, are
// reported as they are made: from 0, rising, ending at the total; with no
// hook set nothing is called, and a level without objects reports nothing.
TEST_F(LevelLoadingGl, ObjectsMadeAreReportedAsTheyAreMade)
{
	const int own = 2500, serialized = 300;
	std::string chars, stored;
	for(int n = 0; n != own + serialized; ++n) {
		std::string &list = n < own ? chars : stored;
		list += std::string(list.empty() ? "" : ", ") + "{_addr: '0x" + std::to_string(n + 1) +
		        "', type: 'box', x: " + std::to_string(n % 800) + ", y: 10}";
	}
	const variant document = doc("character: [" + chars + "], serialized_objects: {character: [" + stored + "]}");
	const variant empty = doc("");

	std::vector<std::pair<int, int>> reports;
	level_services::instance().load_progress = [&reports](int made, int total) { reports.emplace_back(made, total); };
	{
		const level_ptr lvl(new level("many.cfg", document));
		lvl->finish_loading();
		EXPECT_EQ(lvl->get_chars().size(), size_t(own));
	}
	{
		const level_ptr lvl(new level("none.cfg", empty));
		lvl->finish_loading();
	}
	level_services::instance().load_progress = nullptr;

	const int total = own + serialized;
	ASSERT_FALSE(reports.empty());
	EXPECT_EQ(reports.front(), std::make_pair(0, total));
	EXPECT_EQ(reports.back(), std::make_pair(total, total));
	// A report at least every REPORT_EVERY objects, each higher than the last.
	EXPECT_EQ(reports.size(), size_t(2 + total / level_load_progress::REPORT_EVERY));
	for(size_t n = 1; n < reports.size(); ++n) {
		EXPECT_GT(reports[n].first, reports[n - 1].first) << n;
		EXPECT_LE(reports[n].first - reports[n - 1].first, level_load_progress::REPORT_EVERY) << n;
		EXPECT_EQ(reports[n].second, total) << n;
	}

	// Unset, the level loads as before and nothing is called.
	reports.clear();
	const level_ptr lvl(new level("many.cfg", document));
	lvl->finish_loading();
	EXPECT_EQ(lvl->get_chars().size(), size_t(own));
	EXPECT_TRUE(reports.empty());
}

TEST_F(LevelLoadingGl, LoadedSolidObjectsAreFoundWhereTheyMove)
{
	// The index of solid objects outlives the cycle: a loaded object reports
	// its moves to it as an added one does.
	type_file("data/objects/wall.cfg", "wall", "solid_area: [0, 0, 9, 19]");
	const level_ptr lvl(new level("w.cfg", doc("dimensions: [0, 0, 1279, 479], "
	                                           "character: {_addr: '0x1', type: 'wall', x: 100, y: 300, label: 'w'}")));
	lvl->finish_loading();
	const entity_ptr wall = lvl->get_entity_by_label("w");
	std::vector<entity *> near;
	lvl->solid_chars_near(rect(102, 302, 1, 1), near);
	EXPECT_EQ(near, std::vector<entity *>{wall.get()});
	wall->set_pos(900, 300);
	lvl->solid_chars_near(rect(902, 302, 1, 1), near);
	EXPECT_EQ(near, std::vector<entity *>{wall.get()});
	lvl->solid_chars_near(rect(102, 302, 1, 1), near);
	EXPECT_TRUE(near.empty());
}

TEST_F(LevelLoadingGl, Segments)
{
	const level_ptr lvl(new level(
	    "seg.cfg", doc("dimensions: [0, 0, 1279, 479], segment_width: 640, tile_map: " + layer(0, 0, 416, 40, 1) +
	                   ", character: [{_addr: '0x1', type: 'box', x: 100, y: 0, label: 'left'}, "
	                   "{_addr: '0x2', type: 'box', x: 700, y: 0, label: 'right'}, "
	                   "{_addr: '0x3', type: 'box', x: 2000, y: 0, label: 'outside'}, "
	                   "{_addr: '0x4', type: 'box', x: 700, y: 0, is_human: true, label: 'hero'}]")));
	lvl->finish_loading();
	const auto &subs = lvl->sub_levels();
	GTEST_ASSERT_EQ(subs.size(), 2u);
	const level &left = *subs.at("0").lvl, &right = *subs.at("1").lvl;
	EXPECT_EQ(left.boundaries(), rect(0, 0, 640, 480));
	EXPECT_EQ(right.boundaries(), rect(640, 0, 640, 480));
	EXPECT_EQ(subs.at("1").xbase, 640);
	EXPECT_FALSE(subs.at("1").active);
	EXPECT_EQ(left.tiles().size(), 20u);
	EXPECT_EQ(right.tiles().size(), 20u);
	EXPECT_TRUE(left.solid(10, 420));
	EXPECT_FALSE(left.solid(700, 420));
	EXPECT_TRUE(right.solid(700, 420));
	EXPECT_TRUE(left.get_entity_by_label("left"));
	EXPECT_TRUE(right.get_entity_by_label("right"));

	// The segments are copies: the level keeps its tiles, its ground and
	// every object, so that it draws and plays as an uncut one.
	EXPECT_EQ(lvl->tiles().size(), 40u);
	EXPECT_TRUE(lvl->solid(10, 420));
	EXPECT_TRUE(lvl->solid(700, 420));
	std::vector<std::string> kept;
	for(const entity_ptr &e : lvl->get_chars()) {
		kept.push_back(e->label());
	}
	std::sort(kept.begin(), kept.end());
	EXPECT_EQ(kept, (std::vector<std::string>{"hero", "left", "outside", "right"}));
	EXPECT_NE(left.get_entity_by_label("left"), lvl->get_entity_by_label("left"));
	// It writes itself whole.
	const variant written = lvl->write();
	EXPECT_EQ(written["character"].num_elements(), 4);
	EXPECT_FALSE(written["tile_map"].is_null());
	// A segment added elsewhere brings its ground there and leaves the
	// level's own.
	lvl->add_sub_level("0", 1280, 0, false);
	EXPECT_TRUE(lvl->solid(10, 420));
	EXPECT_TRUE(lvl->solid(1290, 420));

	// No segments in the editor.
	const level_ptr edited(new level("seg.cfg", doc("dimensions: [0, 0, 1279, 479], segment_width: 640")));
	edited->set_editor();
	edited->finish_loading();
	EXPECT_TRUE(edited->sub_levels().empty());
}

TEST_F(LevelLoadingGl, SubLevels)
{
	level_file("inner.cfg", "tile_map: " + layer(42, 0, 0, 1, 1));
	level_file("outer.cfg", "sub_levels: 'inner'");
	level_file("self.cfg", "sub_levels: 'inner, self'");
	level_file("ping.cfg", "sub_levels: 'pong'");
	level_file("pong.cfg", "sub_levels: 'ping'");
	reload_level_paths();

	const level_ptr outer(load_level("outer.cfg"));
	GTEST_ASSERT_EQ(outer->sub_levels().size(), 1u);
	EXPECT_EQ(outer->sub_levels().at("inner").lvl->tiles().size(), 1u);
	EXPECT_TRUE(outer->layers().count(42));
	EXPECT_EQ(outer->write()["sub_levels"].as_string(), "inner");

	// A level among its own sub-levels is an error naming the chain.
	const size_t live = get_all_levels_set().size();
	EXPECT_NE(load_failure("self.cfg").find("self.cfg -> self.cfg"), std::string::npos);
	EXPECT_NE(load_failure("ping.cfg").find("ping.cfg -> pong.cfg -> ping.cfg"), std::string::npos);
	EXPECT_NE(load_failure("missing.cfg").find("FILE NOT FOUND: missing.cfg"), std::string::npos);
	// Levels that failed to construct are not left among the live ones.
	EXPECT_EQ(get_all_levels_set().size(), live);
}

TEST_F(LevelLoadingGl, SavedGamesOfAnotherVersionKeepTheirPlayer)
{
	preferences::set_load_compiled(true);
	level_file("fix.cfg",
	           "character: [{_addr: '0x1', type: 'box', x: 1, y: 1, label: 'mob'}, "
	           "{_addr: '0x2', type: 'box', x: 2, y: 2, is_human: true, label: 'level_hero'}], "
	           "serialized_objects: {character: [{_addr: '0x5', type: 'box', x: 0, y: 0, label: 'level_ref'}]}",
	           "data/compiled/level/");
	reload_level_paths();
	const std::string saved =
	    "version: 'old', id: 'fix.cfg', title: 'saved', "
	    "character: [{_addr: '0x3', type: 'box', x: 3, y: 3, label: 'saved_mob'}, "
	    "{_addr: '0x4', type: 'box', x: 4, y: 4, is_human: true, label: 'saved_hero'}, "
	    "{_addr: '0x6', type: 'box', x: 4, y: 4, is_human: true, label: 'second_hero'}], "
	    "serialized_objects: {character: [{_addr: '0x7', type: 'box', x: 0, y: 0, label: 'saved_ref'}]}";
	const auto labels = [](const variant &nodes) {
		std::vector<std::string> res;
		for(const variant &n : variant_as_node_list(nodes)) {
			res.push_back(n["label"].as_string());
		}
		return res;
	};

	testing::internal::CaptureStderr();
	const level_ptr lvl(new level("save.cfg", doc(saved)));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("DIFFERENT VERSION LEVEL\n"), std::string::npos);
	// Written before the objects are made: the nodes as the level holds them.
	const variant written = lvl->write();
	EXPECT_EQ(labels(written["character"]), (std::vector<std::string>{"mob", "saved_hero"}));
	EXPECT_EQ(labels(written["serialized_objects"]["character"]), std::vector<std::string>{"saved_ref"});
	EXPECT_EQ(lvl->title(), "");

	// The level a saved game names goes through the level files only.
	EXPECT_NE(load_failure("save.cfg", doc("version: 'old', id: 'save/../../x.cfg'"))
	              .find("FILE NOT FOUND: save/../../x.cfg"),
	          std::string::npos);

	// The same version, another save name, or plain data: taken as it is.
	const std::string same = "version: '" + preferences::version() + "'" + saved.substr(saved.find(','));
	EXPECT_EQ(level("save.cfg", doc(same)).title(), "saved");
	EXPECT_EQ(level("save2.cfg", doc(saved)).title(), "saved");
	preferences::set_load_compiled(false);
	EXPECT_EQ(level("save.cfg", doc(saved)).title(), "saved");
}

TEST_F(LevelLoadingGl, LoadingErrors)
{
	file("data/level/null.cfg", "null");
	reload_level_paths();
	file("data/compiled/tiles/0.cfg", "{tiles: {image: 'tile_fixtures/compile.png', tiles: '0', id: 'c0'}}");
	EXPECT_NE(load_failure("null.cfg").find("LOAD LEVEL VOD FOR null.cfg FAILED"), std::string::npos);

	const struct {
		const char *keys, *error;
	} rows[] = {
	    {"segment_width: 100", "segment_width in bad.cfg is not divisible by 32"},
	    {"segment_height: 33", "segment_height in bad.cfg is not divisible by 32"},
	    {"num_compiled_tiles: 3, compiled_tiles: {tiles: '000,000,'}", "INCORRECT NUMBER OF COMPILED TILES"},
	    {"num_compiled_tiles: 3, compiled_tiles: {tiles: '000|000,000,000,'}", "NOT ENOUGH COMPILED TILES REPORTED"},
	    {"compiled_tiles: {tiles: '000,'}", "NOT ENOUGH COMPILED TILES REPORTED"},
	    {"num_compiled_tiles: 1, compiled_tiles: {tiles: '~00'}", "ILLEGAL TILE FOUND"},
	    {"num_compiled_tiles: -2", "num_compiled_tiles in bad.cfg is negative"},
	    {"gui: 5", "Unexpected type error for gui node bad.cfg"},
	    {"character: {_addr: 'nowhere', type: 'box'}", "_addr that is no hexadecimal address: nowhere"},
	};
	for(const auto &r : rows) {
		EXPECT_NE(load_failure("bad.cfg", doc(r.keys)).find(r.error), std::string::npos) << r.keys;
	}

	// Geometry beyond the bound is refused where it is written, before any
	// size is computed from it.
	const struct {
		const char *keys, *error;
	} huge[] = {
	    {"dimensions: [0, 0, 2147483647, 2147483647]", "dimensions is 2147483647, beyond +/-16777216 at "},
	    {"dimensions: [-2147483648, 0, 10, 10]", "dimensions is -2147483648, beyond +/-16777216 at "},
	    {"dimensions: [0, 0, 16777217.5, 10]", "dimensions is 16777217, beyond +/-16777216 at "},
	    {"width: 2147483647", "width is 2147483647, beyond +/-16777216 at "},
	    {"height: -2147483648", "height is -2147483648, beyond +/-16777216 at "},
	    {"tile_map: [{x: 2147483600, y: 0, zorder: 1, tiles: 'p', unique_tiles: 'p'}]",
	     "x is 2147483600, beyond +/-16777216 at "},
	    // Numbers the reader cannot hold are quoted as written.
	    {"width: 99999999999999999999", "width is 99999999999999999999, beyond +/-16777216 at "},
	    {"dimensions: [0, 0, 10, -99999999999999999999.5]", "dimensions is -99999999999999999999.5, beyond "},
	    {"tile_map: [{\"x\": -99999999999999999999, y: 0, zorder: 1, tiles: 'p', unique_tiles: 'p'}]",
	     "x is -99999999999999999999, beyond +/-16777216 at "},
	};
	for(const auto &r : huge) {
		level_file("huge.cfg", r.keys);
		reload_level_paths();
		const std::string failure = load_failure("huge.cfg");
		EXPECT_NE(failure.find(std::string("Coordinate out of range: ") + r.error), std::string::npos) << failure;
		EXPECT_NE(failure.find("huge.cfg 1 (column "), std::string::npos) << failure;
	}
	EXPECT_NO_THROW(level("edge.cfg", doc("dimensions: [-16777216, -16777216, 16777216, 16777216]")));

	// Tiles placed one by one are not written back: said when read.
	testing::internal::CaptureStderr();
	level("t.cfg", doc("tile: [{x: 0, y: 0, zorder: 1, tile: 'a'}, {x: 32, y: 0, zorder: 1, tile: 'b'}]"));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("WARNING: t.cfg: 2 \"tile\" nodes"), std::string::npos);
}

TEST_F(LevelLoadingGl, CompiledTilesAndOpaqueAreas)
{
	compiling_tiles() = true;
	clear_compiled_tiles();
	init_tiles();
	const level_ptr lvl(new level("c.cfg", doc("tile_map: " + layer(7, 0, 0, 3, 2))));
	const variant written = lvl->write();
	EXPECT_EQ(written["num_compiled_tiles"].as_int(), 6);
	const variant block = written["compiled_tiles"];
	ASSERT_TRUE(block.is_map());
	EXPECT_EQ(block["x"].as_int(), 0);
	EXPECT_EQ(block["y"].as_int(), 0);
	EXPECT_EQ(block["zorder"].as_int(), 7);
	char index[4];
	lvl->tiles().front().object->write_compiled_index(index);
	const std::string cell = std::string(index) + ",";
	EXPECT_EQ(block["tiles"].as_string(), cell + cell + cell + "\n" + cell + cell + cell);
	EXPECT_EQ(written["tile_map"]["tiles"].as_string(), "");
	EXPECT_EQ(written["tile_map"]["unique_tiles"].as_string(), "");
	// Fewer than 32 opaque tiles: no area worth skipping.
	EXPECT_TRUE(written["opaque_rects"].is_null());

	// Read back from the compiled sheets and documents, without compiling.
	level_object::write_compiled();
	compiling_tiles() = false;
	const level_ptr again(new level("c.cfg", written));
	GTEST_ASSERT_EQ(again->tiles().size(), 6u);
	for(size_t n = 0; n != 6; ++n) {
		EXPECT_EQ(again->tiles()[n].x, lvl->tiles()[n].x);
		EXPECT_EQ(again->tiles()[n].y, lvl->tiles()[n].y);
		EXPECT_EQ(again->tiles()[n].zorder, 7);
	}
	EXPECT_TRUE(again->solid(95, 63));
	EXPECT_EQ(again->write()["compiled_tiles"], block);

	// Opaque areas of tile layers that scroll with the level.
	compiling_tiles() = true;
	const struct {
		int w, h;
		const char *rects;
	} areas[] = {{6, 6, "32,64,223,255:"}, {4, 7, nullptr}, {1, 40, nullptr}};
	for(const auto &a : areas) {
		const variant opaque = level("o.cfg", doc("tile_map: " + layer(0, 32, 64, a.w, a.h))).write()["opaque_rects"];
		EXPECT_EQ(opaque, a.rects ? variant(std::string(a.rects)) : variant()) << a.w << " x " << a.h;
	}
	// Outside the compiler the areas read are not written.
	compiling_tiles() = false;
	EXPECT_TRUE(level("o.cfg", doc("opaque_rects: '0,0,31,31:'")).write()["opaque_rects"].is_null());
}
} // namespace
