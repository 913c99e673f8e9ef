#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/gl_window.hpp"
#include "graphics/raster.hpp"
#include "objects/particle_fixture.hpp"

// Particle systems drawn into the test window (320 x 240, one unit a pixel)
// and read back. The sprites show cell 2 of frames/sheet.png, opaque
// throughout.
namespace
{
const uint32_t BLACK = 0xff000000u;

class ParticlePixelsGl : public ParticleFixture
{
protected:
	// The screen after drawing the system alone, with the checks every draw
	// must pass: one draw call, and the GL state the engine relies on back.
	std::vector<uint32_t> drawn(const particle_system_ptr &p)
	{
		gl_window::clear_frame();
		const unsigned long calls = graphics::draw_call_count();
		p->draw(rect(0, 0, gl_window::WIDTH, gl_window::HEIGHT), *owner_);
		EXPECT_EQ(graphics::draw_call_count() - calls, 1u);
		EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
		EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
		EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
		GLfloat color[4];
		glGetFloatv(GL_CURRENT_COLOR, color);
		EXPECT_EQ(std::vector<GLfloat>(color, color + 4), std::vector<GLfloat>(4, 1.0f));
		return gl_window::read_screen();
	}
	static bool lit(const std::vector<uint32_t> &s, int x, int y) { return s[x + y * gl_window::WIDTH] != BLACK; }
};

TEST_F(ParticlePixelsGl, SpritesRiseInAColumn)
{
	const particle_system_ptr p =
	    make("simple", "spawn_rate: 500, velocity_y: -2000, delta_a: 1, animation: {id: 'drop', image: "
	                   "'frames/sheet.png', rect: [0, 16, 15, 31]}");
	run(p, 40);
	const std::vector<uint32_t> s = drawn(p);
	// Born at the owner's (100, 200), 32 pixels square, 2 pixels higher a
	// cycle: a solid column from about y = 122 down to 231.
	for(int y = 130; y < 228; ++y) {
		EXPECT_TRUE(lit(s, 116, y)) << y;
	}
	for(int y = 0; y != gl_window::HEIGHT; ++y) {
		EXPECT_FALSE(lit(s, 98, y) || lit(s, 133, y)) << y;
	}
	EXPECT_FALSE(lit(s, 116, 110));
}

TEST_F(ParticlePixelsGl, WaterDotsStayInsideTheirArea)
{
	const particle_system_ptr p = make("water", "color: [255, 255, 255], repeat_period: 100, number_of_particles: 400");
	p->set_value("area", variant("100,100,299,199"));
	run(p, 3);
	const std::vector<uint32_t> s = drawn(p);
	int inside = 0, outside = 0, left_half = 0;
	for(int y = 0; y != gl_window::HEIGHT; ++y) {
		for(int x = 0; x != gl_window::WIDTH; ++x) {
			if(!lit(s, x, y)) {
				continue;
			}
			if(x >= 100 && x <= 299 && y >= 100 && y <= 199) {
				++inside;
				left_half += x < 200;
			} else {
				++outside;
			}
		}
	}
	EXPECT_EQ(outside, 0);
	// The tile repeats over both halves of the area.
	EXPECT_GT(left_half, 100);
	EXPECT_GT(inside - left_half, 100);
}

TEST_F(ParticlePixelsGl, RainFillsTheViewAndMoves)
{
	const particle_system_ptr single =
	    make("weather", "color: '255,255,255,255', repeat_period: 100, number_of_particles: 1, velocity_rand: 0");
	const std::vector<uint32_t> lines = drawn(single);
	// Vertical lines of 8 pixels, one in every 100 x 100 tile.
	int runs = 0;
	for(int x = 0; x != gl_window::WIDTH; ++x) {
		for(int y = 0; y != gl_window::HEIGHT; ++y) {
			if(lit(lines, x, y) && (y == 0 || !lit(lines, x, y - 1))) {
				int n = 0;
				while(y + n < gl_window::HEIGHT && lit(lines, x, y + n)) {
					++n;
				}
				if(y > 0 && y + n < gl_window::HEIGHT) {
					EXPECT_EQ(n, 8) << x << "," << y;
					EXPECT_FALSE(x > 0 && lit(lines, x - 1, y + 4));
					EXPECT_FALSE(x + 1 < gl_window::WIDTH && lit(lines, x + 1, y + 4));
					++runs;
				}
			}
		}
	}
	EXPECT_GE(runs, 4);

	const particle_system_ptr rain = make("weather", "color: '255,255,255,255', repeat_period: 100");
	const std::vector<uint32_t> before = drawn(rain);
	for(int by = 0; by != gl_window::HEIGHT; by += 40) {
		for(int bx = 0; bx != gl_window::WIDTH; bx += 40) {
			int n = 0;
			for(int y = by; y != by + 40; ++y) {
				for(int x = bx; x != bx + 40; ++x) {
					n += lit(before, x, y);
				}
			}
			EXPECT_GT(n, 0) << bx << "," << by;
		}
	}
	run(rain, 1);
	EXPECT_NE(drawn(rain), before);
}

TEST_F(ParticlePixelsGl, PointDotsLeaveTheCommonState)
{
	const particle_system_ptr p =
	    make("point", "generation_rate_millis: 1000, time_to_live: 10, red: 255, dot_rounded: true, dot_size: 3");
	run(p, 1);
	const std::vector<uint32_t> s = drawn(p);
	EXPECT_TRUE(lit(s, 100, 200));
	EXPECT_FALSE(glIsEnabled(GL_POINT_SMOOTH));
}
} // namespace
