/*
 * Copies fixture objects and puts them in and out of vehicles, then checks which object the level
 * holds and who has the player role. An ordinary rider leaves the level and hangs on the vehicle
 * as its driver until it gets off. When the player boards, a new playable object of the vehicle's
 * type takes the vehicle's place, and the record of destroyed objects goes over to it and back.
 * The tests share the level of the fixture and the type "car" written before each of them.
 */
#include <gtest/gtest.h>

#include <string>

#include "formula/formula_variable_storage.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_cycle_fixture.hpp"
#include "objects/playable_custom_object.hpp"
#include "objects/player_info.hpp"

using object_cycle_fixture::logged_object_ptr;

namespace
{
class ObjectVehiclesGl : public ObjectCycleFixture
{
protected:
	void SetUp() override
	{
		ObjectCycleFixture::SetUp();
		// The passenger place (4, 2) is what the follow test below expects as offsets, so the
		// numbers must change together.
		file("data/objects/car.cfg", "{id: 'car', vehicle: true, passenger_x: 4, passenger_y: 2, "
		                             "animation: [{id: 'normal', " +
		                                 std::string(object_cycle_fixture::CELL) + "}]}");
	}

	entity_ptr add_player()
	{
		// The plain object serves as the pattern for the playable one; the level gets just the
		// latter.
		const custom_object_ptr base(new custom_object("ghost", 100, 100, true));
		const entity_ptr p(new playable_custom_object(*base));
		p->set_label("player");
		level_.add_character(p);
		return p;
	}

	// The result is a bare pointer that keeps nothing alive, so the caller has to hold the entity.
	// An empty pointer gives null.
	static custom_object *as_custom(const entity_ptr &e) { return e ? e->as_custom_object() : nullptr; }
};
} // namespace

TEST_F(ObjectVehiclesGl, CloneGivesAFreshLabelAndBackupKeepsIt)
{
	const logged_object_ptr source = make("ghost", 10, 10, true, false);
	source->set_label("hero");
	source->vars()->add("n", variant(7));

	const entity_ptr cloned = source->clone();
	const std::string &label = cloned->label();
	// Stops the test when the label is too short: the next checks read its first character and
	// search from index 1, and an underscore alone would pass that search.
	GTEST_ASSERT_GE(label.size(), 2u);
	EXPECT_EQ(label[0], '_');
	EXPECT_EQ(label.find_first_not_of("0123456789abcdef", 1), std::string::npos) << label;
	// The generated label is kept by a backup, so a new one comes from clone() and not from
	// copying as such.
	EXPECT_EQ(cloned->backup()->label(), label);

	const entity_ptr exact = source->backup();
	EXPECT_EQ(exact->label(), "hero");
	EXPECT_EQ(exact->vars()->get_value("n"), variant(7));
	// The copy's variables are its own.
	exact->vars()->add("n", variant(8));
	EXPECT_EQ(source->vars()->get_value("n"), variant(7));

	const entity_ptr player = add_player();
	// Both ways of copying go through the base pointer and must still yield a playable object.
	EXPECT_NE(player->clone()->is_human(), nullptr);
	EXPECT_NE(player->backup()->is_human(), nullptr);
	EXPECT_EQ(player->backup()->label(), "player");
}

TEST_F(ObjectVehiclesGl, AnObjectRidesOutsideTheLevelAndJumpsOffAgainstTheMotion)
{
	add_player();
	const logged_object_ptr car = make("car", 200, 100);
	const logged_object_ptr rider = make("ghost", 150, 100);
	EXPECT_TRUE(car->is_vacant_vehicle());

	// The rider is no player, so the car itself stays in the level and only the rider is taken
	// out.
	car->board_vehicle(level_, rider);
	EXPECT_EQ(car->driver(), entity_ptr(rider));
	EXPECT_FALSE(car->is_vacant_vehicle());
	EXPECT_FALSE(level_.has_character(*rider));
	EXPECT_TRUE(level_.has_character(*car));
	EXPECT_EQ(car->get_value("driver"), variant(rider.get()));

	// At 150 to the right the rider is turned to the left on leaving.
	car->set_velocity(150, 0);
	car->unboard_vehicle(level_);
	EXPECT_TRUE(level_.has_character(*rider));
	EXPECT_FALSE(rider->face_right());
	EXPECT_EQ(car->driver(), entity_ptr());
	EXPECT_TRUE(car->is_vacant_vehicle());

	// Slower than one pixel per cycle either way: the facing stays.
	for(const int velocity : {-150, 100, -100}) {
		SCOPED_TRACE(velocity);
		// The rider starts out facing the way the car moves, so a turn against the motion would
		// show. At 100 it faces right and stays so; at -100 it faces left and stays so; at -150 it
		// faces left and ends up facing right.
		const bool before = velocity > 0;
		rider->set_face_right(before);
		car->board_vehicle(level_, rider);
		car->set_velocity(velocity, 0);
		car->unboard_vehicle(level_);
		EXPECT_EQ(rider->face_right(), velocity == -150 ? true : before);
	}
}

