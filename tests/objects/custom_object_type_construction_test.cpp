/*
 * Builds object types directly from JSON text and checks the values their constructor derives:
 * defaults, flags, dimension masks, frames, nested types and error messages. Tests that vary
 * single keys use make_type, which supplies the id and one animation; those that need their own
 * animations or nesting use make_doc. Both pass a null base type and can hand over an older type,
 * which is how the reload test chains one version to the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_type.hpp"
#include "support/failure_message.hpp"
#include "values/json_parser.hpp"

// Types load their frames' textures, so these tests need the window. The
// frame image is tests/data/images/frames/sheet.png (32 x 32).
namespace
{
// The collide rectangle is spelled out because the default mass comes from its area: (10 * 2) *
// (20 * 2) = 800.
const char *const STAND = "{id: 'stand', image: 'frames/sheet.png', collide_x: 0, collide_w: 10, collide_h: 20}";

std::unique_ptr<custom_object_type> make_type(const std::string &keys, const custom_object_type *old = nullptr)
{
	// The separating comma is added only when there are keys to follow it.
	const std::string text =
	    "{id: 't', animation: [" + std::string(STAND) + "]" + (keys.empty() ? "" : ", ") + keys + "}";
	return std::unique_ptr<custom_object_type>(
	    new custom_object_type(json::parse(text, json::JSON_PARSE_PLAIN), nullptr, old));
}

std::unique_ptr<custom_object_type> make_doc(const std::string &text, const custom_object_type *old = nullptr)
{
	return std::unique_ptr<custom_object_type>(
	    new custom_object_type(json::parse(text, json::JSON_PARSE_PLAIN), nullptr, old));
}

using test_support::failure_of;

unsigned int bit(const char *dimension)
{
	// Masks have 32 bits, so ids wrap: id 35 would use bit 3, the same as id 3.
	return 1u << (get_solid_dimension_id(dimension) % 32);
}
} // namespace

class CustomObjectTypeGl : public testing::Test
{
protected:
	void SetUp() override { gl_window::ensure(); }
	scoped_image_dir images_;
};

TEST_F(CustomObjectTypeGl, DefaultsOfAMinimalDocument)
{
	const auto t = make_type("");
	EXPECT_EQ(t->id(), "t");
	EXPECT_EQ(t->hitpoints(), 1);
	EXPECT_EQ(t->timer_frequency(), -1);
	EXPECT_EQ(t->traction(), 1000);
	EXPECT_EQ(t->surface_friction(), 100);
	EXPECT_EQ(t->surface_traction(), 100);
	EXPECT_EQ(t->activation_border(), 100);
	EXPECT_EQ(t->zorder(), 0);
	EXPECT_EQ(t->friction(), 0);
	EXPECT_EQ(t->traction_in_air(), 0);
	EXPECT_EQ(t->traction_in_water(), 0);
	// Listing the getters in a loop keeps the table short, but a failure does not tell which flag
	// was wrong.
	for(bool on : {t->body_harmful(), t->respawns(), t->collides_with_level(), t->has_feet(),
	               t->adjust_feet_on_animation_change(), t->serializable()}) {
		EXPECT_TRUE(on);
	}
	for(bool off :
	    {t->is_human(), t->goes_inactive_only_when_standing(), t->dies_on_inactive(), t->always_active(),
	     t->body_passthrough(), t->ignore_collide(), t->object_level_collisions(), t->affected_by_currents(),
	     t->is_vehicle(), t->use_image_for_collisions(), t->static_object(), t->use_absolute_screen_coordinates(),
	     t->no_move_to_standing(), t->reverse_global_vertical_zordering(), t->solid_platform(), t->has_solid(),
	     t->editor_force_standing(), t->hidden_in_game()}) {
		EXPECT_FALSE(off);
	}
	// 10 x 20 image pixels of collide rectangle at scale 2.
	EXPECT_EQ(t->mass(), 800);
	// By default an object is solid in no dimension yet collides in all 32; the weak masks follow
	// the same pattern.
	EXPECT_EQ(t->solid_dimensions(), 0u);
	EXPECT_EQ(t->collide_dimensions(), 0xFFFFFFFFu);
	EXPECT_EQ(t->weak_solid_dimensions(), 0u);
	EXPECT_EQ(t->weak_collide_dimensions(), 0xFFFFFFFFu);
	EXPECT_FALSE(t->parallax_scale_millis());
	EXPECT_FALSE(t->editor_info());
	EXPECT_TRUE(t->node().is_null());
	EXPECT_TRUE(t->sub_objects().empty());
	EXPECT_EQ(t->available_frames(), json::parse("['stand']"));
	EXPECT_EQ(t->default_frame().id(), "stand");
	// These are the built-in slots alone, since the document declares no properties.
	EXPECT_EQ(t->callable_definition().num_slots(), 137);
}

TEST_F(CustomObjectTypeGl, EditorInformationIsBuiltWithTheTypeAndABadNodeFailsItsLoad)
{
	const auto t = make_type("editor_info: {category: 'props', classification: 'k', var: {name: 'v', type: 'x'}}");
	ASSERT_TRUE(t->editor_info());
	EXPECT_EQ(t->editor_info()->category(), "props");
	EXPECT_EQ(t->editor_info()->vars().at(0).type(), editor_variable_info::VAR_X);

	// No max_value is given, so the default applies, and a minimum of 200 is not below it.
	EXPECT_NE(failure_of([] {
		          make_type("editor_info: {category: 'c', var: {name: 'v', min_value: 200}}");
	          }).find("EDITOR max_value <= min_value: "),
	          std::string::npos);
	EXPECT_NE(failure_of([] { make_type("editor_info: {var: []}"); }).find("type error"), std::string::npos);
}

TEST_F(CustomObjectTypeGl, KeysReadAsIntsAndFlags)
{
	// Some keys affect others. A static object has no feet even if has_feet is true. Using the
	// image for collisions makes an object static and solid unless static_object: false says
	// otherwise, and then it keeps its feet. Decimals given for ints lose their fraction towards
	// zero, so -2.7 becomes -2, and null leaves the default in place.
	const struct {
		const char *keys;
		// One signature serves getters of different types: bool arrives as 0 or 1, and an unsigned
		// mask with all bits set arrives as -1.
		std::function<int(const custom_object_type &)> read;
		int expected;
	} cases[] = {
	    {"static_object: true, has_feet: true", &custom_object_type::has_feet, 0},
	    {"use_image_for_collisions: true", &custom_object_type::static_object, 1},
	    {"use_image_for_collisions: true, static_object: false", &custom_object_type::has_feet, 1},
	    {"use_image_for_collisions: true", &custom_object_type::has_solid, 1},
	    // A decimal is no flag: the default holds.
	    {"is_human: 1.0", &custom_object_type::is_human, 0},
	    {"body_harmful: 0.0", &custom_object_type::body_harmful, 1},
	    {"always_active: 2", &custom_object_type::always_active, 1},
	    {"hitpoints: 2.7", &custom_object_type::hitpoints, 2},
	    {"hitpoints: -2.7", &custom_object_type::hitpoints, -2},
	    {"hitpoints: true", &custom_object_type::hitpoints, 1},
	    {"traction: null", &custom_object_type::traction, 1000},
	    {"no_move_to_standing: 'yes'", &custom_object_type::no_move_to_standing, 1},
	    {"mass: 5", &custom_object_type::mass, 5},
	    {"has_platform: true", &custom_object_type::weak_solid_dimensions, -1},
	    {"platform_area: [0, 0, 9]", &custom_object_type::solid_dimensions, -1},
	};
	for(const auto &c : cases) {
		// The temporary type lives until the end of the full expression, long enough for the
		// getter to return its int.
		EXPECT_EQ(c.read(*make_type(c.keys)), c.expected) << c.keys;
	}
}

TEST_F(CustomObjectTypeGl, DimensionLists)
{
	// A plain name sets its bit in both the strict and the weak mask, while a name with "~" sets
	// it in the weak mask only. A given list replaces the default of all bits, so
	// collide_dimensions with nothing but '~water' leaves the strict mask at 0.
	const auto t = make_type("solid_dimensions: ['player', '~enemy'], collide_dimensions: ['~water']");
	EXPECT_EQ(t->solid_dimensions(), bit("player"));
	EXPECT_EQ(t->weak_solid_dimensions(), bit("player") | bit("enemy"));
	EXPECT_EQ(t->collide_dimensions(), 0u);
	EXPECT_EQ(t->weak_collide_dimensions(), bit("water"));
}

TEST_F(CustomObjectTypeGl, AnimationsChildrenAndParallax)
{
	const auto t = make_doc("{id: 't', animation: [{id: 'walk', image: 'frames/sheet.png', duplicates: 3}, "
	                        "{id: 'attack', image: 'frames/sheet.png'}], child: [{child_id: 'c', n: 1}, {child_id: "
	                        "'c', n: 2}], parallax_scale_x: 500, particle_system: {id: 'sparks', type: 'simple'}}");
	const std::vector<frame_ptr> &walk = t->frames().at("walk");
	ASSERT_TRUE(walk.size() == 3u);
	// Duplicates repeat the pointer to one frame; they do not load the image three times.
	EXPECT_EQ(walk[0], walk[2]);
	EXPECT_EQ(t->frames().at("attack").size(), 1u);
	// The first in the document, though "attack" sorts first.
	EXPECT_EQ(t->default_frame().id(), "walk");
	EXPECT_EQ(t->available_frames(), json::parse("['attack', 'walk']"));
	EXPECT_EQ(t->get_frame("attack").id(), "attack");
	// Two children share the id 'c', and the later one wins.
	EXPECT_EQ(t->children().at("c")["n"], variant(2));
	ASSERT_TRUE(t->parallax_scale_millis());
	// Only the x scale is given, so y falls back to 1000, which is a factor of 1.
	EXPECT_EQ(*t->parallax_scale_millis(), std::make_pair(500, 1000));
	EXPECT_EQ(t->particle_factories().at("sparks")["type"], variant("simple"));
}

TEST_F(CustomObjectTypeGl, NestedTypesChainTheirIdsAndSurviveUnchangedReloads)
{
	// The "%d" is just a marker that with_hitpoints replaces in the string. It sits in 'b', so
	// changing the number alters that nested type's document while the rest stays the same.
	const std::string nested = "{id: 'a', animation: [" + std::string(STAND) +
	                           "], object_type: [{id: 'b', hitpoints: %d, animation: [" + STAND +
	                           "], object_type: [{id: 'c', animation: [" + STAND + "]}]}]}";
	auto with_hitpoints = [&](int n) {
		std::string text = nested;
		text.replace(text.find("%d"), 2, std::to_string(n));
		return text;
	};
	const auto v1 = make_doc(with_hitpoints(4));
	// Every version stays alive to the end of the test, so differing pointers mean separately
	// built types and not a reused address.
	const const_custom_object_type_ptr b1 = v1->sub_objects().at("b");
	EXPECT_EQ(b1->id(), "a.b");
	EXPECT_EQ(b1->hitpoints(), 4);
	EXPECT_EQ(b1->sub_objects().at("c")->id(), "a.b.c");

	// A first load keeps no document to compare with; the reload does.
	const auto v2 = make_doc(with_hitpoints(4), v1.get());
	EXPECT_NE(v2->sub_objects().at("b"), b1);
	EXPECT_FALSE(v2->sub_objects().at("b")->node().is_null());
	const auto v3 = make_doc(with_hitpoints(4), v2.get());
	// The nested document equals the one v2 kept, so the very same type object is shared between
	// both versions.
	EXPECT_EQ(v3->sub_objects().at("b"), v2->sub_objects().at("b"));
	const auto v4 = make_doc(with_hitpoints(5), v3.get());
	// The type that v3 took over still carries its document, so the comparison works across
	// several reloads and notices the new hitpoints.
	EXPECT_NE(v4->sub_objects().at("b"), v3->sub_objects().at("b"));
	EXPECT_EQ(v4->sub_objects().at("b")->hitpoints(), 5);
}

TEST_F(CustomObjectTypeGl, Errors)
{
	// An empty message accepts any failure text, since find("") returns 0; for those cases only
	// the check that something failed counts. The frame at (100, 100) lies outside the 32 x 32
	// sheet.
	const struct {
		const char *doc;
		const char *message;
	} cases[] = {
	    {"{id: 't', animation: []}", "OBJECT t NO ANIMATIONS FOR OBJECT: {"},
	    {"{id: 't'}", "OBJECT t NO ANIMATIONS FOR OBJECT: {"},
	    {"{id: 't', animation: [{id: 'x', image: 'frames/sheet.png', x: 100, y: 100, w: 16, h: 16}]}",
	     "ERROR LOADING FRAME IN OBJECT 't'"},
	    {"{id: 't', hitpoints: 'many', animation: []}", ""},
	    {"{id: 't', solid_dimensions: 'player', animation: []}", ""},
	    {"{animation: []}", ""},
	};
	for(const auto &c : cases) {
		const std::string msg = failure_of([&] { make_doc(c.doc); });
		EXPECT_FALSE(msg.empty()) << c.doc;
		EXPECT_NE(msg.find(c.message), std::string::npos) << c.doc << " gave: " << msg;
	}
	// The message quotes the document through to its closing brace, which a single quote follows.
	const std::string msg = failure_of([&] { make_doc("{id: 't', animation: []}"); });
	EXPECT_NE(msg.find("}'"), std::string::npos) << msg;
}
