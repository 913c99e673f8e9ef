#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objects/collision_utils.hpp"
#include "objects/object_cycle_fixture.hpp"
#include "objects/playable_custom_object.hpp"

using object_cycle_fixture::logged_object_ptr;

namespace
{
typedef std::vector<std::string> names;

class ObjectMovementGl : public ObjectCycleFixture
{
protected:
	// "jumper": the walker's body, meeting no solid dimension.
	void write_jumper()
	{
		file("data/objects/jumper.cfg", "{id: 'jumper', solid_area: [2, 0, 13, 15], solid_dimensions: [], "
		                                "animation: [{id: 'normal', " +
		                                    std::string(object_cycle_fixture::CELL) + "}]}");
	}
};

const names COLLIDE_EVENTS = {"collide_feet", "collide_head", "collide_side", "stuck", "jumped_on"};

// Runs the level's objects for that many cycles: every object's position
// and velocity after each of its moves, then the number of collide events
// of each of the objects given, which then leave the level.
std::vector<int> trace_cycles(test_support::fixture_level &lvl, int cycles,
                              const std::vector<logged_object_ptr> &objects)
{
	std::vector<int> out;
	for(int cycle = 0; cycle != cycles; ++cycle) {
		lvl.advance_cycle();
		const std::vector<entity_ptr> chars = lvl.chars();
		for(const entity_ptr &e : chars) {
			e->process(lvl);
			out.insert(out.end(), {e->centi_x(), e->centi_y(), e->velocity_x(), e->velocity_y()});
		}
	}
	for(const logged_object_ptr &o : objects) {
		out.push_back(int(o->events(COLLIDE_EVENTS).size()));
		lvl.remove_character(o);
	}
	return out;
}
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

TEST_F(ObjectMovementGl, CollisionArgumentsKeptByAHandlerStayTheirOwn)
{
	// Two riders land on two lifts in one cycle. The first one's handler
	// keeps its argument: the second's event must not be given that record,
	// nor change it. An argument let go of keeps no object alive.
	logged_object_ptr lifts[2] = {make("lift", 100, 250), make("lift", 300, 250)};
	logged_object_ptr riders[2] = {make("walker", 100, 218), make("walker", 300, 218)};
	boost::intrusive_ptr<const game_logic::formula_callable> kept;
	const game_logic::formula_callable *second = nullptr;
	variant second_with;
	riders[0]->on["collide_feet"] = [&](const game_logic::formula_callable *arg) { kept = arg; };
	riders[1]->on["collide_feet"] = [&](const game_logic::formula_callable *arg) {
		second = arg;
		second_with = arg->get_value("collide_with");
	};
	run();
	ASSERT_TRUE(kept);
	EXPECT_NE(kept.get(), second);
	EXPECT_EQ(kept->get_value("collide_with").as_callable(), lifts[0].get());
	EXPECT_EQ(second_with.as_callable(), lifts[1].get());
	run(3);
	EXPECT_EQ(kept->get_value("collide_with").as_callable(), lifts[0].get());

	second_with = variant();
	for(logged_object_ptr &o : riders) {
		level_.remove_character(o);
		o.reset();
	}
	level_.remove_character(lifts[1]);
	EXPECT_EQ(lifts[1]->refcount(), 1);
}

TEST_F(ObjectMovementGl, GroundMadeUnderFeetAMoveLeftClearIsStoodOn)
{
	// A fall or a rise through open air (straight, or sideways as one
	// whole move), then ground under the feet where it ended: a platform
	// row or a solid row, at once or once the next cycle's start has found
	// the body clear of the changed ground again. The jumper meets no other
	// object, so only the ground can carry it.
	write_jumper();
	const struct {
		int vx, vy;
		bool platform;
		int cycles_after;
	} cases[] = {{0, 300, true, 0},    {0, 300, false, 0},    {0, 300, false, 1},
	             {0, 300, true, 1},    {0, -300, true, 0},    {0, -300, false, 1},
	             {200, -300, true, 0}, {200, -300, false, 1}, {-200, 300, true, 0}};
	int x = 100;
	for(const auto &c : cases) {
		const std::string what = "moving " + std::to_string(c.vx) + ", " + std::to_string(c.vy) + " then " +
		                         (c.platform ? "platform" : "solid") + " after " + std::to_string(c.cycles_after) +
		                         " cycles";
		// Each where no earlier case left ground.
		const logged_object_ptr o = make("jumper", x += 50, 150);
		o->set_velocity(c.vx, c.vy);
		run();
		EXPECT_EQ(o->y(), 150 + c.vy / 100) << what;
		EXPECT_EQ(o->is_standing(level_), 0) << what;
		const rect feet(o->feet_x() - 8, o->feet_y(), 16, 1);
		level_.set_solid(feet, surface_info{10, 1000, 0, nullptr}, c.platform);
		o->set_velocity(0, 0);
		o->set_accel(0, 0);
		for(int i = 0; i != c.cycles_after; ++i) {
			level_.advance_cycle();
			o->process(level_);
		}
		EXPECT_EQ(o->y(), 150 + c.vy / 100) << what;
		EXPECT_NE(o->is_standing(level_), 0) << what;
		level_.remove_character(o);
	}
}

TEST_F(ObjectMovementGl, FeetWiderThanTheBodyFindALedgeARiseMeetsBeside)
{
	// The rise tests the body alone, and passes the ledge beside it; the
	// front foot, outside the body's columns, ends on the ledge.
	file("data/objects/strider.cfg", "{id: 'strider', solid_area: [2, 0, 13, 15], solid_dimensions: [], "
	                                 "feet_width: 16, animation: [{id: 'normal', " +
	                                     std::string(object_cycle_fixture::CELL) + "}]}");
	for(const bool platform : {true, false}) {
		const logged_object_ptr o = make("strider", platform ? 160 : 260, 150);
		const int front = o->feet_x() + 16;
		level_.set_solid(rect(front, o->feet_y() - 3, 2, 1), surface_info{10, 1000, 0, nullptr}, platform);
		o->set_velocity(0, -300);
		run();
		EXPECT_EQ(o->y(), 147) << platform;
		EXPECT_NE(o->is_standing(level_), 0) << platform;
		level_.remove_character(o);
	}
}

TEST_F(ObjectMovementGl, ProcessRankOfEveryKindOfObjectIsTheGeneralOne)
{
	// Riders on lifts, a player among them, and objects hanging on others.
	const logged_object_ptr lift = make("lift", 100, 250), rider = make("walker", 100, 218);
	const logged_object_ptr player_lift = make("lift", 300, 250), base = make("walker", 300, 218);
	run();
	// The player is made from a rider, standing where it stood.
	const custom_object_ptr player(new playable_custom_object(*base));
	ASSERT_EQ(rider->standing_on(), entity_ptr(lift));
	ASSERT_EQ(player->standing_on(), entity_ptr(player_lift));
	const logged_object_ptr held = make("walker", 0, 0), hung = make("walker", 0, 0);
	held->set_parent(player, "");
	hung->set_parent(rider, "");
	const struct {
		const char *what;
		custom_object_ptr object;
		int rank;
	} cases[] = {
	    {"on the ground", lift, 0},
	    {"on an object", rider, 2},
	    {"a player on an object", player, (1 << 20) + 3},
	    {"held by a player", held, (1 << 20) + 4},
	    {"hanging on a rider", hung, 4},
	};
	for(const auto &c : cases) {
		const player_info *info = c.object->is_human();
		EXPECT_EQ(c.object->process_rank(info), c.object->entity::process_rank(info)) << c.what;
		EXPECT_EQ(c.object->process_rank(info), c.rank) << c.what;
	}
}

namespace
{
// A level that never vouches for an empty area, so that every move is
// made pixel by pixel; the other counts the areas it finds empty.
class stepping_level : public test_support::fixture_level
{
public:
	stepping_level() : fixture_level(rect(0, 0, 640, 480)) {}
	bool may_be_ground_in_rect(const rect &) const override { return true; }
};
class counting_level : public test_support::fixture_level
{
public:
	counting_level() : fixture_level(rect(0, 0, 640, 480)) {}
	bool may_be_ground_in_rect(const rect &r) const override
	{
		const bool ground = fixture_level::may_be_ground_in_rect(r);
		empty_areas += ground ? 0 : 1;
		return ground;
	}
	bool solid_row(int x1, int x2, int y) const override
	{
		const bool solid = fixture_level::solid_row(x1, x2, y);
		solid_rows += solid ? 1 : 0;
		return solid;
	}
	mutable int empty_areas = 0, solid_rows = 0;
};
} // namespace

TEST_F(ObjectMovementGl, WholeMovesThroughEmptyAreasMatchPixelSteps)
{
	// Jumpers and bouncers over the floor, the ramp, the platform, the gap
	// and the pillars, high jumpers bumping the ceiling, solid boxes flying
	// among them, walkers on the floor, and a lift carrying riders; each
	// cycle's positions, velocities and collide events must be those of
	// pixel-by-pixel moves.
	const auto trace = [this](test_support::fixture_level &lvl) {
		test_support::build_movement_level(lvl);
		current_level_slot() = &lvl;
		std::vector<logged_object_ptr> objects;
		const auto add = [&](const char *type, int x, int y, int vx, int vy, bool right) {
			objects.emplace_back(new object_cycle_fixture::logged_object(type, x, y, right));
			objects.back()->set_velocity(vx, vy);
			objects.back()->set_accel(0, 90);
			lvl.add_character(objects.back());
		};
		// Objects with no solid dimensions meet only the ground and
		// platforms, so they take whole moves near each other too.
		static const char *const types[] = {"jumper", "jumping_box", "walker", "box"};
		for(int i = 0; i != 24; ++i) {
			add(types[i < 16 ? i % 2 : 2 + i % 2], 25 + i * 25, 150 + (i % 5) * 40, (i % 4 - 2) * 170, (i % 3) * -400,
			    i % 2 == 0);
			// Jumps again on landing, as a handler would.
			object_cycle_fixture::logged_object *o = objects.back().get();
			o->on["process"] = [o, &lvl](const game_logic::formula_callable *) {
				if(o->is_standing(lvl)) {
					o->set_velocity(o->velocity_x(), -750);
				}
			};
		}
		// High jumpers under the ceiling, whose rises end against it some
		// pixels after a stretch of empty space.
		for(int i = 0; i != 3; ++i) {
			add(types[i % 2], 305 + i * 15, 380, i == 2 ? 60 : 0, -1900, i != 1);
			object_cycle_fixture::logged_object *o = objects.back().get();
			o->on["process"] = [o, &lvl](const game_logic::formula_callable *) {
				if(o->is_standing(lvl)) {
					o->set_velocity(o->velocity_x(), -1900 + 150 * (lvl.cycle() % 3));
				}
			};
		}
		// Solid boxes flying level through the jumpers, whose masks they
		// never meet, and into each other, turning when they bump.
		for(int i = 0; i != 4; ++i) {
			add("box", 60 + i * 130, 120 + (i / 2) * 24, i % 2 == 0 ? 260 : -260, 0, i % 2 == 0);
			object_cycle_fixture::logged_object *o = objects.back().get();
			o->set_accel(0, 0);
			o->on["collide_side"] = [o](const game_logic::formula_callable *) { o->set_velocity(-o->velocity_x(), 0); };
		}
		// Walkers and boxes on the floor that never jump: flat stretches,
		// then the pillars, the ramp and each other.
		for(int i = 0; i != 4; ++i) {
			add(i % 2 == 0 ? "walker" : "box", 90 + i * 120, 368, i % 2 == 0 ? 330 : -230, 0, i % 2 == 0);
			object_cycle_fixture::logged_object *o = objects.back().get();
			o->on["collide_side"] = [o](const game_logic::formula_callable *) {
				o->set_velocity(-o->velocity_x(), o->velocity_y());
			};
		}
		const logged_object_ptr lift(new object_cycle_fixture::logged_object("lift", 120, 250));
		lift->set_velocity(200, 0);
		lift->on["process"] = [&lift](const game_logic::formula_callable *) {
			if(lift->x() < 60 || lift->x() > 560) {
				lift->set_velocity(-lift->velocity_x(), 0);
			}
		};
		lvl.add_character(lift);
		add("walker", 125, 218, 0, 0, true);
		const std::vector<int> out = trace_cycles(lvl, 160, objects);
		lvl.remove_character(lift);
		current_level_slot() = &level_;
		return out;
	};
	const std::string cell = object_cycle_fixture::CELL;
	write_jumper();
	file("data/objects/jumping_box.cfg", "{id: 'jumping_box', solid_area: [2, 0, 13, 15], solid_shape: 'rect', "
	                                     "solid_dimensions: [], animation: [{id: 'normal', " +
	                                         cell + "}]}");
	const boost::intrusive_ptr<counting_level> whole(new counting_level);
	const boost::intrusive_ptr<stepping_level> steps(new stepping_level);
	const std::vector<int> moved = trace(*whole);
	EXPECT_GT(whole->empty_areas, 1000);
	EXPECT_GT(whole->solid_rows, 100);
	EXPECT_EQ(moved, trace(*steps));
}

TEST_F(ObjectMovementGl, MovedRectanglesAreTheOnesMadeAfresh)
{
	// A move shifts the rectangles it has; they must be those a full
	// recalculation gives, filed where the level then looks for them.
	const std::string cell = object_cycle_fixture::CELL;
	file("data/objects/shifter.cfg", "{id: 'shifter', solid_area: [1, 0, 8, 15], solid_dimensions: ['common'], "
	                                 "animation: [{id: 'normal', " +
	                                     cell + "}, {id: 'wide', image: 'frames/sheet.png', rect: [0, 0, 31, 15]}]}");
	const struct {
		const char *type;
		bool face_right;
		const char *animation;
	} objects[] = {
	    {"walker", true, "normal"},   {"walker", false, "normal"}, {"ghost", true, "normal"},
	    {"ghost", false, "normal"},   {"lift", true, "normal"},    {"box", false, "normal"},
	    {"shifter", false, "normal"}, {"shifter", false, "wide"},  {"shifter", true, "wide"},
	};
	// Within a pixel, across zero, by whole and part pixels, and far.
	const int moves[][2] = {{40, 0},   {0, 30},  {-170, 0},   {0, -250},  {230, -120},
	                        {-99, 99}, {100, 0}, {-30000, 0}, {0, 17000}, {31000, -23000}};
	for(const auto &o : objects) {
		const logged_object_ptr obj = make(o.type, 200, 150, o.face_right);
		if(std::string(o.animation) != "normal") {
			obj->change_animation(o.animation);
		}
		for(const auto &m : moves) {
			const std::string what = std::string(o.type) + (o.face_right ? " right " : " left ") + o.animation +
			                         " by " + std::to_string(m[0]) + "," + std::to_string(m[1]);
			obj->set_clear_of_ground(7);
			const int x = obj->x(), y = obj->y();
			const bool moved = obj->move_centipixels(m[0], m[1]);
			const rect frame = obj->frame_rect(), body = obj->solid_rect(), surface = obj->platform_rect();
			// A move within the pixel changes nothing, and keeps the note.
			EXPECT_EQ(moved, obj->x() != x || obj->y() != y) << what;
			EXPECT_EQ(obj->known_clear_of_ground(7), !moved) << what;
			std::vector<entity *> near;
			level_.solid_chars_near(body, near);
			const bool filed = std::find(near.begin(), near.end(), obj.get()) != near.end();
			obj->recalculate_rects();
			EXPECT_EQ(frame, obj->frame_rect()) << what;
			EXPECT_EQ(body, obj->solid_rect()) << what;
			EXPECT_EQ(surface, obj->platform_rect()) << what;
			EXPECT_EQ(frame, rect(obj->x(), obj->y(), frame.w(), frame.h())) << what;
			if(!body.empty()) {
				EXPECT_TRUE(filed) << what;
			}
		}
		level_.remove_character(obj);
	}
}

TEST_F(ObjectMovementGl, FallsAndRisesEndingAgainstSomethingMatchPixelSteps)
{
	// Falls onto the floor and rises into the ceiling from every distance
	// and part pixel up to a few pixels past the move, at speeds within one
	// pixel and over many: where each ends, its velocity and its collide
	// events must be those of pixel-by-pixel moves.
	const auto land = [this](test_support::fixture_level &lvl, const char *type, int x, int y, int vy) {
		current_level_slot() = &lvl;
		const logged_object_ptr o(new object_cycle_fixture::logged_object(type, x / 100, y / 100, true));
		lvl.add_character(o);
		o->set_centi_pos(x, y);
		o->set_velocity(0, vy);
		o->set_accel(0, 0);
		lvl.advance_cycle();
		o->process(lvl);
		const std::vector<int> out = {o->centi_x(), o->centi_y(), o->velocity_y(),
		                              int(o->events(COLLIDE_EVENTS).size())};
		lvl.remove_character(o);
		current_level_slot() = &level_;
		return out;
	};
	const boost::intrusive_ptr<counting_level> whole(new counting_level);
	const boost::intrusive_ptr<stepping_level> steps(new stepping_level);
	test_support::build_movement_level(*whole);
	test_support::build_movement_level(*steps);
	const int speeds[] = {40, 99, 100, 101, 150, 250, 399, 400, 401, 700, 1000, 1450};
	for(const int speed : speeds) {
		for(int gap = 0; gap <= speed + 300; gap += 37) {
			// The walker rests on the floor at 36800; the box's head
			// meets the ceiling at 21000.
			const struct {
				const char *type;
				int x, y, vy;
			} moves[] = {{"walker", 10000, 36800 - gap, speed}, {"box", 31000, 21000 + gap, -speed}};
			for(const auto &m : moves) {
				EXPECT_EQ(land(*whole, m.type, m.x, m.y, m.vy), land(*steps, m.type, m.x, m.y, m.vy))
				    << m.type << " from " << m.y << " at " << m.vy;
			}
		}
	}
}

namespace
{
// A level that never says it has no platform objects, so that every standing
// and movement test of an object without solid dimensions searches for
// them; both count the searches.
class platform_counting_level : public test_support::fixture_level
{
public:
	platform_counting_level() : fixture_level(rect(0, 0, 640, 480)) {}
	void platform_chars_near(const rect &r, std::vector<entity *> &out) const override
	{
		++searches;
		fixture_level::platform_chars_near(r, out);
	}
	mutable int searches = 0;
};
class platform_searching_level : public platform_counting_level
{
public:
	// Keeps no answer of its own, so that the one below is asked.
	platform_searching_level() { keep_platform_answer_at(nullptr, nullptr, nullptr); }
	bool asks_may_have_platform_chars() const override { return true; }
};
} // namespace

TEST_F(ObjectMovementGl, TestsWithoutPlatformObjectsMatchTheFullSearch)
{
	// Jumpers without solid dimensions over the floor, the ramp and the
	// ground's platform, boxes falling onto boxes, walkers bumping into each
	// other; then the same with a lift carrying a jumper. Each cycle's
	// positions, velocities and collide events must be those found when
	// every test searches for platform objects.
	const auto trace = [this](platform_counting_level &lvl, bool lift) {
		test_support::build_movement_level(lvl);
		current_level_slot() = &lvl;
		std::vector<logged_object_ptr> objects;
		const auto add = [&](const char *type, int x, int y, int vx, int vy) {
			objects.emplace_back(new object_cycle_fixture::logged_object(type, x, y, vx >= 0));
			objects.back()->set_velocity(vx, vy);
			objects.back()->set_accel(0, 90);
			lvl.add_character(objects.back());
			object_cycle_fixture::logged_object *o = objects.back().get();
			o->on["collide_side"] = [o](const game_logic::formula_callable *) {
				o->set_velocity(-o->velocity_x(), o->velocity_y());
			};
		};
		for(int i = 0; i != 12; ++i) {
			add("jumper", 40 + i * 45, 150 + (i % 4) * 40, (i % 3 - 1) * 210, -300 * (i % 2));
			object_cycle_fixture::logged_object *o = objects.back().get();
			o->on["process"] = [o, &lvl](const game_logic::formula_callable *) {
				if(o->is_standing(lvl)) {
					o->set_velocity(o->velocity_x(), -700);
				}
			};
		}
		for(int i = 0; i != 3; ++i) {
			add("box", 330 + i * 70, 368, 0, 0);
			add("box", 330 + i * 70 + i * 5, 250 - i * 30, 0, 0);
		}
		add("walker", 90, 368, 300, 0);
		add("walker", 200, 368, -300, 0);
		logged_object_ptr carrier;
		if(lift) {
			carrier = new object_cycle_fixture::logged_object("lift", 120, 250);
			carrier->set_velocity(150, 0);
			lvl.add_character(carrier);
			add("jumper", 120, 218, 0, 0);
		}
		const std::vector<int> out = trace_cycles(lvl, 120, objects);
		if(carrier) {
			lvl.remove_character(carrier);
		}
		current_level_slot() = &level_;
		return out;
	};
	write_jumper();
	for(const bool lift : {false, true}) {
		const boost::intrusive_ptr<platform_counting_level> known(new platform_counting_level);
		const boost::intrusive_ptr<platform_searching_level> searched(new platform_searching_level);
		const std::vector<int> found = trace(*known, lift);
		EXPECT_EQ(found, trace(*searched, lift)) << (lift ? "with" : "without") << " a lift";
		EXPECT_GT(searched->searches, 1000);
		if(!lift) {
			EXPECT_LT(known->searches, 10);
		}
	}
}
