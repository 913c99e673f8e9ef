/*
 * Builds point particle systems from short key strings, processes them against the fixture's owner
 * and looks at the dots they hold. A table of cases covers birth rate, life and colour, each with
 * its own fresh system and check function. Separate tests cover a spawn point set by script and
 * colours given as an expression. Births are often stopped after the first process, so that the
 * front dot is the one followed from then on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "objects/particle_fixture.hpp"
#include "objects/point_particle_system.hpp"

using object_type_fixture::failure_of;

// Point systems, processed directly.
namespace
{
typedef point_particle_system_factory::rgba rgba;

class PointParticlesGl : public ParticleFixture
{
public:
	particle_system_ptr make(const std::string &keys, bool face_right = true)
	{
		return ParticleFixture::make("point", keys, face_right);
	}
	static point_particle_system &point(const particle_system_ptr &p)
	{
		// The cast is unchecked, so p must be a system of the "point" kind, as this fixture's make
		// builds.
		return static_cast<point_particle_system &>(*p);
	}
	// The number of dots after each of n processes.
	std::vector<size_t> counts(const particle_system_ptr &p, int n)
	{
		std::vector<size_t> out;
		for(int i = 0; i != n; ++i) {
			p->process(*owner_);
			out.push_back(point(p).dots().size());
		}
		return out;
	}
	// At least one dot must be alive, since front() of an empty list is undefined.
	rgba first_color(const particle_system_ptr &p) { return point(p).color_of(point(p).dots().front()); }
};

TEST_F(PointParticlesGl, BirthLifeColoursAndPlacement)
{
	const rgba red_half = {{255, 0, 0, 128}}, blue = {{0, 0, 255, 255}};
	// The checks take the fixture as an argument because a plain lambda in the table has no access
	// to it. The one that captures by reference uses the two colours above, which outlive the
	// table.
	const struct {
		const char *what;
		std::string keys;
		std::function<void(PointParticlesGl &, const particle_system_ptr &)> check;
	} cases[] = {
	    {"rate 250", "generation_rate_millis: 250, time_to_live: 100",
	     [](PointParticlesGl &t, const particle_system_ptr &p) {
		     // Each process adds 250 thousandths of a dot, so the sum reaches 1000 at the fourth
		     // and eighth process.
		     EXPECT_EQ(t.counts(p, 8), (std::vector<size_t>{0, 0, 0, 1, 1, 1, 1, 2}));
	     }},
	    {"rate 2500", "generation_rate_millis: 2500, time_to_live: 100",
	     [](PointParticlesGl &t, const particle_system_ptr &p) {
		     // Each process adds 2.5 dots and the half is carried over, so the births are 2, 3, 2,
		     // 3.
		     EXPECT_EQ(t.counts(p, 4), (std::vector<size_t>{2, 5, 7, 10}));
	     }},
	    // Drawn in the cycle of birth only.
	    {"time to live 0", "generation_rate_millis: 1000",
	     [](PointParticlesGl &t, const particle_system_ptr &p) {
		     EXPECT_EQ(t.counts(p, 1), std::vector<size_t>{1});
		     p->set_value("generation_rate", variant(0));
		     EXPECT_EQ(t.counts(p, 1), std::vector<size_t>{0});
	     }},
	    {"colour list by life", "generation_rate_millis: 1000, time_to_live: 100, colors: ['ff000080', '0000ffff']",
	     [&](PointParticlesGl &t, const particle_system_ptr &p) {
		     t.counts(p, 1);
		     EXPECT_EQ(t.first_color(p), red_half);
		     p->set_value("generation_rate", variant(0));
		     for(int i = 0; i != 100; ++i) {
			     // With two colours the step is 100 / 1 = 100. The newborn dot has index 100 / 100
			     // = 1, the colour listed first; from life 99 down to 0 the index is 0, the colour
			     // listed last.
			     t.counts(p, 1);
			     EXPECT_EQ(t.first_color(p), blue) << i;
		     }
	     }},
	    {"six digits", "generation_rate_millis: 1000, time_to_live: 10, colors: ['ff0000', '000000ff']",
	     [](PointParticlesGl &t, const particle_system_ptr &p) {
		     t.counts(p, 1);
		     // The text is read as one number, so six digits leave the top byte, red, at 0 and
		     // each pair lands one component later: ff becomes green and alpha is 0.
		     EXPECT_EQ(t.first_color(p), (rgba{{0, 255, 0, 0}}));
	     }},
	    // Step 7 / 4 = 1: a newborn dot's index 7 is past the list; the colour
	    // listed first is used.
	    {"index past the list",
	     "generation_rate_millis: 1000, time_to_live: 7, colors: ['ff0000ff', '00ff00ff', "
	     "'0000ffff', '000000ff', 'ffffffff']",
	     [](PointParticlesGl &t, const particle_system_ptr &p) {
		     t.counts(p, 1);
		     EXPECT_EQ(t.first_color(p), (rgba{{255, 0, 0, 255}}));
	     }},
	    // Step 1 / 2 = 0.
	    {"step 0", "generation_rate_millis: 1000, time_to_live: 1, colors: ['ff0000ff', '00ff00ff', '0000ffff']",
	     [](PointParticlesGl &t, const particle_system_ptr &p) {
		     t.counts(p, 1);
		     EXPECT_EQ(t.first_color(p), (rgba{{255, 0, 0, 255}}));
	     }},
	    {"one colour", "generation_rate_millis: 1000, time_to_live: 5, green: 9, colors: ['ff0000ff']",
	     [](PointParticlesGl &t, const particle_system_ptr &p) {
		     t.counts(p, 1);
		     // A list of one colour is not used; the dot takes its colour from the separate
		     // component keys.
		     EXPECT_EQ(t.first_color(p), (rgba{{0, 9, 0, 255}}));
	     }},
	    {"red 300", "generation_rate_millis: 1000, red: 300",
	     [](PointParticlesGl &t, const particle_system_ptr &p) {
		     t.counts(p, 1);
		     // Components are bytes: 300 - 256 = 44.
		     EXPECT_EQ(point(p).dots().front().r, 44);
	     }},
	    {"alpha delta 251", "generation_rate_millis: 1000, time_to_live: 100, alpha_delta: 251",
	     [](PointParticlesGl &t, const particle_system_ptr &p) {
		     t.counts(p, 1);
		     p->set_value("generation_rate", variant(0));
		     std::vector<int> alphas;
		     for(int i = 0; i != 53; ++i) {
			     // The sum wraps at 256, so adding 251 acts as taking away 5: 255 + 251 = 506,
			     // which is 250. After 51 steps alpha is 0, and the next step gives 251.
			     alphas.push_back(point(p).dots().front().a);
			     t.counts(p, 1);
		     }
		     EXPECT_EQ(alphas[0], 255);
		     EXPECT_EQ(alphas[1], 250);
		     EXPECT_EQ(alphas[51], 0);
		     EXPECT_EQ(alphas[52], 251);
	     }},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		c.check(*this, make(c.keys));
	}
}

TEST_F(PointParticlesGl, ScriptedSpawnPointIgnoresFacing)
{
	for(const bool right : {true, false}) {
		const particle_system_ptr p = make("generation_rate_millis: 1000, velocity_x: 50", right);
		// The offset is added to the owner's x of 100 and gives 103 for both facings; neither it
		// nor the velocity is mirrored. The key can be set but reads back as null.
		p->set_value("pos_x", variant(3));
		EXPECT_TRUE(p->get_value("pos_x").is_null());
		counts(p, 1);
		const point_particle_system::dot &d = point(p).dots().front();
		EXPECT_EQ(d.x, 103 * 1024) << right;
		EXPECT_EQ(d.y, 200 * 1024) << right;
		EXPECT_EQ(d.velocity_x, 50) << right;
	}
}

TEST_F(PointParticlesGl, ColourExpressionElementsHaveFourParts)
{
	EXPECT_NE(
	    failure_of([&] { make("colors_expression: '[[1, 2, 3]]'"); }).find("UNEXPECTED colors_expression: [1, 2, 3]"),
	    std::string::npos);
	// A component out of range carries into its neighbour.
	const particle_system_ptr p =
	    make("generation_rate_millis: 1000, time_to_live: 4, colors_expression: '[[0, 0, 1, 256], [1, 2, 3, 4]]'");
	// The newborn dot has index 4 / 4 = 1, the colour listed first. Its alpha of 256 leaves 0 and
	// carries 1 into blue, making 1 + 1 = 2.
	counts(p, 1);
	EXPECT_EQ(first_color(p), (rgba{{0, 0, 2, 0}}));
}
} // namespace
