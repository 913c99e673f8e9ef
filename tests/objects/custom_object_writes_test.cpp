/*
 * Writes fields by name through set_value on custom objects and checks what each object then
 * holds. SetUp lays down three object types, a level with a wall and the current-level slot. The
 * tests build objects with make, inside the level or apart from it, and read the results through
 * accessors, the log kept in vars, or a captured failure message. The table tests give each case a
 * new object, while the later tests chain writes whose order matters. The slot holds a plain
 * pointer to the fixture's own level, so TearDown empties it before that level goes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/preferences.hpp"
#include "formula/formula_variable_storage.hpp"
#include "graphics/color_utils.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_type_fixture.hpp"
#include "support/fixture_level.hpp"
#include "values/json_parser.hpp"

using object_type_fixture::failure_of;

// Writes of the built-in fields and of custom draw points, on objects of
// types whose frame is one 32 x 32 cell of the fixture sheet.
namespace
{
variant parse(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

class CustomObjectWritesGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		const std::string cell = "image: 'frames/sheet.png', rect: [0, 16, 15, 31]";
		// The handlers leave traces in vars: died counts runs of on_die, and log lists the names
		// of the other events in the order they ran. The frame 'normal' lasts 10 cycles while
		// 'other' and 'walk' give no duration, a difference the animation time tests rely on.
		file("data/objects/mover.cfg",
		     "{id: 'mover', hitpoints: 5, solid_area: [2, 0, 13, 15], vars: {died: 0, log: [], kept: 'mover'}, "
		     "on_die: 'add(vars.died, 1)', on_reset_variations: \"add(vars.log, ['reset'])\", "
		     "on_set_variations: \"add(vars.log, ['set'])\", "
		     "on_change_solid_dimensions_fail: \"add(vars.log, ['refused'])\", "
		     "variations: {big: 'set(doc.hitpoints, 50)'}, "
		     "animation: [{id: 'normal', " +
		         cell + ", duration: 10}, {id: 'other', " + cell + "}, {id: 'walk', " + cell + "}]}");
		// Shares the variable kept with mover under another default and adds fresh, so a change of
		// type shows which side wins for each name.
		file("data/objects/other_kind.cfg",
		     "{id: 'other_kind', vars: {kept: 'other', fresh: 1}, animation: [{id: 'normal', " + cell + "}]}");
		// Declares no vars of its own, so its handlers can only append to a log that the object
		// brings along from its earlier type.
		file("data/objects/stander.cfg", "{id: 'stander', on_leave_walk_anim: \"add(vars.log, ['left walk'])\", "
		                                 "on_leave_stand_anim: \"add(vars.log, ['left stand'])\", "
		                                 "animation: [{id: 'stand', " +
		                                     cell + "}]}");
		// A wall at x 200..299 of the whole level's height.
		level_.set_solid(rect(200, 0, 100, 480), surface_info());
		current_level_slot() = static_cast<level_view *>(&level_);
	}
	void TearDown() override
	{
		current_level_slot() = nullptr;
		ObjectTypeFixture::TearDown();
	}

	// With add set to false the object stays out of the level's characters, and its position
	// writes are then not checked against the wall. It stands at pixel (40, 40) by default, well
	// clear of x 200.
	custom_object_ptr make(int x = 40, int y = 40, bool add = true)
	{
		custom_object_ptr obj(new custom_object("mover", x, y, true));
		if(add) {
			level_.add_character(obj);
		}
		return obj;
	}
	// Works only on objects whose vars hold log as a list of strings, which here means objects
	// that started as mover.
	static std::vector<std::string> log_of(const custom_object &obj)
	{
		return obj.vars()->get_value("log").as_list_string();
	}

	// Scripts hold the level by reference count: it lives on the heap.
	boost::intrusive_ptr<test_support::fixture_level> holder_{new test_support::fixture_level(rect(0, 0, 640, 480))};
	// Members are initialised in the order they are declared, so holder_ must stay above this
	// reference to its level.
	test_support::fixture_level &level_ = *holder_;
};

TEST_F(CustomObjectWritesGl, FieldsStoreWhatTheyAccept)
{
	const struct {
		// The value is JSON text, parsed for each case. Numbers are cut to whole pixels for x:
		// 12.7 is stored as 1200 hundredths, and true counts as 1, giving 100. Time 25 in a 10
		// cycle animation wraps to 5, but -4 becomes 0 instead of wrapping.
		const char *field, *value;
		// Optional preparation for cases that need an earlier state, such as a draw area to be
		// cleared or a velocity to be turned. A velocity of (3000, 4000) has length 5000, so the
		// angle 90 makes it (0, 5000).
		std::function<void(custom_object &)> before;
		// Area lists differ in meaning: clip_area takes x, y, width and height, whereas the third
		// number of platform_area is its last column, so 10 to 30 is 21 pixels wide. A draw_area
		// of three numbers clears the stored one.
		std::function<bool(const custom_object &)> holds;
	} cases[] = {
	    {"x", "12.7", nullptr, [](const custom_object &o) { return o.centi_x() == 1200; }},
	    {"x", "true", nullptr, [](const custom_object &o) { return o.centi_x() == 100; }},
	    {"mid_x", "50", [](custom_object &o) { o.set_centi_y(1050); },
	     [](const custom_object &o) {
		     // Writing the middle x also moves y onto a whole pixel: 1050 hundredths become 1000.
		     return o.centi_y() == 1000 && o.solid_rect().x() + o.solid_rect().w() / 2 == 50;
	     }},
	    {"solid_mid_xy", "[60, 70, 3]", nullptr,
	     [](const custom_object &o) {
		     // The third number of [60, 70, 3] is ignored here, while xy refuses a list of three.
		     return o.solid_rect().x() + o.solid_rect().w() / 2 == 60 &&
		            o.solid_rect().y() + o.solid_rect().h() / 2 == 70;
	     }},
	    {"max_hitpoints", "3", [](custom_object &o) { o.set_value("hitpoints", variant(10)); },
	     [](const custom_object &o) { return o.hitpoints() == 3 && o.max_hitpoints() == 3; }},
	    {"time_in_animation", "25", nullptr, [](const custom_object &o) { return o.time_in_frame() == 5; }},
	    {"time_in_animation", "-4", nullptr, [](const custom_object &o) { return o.time_in_frame() == 0; }},
	    {"scale", "1", [](custom_object &o) { o.set_value("scale", variant(3)); },
	     [](const custom_object &o) { return !o.draw_scale(); }},
	    {"scale", "1.5", nullptr,
	     [](const custom_object &o) { return o.draw_scale() && *o.draw_scale() == decimal::from_raw_value(1500000); }},
	    {"scale", "null", nullptr,
	     [](const custom_object &o) { return o.draw_scale() && *o.draw_scale() == decimal(); }},
	    {"tags", "'one'", nullptr,
	     [](const custom_object &o) { return o.get_value("tags").as_callable()->get_value("a").is_null(); }},
	    {"tags", "['a', 'b']", nullptr,
	     [](const custom_object &o) {
		     const game_logic::formula_callable *t = o.get_value("tags").as_callable();
		     // Each string in the list becomes a key with the value 1. The plain string 'one' in
		     // the case before gives no such keys.
		     return t->get_value("a") == variant(1) && t->get_value("b") == variant(1);
	     }},
	    {"draw_area", "[1, 2, 3]", [](custom_object &o) { o.set_value("draw_area", parse("[0, 0, 4, 4]")); },
	     [](const custom_object &o) { return !o.draw_area(); }},
	    {"clip_area", "[1, 2, 3, 4]", nullptr,
	     [](const custom_object &o) { return o.clip_area() && *o.clip_area() == rect(1, 2, 3, 4); }},
	    {"platform_area", "[10, 20, 30]", nullptr,
	     [](const custom_object &o) { return o.platform_area() && *o.platform_area() == rect(10, 20, 21, 1); }},
	    {"schedule_expires", "false", nullptr, [](const custom_object &o) { return o.schedule()->expires; }},
	    {"velocity_angle", "90", [](custom_object &o) { o.set_velocity(3000, 4000); },
	     [](const custom_object &o) { return o.velocity_x() == 0 && o.velocity_y() == 5000; }},
	    {"red", "300", nullptr, [](const custom_object &o) { return o.draw_color().r() == 255; }},
	    {"brightness", "300", nullptr,
	     [](const custom_object &o) {
		     const graphics::color_transform &c = o.draw_color();
		     // Brightness goes into the three colour channels without a cap at 255, unlike a write
		     // of red, where 300 is stored as 255. Alpha keeps its 255.
		     return c.r() == 300 && c.g() == 300 && c.b() == 300 && c.a() == 255;
	     }},
	    {"facing", "-0.5", nullptr, [](const custom_object &o) { return !o.face_right(); }},
	    {"custom_draw", "[0, 1, 2, [1, 1, 2, 2, 3, 3]]", nullptr,
	     [](const custom_object &o) {
		     // Alternately from the front and the back: p0, p2, p1.
		     const std::vector<frame::CustomPoint> &p = *o.custom_draw();
		     // Position n belongs to the nth offset pair, and the pairing is made before the
		     // reordering: the point at position 2 carries (3, 3) and lands in second place.
		     return p.size() == 3 && p[0].offset == point(1, 1) && p[1].offset == point(3, 3) && p[1].pos == 2.0f &&
		            p[2].offset == point(2, 2);
	     }},
	    {"custom_draw", "[0, 1, 2, 3, 4, [1, 1, 2, 2], [3, 3, 4, 4, 5, 5]]", nullptr,
	     [](const custom_object &o) {
		     // Five points: p0, p4, p1, p3, p2.
		     std::vector<int> order;
		     for(const frame::CustomPoint &p : *o.custom_draw()) {
			     order.push_back(p.offset.x);
		     }
		     // Offsets are collected across both lists before the points are reordered, so the
		     // second list continues the count with points three to five.
		     return order == std::vector<int>{1, 5, 2, 4, 3};
	     }},
	    {"custom_draw", "[0, 0.5, 'skip', true, [1, 1], 2, 3, [2, 2, 3, 3, 4, 4]]", nullptr,
	     [](const custom_object &o) {
		     const std::vector<frame::CustomPoint> &p = *o.custom_draw();
		     // The string and the boolean are passed over, which leaves positions 0, 0.5, 2 and 3
		     // for the four offset pairs. Positions may also follow an offset list, as long as
		     // there were enough of them when each list was reached.
		     return p.size() == 4 && p[0].pos == 0.0f && p[1].pos == 3.0f && p[2].pos == 0.5f && p[3].pos == 2.0f;
	     }},
	};
	for(const auto &c : cases) {
		// A new object outside the level keeps cases apart and lets the position writes go through
		// without a wall check.
		const custom_object_ptr obj = make(40, 40, false);
		if(c.before) {
			c.before(*obj);
		}
		// A failure comes back as text, so one bad case is reported under its field and the rest
		// still run.
		const std::string failure = failure_of([&] { obj->set_value(c.field, parse(c.value)); });
		EXPECT_EQ(failure, "") << c.field << " = " << c.value;
		EXPECT_TRUE(c.holds(*obj)) << c.field << " = " << c.value;
	}
}

TEST_F(CustomObjectWritesGl, BadValuesFailAndStoreNothing)
{
	const struct {
		// The message is a fragment searched for anywhere in the failure text, so whatever
		// surrounds it does not matter.
		const char *field, *value, *message;
	} cases[] = {
	    {"xy", "[1, 2, 3]", "set xy value of object to a value in incorrect format ([x,y] expected): "},
	    {"xy", "[1, 'two']", "type error"},
	    {"mid_xy", "[1]", "set midpoint_xy value of object to a value in incorrect format"},
	    {"scale", "true", "type error"},
	    {"clip_area", "[1, 2, 3]", "BAD CLIP AREA: "},
	    {"activation_area", "'all'", "BAD ACTIVATION AREA: "},
	    {"platform_area", "[10, 20]", " ASSERT GE FAILED: value.num_elements() < 3: 2 < 3"},
	    {"platform_area", "[1, 2, 3, 4, 5]", " ASSERT LE FAILED: value.num_elements() > 4: 5 > 4"},
	    {"velocity_xy", "[1, 2, 3]", "set velocity_xy value of object"},
	    {"custom_draw", "[[1, 1], 0, 1, 2]",
	     "ILLEGAL VALUE TO custom_draw -- not enough positions for number of offsets: "},
	    {"custom_draw", "[0, 1, 2, [1, 1, 2, 2, 3]]", "ILLEGAL VALUE TO custom_draw: "},
	    {"custom_draw", "[0, 1, [1, 1, 2, 2]]", "ILLEGAL VALUE TO custom_draw: "},
	    {"custom_draw", "[0, 1, 2, [1, 1, 2, 'x', 3, 3]]", "type error"},
	};
	for(const auto &c : cases) {
		const custom_object_ptr obj = make();
		// Four valid points are stored first, so the size check below tells a kept list from one
		// that a failed write emptied or replaced.
		obj->set_value("custom_draw", parse("[0, 1, 3, 2, [0, 0, 0, 0, 0, 0, 0, 0]]"));
		EXPECT_TRUE(contains(failure_of([&] { obj->set_value(c.field, parse(c.value)); }), c.message))
		    << c.field << " = " << c.value;
		// The case [1, 'two'] has a good x and a bad y. Finding 4000 hundredths here shows that x
		// is not stored before y has been read.
		EXPECT_EQ(obj->centi_x(), 4000) << c.field;
		EXPECT_EQ(obj->custom_draw()->size(), 4u) << c.field;
		EXPECT_FALSE(obj->clip_area()) << c.field;
		EXPECT_FALSE(obj->platform_area()) << c.field;
	}
	// The message of an odd offset list names the list, the pair and the
	// list's length.
	const custom_object_ptr obj = make();
	// Counting from 0, the offset list is element 3 of the value, and its unpaired number sits at
	// index 4 of a list of 5.
	EXPECT_TRUE(
	    contains(failure_of([&] { obj->set_value("custom_draw", parse("[0, 1, 2, [1, 1, 2, 2, 3]]")); }), ", 3, 4/5"));
	// Null is the way to remove custom points altogether, as opposed to a malformed list, which
	// fails.
	obj->set_value("custom_draw", variant());
	EXPECT_FALSE(obj->custom_draw());
}

TEST_F(CustomObjectWritesGl, PositionsAreCheckedAgainstTheLevel)
{
	// Both objects share type and place, so the different outcomes below come only from being in
	// the level or not.
	const custom_object_ptr inside = make(40, 40), outside = make(40, 40, false);
	inside->set_value("x", variant(220));
	// A write that would put the solid area into the wall is dropped without a failure: the object
	// just stays at 40.
	EXPECT_EQ(inside->x(), 40);
	outside->set_value("x", variant(220));
	EXPECT_EQ(outside->x(), 220);

	// A refused midpoint keeps y rounded to its pixel.
	inside->set_centi_y(1050);
	inside->set_value("mid_x", variant(230));
	EXPECT_EQ(inside->x(), 40);
	EXPECT_EQ(inside->centi_y(), 1000);

	// relative_x goes through the same check.
	inside->set_value("relative_x", variant(250));
	EXPECT_EQ(inside->x(), 40);

	// No level: a failure, and nothing is stored.
	current_level_slot() = nullptr;
	// The slot is needed even for an object that is in no level. The failure comes before either
	// coordinate changes, so the 220 from above is still there.
	EXPECT_TRUE(contains(failure_of([&] { outside->set_value("xy", parse("[1, 2]")); }), "NO CURRENT LEVEL"));
	EXPECT_EQ(outside->x(), 220);
	EXPECT_EQ(outside->y(), 40);
}

TEST_F(CustomObjectWritesGl, HitpointsAndDeath)
{
	const custom_object_ptr obj = make();
	obj->set_value("hitpoints", variant(0));
	// The second zero must not run on_die again, so the count stays at 1.
	obj->set_value("hitpoints", variant(0));
	EXPECT_EQ(obj->vars()->get_value("died"), variant(1));

	const custom_object_ptr other = make();
	other->set_value("hitpoints", variant(-3));
	// Values below zero are stored as 0 and count as a death like a plain zero.
	EXPECT_EQ(other->hitpoints(), 0);
	EXPECT_EQ(other->vars()->get_value("died"), variant(1));
}

TEST_F(CustomObjectWritesGl, AnimationTimeWithoutDuration)
{
	const custom_object_ptr obj = make();
	obj->set_value("animation", variant("other"));
	// Guards the premise of this test: there must be no positive duration by which a time could be
	// wrapped. In that case any time written is stored as 0.
	GTEST_ASSERT_LE(obj->current_frame().duration(), 0);
	obj->set_value("time_in_animation", variant(7));
	EXPECT_EQ(obj->time_in_frame(), 0);
}

TEST_F(CustomObjectWritesGl, TypeAndVariations)
{
	const custom_object_ptr obj = make();
	// A variable that neither type declares, to show that a change of type carries it over too.
	obj->vars()->add("own", variant(3));

	testing::internal::CaptureStderr();
	// An unknown type is reported on the error stream only; the write itself does not fail, and
	// the object keeps the type it had.
	obj->set_value("type", variant("no_such_kind"));
	EXPECT_TRUE(contains(testing::internal::GetCapturedStderr(), "UNKNOWN OBJECT TYPE 'no_such_kind'"));
	EXPECT_EQ(obj->type()->id(), "mover");

	obj->set_value("type", variant("other_kind"));
	EXPECT_EQ(obj->type()->id(), "other_kind");
	// A change of type replaces the base type as well, whereas a variation leaves the base as it
	// was.
	EXPECT_EQ(obj->base_type()->id(), "other_kind");
	// The index of objects by type must follow the change, or searches would find the object under
	// its old type.
	EXPECT_EQ(custom_objects_of_type("other_kind").count(obj.get()), 1u);
	EXPECT_EQ(custom_objects_of_type("mover").count(obj.get()), 0u);
	// Old values win, names only the new type has keep their defaults.
	EXPECT_EQ(obj->vars()->get_value("kept"), variant("mover"));
	EXPECT_EQ(obj->vars()->get_value("fresh"), variant(1));
	EXPECT_EQ(obj->vars()->get_value("own"), variant(3));

	// The animation left is the one the object had, in the new type's hands.
	const custom_object_ptr walking = make();
	walking->set_value("animation", variant("walk"));
	walking->set_value("type", variant("stander"));
	EXPECT_EQ(walking->get_value("animation"), variant("stand"));
	// The new type has no 'walk' animation, yet its handler for leaving it runs once. The handler
	// for leaving 'stand' does not, as that animation is only being entered.
	EXPECT_EQ(log_of(*walking), std::vector<std::string>{"left walk"});

	const custom_object_ptr varied = make();
	// An empty list still runs both handlers, reset before set, though the type stays the same.
	varied->set_value("variations", parse("[]"));
	EXPECT_EQ(log_of(*varied), (std::vector<std::string>{"reset", "set"}));
	EXPECT_EQ(varied->type(), varied->base_type());
	varied->set_value("variations", variant("big"));
	EXPECT_EQ(varied->current_variations(), std::vector<std::string>{"big"});
	// The variation formula changes a separate type with 50 hitpoints; the base keeps its 5, so
	// other movers are not affected. Removing the variation gives back the very same base type.
	EXPECT_EQ(varied->type()->hitpoints(), 50);
	EXPECT_EQ(varied->base_type()->hitpoints(), 5);
	varied->set_value("variations", parse("[]"));
	EXPECT_EQ(varied->type(), varied->base_type());
}

TEST_F(CustomObjectWritesGl, SolidDimensions)
{
	const custom_object_ptr obj = make(40, 40, false);
	obj->set_value("solid_dimensions_in", parse("['~ghosts', 'walls']"));
	// The ids are bit positions, so each has to be shifted into a mask. A name marked with ~ goes
	// into the weak mask only, while a plain name goes into both.
	const unsigned ghosts = 1u << get_solid_dimension_id("ghosts"), walls = 1u << get_solid_dimension_id("walls");
	EXPECT_EQ(obj->solid_dimensions(), walls);
	EXPECT_EQ(obj->weak_solid_dimensions(), walls | ghosts);
	obj->set_value("collide_dimensions_not_in", parse("['walls']"));
	// The not_in form stores the complement: every bit is set except the one for walls.
	EXPECT_EQ(obj->collide_dimensions(), ~walls);

	// Made solid where another solid object stands: refused, and told.
	const custom_object_ptr blocker = make(40, 40);
	const custom_object_ptr newcomer = make(40, 40);
	// The newcomer is emptied first so that the blocker can turn solid on the same spot, and so
	// that a refused write has a known value, 0, to fall back on.
	newcomer->set_value("solid_dimensions_in", parse("[]"));
	blocker->set_value("solid_dimensions_in", parse("['walls']"));
	newcomer->set_value("solid_dimensions_in", parse("['walls']"));
	EXPECT_EQ(newcomer->solid_dimensions(), 0u);
	// Exactly one entry: emptying the dimensions is not refused, and the refused write tells its
	// handler once.
	EXPECT_EQ(log_of(*newcomer), std::vector<std::string>{"refused"});
}
} // namespace
