/*
 * Tests the script functions that ask about or change the level's geometry: solid areas,
 * collisions, tiles, rotated corners and the scrolling camera. Formulas run on me_, an object kept
 * out of the way, and other objects reach them through its variables. The level has its floor at
 * row 400 and a block in the air, and the expected results are worked out from those. Debug
 * rectangles and camera frames end up in a recording host instead of on the screen.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "graphics/rectangle_rotation.hpp"
#include "object_functions/level_geometry_functions.hpp"
#include "object_functions/object_level_fixture.hpp"
#include "objects/collision_utils.hpp"
#include "support/recording_scene_host.hpp"
#include "tiles/level_object.hpp"
#include "values/json_parser.hpp"

namespace
{
using object_level_fixture::log_of;
typedef std::vector<std::string> texts;

class LevelGeometryFunctionsGl : public ObjectLevelFixture
{
protected:
	void SetUp() override
	{
		ObjectLevelFixture::SetUp();
		// Both handlers write to the log, so a test can tell an object that died from one whose
		// placing failed.
		type("kid", "on_die: \"add(vars.log, ['die'])\", on_add_object_fail: \"add(vars.log, ['fail'])\"");
		// Has a body area covering its whole frame, which the collision test needs.
		type("touchy", "on_die: \"add(vars.log, ['die'])\"", "",
		     "{id: 'normal', image: 'gui_64x64.png', rect: [0, 0, 39, 29], body_area: 'all'}");
		// A block in the air: rows 100..119 of x 200..299.
		level_->set_solid(rect(200, 100, 100, 20), surface_info());
		me_ = make("kid", 500, 100);
	}
	bool truth(const std::string &formula) { return eval(me_, formula).as_bool(); }

	custom_object_ptr me_;
	test_support::recording_scene_host host_;
	// Refers to host_'s own list and has to stay declared after it.
	std::vector<rect> &debug_rects_ = host_.rects;
};

TEST_F(LevelGeometryFunctionsGl, SolidAndStandableRectangles)
{
	// The last argument makes this row a platform: standable finds it, solid does not.
	level_->set_solid(rect(100, 300, 50, 1), surface_info(), true);
	// One solid pixel in the rectangle is enough: from row 399 a height of 2 reaches the floor at
	// 400, a height of 1 does not. A width of 0 covers nothing. From x 305 a width of -10 reaches
	// back into the block, which ends at 299.
	const struct {
		const char *formula;
		bool result;
	} cases[] = {
	    {"solid(level, 10, 10)", false},
	    {"solid(level, 10, 400)", true},
	    {"solid(level, 10, 399, 1, 1)", false},
	    {"solid(level, 10, 399, 1, 2)", true},
	    {"solid(level, 10, 400, 0, 5)", false},
	    // A negative width reaches left of x.
	    {"solid(level, 305, 105, -10, 1)", true},
	    {"solid(level, 305, 105, 10, 1)", false},
	    {"solid(level, 120, 300)", false},
	    {"standable(level, 120, 300)", true},
	    {"standable(level, 120, 299, 5, 1)", false},
	    {"standable(level, 120, 299, 5, 2)", true},
	    {"standable(level, 10, 400)", true},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(truth(c.formula), c.result) << c.formula;
	}
	// None of the calls so far passed a debug argument.
	EXPECT_TRUE(debug_rects_.empty());

	// Drawn only when the debug argument is true.
	truth("solid(level, 1, 2, 3, 4, 0)");
	EXPECT_TRUE(debug_rects_.empty());
	truth("solid(level, 1, 2, 3, 4, true)");
	GTEST_ASSERT_EQ(debug_rects_.size(), 1u);
	EXPECT_EQ(debug_rects_[0], rect(1, 2, 3, 4));

	const struct {
		const char *formula, *error;
	} errors[] = {
	    {"solid(5, 1, 2)", "type error"},
	    {"solid(me, 1, 2)", "could not convert type"},
	    {"standable(me, 1, 2)", "could not convert type"},
	    {"solid(level, 'a', 2)", "type error"},
	};
	for(const auto &c : errors) {
		// A number in place of the level fails the type check, while another object gets further
		// and fails the conversion.
		const std::string msg = failure_of([&] { eval(me_, c.formula); });
		EXPECT_NE(msg.find(c.error), std::string::npos) << c.formula << ": " << msg;
	}
}

TEST_F(LevelGeometryFunctionsGl, SetSolidTakesInclusiveCornersInAnyOrder)
{
	run(me_, "set_solid(10, 10, 5, 5, true)");
	// Corners 10 and 5 stand for pixels 5 to 10 in both directions, so 10 is solid and 11 is not.
	const struct {
		int x, y;
		bool solid;
	} pixels[] = {{5, 5, true}, {10, 10, true}, {10, 5, true}, {4, 5, false}, {11, 10, false}, {5, 11, false}};
	for(const auto &p : pixels) {
		EXPECT_EQ(level_->solid(p.x, p.y), p.solid) << p.x << ", " << p.y;
	}
	EXPECT_TRUE(truth("solid(level, 5, 5, 6, 6)"));
	run(me_, "set_solid(5, 5, 10, 10)");
	// Without the fifth argument the area is cleared. As solid answers true for a single solid
	// pixel, false here means that none of the 36 is left.
	EXPECT_FALSE(truth("solid(level, 5, 5, 6, 6)"));
	// Kept across a tile refresh.
	run(me_, "set_solid(0, 0, 3, 3, 1)");
	level_->refresh_tiles();
	EXPECT_TRUE(level_->solid(3, 3));
}

TEST_F(LevelGeometryFunctionsGl, ResolveSolidBudgets)
{
	// kid's solid area reaches 3 rows into the block from below at y 117.
	const struct {
		// The block's last row is 119, so an object is free from y 120 on. From 117 that takes
		// three steps, from 119 one; the default budget is enough for three.
		const char *formula;
		int start_y, end_y;
	} cases[] = {
	    {"resolve_solid(vars.obj, 0, 1, 100)", 117, 120},
	    {"resolve_solid(vars.obj, 0, 1)", 117, 120},
	    // Free after the one step allowed, but the budget is spent: back it goes.
	    {"resolve_solid(vars.obj, 0, 1, 1)", 119, 119},
	    {"resolve_solid(vars.obj, 0, 1, 2)", 119, 120},
	    // Away from freedom: never free, back to the start.
	    {"resolve_solid(vars.obj, 0, -1, 5)", 117, 117},
	};
	for(const auto &c : cases) {
		// A new object for each case, so none starts where the last one ended.
		const custom_object_ptr obj = make("kid", 220, c.start_y, false);
		me_->vars()->set_value("obj", variant(obj.get()));
		run(me_, c.formula);
		EXPECT_EQ(point(obj->x(), obj->y()), point(220, c.end_y)) << c.formula;
	}
	// A first argument that is null or no object gives null, with no command and no error.
	EXPECT_TRUE(eval(me_, "resolve_solid(null, 0, 1, 5)").is_null());
	EXPECT_TRUE(eval(me_, "resolve_solid(3)").is_null());
}

TEST_F(LevelGeometryFunctionsGl, ResolveSolidWithTheObjectAloneActsOnIt)
{
	const custom_object_ptr obj = make("kid", 220, 110, false);
	me_->vars()->set_value("obj", variant(obj.get()));
	// Noted to show that the object passed in is moved and not the one running the script.
	const point me_at(me_->x(), me_->y());
	run(me_, "resolve_solid(vars.obj)");
	EXPECT_FALSE(entity_collides(*level_, *obj, MOVE_NONE));
	EXPECT_EQ(point(me_->x(), me_->y()), me_at);

	// Capturing starts before the object is made and the output is compared whole, so any other
	// message in between would fail the check too.
	testing::internal::CaptureStderr();
	const custom_object_ptr other = make("kid", 230, 105, false);
	me_->vars()->set_value("obj", variant(other.get()));
	run(me_, "resolve_solid(vars.obj, 5)");
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "TWO ARGMENTS ISN'T A SUPPORTED OPTION FOR resolve_solid() CONTINUING AS IF ONE ARGUMENT SUPPLIED\n");
	EXPECT_FALSE(entity_collides(*level_, *other, MOVE_NONE));

	// Nowhere to go: it dies, not the caller.
	level_->add_solid_rect(-320, -320, 960, 800, 0, 0, 0, "");
	// The solid area just added surrounds this object, leaving no free place to move it to.
	const custom_object_ptr buried = make("kid", 300, 300, false);
	me_->vars()->set_value("obj", variant(buried.get()));
	run(me_, "resolve_solid(vars.obj)");
	EXPECT_TRUE(buried->destroyed());
	// The log holds the one entry from on_die, so the object died once and on_add_object_fail did
	// not run.
	EXPECT_EQ(log_of(*buried), texts{"die"});
	EXPECT_FALSE(me_->destroyed());
}

TEST_F(LevelGeometryFunctionsGl, CollisionsWithObjectsAndTheLevel)
{
	// a and b stand 70 apart and overlap; c, at 300, is out of reach of both.
	const custom_object_ptr a = make("touchy", 0, 200), b = make("touchy", 70, 200), c = make("touchy", 300, 200);
	me_->vars()->set_value("a", variant(a.get()));
	me_->vars()->set_value("b", variant(b.get()));
	me_->vars()->set_value("c", variant(c.get()));
	const custom_object_ptr floor_kid = make("kid", 400, 350, false);
	me_->vars()->set_value("f", variant(floor_kid.get()));
	const struct {
		const char *formula;
		bool result;
	} cases[] = {
	    {"collides(vars.a, 'body', vars.b, 'body')", true},
	    {"collides(vars.a, 'body', vars.c, 'body')", false},
	    {"collides(vars.a, 'body', vars.a, 'body')", false},
	    {"collides(vars.a, 'rim', vars.b, 'body')", false},
	    {"collides_with_level(vars.f)", true},
	    {"collides_with_level(vars.a)", false},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(truth(c.formula), c.result) << c.formula;
	}
	const struct {
		const char *formula, *error;
	} errors[] = {
	    {"collides(5, 'body', vars.b, 'body')", "type error"},
	    {"collides(vars.a, 'body', level, 'body')", "could not convert type"},
	    {"collides(vars.a, 1, vars.b, 'body')", "type error"},
	    {"collides_with_level(null)", "type error"},
	    {"collides_with_level(level)", "could not convert type"},
	};
	for(const auto &c : errors) {
		const std::string msg = failure_of([&] { eval(me_, c.formula); });
		EXPECT_NE(msg.find(c.error), std::string::npos) << c.formula << ": " << msg;
	}
}

TEST_F(LevelGeometryFunctionsGl, RotateRect)
{
	const std::vector<int> corners = {10, 0, 20, 0, 20, 10, 10, 10};
	// Lists of no, two and four points. The result must be as long as the list given, not padded
	// to the eight numbers of a full rectangle.
	for(int n : {0, 4, 8}) {
		short expected[8] = {};
		std::string list = "[";
		for(int i = 0; i < n; ++i) {
			expected[i] = short(corners[size_t(i)]);
			list += (i ? ", " : "") + std::to_string(corners[size_t(i)]);
		}
		list += "]";
		// Rotates the array in place; numbers beyond n stay zero and are not compared.
		graphics::rotate_rect(5, 5, 90.0f, expected);
		const variant result = eval(me_, "rotate_rect(5, 5, 90, " + list + ")");
		GTEST_ASSERT_EQ(result.num_elements(), n) << list;
		for(int i = 0; i < n; ++i) {
			EXPECT_EQ(result[size_t(i)].as_int(), expected[i]) << list << " " << i;
		}
	}
	EXPECT_EQ(eval(me_, "rotate_rect(0, 0, 0, [1, 2, 3, 4])").num_elements(), 4);
	EXPECT_EQ(eval(me_, "rotate_rect(0, 0, 0.0, [-7, 2])")[0], variant(-7));
	// Nine numbers are one more than the array of four corners holds, so the list is refused.
	const std::string too_long = failure_of([&] { eval(me_, "rotate_rect(0, 0, 0, [1, 2, 3, 4, 5, 6, 7, 8, 9])"); });
	EXPECT_NE(too_long.find("ASSERT LE FAILED"), std::string::npos) << too_long;
	EXPECT_NE(too_long.find("v.num_elements()"), std::string::npos) << too_long;
	// The angle may be an integer or a decimal, as the calls above show, but not a boolean.
	EXPECT_NE(failure_of([&] { eval(me_, "rotate_rect(0, 0, true, [1, 2])"); }).find("decimal"), std::string::npos);
}

TEST_F(LevelGeometryFunctionsGl, TilesAt)
{
	const level_object_ptr def(new level_object(
	    json::parse("{image: 'tile_fixtures/sheet64.png', tiles: '0', id: 'stone'}", json::JSON_PARSE_PLAIN)));
	level_tile t;
	t.x = 64;
	t.y = 32;
	t.object = def.get();
	level_->add_tile(t);
	// The point is 6 right of and 28 below the tile's corner, so tiles_at finds a tile by its area
	// and not just by its position.
	const variant here = eval(me_, "tiles_at(70, 60)");
	GTEST_ASSERT_EQ(here.num_elements(), 1);
	EXPECT_EQ(here[0].as_callable(), def.get());
	EXPECT_EQ(eval(me_, "tiles_at(10, 10)").num_elements(), 0);
	variant folded;
	// The arguments are constants, but the answer depends on the level's tiles, so the parser must
	// not fold the call.
	EXPECT_FALSE(compile("tiles_at(70, 60)")->evaluates_to_constant(folded));
}

TEST_F(LevelGeometryFunctionsGl, ScrollToDrawsFiftyFramesAndHonoursQuit)
{
	int cameras = 0;
	typedef std::chrono::steady_clock clock;
	std::vector<clock::time_point> times;
	std::vector<const entity *> focuses;
	// The outer function runs once for a scroll and the one it returns once for a frame, so the
	// two are counted apart. Both refer to local variables and must not be called after this test.
	host_.camera = [&]() -> scene_host::scroll_frame {
		++cameras;
		return [&](level_view &, const entity *focus) {
			times.push_back(clock::now());
			focuses.push_back(focus);
		};
	};
	const custom_object_ptr target = make("kid", 100, 100);
	me_->vars()->set_value("t", variant(target.get()));
	const clock::time_point start = clock::now();
	run(me_, "scroll_to(vars.t)");
	EXPECT_EQ(cameras, 1);
	GTEST_ASSERT_EQ(times.size(), size_t(SCROLL_TO_FRAMES));
	// Starts at 1 because each frame is compared with the one before it.
	for(size_t i = 1; i < times.size(); ++i) {
		EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(SCROLL_TO_FRAME_DELAY_MS)) << i;
	}
	// The frames have one gap fewer than their number, so this total also requires the delay after
	// the last frame.
	EXPECT_GE(clock::now() - start, std::chrono::milliseconds(SCROLL_TO_FRAMES * SCROLL_TO_FRAME_DELAY_MS));
	EXPECT_EQ(focuses.front(), target.get());
	run(me_, "scroll_to(null)");
	// Scrolling to null still draws frames, with no object as the focus.
	EXPECT_EQ(focuses.back(), nullptr);

	// A quit request ends the scroll after the frame drawn and stays queued.
	times.clear();
	SDL_Event quit;
	quit.type = SDL_QUIT;
	GTEST_ASSERT_EQ(SDL_PushEvent(&quit), 0);
	run(me_, "scroll_to(vars.t)");
	// The request was queued before the scroll began, yet one frame is drawn before it is noticed.
	EXPECT_EQ(times.size(), 1u);
	SDL_Event left;
	// Finding the event shows that the scroll left it for the main loop. SDL_GETEVENT also removes
	// it, so it cannot end a scroll in a later test.
	EXPECT_EQ(SDL_PeepEvents(&left, 1, SDL_GETEVENT, SDL_QUITMASK), 1);
}
} // namespace