// Each cycle ends with the driver at the vehicle's passenger place, on the
// side the vehicle faces, and facing as it does.
TEST_F(ObjectVehiclesGl, TheDriverFollowsTheVehicleEachCycle)
{
	for(const bool right : {true, false}) {
		SCOPED_TRACE(right);
		const logged_object_ptr car = make("car", 200, 100, right);
		// The rider starts elsewhere and facing the other way, so a match after run() must come
		// from the vehicle's cycle.
		const logged_object_ptr rider = make("ghost", 150, 60, !right);
		car->board_vehicle(level_, rider);
		car->set_velocity(right ? 300 : -300, 0);
		for(int cycle = 0; cycle != 3; ++cycle) {
			run();
			EXPECT_EQ(rider->x(), car->x() + (right ? 4 : -4));
			EXPECT_EQ(rider->y(), car->y() + 2);
			EXPECT_EQ(rider->face_right(), right);
		}
		car->unboard_vehicle(level_);
	}
}

TEST_F(ObjectVehiclesGl, ThePlayerDrivesAPlayerCopyOfTheVehicle)
{
	const entity_ptr player = add_player();
	// Recorded before boarding, so that there is something to hand over.
	player->is_human()->object_destroyed("fixture.cfg", 3);
	const logged_object_ptr car = make("car", 200, 100);
	car->set_label("car");

	car->board_vehicle(level_, player);
	const entity_ptr driving = level_.player();
	GTEST_ASSERT_NE(driving, player);
	GTEST_ASSERT_NE(driving->is_human(), nullptr);
	EXPECT_EQ(driving->type()->id(), "car");
	// The playable copy carries the original player as its driver, which is how the same object
	// can return later.
	EXPECT_EQ(as_custom(driving)->driver(), player);
	EXPECT_FALSE(level_.has_character(*car));
	EXPECT_FALSE(level_.has_character(*player));
	EXPECT_TRUE(level_.has_character(*driving));
	// The destroyed objects travel with the player role.
	EXPECT_EQ(driving->is_human()->objects_destroyed("fixture.cfg"), std::vector<int>{3});
	EXPECT_TRUE(player->is_human()->objects_destroyed("fixture.cfg").empty());
	// Recorded while driving: after getting off, the player must have both 3 from before and 5
	// from the ride.
	driving->is_human()->object_destroyed("fixture.cfg", 5);

	driving->unboard_vehicle(level_);
	EXPECT_EQ(level_.player(), player);
	EXPECT_TRUE(level_.has_character(*player));
	EXPECT_FALSE(level_.has_character(*driving));
	EXPECT_EQ(player->is_human()->objects_destroyed("fixture.cfg"), (std::vector<int>{3, 5}));
	// Found by its label, as the vehicle left behind need not be the object that was boarded. It
	// has to be a plain object again, without the player role.
	const entity_ptr left = level_.get_entity_by_label("car");
	GTEST_ASSERT_NE(left, entity_ptr());
	EXPECT_EQ(left->is_human(), nullptr);
	EXPECT_TRUE(left->is_vacant_vehicle());
}

TEST_F(ObjectVehiclesGl, VacancyAndTheCasesThatChangeNothing)
{
	add_player();
	const logged_object_ptr car = make("car", 200, 100), ghost = make("ghost", 10, 10);
	// Having no driver is not enough: the type must also be a vehicle.
	EXPECT_FALSE(ghost->is_vacant_vehicle());

	const size_t objects = level_.chars().size();
	car->board_vehicle(level_, entity_ptr());
	EXPECT_TRUE(car->is_vacant_vehicle());
	// Leaving a vehicle that has no driver.
	car->set_velocity(500, 0);
	// The speed is well above the one that turns a rider round, yet with no driver there is nobody
	// to turn or to put back into the level.
	car->unboard_vehicle(level_);
	EXPECT_EQ(level_.chars().size(), objects);
	EXPECT_TRUE(car->is_vacant_vehicle());
}
