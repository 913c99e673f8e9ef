/*
 * Drives custom objects through cycles of a small level and judges them by their event logs,
 * positions, animation state and error output. A test typically writes its object types as config
 * text with file(), creates objects with make() and steps the level with run(); a few call
 * process() or a collision function directly to control the level or the moment. Objects share
 * level_ within a test, so one that would disturb the next step is taken out with
 * remove_character(). Velocities are in hundredths of a pixel per cycle: 500 moves an object 5
 * pixels. Captured error output is read back before the next capture starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/formula_variable_storage.hpp"
#include "input/controls.hpp"
#include "objects/collision_utils.hpp"
#include "objects/object_cycle_fixture.hpp"
#include "objects/playable_custom_object.hpp"
#include "objects/user_collision.hpp"
#include "scenery/blur_info.hpp"
#include "support/test_entity.hpp"
#include "values/json_parser.hpp"

using object_cycle_fixture::CELL;
using object_cycle_fixture::logged_object_ptr;

namespace
{
typedef std::vector<std::string> names;

class ObjectCycleGl : public ObjectCycleFixture
{
};
} // namespace

TEST_F(ObjectCycleGl, StandingTests)
{
	file("data/objects/wide_feet.cfg", "{id: 'wide_feet', feet_width: 5, solid_area: [2, 0, 13, 15], "
	                                   "animation: [{id: 'normal', " +
	                                       std::string(CELL) + "}]}");
	file("data/objects/no_feet.cfg", "{id: 'no_feet', has_feet: false, solid_area: [2, 0, 13, 15], "
	                                 "animation: [{id: 'normal', " +
	                                     std::string(CELL) + "}]}");
	// Feet at x 247: the left foot (242) is on the floor, the right one (252)
	// over the gap at 250..299.
	const struct {
		const char *what, *type;
		int x, y;
		bool face_right;
		// The value expected from is_standing(): 0 for no support, 1 when only the back foot has
		// ground, 2 when the front foot or the single feet point has it.
		int standing;
	} cases[] = {
	    {"back foot only", "wide_feet", 231, 368, true, 1},
	    {"front foot", "wide_feet", 231, 368, false, 2},
	    {"single feet point on the floor", "walker", 100, 368, true, 2},
	    {"one pixel above the floor", "walker", 100, 367, true, 0},
	    {"without feet", "no_feet", 100, 368, true, 0},
	};
	for(const auto &c : cases) {
		// The last argument keeps the object out of level_, so the cases cannot meet each other.
		// Facing decides which foot is in front: to the right it is the one at 252 over the gap,
		// to the left the one at 242 on the floor.
		const logged_object_ptr obj = make(c.type, c.x, c.y, c.face_right, false);
		EXPECT_EQ(obj->is_standing(level_), c.standing) << c.what;
	}
	// The feet are 32 pixels below y, so 368 puts them on the floor at 400, which is no platform,
	// and 268 puts them at 300, on one.
	EXPECT_FALSE(standing_on_platform(*make("walker", 100, 368, true, false)));
	EXPECT_TRUE(standing_on_platform(*make("walker", 100, 268, true, false)));

	// 20 pixels above the floor.
	const logged_object_ptr high = make("walker", 100, 348, true, false);
	// The second argument limits the search. The floor is 20 pixels down, so 10 fails and leaves y
	// unchanged, while 30 reaches it.
	EXPECT_FALSE(high->move_to_standing(level_, 10));
	EXPECT_EQ(high->y(), 348);
	EXPECT_TRUE(high->move_to_standing(level_, 30));
	EXPECT_EQ(high->y(), 368);
	// Inside the floor it rises to the surface.
	const logged_object_ptr low = make("walker", 100, 375, true, false);
	// At 375 the feet are at 407, so the object has to rise 7 pixels.
	EXPECT_TRUE(low->move_to_standing(level_, 30));
	EXPECT_EQ(low->y(), 368);
}

TEST_F(ObjectCycleGl, Activity)
{
	for(const int border : {0, 20}) {
		file("data/objects/b" + std::to_string(border) + ".cfg", "{id: 'b" + std::to_string(border) +
		                                                             "', activation_border: " + std::to_string(border) +
		                                                             ", animation: [{id: 'normal', " + CELL + "}]}");
	}
	// The frame starts 10 pixels right of the screen.
	const rect screen(100, 100, 200, 200);
	// The screen ends at x 300. An object at 310 is out of reach with a border of 0 and within
	// reach with a border of 20.
	EXPECT_FALSE(make("b0", 310, 150, true, false)->is_active(screen));
	EXPECT_TRUE(make("b20", 310, 150, true, false)->is_active(screen));
	EXPECT_TRUE(make("b0", 200, 150, true, false)->is_active(screen));

	// So is a player.
	EXPECT_TRUE(playable_custom_object(*make("b0", 310, 150, true, false)).is_active(screen));

	// In a lock-step game of several players everything is active.
	controls::new_level(0, 2, 0);
	EXPECT_TRUE(make("b0", 310, 150, true, false)->is_active(screen));
	// Back to one player, so that objects tested afterwards are not active merely because of the
	// player count.
	controls::new_level(0, 1, 0);
}

TEST_F(ObjectCycleGl, FirstCycleEventsInOrder)
{
	const logged_object_ptr obj = make("ghost", 100, 100);
	// The level goes on for ten cycles without processing the object. That is more than the five
	// it may miss, so its first run opens with become_active.
	for(int i = 0; i != 10; ++i) {
		level_.advance_cycle();
	}
	run();
	EXPECT_EQ(obj->log,
	          (names{"become_active", "load", "create", "first_cycle", "done_create", "process", "process_normal"}));
	obj->log.clear();
	run();
	EXPECT_EQ(obj->log, (names{"process", "process_normal"}));
	// The object's own cycle counts the runs that processed it, not the ten cycles the level went
	// through alone.
	EXPECT_EQ(obj->cycle(), 2);

	// Missing more than five level cycles makes it active anew.
	for(int i = 0; i != 6; ++i) {
		level_.advance_cycle();
	}
	obj->log.clear();
	run();
	EXPECT_EQ(obj->events({"become_active"}).size(), 1u);
}

TEST_F(ObjectCycleGl, PositionAndRotationSchedules)
{
	const logged_object_ptr obj = make("ghost", 0, 50);
	custom_object::position_schedule s;
	// Each entry lasts two cycles and is blended halfway towards the next one: cycle 1 gives 5 and
	// cycle 2 gives 10. The last entry is held instead of being blended back to the first, so
	// cycle 3 gives 10 again and cycle 4 wraps round to 0.
	s.speed = 2;
	s.x_pos = {0, 10};
	obj->set_position_schedule(s);
	std::vector<int> xs;
	for(int i = 0; i != 4; ++i) {
		run();
		xs.push_back(obj->x());
	}
	EXPECT_EQ(xs, (std::vector<int>{5, 10, 10, 0}));
	// The schedule has no y positions, so y is left alone.
	EXPECT_EQ(obj->y(), 50);

	custom_object::position_schedule r;
	r.rotation = {decimal::from_int(725), decimal::from_int(-30)};
	// The base is the current cycle, so the next run is already one step in and reads the second
	// entry, -30. The run after that wraps to the first, where 725 is reduced by two full turns to
	// 5. Negative angles stay negative.
	r.base_cycle = obj->cycle();
	obj->set_position_schedule(r);
	run();
	EXPECT_EQ(obj->rotate(), decimal::from_int(-30));
	run();
	EXPECT_EQ(obj->rotate(), decimal::from_int(5));

	// An expiring schedule says so once and is gone.
	custom_object::position_schedule e;
	e.x_pos = {7};
	e.expires = true;
	// One cycle ahead, so that the next run reads entry 0 and sets x to 7. The run after that is
	// past the end and reports the finish, and the third must not report it again.
	e.base_cycle = obj->cycle() + 1;
	obj->set_position_schedule(e);
	obj->log.clear();
	run(3);
	EXPECT_EQ(obj->count("schedule_finished"), 1);
	EXPECT_EQ(obj->x(), 7);
}

TEST_F(ObjectCycleGl, TimerAndAnimationEnd)
{
	file("data/objects/clock.cfg",
	     "{id: 'clock', timer_frequency: 3, animation: [{id: 'normal', " + std::string(CELL) + ", duration: 2}]}");
	const logged_object_ptr obj = make("clock", 100, 100);
	std::vector<int> timer_cycles, end_cycles;
	for(int i = 0; i != 10; ++i) {
		// Cleared on every pass, so that the counts below belong to a single cycle.
		obj->log.clear();
		run();
		if(obj->count("timer")) {
			timer_cycles.push_back(obj->cycle());
		}
		if(obj->count("end_anim")) {
			end_cycles.push_back(obj->cycle());
			EXPECT_EQ(obj->events({"end_normal_anim", "end_anim"}), (names{"end_normal_anim", "end_anim"}));
		}
	}
	EXPECT_EQ(timer_cycles, (std::vector<int>{3, 6, 9}));
	// The clock stands still in the first cycle and then stays at the end.
	EXPECT_EQ(end_cycles, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10}));
	EXPECT_EQ(obj->time_in_frame(), 2);
}

TEST_F(ObjectCycleGl, LevelBoundsAndImageCollisionTypes)
{
	file("data/objects/picture.cfg",
	     "{id: 'picture', use_image_for_collisions: true, animation: [{id: 'normal', " + std::string(CELL) + "}]}");
	const struct {
		int x, y;
		bool outside;
	} cases[] = {{640, 480, false}, {641, 100, true}, {100, 481, true}, {0, 0, false}, {-1, 100, true}};
	// The level is 640 by 480 and its far edges still count as inside: 640 passes and 641 is
	// reported.
	for(const auto &c : cases) {
		const logged_object_ptr obj = make("ghost", c.x, c.y);
		run();
		EXPECT_EQ(obj->count("outside_level"), c.outside ? 1 : 0) << c.x << "," << c.y;
		// Removed so that the next run processes only the object of its own case.
		level_.remove_character(obj);
	}

	// An object that uses its image for collisions is not processed at all: after three runs its
	// log is empty and its cycle is still 0.
	const logged_object_ptr picture = make("picture", 100, 100);
	run(3);
	EXPECT_TRUE(picture->log.empty());
	EXPECT_EQ(picture->cycle(), 0);
}

TEST_F(ObjectCycleGl, ObjectInsideTheGroundIsPutClear)
{
	// Two rows into the floor: reported and moved out, and the game goes on.
	const logged_object_ptr buried = make("walker", 100, 370);
	buried->set_velocity(300, 0);
	testing::internal::CaptureStderr();
	run();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ENTITY walker COLLIDES WITH THE LEVEL AT START OF PROCESS"), std::string::npos) << err;
	EXPECT_FALSE(entity_collides(level_, *buried, MOVE_NONE));
	EXPECT_EQ(buried->count("process"), 1);
	level_.remove_character(buried);

	// Walled in on every side: it stays and does not move this cycle.
	test_support::fixture_level rock(rect(0, 0, 400, 400));
	rock.set_solid(rect(0, 0, 400, 400), test_support::WALL_SURFACE);
	// Kept out of level_ and added to the solid level instead, which is why process() is called on
	// it directly and not through run().
	const logged_object_ptr stuck = make("walker", 180, 180, true, false);
	rock.add_character(stuck);
	// Three pixels a cycle on both axes, so an unchanged position shows that the movement was
	// skipped and not that there was none. The process event is still fired.
	stuck->set_velocity(300, 300);
	testing::internal::CaptureStderr();
	stuck->process(rock);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(stuck->x(), 180);
	EXPECT_EQ(stuck->y(), 180);
	EXPECT_EQ(stuck->count("process"), 1);

	// In the editor such an object waits silently.
	rock.set_in_editor(true);
	stuck->log.clear();
	stuck->process(rock);
	EXPECT_TRUE(stuck->log.empty());
}

TEST_F(ObjectCycleGl, StartOfCycleTestSeesEveryChangeSinceTheObjectWasFoundClear)
{
	// A floater meets only the ground. It is found clear at rest, or after
	// a fall through empty air; then something changes, and the next
	// cycle's first test must report what the full test reports.
	file("data/objects/floater.cfg", "{id: 'floater', solid_area: [2, 0, 13, 15], solid_dimensions: [], "
	                                 "animation: [{id: 'normal', " +
	                                     std::string(CELL) + "}]}");
	const struct {
		const char *what;
		// What the full test must find after the change. It is checked by itself first, so that a
		// case whose setup fails to cause a collision cannot pass unnoticed.
		bool collides;
	} cases[] = {
	    {"nothing changes", false},
	    {"ground painted over it", true},
	    {"ground painted beside it", false},
	    {"put into the floor", true},
	    {"taken to a level with ground there", true},
	    {"given the masks of a box over it", true},
	};
	// A fall of 300 is three pixels a cycle. Acceleration is set to zero so that the object keeps
	// that speed, or stays at rest, through the three runs.
	for(const int fall : {0, 300}) {
		for(const auto &c : cases) {
			const std::string what = std::string(c.what) + (fall ? ", falling" : ", at rest");
			const boost::intrusive_ptr<test_support::fixture_level> other(
			    new test_support::fixture_level(rect(0, 0, 640, 480)));
			const logged_object_ptr obj = make("floater", 150, 200);
			obj->set_velocity(0, fall);
			obj->set_accel(0, 0);
			run(3);
			level_view *lvl = &level_;
			logged_object_ptr box;
			const std::string name = c.what;
			if(name == "ground painted over it") {
				level_.set_solid(obj->solid_rect(), test_support::WALL_SURFACE);
			} else if(name == "ground painted beside it") {
				// The block starts at the right edge of the solid area, so the two touch without
				// overlapping.
				level_.set_solid(rect(obj->solid_rect().x2(), obj->y(), 8, 8), test_support::WALL_SURFACE);
			} else if(name == "put into the floor") {
				// This is y 380. The solid area is 32 pixels high and so reaches 412, twelve
				// pixels into the floor at 400.
				obj->set_centi_pos(obj->centi_x(), 38000);
			} else if(name == "taken to a level with ground there") {
				other->set_solid(obj->solid_rect(), test_support::WALL_SURFACE);
				lvl = other.get();
			} else if(name == "given the masks of a box over it") {
				// The box lies over the floater without touching it as far as collisions go,
				// because the floater has no solid dimensions. Taking over the masks of the box
				// makes the two collide although neither has moved.
				box = make("box", obj->x(), obj->y());
				obj->set_solid_dimensions(box->solid_dimensions(), box->weak_solid_dimensions());
			}
			// Has to be asked before process(), which moves a colliding object clear and would
			// change the answer.
			const bool full = entity_collides(*lvl, *obj, MOVE_NONE);
			EXPECT_EQ(full, c.collides) << what;
			level_.advance_cycle();
			testing::internal::CaptureStderr();
			// Called directly and not through run(), since the level may be the other one.
			obj->process(*lvl);
			const std::string err = testing::internal::GetCapturedStderr();
			EXPECT_EQ(err.find("ENTITY floater COLLIDES WITH") != std::string::npos, full) << what << ": " << err;
			EXPECT_FALSE(entity_collides(*lvl, *obj, MOVE_NONE)) << what;
			level_.remove_character(obj);
			if(box) {
				level_.remove_character(box);
			}
			// Wipes the painted ground around the place where the floater starts, so that the next
			// case begins in empty air. The other level is created anew for each case and needs no
			// clearing.
			level_.clear(rect(100, 150, 150, 100));
		}
	}
}

TEST_F(ObjectCycleGl, AnimationChanges)
{
	const std::string cell = CELL;
	file("data/objects/shifter.cfg", "{id: 'shifter', animation: [{id: 'normal', " + cell +
	                                     ", solid_area: [2, 0, 13, 15], velocity_x: 200, " + "duration: 10}, " +
	                                     "{id: 'crouch', " + cell + ", solid_area: [2, 0, 13, 10]}, " +
	                                     "{id: 'wide', " + cell + ", solid_area: [0, 0, 15, 15]}]}");
	file("data/objects/loose.cfg", "{id: 'loose', adjust_feet_on_animation_change: false, animation: [{id: 'normal', " +
	                                   cell + ", solid_area: [2, 0, 13, 15]}, {id: 'crouch', " + cell +
	                                   ", solid_area: [2, 0, 13, 10]}]}");

	// The feet stay on the floor; without the key the image stays instead.
	const logged_object_ptr obj = make("shifter", 100, 368);
	// The solid area of normal is 16 rows high and that of crouch 11, each row counting two
	// pixels. To keep the feet at 400, y goes from 400 - 32 = 368 to 400 - 22 = 378.
	obj->change_animation("crouch");
	EXPECT_EQ(obj->frame_name(), "crouch");
	EXPECT_EQ(obj->y(), 378);
	EXPECT_EQ(obj->feet_y(), 400);
	EXPECT_EQ(obj->events({"leave_normal_anim", "enter_anim", "enter_crouch_anim"}),
	          (names{"leave_normal_anim", "enter_anim", "enter_crouch_anim"}));
	const logged_object_ptr loose = make("loose", 200, 368);
	loose->change_animation("crouch");
	// Without the adjustment y stays at 368, and the shorter area puts the feet at 368 + 22 = 390,
	// ten pixels above the floor.
	EXPECT_EQ(loose->y(), 368);
	EXPECT_EQ(loose->feet_y(), 390);

	// The same animation restarts: clock, frame velocity and enter events,
	// but no leave event.
	obj->change_animation("normal");
	// Lets the animation clock run on, so that the zero expected below can only come from the
	// restart. Velocity is cleared for the same reason: the 200 must come from the frame.
	run(3);
	obj->set_velocity(0, 0);
	obj->log.clear();
	const int changes = obj->animation_change_count();
	obj->change_animation("normal");
	EXPECT_EQ(obj->time_in_frame(), 0);
	EXPECT_EQ(obj->velocity_x(), 200);
	EXPECT_EQ(obj->animation_change_count(), changes + 1);
	EXPECT_EQ(obj->log, (names{"enter_anim", "enter_normal_anim"}));
}

TEST_F(ObjectCycleGl, AnimationChangeFailures)
{
	const std::string cell = CELL;
	file("data/objects/shifter.cfg", "{id: 'shifter', animation: [{id: 'normal', " + cell +
	                                     ", solid_area: [2, 0, 13, 15]}, {id: 'wide', " + cell +
	                                     ", solid_area: [0, 0, 15, 15]}]}");
	// Next to the right wall: the wide solid area reaches into it.
	const auto at_wall = [this](bool add) { return make("shifter", 590, 368, true, add); };

	const logged_object_ptr resolves = at_wall(true);
	std::string previous;
	// The handler gets the name of the animation that was left and goes back to it from inside the
	// failing change. The object is then clear, which counts as resolved.
	resolves->on["change_animation_failure"] = [&](const game_logic::formula_callable *arg) {
		previous = arg->get_value("previous_animation").as_string();
		resolves->change_animation(previous);
	};
	resolves->change_animation("wide");
	EXPECT_EQ(previous, "normal");
	EXPECT_EQ(resolves->frame_name(), "normal");
	// The second failure event carries the name of the animation the object is in once the general
	// handler has run. Here that handler has gone back to normal; in the unresolved case below the
	// name is still wide.
	EXPECT_EQ(resolves->count("change_animation_failure_normal"), 1);
	level_.remove_character(resolves);

	// Unresolved: reported, and the object keeps its animation and place.
	const logged_object_ptr keeps = at_wall(true);
	testing::internal::CaptureStderr();
	keeps->change_animation("wide");
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("Object 'shifter' has different solid areas when changing from frame normal to wide"),
	          std::string::npos)
	    << err;
	EXPECT_EQ(keeps->frame_name(), "normal");
	EXPECT_EQ(keeps->x(), 590);
	EXPECT_EQ(keeps->count("change_animation_failure_wide"), 1);
	// The change was rolled back, so the new animation is not announced as entered.
	EXPECT_EQ(keeps->count("enter_anim"), 0);

	// Handlers that keep failing nest five deep, then give up; a handler
	// that throws leaves no depth behind.
	keeps->on["change_animation_failure"] = [&](const game_logic::formula_callable *) {
		keeps->change_animation("wide");
	};
	testing::internal::CaptureStderr();
	keeps->change_animation("wide");
	EXPECT_NE(testing::internal::GetCapturedStderr().find("OBJECT shifter FAILS TO RESOLVE ANIMATION CHANGE FAILURES"),
	          std::string::npos);
	EXPECT_EQ(keeps->frame_name(), "normal");
	keeps->on["change_animation_failure"] = [](const game_logic::formula_callable *) { throw 7; };
	// Six calls are one more than the nesting limit. If a throw left its level of depth behind,
	// the last call would give up with a message instead of throwing.
	for(int i = 0; i != 6; ++i) {
		EXPECT_THROW(keeps->change_animation("wide"), int);
	}
	// An object that dies in its handler ends the resolution: the wide animation is kept and
	// entered, and not rolled back.
	keeps->on["change_animation_failure"] = [&](const game_logic::formula_callable *) { keeps->die_silently(); };
	keeps->log.clear();
	keeps->change_animation("wide");
	EXPECT_EQ(keeps->count("change_animation_failure"), 1);
	EXPECT_EQ(keeps->frame_name(), "wide");
	EXPECT_EQ(keeps->count("enter_anim"), 1);
	level_.remove_character(keeps);

	// Outside the running level no resolution is tried.
	const logged_object_ptr outside = at_wall(false);
	outside->change_animation("wide");
	EXPECT_EQ(outside->count("change_animation_failure"), 0);
	EXPECT_EQ(outside->frame_name(), "wide");
}

TEST_F(ObjectCycleGl, StaticObjectsParentsAndWater)
{
	file("data/objects/prop.cfg", "{id: 'prop', static_object: true, timer_frequency: 1, animation: [{id: 'normal', " +
	                                  std::string(CELL) + "}]}");
	// A static object runs its events and schedule, but its velocity never
	// moves it.
	const logged_object_ptr prop = make("prop", 100, 100);
	// Five pixels a cycle on both axes: if velocity counted, two runs would bring the object to
	// 110, 110.
	prop->set_velocity(500, 500);
	run(2);
	EXPECT_EQ(prop->x(), 100);
	EXPECT_EQ(prop->y(), 100);
	EXPECT_EQ(prop->events({"load", "create", "first_cycle", "done_create", "process", "timer"}),
	          (names{"load", "create", "first_cycle", "done_create", "process", "timer", "process", "timer"}));
	custom_object::position_schedule s;
	// A schedule of a single entry gives the same place at every step, whatever the base cycle.
	s.x_pos = {40};
	s.base_cycle = prop->cycle();
	prop->set_position_schedule(s);
	run();
	EXPECT_EQ(prop->x(), 40);

	// A child follows its parent's midpoint from the cycle after it first
	// saw it.
	const logged_object_ptr parent = make("ghost", 200, 100), child = make("ghost", 300, 100);
	child->set_parent(parent, "");
	parent->set_velocity(500, 0);
	// The parent moves 5 pixels in each of the three runs, from 200 to 215. The child spends the
	// first run recording where the parent is and follows in the other two, so it moves only 10.
	run(3);
	EXPECT_EQ(parent->x(), 215);
	EXPECT_EQ(child->x(), 310);

	// Water is entered and left once.
	const rect pool(80, 300, 100, 120);
	level_.add_water(pool);
	const logged_object_ptr swimmer = make("walker", 100, 368);
	// Two cycles in the same water, to show that enter_water is not repeated while the object
	// stays in it.
	run(2);
	EXPECT_EQ(swimmer->count("enter_water"), 1);
	EXPECT_EQ(swimmer->previous_water_bounds(), pool);
	// The pool ends at x 180, so this place is outside it. Leaving also resets the remembered
	// bounds to an empty rectangle.
	swimmer->set_pos(300, 368);
	run();
	EXPECT_EQ(swimmer->count("exit_water"), 1);
	EXPECT_EQ(swimmer->previous_water_bounds(), rect());
}

TEST_F(ObjectCycleGl, UserCollisionsOfCustomObjects)
{
	// Each handler queues its commands, so b reads a where it was although
	// a's handler moves it.
	file("data/objects/fighter.cfg",
	     "{id: 'fighter', collide_dimensions: ['fight'], on_collide_object: 'add(vars.hits, 1)', "
	     "on_collide_object_body: '[set(vars.seen_x, arg.collide_with.x), set(vars.area, arg.collide_with_area), "
	     "if(vars.jumpy, set(x, x + 500))]', vars: {hits: 0, seen_x: 0, area: '', jumpy: false}, "
	     "animation: [{id: 'normal', " +
	         std::string(CELL) + ", body_area: 'all'}]}");
	const logged_object_ptr a = make("fighter", 100, 100), b = make("fighter", 110, 100);
	// Only a moves itself when hit, by 500 from 100 to 600, and b must still read 100 for it.
	a->vars()->set_value("jumpy", variant(true));
	// No cycle is run here, so the list of active objects is filled by hand before the detection.
	level_.set_active_chars({a, b});
	detect_user_collisions(level_);
	EXPECT_EQ(a->x(), 600);
	EXPECT_EQ(b->vars()->get_value("seen_x").as_int(), 100);
	EXPECT_EQ(b->vars()->get_value("area").as_string(), "body");
	EXPECT_EQ(a->vars()->get_value("seen_x").as_int(), 110);
	// One hit for each object: the pair is reported once to either side.
	EXPECT_EQ(a->vars()->get_value("hits").as_int(), 1);
	EXPECT_EQ(b->vars()->get_value("hits").as_int(), 1);
}

TEST_F(ObjectCycleGl, BlurTrailFromTheStartOfTheCycleAndTheFirstPlayerAfterMovement)
{
	// The trail is laid from where the object stood before its schedule
	// moved it: two copies, at the new place and half-way.
	const logged_object_ptr obj = make("ghost", 0, 50);
	custom_object::position_schedule s;
	s.x_pos = {40};
	obj->set_position_schedule(s);
	const blur_info trail(0.5, 0.1, 2);
	obj->set_blur(&trail);

	// Scripts see the player that joined last until an object has moved.
	const std::shared_ptr<const frame> body(
	    new frame(json::parse("{id: 'body', " + std::string(CELL) + "}", json::JSON_PARSE_PLAIN)));
	const boost::intrusive_ptr<test_support::test_entity> first(new test_support::test_entity(body, 200, 50, true)),
	    second(new test_support::test_entity(body, 300, 50, true));
	first->human_ = second->human_ = true;
	level_.add_player(first);
	level_.add_multi_player(second);
	// Asked before any cycle has run, so the player is still the second one, who joined last.
	// After the run below it is the first.
	EXPECT_EQ(level_.get_value("player"), variant(second.get()));

	run();
	GTEST_ASSERT_NE(obj->blur(), nullptr);
	std::vector<double> xs;
	for(const blur_info::blur_frame &f : obj->blur()->frames()) {
		xs.push_back(f.x);
	}
	// The object went from 0 to 40 in one cycle. Two copies divide that way into steps of 20,
	// newest first: 40, then 20.
	EXPECT_EQ(xs, (std::vector<double>{40, 20}));
	EXPECT_EQ(level_.get_value("player"), variant(first.get()));
}
