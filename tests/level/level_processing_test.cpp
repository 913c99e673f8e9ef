#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/custom_object.hpp"
#include "objects/object_type_fixture.hpp"
#include "scenery/current_generators.hpp"
#include "support/fixture_level.hpp"

// The current on an object: the water's, divided by the object's mass, then
// every other active object's generator in order, each given the velocity
// with the change so far.
namespace
{
// Remembers the velocities it is given and adds one to x.
class recording_generator : public current_generator
{
public:
	void generate(int, int, int, int, int, int *velocity_x, int *velocity_y) const override
	{
		seen.push_back(*velocity_x);
		seen.push_back(*velocity_y);
		++*velocity_x;
	}
	mutable std::vector<int> seen;
};

class LevelCurrentsGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		type_file("data/objects/swimmer.cfg", "swimmer", "mass: 2");
		level_->add_water(rect(0, 0, 800, 600));
	}
	custom_object_ptr make(int x, int y)
	{
		const custom_object_ptr obj(new custom_object("swimmer", x, y, true));
		level_->add_character(obj);
		return obj;
	}

	boost::intrusive_ptr<test_support::fixture_level> level_{new test_support::fixture_level(
	    rect(0, 0, 800, 600), "water: {area: {rect: [0, 0, 799, 599], color: [0, 0, 0, 0]}, current_x_formula: '10'}")};
};
} // namespace

TEST_F(LevelCurrentsGl, GeneratorsOfOtherObjectsAddInOrder)
{
	const custom_object_ptr source = make(100, 100), target = make(130, 100), last = make(500, 500);
	const boost::intrusive_ptr<recording_generator> own(new recording_generator), later(new recording_generator);
	source->set_value("current_generator", variant(new radial_current_generator(100, 50)));
	target->set_value("current_generator", variant(own.get()));
	last->set_value("current_generator", variant(later.get()));
	level_->set_active_chars(std::vector<entity_ptr>{source, target, last});
	GTEST_ASSERT_TRUE(level_->is_underwater(target->body_rect()));

	// Water 10 / mass 2, then 40 from 30 pixels off a radius of 50, which the
	// later generator sees before it adds its one.
	int vx = 0, vy = 0;
	testing::internal::CaptureStderr();
	level_->get_current(*target, &vx, &vy);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("DO_CURRENT: "), std::string::npos);
	EXPECT_EQ(vx, 46);
	EXPECT_EQ(vy, 0);
	EXPECT_EQ(later->seen, (std::vector<int>{45, 0}));
	EXPECT_TRUE(own->seen.empty());

	// Any other value detaches.
	source->set_value("current_generator", variant(5));
	vx = 0;
	level_->get_current(*target, &vx, &vy);
	EXPECT_EQ(vx, 6);
}
