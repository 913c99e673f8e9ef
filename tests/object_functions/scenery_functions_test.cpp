/*
 * Runs the script functions for water, waves, currents, lights and particles and checks the
 * results. The water and particle functions are commands: they are executed on an object and read
 * back from the level or from that object. The current and light functions return values, which
 * are cast to the class they should be. A level starts without water, so the order of commands
 * matters: a wave needs an area that an earlier command added.
 */
#include <gtest/gtest.h>

#include <string>

#include "object_function_test_support.hpp"
#include "objects/custom_object.hpp"
#include "objects/reload_fixture.hpp"
#include "scenery/current_generators.hpp"
#include "scenery/light.hpp"
#include "scenery/water.hpp"

namespace
{
using namespace object_function_test;

class SceneryFunctions : public ObjectScript
{
protected:
	// Callers need exactly one area in the level. The checks are non-fatal because GoogleTest's
	// fatal ones work only in functions returning void. The reference points into the level's own
	// container, so it should not be kept across commands that add or remove areas.
	const water::area &only_area()
	{
		EXPECT_TRUE(level_.get_water());
		EXPECT_EQ(level_.get_water()->areas().size(), 1u);
		return level_.get_water()->areas().front();
	}
};

TEST(SceneryFunctionsHelp, EachFunctionHasItsHelpText)
{
	const auto &help = game_logic::get_function_helpstrings("custom_object");
	for(const char *start : {"add_water(int x1, int y1, int x2, int y2, (optional)[r,g,b,a]=[70,0,0,50]): adds "
	                         "water of the given color in the given rectangle.",
	                         "remove_water(int x1, int y1, int x2, int y2): removes water that has the given "
	                         "rectangular area.",
	                         "add_wave(int x, int y, int xvelocity, int height, int length, int delta_height, int "
	                         "delta_length): will add a wave",
	                         "rect_current(int x, int y, int w, int h, int xvelocity, int yvelocity, int strength) -> "
	                         "current generator object: creates",
	                         "radial_current(int intensity, int radius) -> current object: creates a current "
	                         "generator with the given intensity and radius",
	                         "circle_light(object, radius): creates a circle of light with the given radius",
	                         "add_particles(string id): adds the particle system with the given id to the object"}) {
		bool found = false;
		for(const std::string &text : help) {
			// With a start position of 0, rfind can match only at the beginning, so this is a
			// prefix test. The help text after the listed part may change freely.
			found = found || text.rfind(start, 0) == 0;
		}
		EXPECT_TRUE(found) << start;
	}
}

TEST_F(SceneryFunctions, AddWaterAreasAndColours)
{
	// Corners are inclusive and may come in either order: 0 to 99 is 100 wide. In the last case
	// 1.9 becomes 1 and null becomes 0, so 1 to 10 is 10 wide and 0 to 10 is 11 high. A short
	// colour list keeps the defaults for the rest, entries after the fourth are ignored, and 257
	// wraps to 1 in its byte.
	const struct {
		const char *formula;
		rect area;
		int color[4];
	} cases[] = {
	    {"add_water(0, 0, 99, 49)", rect(0, 0, 100, 50), {70, 0, 0, 50}},
	    {"add_water(99, 49, 0, 0)", rect(0, 0, 100, 50), {70, 0, 0, 50}},
	    {"add_water(0, 0, 99, 49, [0, 0, 255])", rect(0, 0, 100, 50), {0, 0, 255, 50}},
	    {"add_water(0, 0, 99, 49, [256 + 1, 2, 3, 4, 5])", rect(0, 0, 100, 50), {1, 2, 3, 4}},
	    {"add_water(1.9, null, 10, 10, [])", rect(1, 0, 10, 11), {70, 0, 0, 50}},
	};
	for(const auto &c : cases) {
		// Starts each case with empty water; areas left from the case before would break the
		// single-area check in only_area.
		level_.get_or_create_water() = water();
		testing::internal::CaptureStderr();
		run_commands(c.formula);
		EXPECT_NE(testing::internal::GetCapturedStderr().find("ADD WATER: "), std::string::npos);
		const water::area &a = only_area();
		EXPECT_EQ(a.bounds, c.area) << c.formula;
		for(int n = 0; n != 4; ++n) {
			EXPECT_EQ(a.colour[n], c.color[n]) << c.formula << " component " << n;
		}
		// The area remembers the object that ran the command.
		EXPECT_EQ(a.object.as_callable(), obj_.get()) << c.formula;
	}
	EXPECT_NE(failure("add_water(0, 0, 99, 49, 'blue')")
	              .find("MUST PROVIDE COLOR LIST AS FOURTH ARGUMENT TO add_water(), found: "),
	          std::string::npos);
	EXPECT_NE(failure("add_water(0, 0, 'x', 49)").find("but found string"), std::string::npos);
}

TEST_F(SceneryFunctions, RemoveWaterTakesExactCornersOnly)
{
	EXPECT_FALSE(level_.get_water());
	// Removing from a level without water leaves it with empty water.
	run_commands("remove_water(0, 0, 9, 9)");
	GTEST_ASSERT_TRUE(level_.get_water());
	EXPECT_TRUE(level_.get_water()->areas().empty());

	testing::internal::CaptureStderr();
	run_commands("[add_water(0, 0, 99, 49), add_water(10, 10, 20, 20)]");
	testing::internal::GetCapturedStderr();
	// Overlap is not enough. These rectangles come out as 100 by 51 and 99 by 50, and neither
	// equals the stored 100 by 50, so both areas stay.
	run_commands("[remove_water(0, 0, 99, 50), remove_water(1, 0, 99, 49)]");
	EXPECT_EQ(level_.get_water()->areas().size(), 2u);
	// Swapped corners are put in order just as add_water does, so this matches the first area. The
	// one left spans 10 to 20 both ways, which is 11 by 11.
	run_commands("remove_water(99, 49, 0, 0)");
	EXPECT_EQ(only_area().bounds, rect(10, 10, 11, 11));
}

TEST_F(SceneryFunctions, AddWaveScalesItsArgumentsAndNeedsWater)
{
	testing::internal::CaptureStderr();
	// Without water the command does nothing at all: it prints no line and, unlike remove_water,
	// creates no empty water.
	run_commands("add_wave(10, 10, 1000, 2000, 5000, 0, 0)");
	EXPECT_EQ(testing::internal::GetCapturedStderr().find("EXECUTE ADD WAVE..."), std::string::npos);
	EXPECT_FALSE(level_.get_water());

	testing::internal::CaptureStderr();
	// The list is executed in order, so the water exists when the wave is added. The wave's last
	// five arguments are thousandths: 1000 becomes 1.0, -1500 becomes -1.5 and 250 becomes 0.25.
	// The position 10, 10 lies inside the area, which covers y from 5 to 40.
	run_commands("[add_water(0, 5, 63, 40), add_wave(10, 10, 1000, 2000, 5000, -1500, 250)]");
	EXPECT_NE(testing::internal::GetCapturedStderr().find("EXECUTE ADD WAVE...\n"), std::string::npos);
	const water::area &a = only_area();
	GTEST_ASSERT_EQ(a.waves.size(), 1u);
	const water::wave &w = a.waves.front();
	EXPECT_DOUBLE_EQ(w.xvelocity, 1.0);
	EXPECT_DOUBLE_EQ(w.height, 2.0);
	EXPECT_DOUBLE_EQ(w.length, 5.0);
	EXPECT_DOUBLE_EQ(w.delta_height, -1.5);
	EXPECT_DOUBLE_EQ(w.delta_length, 0.25);
	// Outside every area: no wave.
	testing::internal::CaptureStderr();
	// The y of 60 is below the area's last row, 40, so the wave is dropped and the count stays at
	// 1.
	run_commands("add_wave(10, 60, 1000, 2000, 5000, 0, 0)");
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(only_area().waves.size(), 1u);
}

TEST_F(SceneryFunctions, CurrentsKeepTheirParameters)
{
	// A negative width is stored as given; unlike water corners, the rectangle is not put in
	// order. The strength 7.9 is cut to 7.
	const variant r = run("rect_current(10, 20, -30, 40, 5, -6, 7.9)");
	// The cast gives null if the formula returned something else, and the fatal check then stops
	// the test before the pointer is used.
	const auto *rc = dynamic_cast<const rect_current_generator *>(r.as_callable());
	GTEST_ASSERT_TRUE(rc);
	EXPECT_EQ(rc->area(), rect(10, 20, -30, 40));
	EXPECT_EQ(rc->xvelocity(), 5);
	EXPECT_EQ(rc->yvelocity(), -6);
	EXPECT_EQ(rc->strength(), 7);
	// A boolean passes as a number here, so true becomes a radius of 1.
	const variant c = run("radial_current(300, true)");
	const auto *radial = dynamic_cast<const radial_current_generator *>(c.as_callable());
	GTEST_ASSERT_TRUE(radial);
	EXPECT_EQ(radial->intensity(), 300);
	EXPECT_EQ(radial->radius(), 1);
	EXPECT_NE(failure("radial_current('a', 1)").find("but found string"), std::string::npos);
}

TEST_F(SceneryFunctions, CircleLightWantsAGameObject)
{
	// Null gets past the check for an object and fails only when it is converted to a game object.
	// The number 5 below is refused earlier, with a different message.
	EXPECT_EQ(failure("circle_light(null, 50)").rfind("could not convert type\n", 0), 0u);
	// A plain entity is no game object.
	obj_->values["other"] = variant(other_.get());
	EXPECT_EQ(failure("circle_light(other, 50)").rfind("could not convert type\n", 0), 0u);
	EXPECT_NE(failure("circle_light(5, 50)").find("expected object but found int"), std::string::npos);
}

// Used where a real custom object is needed: particle systems belong to its type, and circle_light
// accepts nothing else.
class SceneryFunctionsGl : public ReloadFixture
{
protected:
	void SetUp() override
	{
		ReloadFixture::SetUp();
		// The slot holds a plain pointer to a member of this fixture, so TearDown must clear it
		// before the level is destroyed; otherwise the next user would follow a dangling pointer.
		current_level_slot() = static_cast<level_view *>(&level_);
		obj_ = make("creature");
	}
	void TearDown() override
	{
		current_level_slot() = nullptr;
		ReloadFixture::TearDown();
	}
	void run_commands(const std::string &text) { obj_->execute_command(compile(text)->execute(*obj_)); }

