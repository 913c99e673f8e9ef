/*
 * Checks how a custom object turns a name or a slot number into a value, and what a write to
 * either one does. The fixture copies the object type files into the game folder, and each test
 * builds objects from them and compares what they answer, as variants or as debug text. Reads and
 * writes are tried both by name and by slot, because the two roads treat unknown or unwritable
 * fields differently. Fields that depend on surroundings need a level in the global current level
 * slot; a test that uses one fills the slot itself, and the teardown empties it again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/preferences.hpp"
#include "formula/formula_variable_storage.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/object_events.hpp"
#include "objects/object_type_fixture.hpp"
#include "support/fixture_level.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/json_parser.hpp"

using object_type_fixture::failure_of;

namespace
{
typedef custom_object_callable fields;

bool ends_with(const std::string &text, const std::string &end)
{
	// The size test has to come first: the sizes are unsigned, so for a text shorter than the
	// ending the subtraction would wrap and compare would throw. Matching only the end lets a test
	// ignore whatever a failure message puts in front.
	return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class CustomObjectFieldsGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		std::filesystem::create_directories("data");
		// The copy creates the objects folder but not its parent, hence the step before it. With
		// the default options it takes the files directly in the folder and leaves subfolders out.
		std::filesystem::copy(std::string(TARNWICK_TEST_DATA) + "/objects", "data/objects");
	}
	void TearDown() override
	{
		// By now the test body has returned and released its hold on the level, so the slot must
		// not keep pointing there. LevelFieldsReadNullWithoutALevel also relies on finding it
		// empty.
		current_level_slot() = nullptr;
		ObjectTypeFixture::TearDown();
	}

	// The default place counts: NamesAreLookedUpInOrder expects the built-in x and y to read 10
	// and 20.
	static custom_object_ptr make(const std::string &type, int x = 10, int y = 20, bool face_right = true)
	{
		return custom_object_ptr(new custom_object(type, x, y, face_right));
	}
	// From a saved object node, for the members no field write reaches yet.
	static custom_object_ptr from_node(const std::string &node)
	{
		return custom_object_ptr(new custom_object(json::parse(node, json::JSON_PARSE_PLAIN)));
	}
	// Debug text lets one table compare values of different kinds. Strings come out in single
	// quotes and lists in brackets, so the expected text is "'mover'" and not "mover".
	static std::string text(const variant &v) { return v.to_debug_string(); }
	static int slot_of(const custom_object &obj, const std::string &name)
	{
		// Asks the definition of the object's own type, where a property comes before the built-in
		// field of the same name. For a field_reader, "x" gives the slot of the property that
		// reads 4000, not CUSTOM_OBJECT_X.
		return obj.type()->callable_definition().get_slot(name);
	}
	void make_level_current(test_support::fixture_level &lvl)
	{
		// The caller has to hold the level by reference count for as long as the objects may ask
		// it.
		current_level_slot() = static_cast<level_view *>(&lvl);
	}
};
} // namespace

TEST_F(CustomObjectFieldsGl, NamesAreLookedUpInOrder)
{
	const custom_object_ptr obj = make("field_reader");
	// The cast to a reference throws if tmp is some other kind of callable. The storage is the
	// object's own, not a copy, so the add below shows in the object's next lookup.
	auto &tmp = dynamic_cast<game_logic::formula_variable_storage &>(*obj->get_value("tmp").mutable_callable());

	// tmp hides vars until it is set to null.
	EXPECT_EQ(obj->get_value("shared"), variant("from tmp"));
	tmp.add("shared", variant());
	EXPECT_EQ(obj->get_value("shared"), variant("from vars"));

	// The type's definition finds the property "x" first; slot 13 stays the
	// built-in pixel x.
	EXPECT_EQ(obj->get_value("x"), variant(4000));
	EXPECT_EQ(obj->get_value_by_slot(fields::CUSTOM_OBJECT_X), variant(10));
	EXPECT_EQ(obj->get_value("y"), variant(20));
	EXPECT_EQ(obj->get_value("constant"), variant(42));
	EXPECT_EQ(obj->get_value("doubled"), variant(6));

	// A declared variable whose object variable is null reads its initial value.
	obj->vars()->add("declared", variant());
	EXPECT_EQ(obj->get_value("declared"), variant("initial"));

	// A property with neither getter nor constant falls through to the
	// variables; names nothing knows read null and create nothing.
	const std::vector<std::string> before = obj->vars()->keys();
	EXPECT_TRUE(obj->get_value("write_only").is_null());
	EXPECT_TRUE(obj->get_value("nothing_here").is_null());
	// No event is being handled here, so there is no argument to give.
	EXPECT_TRUE(obj->get_value("arg").is_null());
	// Comparing the keys proves that the three failed lookups did not add an empty variable.
	EXPECT_EQ(obj->vars()->keys(), before);
}

TEST_F(CustomObjectFieldsGl, TheEventArgumentAnswersLast)
{
	const custom_object_ptr obj = make("handler_box");
	const boost::intrusive_ptr<game_logic::map_formula_callable> arg(new game_logic::map_formula_callable);
	arg->add("only_in_arg", variant(7));
	obj->handle_event("probe", arg.get());
	// The handler leaves a list of two readings in heard, and both found the name in the argument.
	EXPECT_EQ(text(obj->vars()->get_value("heard")), "[7, 7]");

	// An object that is its own event's argument does not ask itself again.
	obj->handle_event("probe", obj.get());
	// Asking the argument would lead back into the same lookup, so without this rule an unknown
	// name would never stop being looked up.
	EXPECT_EQ(text(obj->vars()->get_value("heard")), "[null, null]");
	EXPECT_TRUE(obj->get_value("only_in_arg").is_null());

	obj->handle_event("trace");
	EXPECT_EQ(text(obj->vars()->get_value("trace")), "['trace']");
}

TEST_F(CustomObjectFieldsGl, SlotsOutsideTheTableFail)
{
	const custom_object_ptr reader = make("field_reader");
	const custom_object_ptr box = make("plain_box");
	EXPECT_TRUE(
	    ends_with(failure_of([&] { reader->get_value_by_slot(-1); }), "UNKNOWN SLOT QUERIED FROM OBJECT: -1\n"));
	EXPECT_TRUE(ends_with(failure_of([&] { box->get_value_by_slot(137); }), "UNKNOWN SLOT QUERIED FROM OBJECT: 137\n"));
	// By name the same property reads as null, since the lookup can go on to the variables. A slot
	// has no name to go on with, so the read fails.
	EXPECT_TRUE(ends_with(failure_of([&] { reader->get_value_by_slot(slot_of(*reader, "write_only")); }),
	                      "PROPERTY HAS NO GETTER OR CONST VALUE\n"));
	EXPECT_EQ(reader->get_value_by_slot(slot_of(*reader, "x")), variant(4000));
	EXPECT_EQ(reader->get_value_by_slot(slot_of(*reader, "constant")), variant(42));
}

TEST_F(CustomObjectFieldsGl, EventHandlerViewsShareTheHandlers)
{
	const custom_object_ptr obj = make("field_reader");
	const variant first = obj->get_value("event_handlers");
	const variant second = obj->get_value("event_handlers");
	ASSERT_TRUE(first.is_callable());
	// Both views are still held, so different addresses mean that each read makes a new view. The
	// write below goes through the first and is read through the second, which shows that the
	// handlers themselves are shared.
	EXPECT_NE(first.as_callable(), second.as_callable());
	EXPECT_TRUE(first.as_callable()->get_value("create").is_null());

	// Property names in a handler written here are looked up by name.
	first.mutable_callable()->set_value("create", variant("set(vars.got, doubled)"));
	EXPECT_EQ(second.as_callable()->get_value("create"), variant("set(vars.got, doubled)"));
	// Fires the create handler written above, which stores doubled, 6 at the start, in got.
	obj->create_object();
	EXPECT_EQ(obj->vars()->get_value("got"), variant(6));

	const variant widgets = obj->get_value("widgets");
	ASSERT_TRUE(widgets.is_callable());
	// The widgets view accepts a write and drops it, so the name still reads as null.
	widgets.mutable_callable()->set_value("button", variant(1));
	EXPECT_TRUE(widgets.as_callable()->get_value("button").is_null());
	EXPECT_TRUE(widgets.as_callable()->get_value("").is_null());
}

TEST_F(CustomObjectFieldsGl, BuiltinFieldsReadWithTheirUnits)
{
	const custom_object_ptr at_100 = make("field_reader", 100, 50);
	const custom_object_ptr negative = make("plain_box", 0, 0);
	// Pixels are rounded down, not towards zero: -150 hundredths is -1.5 and reads as -2.
	negative->set_centi_x(-150);
	const custom_object_ptr moving = from_node("{type: 'plain_box', x: 0, y: 0, face_right: false, "
	                                           "velocity_x: 300, velocity_y: 400, accel_x: -2, label: 'mover'}");
	const custom_object_ptr backwards = from_node("{type: 'plain_box', x: 0, y: 0, velocity_x: -300, velocity_y: 400}");
	const custom_object_ptr upside = from_node("{type: 'plain_box', x: 0, y: 0, upside_down: true}");

	struct field_case {
		// Points at the smart pointers above, which outlive the table.
		const custom_object_ptr *obj;
		const char *field;
		const char *reads;
	};
	// The frame is 32 by 16, so at (100, 50) it ends at 132 and 66 with its middle at (116, 58).
	// The speed (300, 400) has length 500, read in thousandths as 0.5. The angle keeps its
	// quadrant: (-300, 400) gives 126.87 degrees, not -53.13, and no speed at all gives 0. The
	// plain_box body spans x 4 to 28, so the object facing left has its front at 4 and its back at
	// 28.
	const field_case cases[] = {
	    {&negative, "x", "-2"},
	    {&negative, "xy", "[-2, 0]"},
	    // No solid shape: the solid rect is empty, the frame stands in.
	    {&at_100, "x1", "0"},
	    {&at_100, "w", "0"},
	    {&at_100, "h", "0"},
	    {&at_100, "solid_mid_x", "0"},
	    {&at_100, "x2", "132"},
	    {&at_100, "y2", "66"},
	    {&at_100, "mid_x", "116"},
	    {&at_100, "mid_y", "58"},
	    {&at_100, "midpoint_xy", "[116, 58]"},
	    {&at_100, "img_wh", "[32, 16]"},
	    {&at_100, "has_feet", "true"},
	    // A solid body at (0, 0): 12 x 12 image pixels from (2, 2), doubled.
	    {&upside, "mid_xy", "[16, 16]"},
	    {&moving, "velocity_magnitude", "0.5"},
	    {&moving, "velocity_angle", "53.130102"},
	    {&backwards, "velocity_angle", "126.869897"},
	    {&at_100, "velocity_angle", "0.0"},
	    {&moving, "accel_xy", "[-2, 0]"},
	    {&moving, "facing", "-1"},
	    {&moving, "upside_down", "-1"},
	    {&moving, "up", "-1"},
	    {&moving, "down", "1"},
	    {&upside, "upside_down", "1"},
	    {&upside, "down", "-1"},
	    {&moving, "front", "4"},
	    {&moving, "back", "28"},
	    {&moving, "label", "'mover'"},
	    {&at_100, "red", "255"},
	    {&at_100, "alpha", "255"},
	    {&at_100, "brightness", "255"},
	    {&at_100, "text_alpha", "255"},
	    {&at_100, "scale", "1.0"},
	    {&at_100, "type", "'field_reader'"},
	    {&at_100, "max_hitpoints", "4"},
	    {&at_100, "animation", "'stand'"},
	    {&at_100, "available_animations", "['stand']"},
	    {&at_100, "always_active", "0"},
	    {&at_100, "group", "-1"},
	    {&at_100, "is_human", "false"},
	    {&at_100, "call_stack", "[]"},
	    {&at_100, "relative_x", "100"},
	    {&at_100, "ctrl_jump", "false"},
	    {&at_100, "shader", "null"},
	    {&at_100, "effects", "null"},
	    {&at_100, "draw_area", "null"},
	    {&at_100, "custom_draw", "null"},
	    {&at_100, "x_schedule", "null"},
	    {&at_100, "activation_area", "null"},
	    {&at_100, "parent", "null"},
	};
	for(const field_case &c : cases) {
		const custom_object &obj = **c.obj;
		const variant v = obj.get_value(c.field);
		EXPECT_EQ(text(v), c.reads) << c.field;
		// This slot comes from the built-in definition, not from the type's. The two reads agree
		// only where the type has no property of that name, which is why the "x" row asks a
		// plain_box: a field_reader would answer 4000 by name.
		EXPECT_EQ(text(obj.get_value_by_slot(custom_object_callable::instance().get_slot(c.field))), c.reads)
		    << c.field << " by slot";
	}
	EXPECT_TRUE(at_100->get_value("scale").is_decimal());
	const variant solid = upside->get_value("solid_rect");
	// The body starts at 2 image pixels, doubled to 4, and is 12 doubled to 24 wide: 4 + 24 = 28.
	EXPECT_EQ(text(solid.as_callable()->get_value("x2")), "28");
	EXPECT_EQ(text(solid.as_callable()->get_value("h")), "24");
	EXPECT_EQ(at_100->get_value("me").as_callable(), at_100.get());
	// Without a driver the field gives the object itself, not null.
	EXPECT_EQ(at_100->get_value("driver").as_callable(), at_100.get());
	EXPECT_EQ(at_100->get_value("consts").as_callable(), at_100->type()->consts().get());
	// The two objects are of different types, yet share one globals object.
	EXPECT_EQ(at_100->get_value("globals").as_callable(), moving->get_value("globals").as_callable());
}

TEST_F(CustomObjectFieldsGl, LevelFieldsReadNullWithoutALevel)
{
	const custom_object_ptr obj = make("plain_box");
	// With a spawner set, a null spawned_by below can only come from the missing level.
	obj->set_spawned_by("someone");
	for(const char *field : {"active", "level", "spawned_by", "spawned_children", "is_standing", "standing_info",
	                         "near_cliff_edge", "distance_to_cliff", "slope_standing_on", "underwater", "water_bounds",
	                         "water_object", "is_standing_on_platform", "standing_on"}) {
		// Null is not the same as a negative answer: inside a level, an object in the air reads
		// is_standing as 0.
		EXPECT_TRUE(obj->get_value(field).is_null()) << field;
	}
	std::vector<game_logic::callable_input> inputs;
	obj->get_inputs(&inputs);
	std::vector<std::string> names;
	for(const game_logic::callable_input &i : inputs) {
		names.push_back(i.name);
		EXPECT_EQ(i.access, 2);
	}
	EXPECT_EQ(names.front(), "consts");
	EXPECT_NE(std::find(names.begin(), names.end(), "x"), names.end());
	EXPECT_EQ(std::find(names.begin(), names.end(), "level"), names.end());
	EXPECT_EQ(std::find(names.begin(), names.end(), "shader"), names.end());
}

TEST_F(CustomObjectFieldsGl, LevelFieldsAskTheCurrentLevel)
{
	// Scripts hold the level by reference count: it lives on the heap.
	const boost::intrusive_ptr<test_support::fixture_level> holder(
	    new test_support::fixture_level(rect(0, 0, 400, 200)));
	test_support::fixture_level &lvl = *holder;
	const std::string mud = "mud";
	surface_info ground;
	// Only the address is stored, so the string has to outlive every use of the surface.
	ground.info = &mud;
	lvl.set_solid(rect(0, 100, 80, 100), ground);
	lvl.add_water(rect(200, 0, 100, 100));
	make_level_current(lvl);

	// Feet at (16, 100) on ground that ends at x 80.
	const custom_object_ptr parent = make("plain_box", 0, 72);
	// Its body covers x 214 to 238 and y 14 to 38, wholly inside the water and away from the
	// ground.
	const custom_object_ptr child = make("plain_box", 210, 10);
	// Has no spawner, so that the list of children is seen to leave others out.
	const custom_object_ptr stranger = make("plain_box", 0, 0);
	// The link is a label, not a pointer. It is resolved through the level, so both objects have
	// to be added there before either side can be read.
	child->set_spawned_by(parent->label());
	for(const custom_object_ptr &o : {parent, stranger, child}) {
		lvl.add_character(o);
	}
	EXPECT_EQ(parent->get_value("active"), variant(true));
	EXPECT_EQ(parent->get_value("level").as_callable(), static_cast<const game_logic::formula_callable *>(&lvl));
	const std::vector<variant> children = parent->get_value("spawned_children").as_list();
	ASSERT_EQ(children.size(), 1u);
	EXPECT_EQ(children[0].as_callable(), child.get());
	EXPECT_EQ(child->get_value("spawned_by").as_callable(), parent.get());
	// From the feet at x 16 to the end of the ground at x 80.
	EXPECT_EQ(parent->get_value("distance_to_cliff"), variant(64));
	EXPECT_EQ(parent->get_value("is_standing"), variant(1));
	EXPECT_EQ(parent->get_value("standing_info"), variant("mud"));
	EXPECT_EQ(parent->get_value("near_cliff_edge"), variant(false));
	EXPECT_EQ(parent->get_value("is_standing_on_platform"), variant(0));
	// The ground belongs to the level and is no object, so there is nothing to return although the
	// parent is standing.
	EXPECT_TRUE(parent->get_value("standing_on").is_null());
	EXPECT_EQ(child->get_value("is_standing"), variant(0));
	EXPECT_EQ(child->get_value("near_cliff_edge"), variant(false));
	// Moves the feet to x 66, which leaves 80 - 66 = 14 pixels of ground.
	parent->set_pos(50, 72);
	EXPECT_EQ(parent->get_value("near_cliff_edge"), variant(true));
	EXPECT_EQ(parent->get_value("distance_to_cliff"), variant(14));
	EXPECT_EQ(child->get_value("underwater"), variant(1));
	// The list holds edges, not sizes: the water starts at x 200, is 100 wide and so ends at 300.
	EXPECT_EQ(text(child->get_value("water_bounds")), "[200, 0, 300, 100]");
	EXPECT_EQ(parent->get_value("underwater"), variant(0));
	EXPECT_TRUE(parent->get_value("water_bounds").is_null());
}

TEST_F(CustomObjectFieldsGl, WritesGoThroughOneRoad)
{
	const custom_object_ptr obj = make("field_reader", 100, 50);
	const int doubled = slot_of(*obj, "doubled");

	// A setter runs once with "value"; other names in it read the object.
	obj->set_value("doubled", variant(7));
	EXPECT_EQ(obj->vars()->get_value("setter_runs"), variant(1));
	// The numbers fit halving in whole numbers: 7 is kept as 3, while 10 further down comes back
	// as 10.
	EXPECT_EQ(obj->vars()->get_value("amount"), variant(3));
	EXPECT_EQ(obj->vars()->get_value("seen_hitpoints"), variant(4));
	obj->set_value_by_slot(doubled, variant(10));
	// A write by slot runs the setter too, again just once.
	EXPECT_EQ(obj->vars()->get_value("setter_runs"), variant(2));
	EXPECT_EQ(obj->get_value("doubled"), variant(10));
	obj->set_value_by_slot(slot_of(*obj, "write_only"), variant("w"));
	EXPECT_EQ(obj->vars()->get_value("written"), variant("w"));

	// Without a setter: a var by name, nothing by slot.
	obj->set_value("read_only", variant(9));
	EXPECT_EQ(obj->vars()->get_value("read_only"), variant(9));
	// The new variable stays hidden, because the property's getter answers before the variables
	// are asked.
	EXPECT_EQ(obj->get_value("read_only"), variant(6));
	obj->set_value_by_slot(slot_of(*obj, "read_only"), variant(11));
	EXPECT_EQ(obj->vars()->get_value("read_only"), variant(9));

	// The built-in field wins over the property of its name (a position is
	// written inside a level).
	const boost::intrusive_ptr<test_support::fixture_level> holder(
	    new test_support::fixture_level(rect(0, 0, 640, 480)));
	test_support::fixture_level &lvl = *holder;
	make_level_current(lvl);
	obj->set_value("x", variant(5));
	// Read by slot on purpose: reading "x" by name finds the property first, whereas writing by
	// name finds the built-in field first.
	EXPECT_EQ(obj->get_value_by_slot(fields::CUSTOM_OBJECT_X), variant(5));
	EXPECT_TRUE(obj->vars()->get_value("x").is_null());

	// Read-only fields and the controls change nothing and make no var.
	const std::string label = obj->label();
	const std::vector<std::string> keys = obj->vars()->keys();
	obj->set_value("label", variant("other"));
	obj->set_value("consts", variant(1));
	obj->set_value("ctrl_jump", variant(true));
	obj->set_value_by_slot(fields::CUSTOM_OBJECT_WIDGETS, variant(1));
	// A slot outside the table fails when read but is ignored when written.
	obj->set_value_by_slot(-4, variant(1));
	EXPECT_EQ(obj->label(), label);
	EXPECT_FALSE(obj->control_status(controls::CONTROL_JUMP));
	EXPECT_EQ(obj->vars()->keys(), keys);

	// A name that is neither a field nor a property becomes a new variable.
	obj->set_value("fresh", variant("new"));
	EXPECT_EQ(obj->get_value("fresh"), variant("new"));
}

TEST_F(CustomObjectFieldsGl, ParallaxScaleKeepsTheDrawnPlace)
{
	const custom_object_ptr obj = make("plain_box", 100, 40);
	obj->set_value("xscale", variant(2000));
	// Scales are in thousandths, and the position is multiplied by both the old and the new one:
	// 100 * 1 * 2 = 200. Writing the same scale again is therefore not without effect: 200 * 2 * 2
	// = 800.
	EXPECT_EQ(obj->x(), 200);
	EXPECT_EQ(obj->parallax_scale_millis_x(), 2000);
	obj->set_value("xscale", variant(2000));
	EXPECT_EQ(obj->x(), 800);
	// The raw value counts millionths, so this is 500.9. The fraction is cut, not rounded, which
	// leaves 500, and y becomes 40 * 1 * 0.5 = 20.
	obj->set_value("yscale", variant(decimal::from_raw_value(500900000)));
	EXPECT_EQ(obj->y(), 20);
	EXPECT_EQ(obj->parallax_scale_millis_y(), 500);
	// The solid rectangle has followed the move: 800 plus the body's offset of 4.
	EXPECT_EQ(obj->solid_rect().x(), 804);
	EXPECT_TRUE(obj->vars()->get_value("xscale").is_null());
}

TEST_F(CustomObjectFieldsGl, IgnoredWritesAreWarnedOncePerFieldInDebug)
{
	const custom_object_ptr obj = make("field_reader");
	// The setting is shared by the whole program, so it is put back before the results are
	// checked.
	const bool debug = preferences::debug();

	preferences::set_debug(false);
	testing::internal::CaptureStderr();
	// This silent write must not use up the field's one warning, which is still expected once
	// debug is on.
	obj->set_value("mass", variant(1));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

	preferences::set_debug(true);
	testing::internal::CaptureStderr();
	obj->set_value("mass", variant(1));
	obj->set_value("mass", variant(2));
	obj->set_value_by_slot(slot_of(*obj, "constant"), variant(1));
	// A writable field among the ignored ones, to show that a write that takes effect gives no
	// warning.
	obj->set_value("hitpoints", variant(3));
	const std::string warned = testing::internal::GetCapturedStderr();
	preferences::set_debug(debug);

	EXPECT_EQ(warned, "WARNING: WRITE TO OBJECT FIELD 'mass' IGNORED: IT CANNOT BE WRITTEN\n"
	                  "WARNING: WRITE TO OBJECT FIELD 'constant' IGNORED: IT CANNOT BE WRITTEN\n");
	EXPECT_EQ(obj->hitpoints(), 3);
}
