/*
 * Checks how a custom_object is built from a saved node and what node it writes back. The fixture
 * files one type, n, whose values an object may override. The tests then compare the first write
 * with the expected keys, read that write again and demand the same text. Links between objects go
 * through two scopes: one numbers the objects while they are written, the other joins the numbers
 * to objects while they are read. Bad values must fail the load and leave the list of live objects
 * as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "graphics/bitmap_font.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_events.hpp"
#include "objects/object_type_fixture.hpp"
#include "objects/reload_fixture.hpp"
#include "values/difficulty.hpp"
#include "values/json_parser.hpp"
#include "values/pml_formula_callable.hpp"
#include "values/type_error.hpp"
#include "values/variant_map_type.hpp"

using object_type_fixture::failure_of;
using object_type_fixture::STAND;

namespace
{
variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

std::string text_of(const variant &v)
{
	return v.write_json();
}

bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

// Supplies what the nodes in these tests refer to: the type n with its variations and particle
// system, a named difficulty and a font. The last test stands outside the unnamed namespace but
// can still use this class, as it is in the same source file.
class SavedObjectNodeGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		particle_system_factory::register_kind("test_sparks", [](const variant &node) {
			return const_particle_system_factory_ptr(new reload_fixture::test_sparks_factory(node));
		});
		const std::string frame = "image: 'frames/sheet.png'";
		// The values set here, such as zorder 7 and hitpoints 5, are those an object of type n has
		// when its node is silent. They belong to the type, so an object that did not change them
		// writes none of them.
		file("data/objects/n.cfg",
		     "{id: 'n', zorder: 7, zsub_order: 3, use_absolute_screen_coordinates: true, hitpoints: 5, "
		     "tags: 'a', vars: {v: 1}, solid_dimensions: ['player'], "
		     "variations: {a: 'set(doc.hitpoints, 6)', b: 'set(doc.zorder, 8)'}, "
		     "particle_system: [{id: 'sparks', type: 'test_sparks', rate: 2}], animation: [" +
		         std::string(STAND) + ", {id: 'default', " + frame + "}, {id: 'normal', " + frame + "}]}");
		// Gives the number 3 a name. A difficulty of 'hard' is therefore written back by name,
		// while 7, which has no name here, stays a number.
		difficulty_table().insert("hard", 3);
		// Font f must be known before any node with a text is read, since a text that names an
		// unknown font fails the load.
		graphical_font::init(
		    doc("{font: [{id: 'f', texture: 'frames/sheet.png', chars: [{chars: 'hi', rect: [0, 0, 7, 9]}]}]}"));
	}

	static custom_object_ptr read(const variant &node) { return custom_object_ptr(new custom_object(node)); }
};

TEST_F(SavedObjectNodeGl, WrittenNodesReadBackAndWriteTheSame)
{
	// Several cases are written in another form than they were given. The list '10, 20,, 30' loses
	// its empty item, and a lone x_schedule also gets a schedule_speed. An empty solid_dimensions
	// becomes 'level_only'. The light of type 'spot' is dropped, and a single light is written as
	// a map, not a list. Setting parallax_scale_x alone writes the y scale of 1000 too.
	const struct {
		std::string node;
		// Keys of the first write that must hold these values.
		std::string written;
	} cases[] = {
	    {"{current_frame: 'normal'}", "{current_frame: 'normal'}"},
	    {"{x_schedule: [5]}", "{x_schedule: [5], schedule_speed: 1}"},
	    {"{x_schedule: '10, 20,, 30', y_schedule: [1, 2], schedule_base_cycle: 4, schedule_expires: true}",
	     "{x_schedule: [10, 20, 30], y_schedule: [1, 2], schedule_base_cycle: 4, schedule_expires: 1}"},
	    {"{rotation_schedule: [1.5, 2]}", "{rotation_schedule: [1.5, 2.0]}"},
	    {"{solid_dimensions: 'level_only'}", "{solid_dimensions: 'level_only'}"},
	    {"{solid_dimensions: ''}", "{solid_dimensions: 'level_only'}"},
	    {"{solid_dimensions: '~enemy'}", "{solid_dimensions: '~enemy'}"},
	    {"{collide_dimensions: 'player, ~player'}", "{collide_dimensions: 'player,~player'}"},
	    {"{type: 'nothing', custom_type: {id: 'inner', hitpoints: 2, animation: [" + std::string(STAND) + "]}}",
	     "{type: 'inner'}"},
	    {"{draw_scale: 2}", "{draw_scale: 2}"},
	    {"{draw_scale: '5000000000'}", "{draw_scale: '5000000000'}"},
	    {"{always_active: 'yes', has_feet: 'no'}", "{}"},
	    {"{tags: {}}", "{tags: {}}"},
	    {"{tags: {b: 2}, vars: {v: 2, w: 3}}", "{tags: {b: 2}, vars: {v: 2, w: 3}}"},
	    {"{lights: {type: 'circle', radius: 4}}", "{lights: {type: 'circle', radius: 4}}"},
	    {"{lights: [{type: 'circle', radius: 4}, {type: 'spot'}, {type: 'circle', radius: 5}]}",
	     "{lights: [{type: 'circle', radius: 4}, {type: 'circle', radius: 5}]}"},
	    {"{on_interact: 'null'}", "{on_interact: 'null'}"},
	    {"{parallax_scale_x: 500}", "{parallax_scale_x: 500, parallax_scale_y: 1000}"},
	    // What the reader would otherwise default differently.
	    {"{accel_x: 3, accel_y: -4, gravity_shift: 5, respawn: false, cycle: 1, zsub_order: 0, "
	     "use_absolute_screen_coordinates: false}",
	     "{accel_x: 3, accel_y: -4, gravity_shift: 5, respawn: 0, cycle: 1, zsub_order: 0, "
	     "use_absolute_screen_coordinates: 0}"},
	    {"{min_difficulty: 'hard', max_difficulty: 7, label: 'L', group: 2, upside_down: 1, "
	     "time_in_frame_delta: 2, hitpoints: 9, max_hitpoints: 12, created: true, pivot: 'p'}",
	     "{min_difficulty: 'hard', max_difficulty: 7, label: 'L', group: 2, upside_down: 1, "
	     "time_in_frame_delta: 2, hitpoints: 9, max_hitpoints: 12, created: 1, pivot: 'p'}"},
	    {"{platform_area: [0, 0, 9, 3], draw_area: '1,2,3,4', activation_area: [0, 0, 99, 99], "
	     "clip_area: [1, 1, 5, 5], draw_color: [255, 0, 0, 128], platform_offsets: [1, 2], "
	     "text: {text: 'hi', font: 'f', size: 3, align: 0}, particles: 'sparks', variations: 'a, b'}",
	     "{platform_area: [0, 0, 9, 3], draw_area: '1,2,3,4', activation_area: [0, 0, 99, 99], "
	     "clip_area: [1, 1, 5, 5], draw_color: [255, 0, 0, 128], platform_offsets: [1, 2], "
	     "text: {text: 'hi', font: 'f', size: 3, align: 0}, particles: 'sparks', variations: 'a,b'}"},
	};
	for(const auto &c : cases) {
		variant node = doc(c.node);
		// Cases that name no type get n. The one with a custom_type names its own, and its type
		// key must survive up to the read.
		if(!node.has_key("type")) {
			node = node.add_attr(variant("type"), variant("n"));
		}
		const variant first = read(node)->write();
		const variant written = doc(c.written);
		// Just the keys listed in the case are compared, so an expected '{}' demands nothing here
		// and leaves the case to the round trip below. A key missing from the write shows up as
		// differing text.
		for(const auto &key : written.as_map()) {
			EXPECT_EQ(text_of(first[key.first]), text_of(key.second)) << c.node << " " << key.first.as_string();
		}
		// The whole node is compared this time, which also covers keys the case did not list.
		EXPECT_EQ(text_of(read(first)->write()), text_of(first)) << c.node;
	}
}

TEST_F(SavedObjectNodeGl, WhatTheReaderMakesOfTheKeys)
{
	const custom_object_ptr plain = read(doc("{type: 'n'}"));
	const variant plain_node = plain->write();
	for(const char *key : {"zorder", "zsub_order", "use_absolute_screen_coordinates", "tags", "vars", "cycle",
	                       "solid_dimensions", "accel_x", "respawn", "hitpoints"}) {
		EXPECT_FALSE(plain_node.has_key(key)) << key;
	}
	EXPECT_EQ(plain->frame_name(), "normal");
	// The value comes from the type, although the object's own node leaves the key out.
	EXPECT_EQ(plain->zsub_order(), 3);
	// Two objects read without a label are given different ones.
	EXPECT_NE(plain->label(), read(doc("{type: 'n'}"))->label());

	const custom_object_ptr by_default = read(doc("{type: 'n', current_frame: 'default'}"));
	EXPECT_FALSE(by_default->write().has_key("current_frame"));
	EXPECT_EQ(read(doc("{type: 'n', cycle: 2}"))->write()["cycle"], variant(2));

	// The text 'yes' does not switch always_active on, and a handler whose formula is 'null' still
	// makes the object one that can be interacted with. Naming a dimension both plainly and with
	// '~' sets the same bit in the strong and the weak mask.
	const custom_object_ptr odd = read(doc("{type: 'n', always_active: 'yes', has_feet: 'no', tags: {}, "
	                                       "solid_dimensions: 'player,~player', on_interact: 'null'}"));
	EXPECT_FALSE(odd->always_active());
	EXPECT_TRUE(odd->can_interact_with());
	EXPECT_EQ(odd->solid_dimensions(), odd->weak_solid_dimensions());
	EXPECT_NE(odd->solid_dimensions(), 0u);
	// The '~' form alone sets the weak mask and leaves the strong one at 0.
	const custom_object_ptr weak = read(doc("{type: 'n', solid_dimensions: '~player'}"));
	EXPECT_EQ(weak->solid_dimensions(), 0u);
	EXPECT_NE(weak->weak_solid_dimensions(), 0u);

	// The type named 'nothing' is not needed, because custom_type brings the whole type along. The
	// write then carries the id of that inner type.
	const custom_object_ptr embedded = read(
	    doc("{type: 'nothing', custom_type: {id: 'inner', hitpoints: 2, animation: [" + std::string(STAND) + "]}}"));
	EXPECT_EQ(embedded->hitpoints(), 2);
	EXPECT_EQ(embedded->write()["type"], variant("inner"));
	// A decimal is not a raw value: 2.0 reads as the raw value 2.
	EXPECT_EQ(read(doc("{type: 'n', draw_scale: 2.0}"))->write()["draw_scale"], variant(2));
	EXPECT_EQ(read(doc("{type: 'n', lights: [{type: 'circle'}, {type: 'circle'}]}"))->lights().size(), 2u);
	EXPECT_EQ(read(doc("{type: 'n', parallax_scale_x: 500}"))->parallax_scale_millis_y(), 1000);

	// Ids that no dimension name was given are left out, not a failed write.
	const custom_object_ptr all = read(doc("{type: 'n'}"));
	all->set_solid_dimensions(~0u, ~0u);
	const std::string text = all->write()["solid_dimensions"].as_string();
	EXPECT_NE(text.find("player,~player"), std::string::npos) << text;
	// The named dimensions fill the low bits of the mask: with 3 of them the value is (1 << 3) - 1
	// = 7. The shift is done in 64 bits so that 32 dimensions would not overflow it.
	EXPECT_EQ(read(all->write())->solid_dimensions(), unsigned((1ull << get_num_solid_dimensions()) - 1));

	// Bad values fail the load and file no object.
	const size_t live = all_custom_objects().size();
	// The objects read above are still held by their pointers, so any change in the count comes
	// from the failed loads alone.
	for(const char *bad : {"{type: 'n', label: 5}", "{type: 'n', x_schedule: 5}", "{type: 'n', x_schedule: '1, x'}",
	                       "{type: 'n', parent: 'x + 1'}", "{type: 'n', particles: 'smoke'}",
	                       "{type: 'n', text: {font: 'f'}}", "{type: 'n', text: {text: 'hi', font: 'nofont'}}"}) {
		// A load may fail through an assert or by throwing a type_error. The inner catch turns the
		// second into the first, so that failure_of sees a message in both cases.
		EXPECT_NE(failure_of([&] {
			          try {
				          read(doc(bad));
			          } catch(const type_error &e) {
				          ASSERT_MSG(false, e.message);
			          }
		          }),
		          "")
		    << bad;
	}
	EXPECT_EQ(all_custom_objects().size(), live);
}

TEST_F(SavedObjectNodeGl, ReferencesComeBackThroughTheReadScope)
{
	const custom_object_ptr parent = read(doc("{type: 'n', label: 'parent'}"));
	custom_object_ptr child;
	{
		// A bare identity read before its object is registered.
		game_logic::pml_formula_callable_read_scope scope;
		child = read(doc("{type: 'n', label: 'child', parent: '1f'}"));
		// The child asked for 0x1f before this object was known under that number. Registering it
		// has to happen while the scope is open, since the link is made when the scope closes.
		game_logic::pml_formula_callable_read_scope::register_object(0x1f, parent);
	}
	// Called after the scope has closed, when the parent can be found.
	child->finish_loading();
	ASSERT_EQ(child->get_value("parent").as_callable(), parent.get());
	child->set_attached_objects({parent});

	std::vector<variant> nodes;
	{
		// Both writes share one scope, so an object has the same number wherever it appears: the
		// child is 0x1, and the parent is 0x2 both in the child's links and in its own node.
		game_logic::pml_formula_callable_serialization_scope scope;
		nodes.push_back(child->write());
		nodes.push_back(parent->write());
	}
	// Identities are numbers of the save, not addresses.
	EXPECT_EQ(nodes[0]["_addr"], variant("0x1"));
	EXPECT_EQ(nodes[0]["parent"], variant("deserialize('0x2')"));
	EXPECT_EQ(nodes[0]["attached_objects"], variant("0x2"));
	EXPECT_EQ(nodes[1]["_addr"], variant("0x2"));

	// The child comes first: its parent and attached object are found when
	// the scope closes.
	std::vector<custom_object_ptr> loaded;
	{
		game_logic::pml_formula_callable_read_scope scope;
		for(const variant &node : nodes) {
			loaded.push_back(read(node));
			variant::serialized_address address = 0;
			ASSERT_TRUE(game_logic::parse_serialization_identity(node["_addr"].as_string(), &address));
			// Each object is registered under the number it was saved with, which is what the
			// other nodes use to refer to it.
			game_logic::pml_formula_callable_read_scope::register_object(address, loaded.back());
		}
	}
	// A second loop is needed: finishing an object inside the scope would come before its links
	// are resolved.
	for(const custom_object_ptr &obj : loaded) {
		obj->finish_loading();
	}
	EXPECT_EQ(loaded[0]->get_value("parent").as_callable(), loaded[1].get());
	ASSERT_EQ(loaded[0]->attached_objects().size(), 1u);
	EXPECT_EQ(loaded[0]->attached_objects()[0].get(), loaded[1].get());
	EXPECT_EQ(text_of(loaded[0]->write()), text_of(child->write()));
}
} // namespace

TEST_F(SavedObjectNodeGl, VariationsAndParticlesAreAppliedWhenRead)
{
	const custom_object_ptr obj = read(doc("{type: 'n', variations: 'a', particles: 'sparks'}"));
	// The variation works on a changed type: type() has the 6 it set, while base_type() keeps the
	// 5 from the file.
	EXPECT_EQ(obj->type()->hitpoints(), 6);
	EXPECT_EQ(obj->base_type()->hitpoints(), 5);
	ASSERT_EQ(obj->particle_systems().count("sparks"), 1u);
	// The rate of 2 travels from the type's node through the factory into the system, which is
	// started by the read itself.
	EXPECT_EQ(reload_fixture::rate_of(obj->particle_systems().at("sparks")), 2);
	EXPECT_TRUE(
	    contains(failure_of([&] { read(doc("{type: 'n', variations: 'nope'}")); }), "COULD NOT FIND VARIATION nope"));
}
