/*
 * Builds levels from short JSON texts and checks what they make of them. The helpers chain:
 * document() completes the keys and parses them, make() constructs a level from the result, and
 * written() picks one key out of what the level writes back. The tests cover the written form and
 * its re-reading, the values held in memory, the documents that are refused, and the process-wide
 * state: the set of live levels and the current level. That state outlives a single level, so the
 * last test clears it as it goes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/core_services.hpp"
#include "graphics/image_dir.hpp"
#include "hex/hex_setup.hpp"
#include "level/level.hpp"
#include "values/json_parser.hpp"

namespace
{
// The keys given, and the two that every level document must have when
// they are not among them.
variant document(const std::string &keys)
{
	// Empty keys give "preloads: '', auto_move_camera: [0, 0]"; with "gui: 'hud'" both follow it
	// after commas.
	std::string text = keys;
	for(const char *required : {"preloads: ''", "auto_move_camera: [0, 0]"}) {
		// The name keeps its colon, as in "preloads:", and is looked for as plain text, so a match
		// inside a nested object or a quoted value counts as given too.
		const std::string name = std::string(required).substr(0, std::string(required).find(':') + 1);
		if(keys.find(name) == std::string::npos) {
			text += std::string(text.empty() ? "" : ", ") + required;
		}
	}
	return json::parse("{" + text + "}", json::JSON_PARSE_PLAIN);
}

level_ptr make(const std::string &keys, const std::string &name = "test.cfg")
{
	return level_ptr(new level(name, document(keys)));
}

// Strings come out of write_json in quotes, so the bare word absent can't be mistaken for a value:
// a level with the id 'absent' would give "\"absent\"".
std::string written(const level &lvl, const char *key)
{
	const variant v = lvl.write()[key];
	return v.is_null() ? "absent" : v.write_json(false);
}

TEST(LevelDocument, ReadsAndWritesBack)
{
	// Each row holds the keys given, the key looked up and its JSON as written. Rectangles are
	// written by their last pixel, so width 100 ends at 99. Flags come out as 0 or 1, and some
	// lists in a fixed order whatever the input: scripts by id, hex maps by zorder, so 5 and -3
	// become -3 and 5.
	const struct {
		const char *keys;
		const char *key;
		const char *expected;
	} rows[] = {
	    {"", "dimensions", "[0,0,798,598]"},
	    {"dimensions: [0, 0, 799, 599]", "dimensions", "[0,0,799,599]"},
	    {"width: 100", "dimensions", "[0,0,99,598]"},
	    {"", "id", "\"test.cfg\""},
	    {"id: 'named'", "id", "\"named\""},
	    {"", "gui", "absent"},
	    {"gui: 'hud'", "gui", "\"hud\""},
	    {"gui: ['default']", "gui", "absent"},
	    {"gui: ['default', 'map']", "gui", "[\"default\",\"map\"]"},
	    {"gui: []", "gui", "[]"},
	    {"palettes: 'swap, odd'", "palettes", "[\"swap\",\"odd\"]"},
	    {"palettes: ['odd', 'swap']", "palettes", "[\"swap\",\"odd\"]"},
	    {"", "palettes", "absent"},
	    {"dark: true", "dark", "1"},
	    {"dark: false", "dark", "absent"},
	    {"", "dark_color", "absent"},
	    {"touch_controls: false", "touch_controls", "0"},
	    {"", "touch_controls", "1"},
	    {"lock_screen: '10,20'", "lock_screen", "\"10,20\""},
	    {"", "lock_screen", "absent"},
	    {"preloads: ' a, ,b '", "preloads", "\"a,b\""},
	    {"vars: 5", "vars", "{}"},
	    {"vars: {x: 1}", "vars", "{\"x\":1}"},
	    {"cycle: 0", "cycle", "absent"},
	    {"cycle: 12", "cycle", "12"},
	    {"x_resolution: 640", "y_resolution", "0"},
	    {"", "x_resolution", "absent"},
	    {"xscale: 3.7", "xscale", "3"},
	    {"replay_data: 'abc'", "replay_data", "absent"},
	    {"camera_rotation: 'cycle * 2'", "camera_rotation", "\"cycle * 2\""},
	    {"next_level: 'b.cfg'", "next_level", "\"b.cfg\""},
	    {"background: 'sky', background_offset: [3, 4]", "background_offset", "[3,4]"},
	    {"background: {id: 'own'}", "background", "{\"id\":\"own\"}"},
	    {"solid_rect: {rect: [0, 0, 31, 31]}", "solid_rect",
	     "{\"damage\":0,\"friction\":100,\"rect\":[0,0,31,31],\"traction\":100}"},
	    {"portal: {rect: [0, 0, 9, 9], level: 'b.cfg', dest: '5,6', transition: 'fade'}", "portal",
	     "{\"automatic\":1,\"dest\":\"5,6\",\"dest_starting_pos\":0,\"level\":\"b.cfg\",\"rect\":[0,0,9,9],"
	     "\"transition\":\"fade\"}"},
	    {"script: [{id: 'b', x: 1}, {id: 'a'}]", "script", "[{\"id\":\"a\"},{\"id\":\"b\",\"x\":1}]"},
	    {"hex_tile_map: [{zorder: 5}, {zorder: -3}]", "hex_tile_map",
	     "[{\"tiles\":\"\",\"x\":0,\"y\":0,\"zorder\":-3},{\"tiles\":\"\",\"x\":0,\"y\":0,\"zorder\":5}]"},
	    {"", "serialized_objects", "{\"character\":[]}"},
	    {"character: {_addr: '0x1', type: 'box'}, serialized_objects: {character: [{_addr: '0x2'}]}", "character",
	     "{\"_addr\":\"0x1\",\"type\":\"box\"}"},
	    {"serialized_objects: {character: [{_addr: '0x2'}]}", "serialized_objects",
	     "{\"character\":[{\"_addr\":\"0x2\"}]}"},
	    {"tile: {x: 0, y: 0, zorder: 1, tile: 'nowhere'}", "tile", "absent"},
	};
	// Must stay alive for the whole loop, as levels are built and re-read in each pass.
	scoped_image_dir images; // the palettes
	hex::install_hex_maps();
	for(const auto &r : rows) {
		const level_ptr lvl = make(r.keys);
		EXPECT_EQ(written(*lvl, r.key), r.expected) << r.keys;
		// What was written reads back as the same document, and the same level.
		const level again("again.cfg", lvl->write());
		// The re-read level is named again.cfg, yet the documents match because the first one
		// wrote its id, which then takes precedence over the file name.
		EXPECT_EQ(again.write().write_json(false), lvl->write().write_json(false)) << r.keys;
		// The written text alone can't show this: the default gui is left out of the document, so
		// the names are compared to see that its absence reads back as "default".
		EXPECT_EQ(again.gui_algorithm_names(), lvl->gui_algorithm_names()) << r.keys;
	}
}

TEST(LevelDocument, Model)
{
	const level_ptr lvl = make("dimensions: [0, 0, 799, 599], gui: 'hud', preloads: 'a,b', "
	                           "portal: {rect: [1, 2, 10, 20], level: 'b.cfg', dest: '5,6', transition: 'fade'}, "
	                           "previous_level: 'z.cfg', auto_move_camera: [2, -1], dark_color: [1, 2, 3, 4]");
	// The corners given are inclusive, the rect holds sizes: 799 - 0 + 1 = 800 wide and 599 - 0 +
	// 1 = 600 high.
	EXPECT_EQ(lvl->boundaries(), rect(0, 0, 800, 600));
	EXPECT_EQ(lvl->gui_algorithm_names(), std::vector<std::string>{"hud"});
	EXPECT_EQ(lvl->preloads(), (std::vector<std::string>{"a", "b"}));
	EXPECT_EQ(lvl->auto_move_camera(), point(2, -1));
	EXPECT_EQ(lvl->dark_color().to_string(), "1,2,3,4");
	// A fatal check, so that the element below is not read from an empty list.
	GTEST_ASSERT_EQ(lvl->portals().size(), 1u);
	const level::portal &p = lvl->portals()[0];
	// Width 10 - 1 + 1 = 10, height 20 - 2 + 1 = 19.
	EXPECT_EQ(p.area, rect(1, 2, 10, 19));
	EXPECT_EQ(p.dest, point(5, 6));
	EXPECT_TRUE(p.automatic);
	EXPECT_FALSE(p.dest_starting_pos);
	// previous_level alone fills the left portal; its destination is the word "right" instead of a
	// point, and it is automatic.
	EXPECT_EQ(lvl->left_portal().level_dest, "z.cfg");
	EXPECT_EQ(lvl->left_portal().dest_str, "right");
	EXPECT_TRUE(lvl->left_portal().automatic);
	EXPECT_EQ(make("")->gui_algorithm_names(), std::vector<std::string>{"default"});
	EXPECT_EQ(make("")->layers(), std::set<int>{0});
	// An empty string means no names, not one empty name.
	EXPECT_TRUE(make("preloads: ''")->preloads().empty());

	// The document's solid rectangles are ground, and so part of the grid.
	const level_ptr ground = make("solid_rect: [{rect: [0, 0, 31, 31], damage: 3}, {rect: [40, 0, 40, 0]}]");
	const surface_info *info = nullptr;
	// (31, 31) is the last pixel of the first rectangle and still solid. The call also points info
	// at the surface found there, whose friction of 100 is the value used when the document gives
	// none.
	EXPECT_TRUE(ground->solid(31, 31, &info));
	EXPECT_EQ(info->damage, 3);
	EXPECT_EQ(info->friction, 100);
	EXPECT_TRUE(ground->solid(40, 0));
	EXPECT_FALSE(ground->solid(41, 0));
}

TEST(LevelDocument, Errors)
{
	// Covers the whole test, since both the loop and the catch below count on a failed check
	// arriving as validation_failure_exception.
	assert_recover_scope scope;
	// Spelled out in full instead of going through make(), which would add the missing keys and so
	// let the first two through. The last two lack the portal's transition and the solid
	// rectangle's rect.
	const char *bad[] = {
	    "{preloads: ''}",                                              // no auto_move_camera
	    "{auto_move_camera: [0, 0]}",                                  // no preloads
	    "{preloads: '', auto_move_camera: 5}",                         // not a list
	    "{preloads: '', auto_move_camera: [0, 0], music: 5}",          // not a string
	    "{preloads: '', auto_move_camera: [0, 0], background: 'sky'}", // no offset for an id
	    "{preloads: '', auto_move_camera: [0, 0], portal: {rect: [0, 0, 1, 1], level: 'b', dest: '1,1'}}",
	    "{preloads: '', auto_move_camera: [0, 0], solid_rect: {friction: 3}}",
	};
	for(const char *text : bad) {
		EXPECT_THROW(level("bad.cfg", json::parse(text, json::JSON_PARSE_PLAIN)), validation_failure_exception) << text;
	}
	// Caught by hand because the message matters here: it has to name the level at fault.
	try {
		make("gui: 5", "named.cfg");
		ADD_FAILURE() << "a gui number was accepted";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(e.msg.find("Unexpected type error for gui node named.cfg"), std::string::npos) << e.msg;
	}
}

TEST(LevelDocument, LiveLevelsAndTheCurrentLevel)
{
	const level_ptr a = make("id: 'a'");
	{
		// A copy does not join the live levels, while the level it was made from stays among them.
		const level copy(*a);
		EXPECT_EQ(get_all_levels_set().count(const_cast<level *>(&copy)), 0u);
	}
	EXPECT_EQ(get_all_levels_set().count(a.get()), 1u);

	a->set_as_current_level();
	// One call sets several views of the current level. Each pointer is cast to the matching base
	// first, because the base parts of one object may lie at different addresses.
	EXPECT_EQ(level::current_ptr(), a.get());
	EXPECT_EQ(current_level(), static_cast<level_view *>(a.get()));
	EXPECT_EQ(&pathfinding::current_level(), static_cast<const pathfinding::level_view *>(a.get()));
	EXPECT_EQ(pathfinding::as_level(variant(static_cast<const game_logic::formula_callable *>(a.get()))),
	          static_cast<const pathfinding::level_view *>(a.get()));
	EXPECT_EQ(core_services::instance().current_level_id(), "a");

	level::clear_current_level();
	EXPECT_EQ(current_level(), nullptr);
	// current_level_id is itself a callable, set only while a level is current; test it before
	// calling it.
	EXPECT_FALSE(core_services::instance().current_level_id);

	// The current level holds a reference of its own: a level whose owner
	// let it go lives while it is current, and a scope over another level
	// keeps it alive until it is current again. It goes once it is current
	// no more.
	level *raw = nullptr;
	{
		const level_ptr b = make("id: 'b'");
		b->set_as_current_level();
		// Holds no reference. Once the level may be gone, raw is only compared or looked up, never
		// dereferenced.
		raw = b.get();
	}
	EXPECT_EQ(level::current_ptr(), raw);
	EXPECT_EQ(get_all_levels_set().count(raw), 1u);
	{
		// The pointer returned by make() dies at the end of this statement, so from then on "c"
		// lives only by the reference taken when it became current.
		const current_level_scope scope(make("id: 'c'").get());
		EXPECT_EQ(core_services::instance().current_level_id(), "c");
		EXPECT_EQ(get_all_levels_set().count(raw), 1u);
	}
	EXPECT_EQ(level::current_ptr(), raw);
	// Drops the last reference to "b", which destroys it and takes it out of the live set.
	level::clear_current_level();
	EXPECT_EQ(level::current_ptr(), nullptr);
	EXPECT_EQ(current_level(), nullptr);
	EXPECT_EQ(get_all_levels_set().count(raw), 0u);
}
} // namespace
