/*
 * Builds hex tile types from small documents and checks what they refuse, how a variation is
 * picked and what scripts can read. Every tile comes from make(), which gives it the id "t", so
 * the expected messages and "type" values quote that id. Failures are captured as text and matched
 * by substring, while the script checks go through get_value and compare whole variants.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "hex/hex_tile.hpp"
#include "support/failure_message.hpp"
#include "values/json_parser.hpp"

namespace
{
using hex::hex_tile;
using hex::hex_tile_ptr;

using test_support::failure_of;

hex_tile_ptr make(const std::string &node)
{
	return new hex_tile("t", json::parse(node, json::JSON_PARSE_PLAIN));
}

TEST(HexTile, DocumentChecks)
{
	struct check {
		const char *node;
		// Part of the expected failure text; an empty string means the document must load without
		// failing.
		const char *message;
	};
	const char *info = "editor_info: {name: 'n', image: '', group: 'g', type: 'T', rect: [0, 0, 71, 71]}";
	for(const check &c : std::vector<check>{
	        {"{name: 'a', variations: [{chance: 0}]}", "Chance must be between 1 and 100, inclusive."},
	        {"{name: 'a', variations: [{chance: 101}]}", "Chance must be between 1 and 100, inclusive."},
	        {"{name: 'a', variations: [{rect: [0, 0, 71]}]}", "rect must be a list of four(4) integers."},
	        {"{name: 'a', variations: [{offset: [5]}]}", "Offset field is specified as a list of two(2) elements"},
	        {"{name: 'a', variations: {}}", "Variations field in \"t\" must be a list type."},
	        {"{name: 'a', transitions: []}", "Transitions field in \"t\" must be a map type."},
	        {"{name: 'a', transitions: {w: 1}}", "Inner of transitions of \"t\" must be a map type."},
	        {"{name: 'a', editor_info: 'x'}", "Must have editor info map, none found in: t"},
	        {"{name: 'a', editor_info: {name: 'n', image: '', type: 'T', rect: [0, 0, 1, 1]}}", "type error"},
	        {"{name: 'a', editor_info: {name: 'n', image: '', group: 'g', type: 'T', rect: [1]}}",
	         "rect must be a list of four(4) integers."},
	        {"{variations: []}", "type error"},
	        {"{name: 'a'}", ""},
	        {"{name: 'a', variations: [{chance: 1}, {chance: 100, zorder: 3}]}", ""},
	    }) {
		const std::string text = failure_of([&] { make(c.node); });
		if(*c.message) {
			EXPECT_NE(text.find(c.message), std::string::npos) << c.node << ": " << text;
		} else {
			EXPECT_EQ(text, "") << c.node;
		}
	}
	// A type without variations fails only when one is asked for.
	const std::string no_tiles = failure_of([&] { make(std::string("{name: 'a', ") + info + "}")->get_single_tile(); });
	// The id closes the message, so the failure names the tile type at fault.
	EXPECT_NE(no_tiles.find("No tiles found! t"), std::string::npos) << no_tiles;
}

TEST(HexTile, VariationsAreChosenByWeight)
{
	// The weights add up to 60: rolls 0 to 29 take the first variation and 30 to 59 the second.
	// Rolls past the total fall back to the first instead of wrapping, which 99 shows, since 99 %
	// 60 = 39 would pick the second.
	const hex_tile_ptr t = make("{name: 'a', variations: [{chance: 30, zorder: 1}, {chance: 30, zorder: 2}]}");
	struct roll {
		int value, zorder;
	};
	for(const roll &r : std::vector<roll>{{0, 1}, {29, 1}, {30, 2}, {59, 2}, {60, 1}, {99, 1}}) {
		EXPECT_EQ(t->variation_for_roll(r.value)->zorder(), r.zorder) << r.value;
	}
	const hex::basic_hex_tile_ptr v = t->get_single_tile();
	EXPECT_EQ(v->type(), "t");
	// Compares addresses: the variation leads back to this very tile, not to an equal one.
	EXPECT_EQ(v->get_value("owner").as_callable(), t.get());
	EXPECT_EQ(v->get_value("type").as_string(), "t");
	// An empty variation is valid and gets the default zorder of -500.
	EXPECT_EQ(make("{name: 'a', variations: [{}]}")->variations()[0]->zorder(), -500);
}

TEST(HexTile, ScriptViews)
{
	const hex_tile_ptr t =
	    make("{name: 'Grass', editor_info: {name: 'G', image: '', group: 'flat', type: 'Gg', rect: [10, 20, 29, 39]},"
	         " variations: [{rect: [0, 0, 71, 71], offset: [3, 4]}],"
	         " transitions: {water: {ab: {zorder: 1}, cd: [{zorder: 2}, {zorder: 2}], n: {zorder: 3}}, sand: {}}}");
	EXPECT_EQ(t->get_value("type").as_string(), "t");
	EXPECT_EQ(t->get_value("name").as_string(), "Grass");
	// Null although the tile has a variation: scripts cannot read the list, only C++ callers can.
	EXPECT_TRUE(t->get_value("variations").is_null());
	EXPECT_EQ(t->editor_type(), "Gg");
	// The document gives inclusive corners, so 0 to 71 is 72 pixels wide.
	EXPECT_EQ(t->variations()[0]->area(), rect(0, 0, 72, 72));
	EXPECT_EQ(t->variations()[0]->offset(), point(3, 4));

	const variant info = t->get_value("editor_info");
	// Scripts get x, y, width and height, not the corners of the document: 10 to 29 gives 29 - 10
	// + 1 = 20.
	EXPECT_EQ(info.as_callable()->get_value("rect"), json::parse("[10, 20, 20, 20]"));
	EXPECT_EQ(info.as_callable()->get_value("group").as_string(), "flat");
	EXPECT_EQ(info.as_callable()->get_value("all"),
	          json::parse("{type: 'Gg', name: 'G', image: '', group: 'flat', rect: [10, 20, 20, 20]}"));

	const variant transitions = t->get_value("transitions");
	// Keys come sorted, not in document order, and "sand" is listed though its map is empty.
	EXPECT_EQ(transitions.as_callable()->get_value("values"), json::parse("['sand', 'water']"));
	const variant water = transitions.as_callable()->get_value("water");
	// Keys of one length are keys of their own.
	EXPECT_EQ(water.as_callable()->get_value("values"), json::parse("['ab', 'cd', 'n']"));
	// Both entries of the "cd" list have zorder 2, so the check holds whichever of them is chosen.
	for(const auto &key : std::vector<std::pair<const char *, int>>{{"ab", 1}, {"cd", 2}, {"n", 3}}) {
		const variant v = water.as_callable()->get_value(key.first);
		EXPECT_EQ(dynamic_cast<const hex::basic_hex_tile *>(v.as_callable())->zorder(), key.second) << key.first;
	}
	// "abc" and "values2" begin with keys that exist, so a lookup by prefix would wrongly find
	// something.
	for(const char *key : {"xy", "abc", "values2"}) {
		EXPECT_TRUE(water.as_callable()->get_value(key).is_null()) << key;
	}
	EXPECT_TRUE(transitions.as_callable()->get_value("lava").is_null());
}
} // namespace
