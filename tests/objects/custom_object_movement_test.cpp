#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/collision_utils.hpp"
#include "objects/object_cycle_fixture.hpp"

using object_cycle_fixture::logged_object_ptr;

namespace
{
typedef std::vector<std::string> names;

class ObjectMovementGl : public ObjectCycleFixture
{
};

const names COLLIDE_EVENTS = {"collide_feet", "collide_head", "collide_side", "stuck", "jumped_on"};
} // namespace

TEST_F(ObjectMovementGl, RunsOnTheMovementLevel)
{
	// Positions in hundredths; every object starts with the velocity and
	// acceleration given and runs for the cycles given.
	const struct {
		const char *what, *type;
		int x, y, vx, vy, ay, cycles;
		int want_x, want_y;
		names events;
	} cases[] = {
	    {"falls and lands on the floor", "walker", 10000, 30000, 0, 0, 100, 12, 10000, 36800, {"collide_feet"}},
	    {"slides a pixel off the pillar's edge", "box", 5600, 30000, 0, 0, 100, 14, 5700, 36800, {"collide_feet"}},
	    {"boxed in by two pillars", "box", 53800, 32000, 0, 1000, 0, 1, 53800, 32800, {"stuck", "collide_feet"}},
	    {"jumps into the ceiling", "box", 31000, 21500, 0, -1000, 0, 1, 31000, 21000, {"collide_head"}},
	    {"150 in steps of 100 and 50", "walker", 10000, 36660, 0, 150, 0, 1, 10000, 36810, {"collide_feet"}},
	    {"40 into the next pixel is tested", "walker", 10000, 36770, 0, 40, 0, 1, 10000, 36810, {"collide_feet"}},
	    {"40 within the pixel is not", "walker", 10000, 36700, 0, 40, 0, 1, 10000, 36740, {}},
	    {"climbs the ramp", "walker", 36000, 36800, 100, 0, 0, 40, 40000, 35100, {}},
	    {"walks into the right wall", "walker", 58000, 36800, 300, 0, 0, 5, 59200, 36800, {"collide_side"}},
	    {"passes up through the platform", "walker", 15000, 31000, 0, -2000, 0, 1, 15000, 29000, {}},
	};
	for(const auto &c : cases) {
		const logged_object_ptr obj = make(c.type, 0, 0);
		obj->set_centi_pos(c.x, c.y);
		obj->set_velocity(c.vx, c.vy);
		obj->set_accel(0, c.ay);
		run(c.cycles);
		EXPECT_EQ(obj->centi_x(), c.want_x) << c.what;
		EXPECT_EQ(obj->centi_y(), c.want_y) << c.what;
		names events = obj->events(COLLIDE_EVENTS);
		// Walking on goes on bumping the wall.
		if(!events.empty() && c.events == names{"collide_side"}) {
			events.resize(1);
		}
		EXPECT_EQ(events, c.events) << c.what;
		EXPECT_FALSE(entity_collides(level_, *obj, MOVE_NONE)) << c.what;
		level_.remove_character(obj);
	}
}

TEST_F(ObjectMovementGl, PlatformObjects)
{
	// A lift whose platform is its top row, and a walker standing on it.
	const logged_object_ptr lift = make("lift", 100, 250);
	const logged_object_ptr rider = make("walker", 100, 218);
	// Other names of the argument are the jumper's.
	std::vector<entity *> jumped_on_by;
	std::vector<std::string> labels;
	lift->on["jumped_on"] = [&](const game_logic::formula_callable *arg) {
		jumped_on_by.push_back(dynamic_cast<entity *>(arg->get_value("jumped_on_by").mutable_callable()));
		labels.push_back(arg->get_value("label").as_string());
	};
	run();
	EXPECT_EQ(rider->standing_on(), entity_ptr(lift));
	EXPECT_EQ(jumped_on_by, std::vector<entity *>{rider.get()});
	EXPECT_EQ(labels, std::vector<std::string>{rider->label()});
	EXPECT_EQ(rider->count("collide_feet"), 1);

	// The lift moves 3 pixels right; its rider follows in the same cycle, as
	// the lift is processed first.
	lift->set_velocity(300, 0);
	run();
	EXPECT_EQ(lift->x(), 103);
	EXPECT_EQ(rider->x(), 103);
	EXPECT_EQ(rider->y(), 218);
	run();
	EXPECT_EQ(rider->x(), 106);

	// Jumping off keeps the lift's motion.
	rider->set_velocity(0, -500);
	run();
	EXPECT_EQ(rider->standing_on(), entity_ptr());
	EXPECT_EQ(rider->velocity_x(), 300);
	EXPECT_EQ(jumped_on_by.size(), 1u);

	// Landing on the moving lift takes its motion off the velocity.
	level_.remove_character(rider);
	const logged_object_ptr faller = make("walker", lift->x(), lift->y() - 33);
	faller->set_velocity(0, 100);
	run();
	EXPECT_EQ(faller->standing_on(), entity_ptr(lift));
	EXPECT_EQ(faller->velocity_x(), -300);
	EXPECT_EQ(faller->count("collide_feet"), 1);
	EXPECT_EQ(jumped_on_by.size(), 2u);
}
