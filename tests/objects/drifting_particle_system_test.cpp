/*
 * Checks how water and weather particles get their directions and speeds, how they wrap, and which
 * random source the effects use. Table cases make a system from its node, reach its tile through
 * tile_of, and look at the tile before and after property writes or process calls. The wrapping
 * arithmetic is also tried on a tile built by hand, where each step can be followed. The last
 * tests cover a refused repeat period and a run of four kinds of system that must not touch the
 * seeded generator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/random.hpp"
#include "objects/particle_fixture.hpp"
#include "objects/weather_particle_system.hpp"

using object_type_fixture::failure_of;

// Water and weather systems, made from their nodes and processed directly.
namespace
{
class DriftingParticlesGl : public ParticleFixture
{
public:
	// The dynamic cast tells water apart; anything else is taken for weather without a check, so
	// pass no other kind. The reference points into the system and lasts as long as it does.
	static const drifting_tile &tile_of(const particle_system_ptr &p)
	{
		if(const auto *w = dynamic_cast<const water_particle_system *>(p.get())) {
			return w->tile();
		}
		return static_cast<const weather_particle_system &>(*p).tile();
	}
};

TEST_F(DriftingParticlesGl, DirectionsSpeedsAndWrapping)
{
	const struct {
		const char *what, *type;
		std::string keys;
		std::function<void(DriftingParticlesGl &, const particle_system_ptr &)> check;
	} cases[] = {
	    {"water rises 5 to 7 a cycle", "water", "color: 'white'",
	     [](DriftingParticlesGl &t, const particle_system_ptr &p) {
		     const drifting_tile &tile = tile_of(p);
		     EXPECT_EQ(tile.direction_x, 0.0f);
		     EXPECT_EQ(tile.direction_y, -1.0f);
		     ASSERT_EQ(tile.particles.size(), 1500u);
		     for(const drifting_particle &q : tile.particles) {
			     EXPECT_TRUE(q.speed == 5 || q.speed == 6 || q.speed == 7) << q.speed;
		     }
		     // At 5 to 7 pixels a cycle, 200 cycles move each particle 1000 to 1400 pixels, so
		     // wrapping is sure to be exercised.
		     for(int i = 0; i != 200; ++i) {
			     p->process(*t.owner_);
		     }
		     for(const drifting_particle &q : tile.particles) {
			     EXPECT_TRUE(q.y >= -999 && q.y <= 0) << q.y;
		     }
	     }},
	    {"water turned by velocity_x", "water", "color: 'white'",
	     [](DriftingParticlesGl &, const particle_system_ptr &p) {
		     p->set_value("velocity_x", variant(5));
		     // Water splits the written 5 into a direction of 1 and a base speed of 5, and the
		     // property cannot be read back. Weather, in the next case, keeps the number itself as
		     // its direction.
		     EXPECT_EQ(tile_of(p).direction_x, 1.0f);
		     EXPECT_EQ(tile_of(p).direction_y, -1.0f);
		     EXPECT_EQ(tile_of(p).base_speed, 5.0f);
		     EXPECT_TRUE(p->get_value("velocity_x").is_null());
	     }},
	    {"weather falls", "weather", "color: '255,255,255,255'",
	     [](DriftingParticlesGl &, const particle_system_ptr &p) {
		     EXPECT_EQ(p->get_value("velocity_y"), variant(decimal::from_int(1)));
		     EXPECT_EQ(p->get_value("velocity_x"), variant(decimal::from_int(0)));
		     p->set_value("velocity_x", variant(2));
		     EXPECT_EQ(tile_of(p).direction_x, 2.0f);
		     EXPECT_EQ(tile_of(p).direction_y, 1.0f);
	     }},
	    // Nothing moves and nothing divides by zero.
	    {"still", "weather", "color: 'white', velocity_y: 0, velocity_rand: 0",
	     [](DriftingParticlesGl &t, const particle_system_ptr &p) {
		     EXPECT_EQ(tile_of(p).direction_x, 0.0f);
		     EXPECT_EQ(tile_of(p).direction_y, 0.0f);
		     // A copy, not a reference, because process changes the particles in place.
		     const drifting_particle before = tile_of(p).particles.front();
		     p->process(*t.owner_);
		     EXPECT_EQ(tile_of(p).particles.front().y, before.y);
	     }},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		c.check(*this, make(c.type, c.keys));
	}

	// A particle at y = 3 with speed 5 goes to -2, then -7; from -997 to -2.
	drifting_tile::values v{1, 1000, 0, -5, 0, 0, 0, 0, 0};
	drifting_tile tile(v);
	tile.particles = {{0, 3, 5}, {0, -997, 5}};
	tile.move(1000);
	EXPECT_EQ(tile.particles[0].y, -2);
	// -997 less 5 is -1002, which comes back by 1000 to -2.
	EXPECT_EQ(tile.particles[1].y, -2);
	tile.move(1000);
	// Negative positions stay negative: -7 is not turned into 993. This matches the range of -999
	// to 0 checked above.
	EXPECT_EQ(tile.particles[0].y, -7);

	const struct {
		int c, origin;
	} origins[] = {{-1000, -2000}, {-1, -1000}, {0, 0}, {999, 0}, {1500, 1000}};
	// The origin lies at or below the coordinate, but a negative exact multiple goes one tile
	// further: -1000 gives -2000, while -1 gives -1000 and 1500 gives 1000.
	for(const auto &o : origins) {
		EXPECT_EQ(drifting_tile::origin(o.c, 1000), o.origin) << o.c;
	}
}

TEST_F(DriftingParticlesGl, RepeatPeriodBelowOneFailsTheType)
{
	for(const char *type : {"water", "weather"}) {
		type_file("data/objects/rain.cfg", "rain",
		          std::string("particle_system: {id: 'r', type: '") + type + "', color: 'white', repeat_period: 0}");
		// Both rounds write the same path, so the loaded types must be dropped or the second round
		// would not read its own file.
		custom_object_type::invalidate_all_objects();
		EXPECT_NE(failure_of([] { custom_object_type::get("rain"); }).find("repeat_period must be at least 1"),
		          std::string::npos)
		    << type;
	}
}
} // namespace

// Effects draw from rand(): a thousand cycles of every kind leave the seeded
// generator of game logic where it was.
TEST_F(DriftingParticlesGl, EffectsLeaveTheSeededGeneratorAlone)
{
	// Seeding prints to the error stream; the capture keeps that out of the test output and its
	// text is thrown away.
	testing::internal::CaptureStderr();
	rng_set_seed(1234);
	testing::internal::GetCapturedStderr();
	// The systems are made after seeding, so random draws during construction would show up as
	// well. The random keys are set so that the effects do have something to draw.
	const particle_system_ptr systems[] = {
	    make("simple", "spawn_rate: 3000, spawn_rate_random: 500, max_x: 9, velocity_x_random: 50, "
	                   "velocity_magnitude: 10, velocity_rotate_random: 90, animation: {id: 's', image: "
	                   "'frames/sheet.png'}"),
	    make("point", "generation_rate_millis: 2000, time_to_live: 5, time_to_live_rand: 5, pos_x_rand: 4, "
	                  "red_rand: 9"),
	    make("water", "color: 'white', number_of_particles: 50"),
	    make("weather", "color: 'white', number_of_particles: 50"),
	};
	for(const particle_system_ptr &p : systems) {
		run(p, 1000);
	}
	EXPECT_EQ(rng_get_seed(), 1234u);
}
