/*
 * Builds simple particle systems from key strings, runs them cycle by cycle and checks what they
 * spawn, age, mirror and draw. Particles are born in generations stamped with the cycle of their
 * birth, and a generation leaves once its age reaches time_to_live. Rates and velocities are given
 * in thousandths. Tests change keys between runs to isolate a single generation or to provoke a
 * late failure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/gl_window.hpp"
#include "graphics/raster.hpp"
#include "objects/particle_fixture.hpp"
#include "objects/simple_particle_system.hpp"

using object_type_fixture::failure_of;

// Simple systems, processed and drawn directly. The animation has three 8 x 8
// frames of frames/sheet.png shown two cycles each.
namespace
{
class SimpleParticlesGl : public ParticleFixture
{
public:
	// The extra text is pasted in just before the closing brace, so it has to begin with a comma.
	// With the defaults one pass through the frames takes 3 * 2 = 6 cycles.
	static std::string animation(const std::string &extra = "", int duration = 2)
	{
		return "animation: {id: 'spark', image: 'frames/sheet.png', rect: [0, 0, 7, 7], frames: 3, duration: " +
		       std::to_string(duration) + extra + "}";
	}
	particle_system_ptr make(const std::string &keys, bool face_right = true)
	{
		return ParticleFixture::make("simple", keys, face_right);
	}
	static simple_particle_system &simple(const particle_system_ptr &p)
	{
		// The cast is unchecked, so p must be a system of the "simple" kind.
		return static_cast<simple_particle_system &>(*p);
	}
};

TEST_F(SimpleParticlesGl, SpawningAgeingAndEnding)
{
	typedef simple_particle_system_factory f;
	const struct {
		const char *what;
		std::string keys;
		std::function<void(SimpleParticlesGl &, const particle_system_ptr &)> check;
	} cases[] = {
	    {"rate 500: one every second cycle", "spawn_rate: 500, " + animation(),
	     [](SimpleParticlesGl &t, const particle_system_ptr &p) {
		     std::vector<size_t> counts;
		     for(int i = 0; i != 6; ++i) {
			     t.run(p, 1);
			     counts.push_back(simple(p).particles().size());
		     }
		     // Each cycle adds 500 thousandths of a particle, so one is born in cycles 2, 4 and 6.
		     EXPECT_EQ(counts, (std::vector<size_t>{0, 1, 1, 2, 2, 3}));
	     }},
	    {"rate 1: one every 1000 cycles", "time_to_live: 5000, " + animation(),
	     [](SimpleParticlesGl &t, const particle_system_ptr &p) {
		     // No spawn_rate is given and the default adds one thousandth per cycle: 999 cycles
		     // fall just short of a whole particle.
		     t.run(p, 999);
		     EXPECT_EQ(simple(p).particles().size(), 0u);
		     t.run(p, 1);
		     EXPECT_EQ(simple(p).particles().size(), 1u);
	     }},
	    {"negative rate", "spawn_rate: -5, " + animation(),
	     [](SimpleParticlesGl &t, const particle_system_ptr &p) {
		     // With a negative rate the system is not saved, spawns nothing and counts as
		     // destroyed after one cycle. The remainder goes below zero and keeps the -5.
		     EXPECT_FALSE(p->should_save());
		     t.run(p, 1);
		     EXPECT_EQ(simple(p).particles().size(), 0u);
		     EXPECT_EQ(simple(p).spawn_remainder(), -5);
		     EXPECT_TRUE(p->is_destroyed());
	     }},
	    {"pre-pump", "pre_pump_cycles: 10, system_time_to_live: 100, " + animation(),
	     [](SimpleParticlesGl &t, const particle_system_ptr &p) {
		     t.run(p, 1);
		     // The first run does the 10 pre-pump cycles and then its own: the cycle is 11 and the
		     // remaining life 100 - 11 = 89.
		     EXPECT_EQ(simple(p).cycle(), 11);
		     EXPECT_EQ(simple(p).parameter(f::SYSTEM_TIME_TO_LIVE), 89);
		     EXPECT_FALSE(p->is_destroyed());
	     }},
	    // The countdown reaches 0 inside the pre-pump: the system still ends.
	    {"life ends in the pre-pump", "pre_pump_cycles: 10, system_time_to_live: 5, " + animation(),
	     [](SimpleParticlesGl &t, const particle_system_ptr &p) {
		     t.run(p, 1);
		     EXPECT_TRUE(p->is_destroyed());
	     }},
	    {"generation of cycle 7", "spawn_rate: 0, " + animation(),
	     [](SimpleParticlesGl &t, const particle_system_ptr &p) {
		     t.run(p, 6);
		     p->set_value("spawn_rate", variant(1000));
		     t.run(p, 1);
		     // The rate is raised for cycle 7 alone, which leaves exactly one generation to
		     // follow.
		     p->set_value("spawn_rate", variant(0));
		     ASSERT_EQ(simple(p).generations().size(), 1u);
		     EXPECT_EQ(simple(p).generations().front().created, 7);
		     // No time_to_live is given and the default life is 50 cycles. In cycle 7 + 49 = 56
		     // the particle has age 49 and stays; in cycle 57 it reaches 50 and goes, together
		     // with its generation.
		     t.run(p, 49);
		     EXPECT_EQ(simple(p).particles().size(), 1u);
		     t.run(p, 1);
		     EXPECT_EQ(simple(p).cycle(), 57);
		     EXPECT_EQ(simple(p).particles().size(), 0u);
		     EXPECT_TRUE(simple(p).generations().empty());
	     }},
	    // A script lowers time_to_live below the oldest age: those leave at
	    // the next process.
	    {"time to live lowered", "spawn_rate: 1000, " + animation(),
	     [](SimpleParticlesGl &t, const particle_system_ptr &p) {
		     t.run(p, 10);
		     p->set_value("time_to_live", variant(3));
		     t.run(p, 1);
		     // In cycle 11 the generations of cycles 9, 10 and 11 have ages 2, 1 and 0 and stay.
		     // That of cycle 8 has age 3 and leaves with the older ones.
		     EXPECT_EQ(simple(p).particles().size(), 3u);
		     EXPECT_EQ(simple(p).generations().front().created, 9);
	     }},
	    {"polar velocity", "spawn_rate: 1000, velocity_magnitude: 1000, velocity_rotate: 90, " + animation(),
	     [](SimpleParticlesGl &t, const particle_system_ptr &p) {
		     t.run(p, 1);
		     const simple_particle_system::particle &q = simple(p).particles().front();
		     // An angle of 90 points along x. The small y part is no rounding noise: 0.000796 is
		     // the cosine of 1.57, which is 90 degrees with pi taken as 3.14.
		     EXPECT_NEAR(q.velocity_x, 0.999999, 1e-6);
		     EXPECT_NEAR(q.velocity_y, 0.000796, 1e-6);
	     }},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		c.check(*this, make(c.keys));
	}
}

TEST_F(SimpleParticlesGl, FacingLeftMirrorsBandVelocitiesAndQuads)
{
	// Facing right, the band from 2 to 6 lies at 102 to 106. Facing left, it is mirrored within
	// the owner's frame and lies at 126 to 130.
	for(const bool right : {true, false}) {
		SCOPED_TRACE(right);
		const particle_system_ptr p =
		    make("spawn_rate: 20000, min_x: 2, max_x: 6, velocity_x: 1000, " + animation(), right);
		// A rate of 20000 gives 20 particles in a single cycle, enough to probe the band.
		run(p, 1);
		const auto &particles = simple(p).particles();
		ASSERT_EQ(particles.size(), 20u);
		// The owner's frame is 32 pixels wide.
		const float low = right ? 102 : 100 + 32 - 6, high = low + 4;
		for(const auto &q : particles) {
			EXPECT_GE(q.x, low);
			EXPECT_LT(q.x, high);
			EXPECT_EQ(q.velocity_x, right ? 1.0f : -1.0f);
		}
		gl_window::clear_frame();
		p->draw(rect(0, 0, 320, 240), *owner_);
		const std::vector<float> &v = graphics::global_vertex_array();
		// Each particle adds 12 floats, an x and a y for six vertices, so v[4] is the x of vertex
		// 3.
		ASSERT_EQ(v.size(), 20u * 12);
		// Vertex 3 lies right of vertex 1 (the cell's width less its
		// transparent margins), or as far left when mirrored.
		EXPECT_FLOAT_EQ(v[4] - v[0], right ? 10.0f : -10.0f);
		// The cell's first 3 columns are transparent and drawn at double size, which gives the
		// margin of 6. The other 5 columns give the width of 10.
		EXPECT_FLOAT_EQ(v[0], particles.front().x + (right ? 6.0f : -6.0f));
	}
}

TEST_F(SimpleParticlesGl, FramesAndFading)
{
	const struct {
		std::string extra;
		int duration;
		std::vector<int> frames;
	} cases[] = {
	    {", loops: true, reverse: true", 2, {0, 0, 1, 1, 2, 2, 2, 2, 1, 1, 0, 0}},
	    {", reverse: true", 2, {0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}},
	    {", loops: true", 2, {0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2}},
	    // No duration: the first frame throughout, no division by zero.
	    {", loops: true", 0, std::vector<int>(12, 0)},
	    {"", -3, std::vector<int>(12, 0)},
	};
	// Reversing doubles the period when the animation loops: 6 cycles forward, then 6 back.
	// Without loops the last frame is held, so reverse changes nothing at these ages. A duration
	// of zero or less stays on frame 0.
	for(const auto &c : cases) {
		SCOPED_TRACE(c.extra + std::to_string(c.duration));
		const particle_system_ptr p = make("spawn_rate: 1000, " + animation(c.extra, c.duration));
		run(p, 1);
		const particle_animation &a = *simple(p).particles().front().anim;
		std::vector<int> frames;
		for(int age = 0; age != 12; ++age) {
			frames.push_back(a.frame_at(age));
		}
		EXPECT_EQ(frames, c.frames);
	}

	const struct {
		int age, alpha;
	} fades[] = {{0, 0}, {1, 251}, {50, 6}, {52, 0}, {60, 0}};
	// The values follow 256 - 5 * age: 251 at age 1 and 6 at age 50. At age 52 the result would be
	// -4 and is held at 0. At age 0 the 256 does not fit a byte and comes out as 0.
	for(const auto &c : fades) {
		EXPECT_EQ(simple_particle_system::fade_alpha(5, c.age), c.alpha) << c.age;
	}
}

TEST_F(SimpleParticlesGl, NoAnimationFailsAtTheFirstSpawn)
{
	// Building the system and running it without births both work; the missing animation matters
	// when a particle needs one.
	const particle_system_ptr p = make("spawn_rate: 0");
	run(p, 1);
	p->set_value("spawn_rate", variant(1000));
	const std::string failure = failure_of([&] { run(p, 1); });
	EXPECT_NE(failure.find("ASSERT GT FAILED"), std::string::npos) << failure;
	// The message quotes the asserted expression, so renaming that member changes the text
	// expected here.
	EXPECT_NE(failure.find("factory_.frames_.size()"), std::string::npos) << failure;
	EXPECT_NE(failure.find("0 <= 0"), std::string::npos) << failure;
}
} // namespace
