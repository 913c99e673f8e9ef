/*
 * Checks a circle light from document to pixels: how it is built and written back, how it takes
 * its centre from its owner, and what it draws. The light copies the centre of its fixed_owner
 * when built and again in process(), so a move of the owner shows only after a cycle. The drawing
 * test needs a GL window, which its fixture ensures before the body runs.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/gl_window.hpp"
#include "scenery/light.hpp"
#include "support/failure_message.hpp"
#include "values/json_parser.hpp"

namespace
{
struct fixed_owner : light_owner {
	point centre;
	point light_centre() const override { return centre; }
};

variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}
} // namespace

TEST(Light, DocumentsMakeCircleLightsOnly)
{
	fixed_owner owner;
	owner.centre = point(5, 6);
	const light_ptr l = light::create_light(owner, doc("{type: 'circle', radius: 40}"));
	GTEST_ASSERT_NE(l, nullptr);
	EXPECT_EQ(l->write(), doc("{type: 'circle', radius: 40}"));
	EXPECT_EQ(static_cast<const circle_light &>(*l).position(), point(5, 6));
	EXPECT_TRUE(l->get_value("radius").is_null());

	const light_ptr bare = light::create_light(owner, doc("{type: 'circle'}"));
	GTEST_ASSERT_NE(bare, nullptr);
	EXPECT_EQ(static_cast<const circle_light &>(*bare).radius(), 0);
	EXPECT_EQ(
	    static_cast<const circle_light &>(*light::create_light(owner, doc("{type: 'circle', radius: 7.9}"))).radius(),
	    7);
	// An unknown type is answered with null, while a missing type or a text for the radius raises.
	EXPECT_EQ(light::create_light(owner, doc("{type: 'square', radius: 40}")), nullptr);
	const assert_recover_scope recover;
	EXPECT_ANY_THROW(light::create_light(owner, doc("{radius: 40}")));
	EXPECT_ANY_THROW(light::create_light(owner, doc("{type: 'circle', radius: 'big'}")));
}

TEST(Light, FollowsItsOwnerUntilTheOwnerLetsGo)
{
	fixed_owner owner;
	const boost::intrusive_ptr<circle_light> l(new circle_light(owner, 10));
	owner.centre = point(30, 40);
	EXPECT_EQ(l->position(), point(0, 0));
	l->process();
	EXPECT_EQ(l->position(), point(30, 40));
	// Without an owner process() keeps the last centre, so (30, 40) stays although the owner moves
	// to (1, 1).
	l->set_owner(nullptr);
	owner.centre = point(1, 1);
	l->process();
	EXPECT_EQ(l->position(), point(30, 40));
}

class LightGl : public testing::Test
{
protected:
	void SetUp() override { gl_window::ensure(); }
};

// The disc in the colour at full alpha and the ring from it to nothing, on
// the 0.2-radian steps; the common state comes back.
TEST_F(LightGl, DiscAndRingInTheColour)
{
	fixed_owner owner;
	owner.centre = point(100, 100);
	const circle_light l(owner, 20);
	gl_window::clear_frame();
	// With blending off the centre pixel is the drawn colour itself, not a mix with the cleared
	// frame.
	glDisable(GL_BLEND);
	const unsigned char colour[4] = {10, 20, 30, 0};
	l.draw(rect(0, 0, 320, 240), colour);
	glEnable(GL_BLEND);

	const std::vector<float> &disc = circle_light::disc_vertices(), &ring = circle_light::ring_vertices();
	// A full turn takes 32 steps, 0 to 6.2 radians. The disc adds the centre and a repeat of the
	// first rim point, 32 + 2 = 34; the ring has two points a step and repeats the first pair, 32
	// * 2 + 2 = 66. A vertex is two floats, so disc[66] is the x of vertex 33.
	GTEST_ASSERT_EQ(disc.size(), 34u * 2);
	GTEST_ASSERT_EQ(ring.size(), 66u * 2);
	EXPECT_FLOAT_EQ(disc[0], 100);
	EXPECT_FLOAT_EQ(disc[2], 120);
	EXPECT_FLOAT_EQ(disc[4], 100 + 20 * std::cos(0.2f));
	EXPECT_FLOAT_EQ(disc[5], 100 + 20 * std::sin(0.2f));
	EXPECT_FLOAT_EQ(disc[66], disc[2]);
	EXPECT_FLOAT_EQ(ring[2], 100 + 84);
	EXPECT_FLOAT_EQ(ring[128], ring[0]);
	EXPECT_FLOAT_EQ(ring[130], ring[2]);

	const std::vector<uint32_t> s = gl_window::read_screen();
	EXPECT_EQ(s[100 + 100 * gl_window::WIDTH] & 0xffffff, 10u | 20u << 8 | 30u << 16);

	GLint shade = 0;
	glGetIntegerv(GL_SHADE_MODEL, &shade);
	EXPECT_EQ(shade, GL_FLAT);
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
	EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
	GLfloat c[4];
	glGetFloatv(GL_CURRENT_COLOR, c);
	EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{1, 1, 1, 1}));
}