	test_support::fixture_level level_{rect(0, 0, 64, 64)};
	custom_object_ptr obj_;
};

TEST_F(SceneryFunctionsGl, AddParticlesStoresAndReplacesByKey)
{
	// A single argument is both key and type. With two, the first is the key and the second the
	// type, so one type can run several times on the same object.
	run_commands("[add_particles('sparks'), add_particles('a', 'sparks')]");
	// A reference, so the checks further down see later commands without fetching the map again.
	const auto &systems = obj_->particle_systems();
	GTEST_ASSERT_EQ(systems.size(), 2u);
	// A copy of the pointer, not a reference into the map, so it still names the old system after
	// the entry is replaced.
	const particle_system_ptr first_a = systems.at("a");
	EXPECT_NE(systems.at("sparks"), first_a);
	run_commands("add_particles('a', 'sparks')");
	EXPECT_EQ(systems.size(), 2u);
	EXPECT_NE(systems.at("a"), first_a);
	EXPECT_NE(object_function_test::failure_of([&] {
		          run_commands("add_particles('smoke')");
	          }).find("Unknown particle system type in creature: smoke"),
	          std::string::npos);

	const variant light = compile("circle_light(me, 50)")->execute(*obj_);
	const auto *l = dynamic_cast<const ::light *>(light.as_callable());
	GTEST_ASSERT_TRUE(l);
	// The radius is read through the light's saved form.
	EXPECT_EQ(l->write()["radius"], variant(50));
}
} // namespace
