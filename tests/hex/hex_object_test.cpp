/*
 * Checks how tile rules are loaded and looked up, and what a map's cells offer to formulas. Each
 * test first opens a rules scope, which loads the bundled rules, and two of them then replace
 * those with small documents of their own. Maps read from short strings are built under whatever
 * rules are loaded at that moment, so loading has to come before building. Results are read back
 * through the tile registries, through formulas run on a cell, or as the text of an expected
 * failure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "functions/hex_services.hpp"
#include "hex/hex_fixture.hpp"
#include "hex/hex_map.hpp"
#include "hex/hex_object.hpp"
#include "support/failure_message.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/json_parser.hpp"

namespace
{
using hex::hex_object;

using test_support::failure_of;

// The context supplies the names in the text, so with a cell as context a bare "north" or "type"
// reads that cell's own value.
variant eval(const std::string &text, const game_logic::formula_callable &context)
{
	return game_logic::formula(variant(text)).execute(context);
}

// Two types share the editor type "D"; "plain" has an editor name but no
// editor type.
const char TILES[] = "tiles: {a_dup: {name: 'A', editor_info: {name: 'A', image: '', group: 'g', type: 'D', rect: "
                     "[0, 0, 1, 1]}, variations: [{}]}, b_dup: {name: 'B', editor_info: {name: 'B', image: '', "
                     "group: 'g', type: 'D', rect: [0, 0, 1, 1]}, variations: [{}]}, plain: {name: 'P', "
                     "editor_info: {name: 'P', image: '', group: 'g', type: '', rect: [0, 0, 1, 1]}, "
                     "variations: [{}]}}";

TEST(HexTileRules, RegistriesAndGetTile)
{
	test_support::hex_rules_scope rules;
	rules.load(std::string("{rules: ['r'], functions: [], handlers: {r: 'set(tile, get_tile(base_type))'}, ") + TILES +
	           "}");
	// Of two types sharing an editor type the later one, "b_dup", answers to the code, while
	// "a_dup" stays reachable by its id. An editor name such as "P" is no key at all.
	EXPECT_EQ(hex_object::get_hex_tile("D")->id(), "b_dup");
	EXPECT_EQ(hex_object::get_hex_tile("a_dup")->id(), "a_dup");
	EXPECT_EQ(hex_object::get_hex_tile("plain")->id(), "plain");
	EXPECT_FALSE(hex_object::get_hex_tile("P"));
	EXPECT_EQ(hex_object::get_hex_tiles().size(), 3u);
	// "plain" is missing here because its editor type is empty: three types, two of them for the
	// editor.
	ASSERT_EQ(hex_object::get_editor_tiles().size(), 2u);
	EXPECT_EQ(hex_object::get_editor_tiles()[0]->id(), "a_dup");
	// The hex functions see the same types.
	EXPECT_EQ(hex::tile_services().get_hex_tile("D").get(), hex_object::get_hex_tile("D").get());
	EXPECT_EQ(hex::tile_services().editor_tiles().size(), 2u);

	const hex::hex_map_ptr m(new hex::hex_map(json::parse("{tiles: 'D,a_dup\\nnone'}")));
	// "none" names no type, so setting its tile fails and ends the build. The row above was
	// handled before that and keeps its tiles, as the next two checks show.
	EXPECT_NE(failure_of([&] { m->build(); }).find("Couldn't convert tile to correct type"), std::string::npos);
	EXPECT_EQ(m->get_tile_at(0, 0)->get_value("type").as_string(), "b_dup");
	EXPECT_EQ(m->get_tile_at(1, 0)->get_value("type").as_string(), "a_dup");

	// Without "functions" the handlers have no get_tile.
	rules.load(std::string("{rules: ['r'], handlers: {r: 'set(tile, get_tile(base_type))'}, ") + TILES + "}");
	// The same map is built again, now under the rules just loaded.
	const std::string text = failure_of([&] { m->build(); });
	EXPECT_NE(text.find("expected function"), std::string::npos) << text;
}

TEST(HexTileRules, FileChecks)
{
	test_support::hex_rules_scope rules;
	struct check {
		const char *doc;
		const char *message;
	};
	for(const check &c : std::vector<check>{
	        {"{rules: [], tiles: []}", "\"tiles\" must be a map type."},
	        {"{rules: [], tiles: {}, functions: 3}", "\"functions must\" be specified as a string or list."},
	        {"{rules: [], tiles: {}, handlers: []}", "\"handlers\" must be specified by a map."},
	        {"{rules: 'base', tiles: {}}", "type error"},
	        {"{rules: ['x'], tiles: {}, handlers: {x: ''}}", ""},
	    }) {
		// An empty expected message marks a document that must load without failing, as the one
		// with an empty handler text does.
		const std::string text = failure_of([&] { rules.load(c.doc); });
		if(*c.message) {
			EXPECT_NE(text.find(c.message), std::string::npos) << c.doc << ": " << text;
		} else {
			EXPECT_EQ(text, "") << c.doc;
		}
	}
	// A rule without a handler fails when a cell first applies it.
	rules.load("{rules: ['missing'], tiles: {}}");
	const hex::hex_map_ptr empty(new hex::hex_map(json::parse("{tiles: ''}")));
	// With no cells the rule is never applied, so its missing handler goes unnoticed; a single
	// cell is enough to bring the failure out.
	EXPECT_EQ(failure_of([&] { empty->build(); }), "");
	const hex::hex_map_ptr one(new hex::hex_map(json::parse("{tiles: 'a'}")));
	EXPECT_NE(failure_of([&] { one->build(); }).find("Unable to find rule \"missing\" in the list of handlers."),
	          std::string::npos);
}

TEST(HexObject, ScriptValues)
{
	test_support::hex_rules_scope rules;
	const hex::hex_map_ptr m(new hex::hex_map(json::parse("{x: 3, y: -2, tiles: 'Ww,Gg\\nGg,Gg'}")));
	m->build();
	const hex::hex_object_ptr top = m->get_tile_at(3, -2), below = m->get_tile_at(3, -1);
	EXPECT_EQ(eval("xy", *top), json::parse("[3, -2]"));
	// The map's top row is -2, so a neighbour above it reads as null instead of failing.
	EXPECT_TRUE(eval("north", *top).is_null());
	EXPECT_TRUE(eval("up", *top).is_null());
	EXPECT_EQ(eval("n", *below).as_callable(), top.get());
	EXPECT_EQ(eval("south.base_type", *top).as_string(), "Gg");
	EXPECT_EQ(eval("[type, base_type, tile.name, self.x]", *below), json::parse("['grass', 'Gg', 'Grass', 3]"));
	// Column 3 is odd: its north-east neighbour is in the same row.
	EXPECT_EQ(eval("northeast.base_type", *below).as_string(), "Gg");
	EXPECT_EQ(below->get_tile_in_dir("ne").get(), m->get_tile_at(4, -1).get());
	// The top cell does have a north-east neighbour, at (4, -2); null comes from the upper-case
	// name, which is not recognised.
	EXPECT_FALSE(top->get_tile_in_dir("NE"));

	EXPECT_NE(failure_of([&] { below->set_value("tile", variant()); }).find("Couldn't convert tile to correct type"),
	          std::string::npos);
	EXPECT_NE(failure_of([&] {
		          below->set_value("transitions", variant(1));
	          }).find("transitions must be specified as a list of tiles."),
	          std::string::npos);
	const variant overlay = eval("tile.transitions.water.n", *below);
	std::vector<variant> two{overlay, overlay};
	below->set_value("transitions", variant(&two));
	// Setting transitions adds to the list: the build put one shore overlay on this grass, and the
	// two set here make three.
	EXPECT_EQ(below->transitions().size(), 3u);
	// The hex functions find the cell through the map.
	const game_logic::map_formula_callable_ptr context(new game_logic::map_formula_callable());
	context->add("m", variant(m.get()));
	// Cell (3, -2) has its box's corner at (162, -108), its odd column sitting 36 pixels lower, so
	// (198, -72) is its centre. Pixel (0, 0) falls in cell (-1, -1), outside the map.
	EXPECT_EQ(eval("hex_get_tile_at(m, 3 * 54 + 36, -72).base_type", *context).as_string(), "Ww");
	EXPECT_TRUE(eval("hex_get_tile_at(m, 0, 0)", *context).is_null());

	const hex_object orphan("a", 0, 0, nullptr);
	// A cell without a map can be created, but reading even its plain x fails.
	EXPECT_NE(failure_of([&] { orphan.get_value("x"); }).find("Hex object not associated with a map! owner_ == NULL"),
	          std::string::npos);
}
} // namespace
