/*
 * Drives water through its documents, currents, areas, waves, underwater probes and drawing. The
 * water comes from parse() or add_rect(), and process() runs it against a test_level, whose ground
 * function decides which pixels are solid. The first process() finds the open stretches of an
 * area's top row; waves added later and the surface lines depend on them, so it matters when a
 * test calls it. The GL tests draw over white and read the pixels back.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/raster.hpp"
#include "scenery/water.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/json_parser.hpp"

namespace
{
// Red goes into the lowest byte, to match read_screen(): rgba(185, 185, 255) is 0xffffb9b9.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
	return r | g << 8 | b << 16 | a << 24;
}

// A level whose ground is given by a function; counts the pixels asked.
struct test_level : water::level_view {
	std::function<bool(int, int)> ground = [](int, int) { return false; };
	int cycle_ = 0;
	mutable int solid_calls = 0;
	bool solid(int x, int y) const override
	{
		++solid_calls;
		return ground(x, y);
	}
	int cycle() const override { return cycle_; }
};

water parse(const std::string &doc)
{
	return water(json::parse(doc));
}

const unsigned char BLUE[4] = {0, 0, 200, 50};

TEST(Water, ReadsAndWritesItsDocument)
{
	// The corners in a document are inclusive, so [0, 0, 99, 49] is 100 by 50. Missing colour
	// parts become 0 and a missing zorder 15.
	const water w = parse("{area: {rect: [0, 0, 99, 49], color: [70]}}");
	EXPECT_EQ(w.zorder(), 15);
	GTEST_ASSERT_EQ(w.areas().size(), 1u);
	EXPECT_EQ(w.areas()[0].bounds, rect(0, 0, 100, 50));
	const unsigned char *c = w.areas()[0].colour;
	EXPECT_EQ(std::vector<int>(c, c + 4), (std::vector<int>{70, 0, 0, 0}));
	// A lone area is written as a map of its own, not as a list of one.
	EXPECT_EQ(w.write().write_json(false),
	          "{\"area\":{\"color\":[70,0,0,0],\"object\":null,\"rect\":[0,0,99,49]},\"zorder\":15}");

	// Colour parts keep their low byte: 300 becomes 300 - 256 = 44 and -1 becomes 255; a fifth
	// part is dropped.
	const water two = parse("{zorder: 7.9, area: [{rect: [1, 2, 3, 4], color: [300, -1, 5, 6, 7], object: 'pond'},"
	                        "{rect: [10, 10, 19, 19], color: [1, 2, 3, 4]}]}");
	EXPECT_EQ(two.zorder(), 7);
	GTEST_ASSERT_EQ(two.areas().size(), 2u);
	const unsigned char *c2 = two.areas()[0].colour;
	EXPECT_EQ(std::vector<int>(c2, c2 + 4), (std::vector<int>{44, 255, 5, 6}));
	EXPECT_EQ(two.areas()[0].object.as_string(), "pond");
	// Read back, the document is the same.
	EXPECT_EQ(water(two.write()).write().write_json(false), two.write().write_json(false));
	EXPECT_EQ(two.write()["area"].num_elements(), 2);
}

TEST(Water, CurrentsSurviveWriting)
{
	const water w = parse("{current_x_formula: 'x * 2', current_y_formula: '-3'}");
	const water again(w.write());
	const boost::intrusive_ptr<game_logic::map_formula_callable> obj(new game_logic::map_formula_callable);
	obj->add("x", variant(5));
	int vx = 1, vy = 1;
	// The current is added to the velocity already there: 1 + 5 * 2 = 11 and 1 - 3 = -2.
	again.get_current(*obj, &vx, &vy);
	EXPECT_EQ(vx, 11);
	EXPECT_EQ(vy, -2);
	EXPECT_EQ(w.write()["current_x_formula"].as_string(), "x * 2");
}

TEST(Water, CurrentFollowsTheNumberRules)
{
	struct row {
		const char *formula;
		int added;
	};
	// Null adds nothing, true counts as 1, and fractions are cut toward zero, so -2.9 adds -2 and
	// not -3.
	const row rows[] = {{"null", 0}, {"true", 1}, {"2.9", 2}, {"-2.9", -2}, {"x", 4}};
	for(const row &r : rows) {
		const water w = parse(std::string("{current_x_formula: '") + r.formula + "'}");
		const boost::intrusive_ptr<game_logic::map_formula_callable> obj(new game_logic::map_formula_callable);
		obj->add("x", variant(4));
		int vx = 10, vy = 10;
		w.get_current(*obj, &vx, &vy);
		EXPECT_EQ(vx, 10 + r.added) << r.formula;
		EXPECT_EQ(vy, 10) << r.formula;
		// Both velocity pointers may be null.
		w.get_current(*obj, nullptr, nullptr);
	}
	const water text = parse("{current_y_formula: \"'fast'\"}");
	const boost::intrusive_ptr<game_logic::map_formula_callable> obj(new game_logic::map_formula_callable);
	int vx = 0, vy = 0;
	const assert_recover_scope recover;
	EXPECT_ANY_THROW(text.get_current(*obj, &vx, &vy));
	EXPECT_EQ(vx, 0);
}

TEST(Water, MalformedDocumentsRaise)
{
	const char *docs[] = {
	    "{area: {rect: 'big', color: [1]}}",
	    "{area: {rect: [0, 0, 9, 9], color: 7}}",
	    "{area: {color: [1]}}",
	    "{current_x_formula: '(1 +'}",
	};
	for(const char *doc : docs) {
		const assert_recover_scope recover;
		EXPECT_ANY_THROW(parse(doc)) << doc;
	}
}

TEST(Water, AddAndDeleteAreas)
{
	water w;
	// add_rect() traces to stderr, giving the right and bottom edges instead of the size: x 5 and
	// width 10 print as 15.
	testing::internal::CaptureStderr();
	w.add_rect(rect(0, 0, 10, 10), BLUE, variant());
	w.add_rect(rect(5, 5, 10, 10), BLUE, variant(3));
	w.add_rect(rect(0, 0, 10, 10), BLUE, variant());
	const std::string trace = testing::internal::GetCapturedStderr();
	EXPECT_NE(trace.find("ADD WATER: rect(5, 5, 15, 15)\n"), std::string::npos) << trace;
	GTEST_ASSERT_EQ(w.areas().size(), 3u);

	// delete_rect() wants the exact rect, so one shifted by a pixel removes nothing; a match
	// removes its duplicates too, here the first and third areas.
	w.delete_rect(rect(1, 0, 10, 10));
	EXPECT_EQ(w.areas().size(), 3u);
	w.delete_rect(rect(0, 0, 10, 10));
	GTEST_ASSERT_EQ(w.areas().size(), 1u);
	EXPECT_EQ(w.areas()[0].object.as_int(), 3);
}

TEST(Water, SurfaceSegmentsAreFoundOnce)
{
	test_level lvl;
	water w;
	w.add_rect(rect(0, 100, 40, 50), BLUE, variant());
	// A single open pixel in the last column makes no stretch.
	w.add_rect(rect(200, 100, 4, 10), BLUE, variant());
	// The first area spans x 0 to 39, with solid ground at 10 to 19. A stretch ends at the first
	// solid pixel, hence {0, 10}, but the last one ends at the final column, 39 and not 40. In the
	// second area only x 203 is open, so its stretch would start and end there.
	lvl.ground = [](int x, int y) { return (y == 100 && x >= 10 && x < 20) || (x >= 200 && x < 203); };
	w.process(lvl);
	typedef std::vector<std::pair<int, int>> segments;
	EXPECT_EQ(w.areas()[0].surface_segments, (segments{{0, 10}, {20, 39}}));
	EXPECT_EQ(w.areas()[1].surface_segments, (segments{}));
	EXPECT_TRUE(w.areas()[0].segments_computed);

	// The stretches are kept after the first cycle: the next process() asks for no pixel, although
	// the ground has become solid.
	const int asked = lvl.solid_calls;
	lvl.ground = [](int, int) { return true; };
	w.process(lvl);
	EXPECT_EQ(lvl.solid_calls, asked);
	EXPECT_EQ(w.areas()[0].surface_segments.size(), 2u);
}

TEST(Water, WavesMoveBounceAndFade)
{
	test_level lvl;
	lvl.ground = [](int x, int) { return x >= 10 && x < 20; };
	water w;
	w.add_rect(rect(0, 0, 40, 50), BLUE, variant());
	// Before the first cycle there are no segments: the whole top row.
	w.add_wave(point(30, 5), 1, 10, 100, 0, 0);
	EXPECT_EQ(w.areas()[0].waves[0].left, 0);
	EXPECT_EQ(w.areas()[0].waves[0].right, 40);
	w.process(lvl);
	// x 25 lies in the stretch {20, 39}, which becomes the wave's bounds. The final -1 takes its
	// length from 10 to 1 in nine cycles, so it outlives the loop below, and to 0 in the tenth.
	w.add_wave(point(25, 5), -2, 10, 10, 0, -1);
	w.add_wave(point(500, 5), 1, 10, 10, 0, 0); // in no area
	GTEST_ASSERT_EQ(w.areas()[0].waves.size(), 2u);
	EXPECT_EQ(w.areas()[0].waves[1].left, 20);
	EXPECT_EQ(w.areas()[0].waves[1].right, 39);

	// The height-10 wave outlives its 747th cycle and is gone in the 748th;
	// the length-10 one shrinking by 1 (added a cycle later) in its 10th.
	for(int cycle = 2; cycle <= 10; ++cycle) {
		w.process(lvl);
	}
	EXPECT_EQ(w.areas()[0].waves.size(), 2u);
	w.process(lvl);
	GTEST_ASSERT_EQ(w.areas()[0].waves.size(), 1u);
	for(int cycle = 12; cycle <= 747; ++cycle) {
		w.process(lvl);
	}
	EXPECT_EQ(w.areas()[0].waves.size(), 1u);
	w.process(lvl);
	EXPECT_TRUE(w.areas()[0].waves.empty());

	// Turning back at the left bound without being moved inside.
	water bounce;
	bounce.add_rect(rect(0, 0, 40, 50), BLUE, variant());
	bounce.process(lvl);
	bounce.add_wave(point(5, 5), -2, 10, 10, 0, 0);
	// With the bound raised to 4, the step from 5 to 5 - 2 = 3 crosses it: the velocity turns to
	// 2, but the wave stays at 3, outside the bound.
	const_cast<water::wave &>(bounce.areas()[0].waves[0]).left = 4;
	bounce.process(lvl);
	EXPECT_DOUBLE_EQ(bounce.areas()[0].waves[0].xpos, 3);
	EXPECT_DOUBLE_EQ(bounce.areas()[0].waves[0].xvelocity, 2);
}

TEST(Water, UnderwaterProbesAboveTheBottomEdge)
{
	water w;
	w.add_rect(rect(0, 0, 20, 20), BLUE, variant("first"));
	w.add_rect(rect(0, 100, 50, 50), BLUE, variant("second"));
	struct row {
		rect probe_rect;
		bool under;
		const char *object;
	};
	// The point probed is midway across the rect and 20 above its bottom: rect(0, 0, 10, 30) gives
	// x (0 + 10) / 2 = 5 and y 30 - 20 = 10.
	const row rows[] = {
	    {rect(0, 0, 10, 30), true, "first"},      // probes (5, 10)
	    {rect(0, 80, 10, 40), true, "second"},    // bottom 20 below the top row: probes (5, 100)
	    {rect(0, 79, 10, 40), false, ""},         // probes (5, 99)
	    {rect(45, 100, 20, 40), false, ""},       // probes (55, 120)
	    {rect(-10, 100, 19, 40), true, "second"}, // probes (-1 / 2 = 0, 120)
	};
	for(const row &r : rows) {
		// Start values that no area has, to show that a miss leaves both outputs as they were.
		rect area(1, 1, 1, 1);
		variant object("untouched");
		EXPECT_EQ(w.is_underwater(r.probe_rect, &area, &object), r.under) << r.probe_rect;
		if(r.under) {
			EXPECT_EQ(object.as_string(), r.object) << r.probe_rect;
		} else {
			EXPECT_EQ(area, rect(1, 1, 1, 1));
			EXPECT_EQ(object.as_string(), "untouched");
		}
	}
	EXPECT_TRUE(w.is_underwater(rect(0, 0, 10, 30)));
}

class WaterGl : public ::testing::Test
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		// The tests index the screen with rows of 800 pixels, so they depend on this mode.
		GTEST_ASSERT_TRUE(gl_window::set_mode(800, 600));
		// The drawable takes its new size at the next swap.
		SDL_GL_SwapBuffers();
	}
	void TearDown() override { gl_window::set_mode(gl_window::WIDTH, gl_window::HEIGHT); }

	// White shows what an area takes away: 255 - 70 = 185. draw() returns false when there are no
	// areas.
	static std::vector<uint32_t> draw_over_white(const water &w)
	{
		gl_window::clear_frame();
		glClearColor(1, 1, 1, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		w.begin_drawing();
		EXPECT_EQ(w.draw(0, 0, 800, 600), !w.areas().empty());
		return gl_window::read_screen();
	}
};

TEST_F(WaterGl, BodySubtractsItsColourUnderTheSurfaceLine)
{
	// Rows 300 to 599 are water; red and green lose 70 each and blue loses nothing.
	const water w = parse("{area: {rect: [0, 300, 799, 599], color: [70, 70, 0, 0]}}");
	test_level lvl;
	const_cast<water &>(w).process(lvl);
	const unsigned long calls = graphics::draw_call_count();
	const std::vector<uint32_t> screen = draw_over_white(w);
	// The body and the two lines of the one surface segment.
	EXPECT_EQ(graphics::draw_call_count() - calls, 3u);
	auto at = [&](int x, int y) { return screen[x + y * 800]; };
	for(int y : {305, 399, 400, 450, 599}) {
		for(int x : {0, 400, 799}) {
			EXPECT_EQ(at(x, y), rgba(185, 185, 255)) << x << "," << y;
		}
	}
	EXPECT_EQ(at(400, 298), rgba(255, 255, 255));
	EXPECT_EQ(at(400, 300), rgba(255, 255, 255)); // the surface line
	EXPECT_NE(at(400, 302), rgba(185, 185, 255)); // the tinted line under it

	// GL state is back to the common one.
	GLint equation = 0, shade = 0;
	// A subtractive blend equation left in place would make later drawing subtract as well.
	glGetIntegerv(GL_BLEND_EQUATION, &equation);
	glGetIntegerv(GL_SHADE_MODEL, &shade);
	EXPECT_EQ(equation, GL_FUNC_ADD);
	EXPECT_EQ(shade, GL_FLAT);
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
	EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
}

TEST_F(WaterGl, ShallowAreaStaysInsideItsRect)
{
	const water w = parse("{area: {rect: [100, 100, 199, 149], color: [70, 70, 0, 0]}}");
	const std::vector<uint32_t> screen = draw_over_white(w);
	// The inclusive corner makes row 149 the last tinted one; row 150 is white already.
	EXPECT_EQ(screen[150 + 120 * 800], rgba(185, 185, 255));
	EXPECT_EQ(screen[150 + 149 * 800], rgba(185, 185, 255));
	EXPECT_EQ(screen[150 + 150 * 800], rgba(255, 255, 255));
	EXPECT_EQ(screen[150 + 199 * 800], rgba(255, 255, 255));
	// No segments before the first cycle: no surface line.
	EXPECT_EQ(screen[150 + 100 * 800], rgba(185, 185, 255));

	const water none;
	EXPECT_EQ(draw_over_white(none)[150 + 120 * 800], rgba(255, 255, 255));
}
} // namespace
