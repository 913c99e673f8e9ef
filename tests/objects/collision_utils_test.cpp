#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "objects/collision_utils.hpp"
#include "objects/frame.hpp"
#include "support/collision_level.hpp"
#include "support/fixture_level.hpp"
#include "support/test_entity.hpp"
#include "values/json_parser.hpp"

// Objects here show one 16 x 16 opaque cell at scale 2 (32 x 32 drawn) whose
// solid area is the left half of its lower three quarters: drawn columns
// 0..15, rows 8..31, so facing left it covers columns 16..31.
namespace
{
using test_support::test_entity;

variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

const char *BODY_SHAPE = "{solid_area: [0, 4, 7, 15], solid_shape: 'rect'}";

class CollisionGl : public testing::Test
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		frame_.reset(new frame(doc("{id: 'body', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}")));
		test_support::build_collision_level(level_);
	}

	boost::intrusive_ptr<test_entity> make(int x, int y, bool face_right, const char *shape = BODY_SHAPE,
	                                       bool add = true)
	{
		boost::intrusive_ptr<test_entity> e(new test_entity(frame_, x, y, face_right, shape ? doc(shape) : variant()));
		e->set_solid_dims(1);
		if(add) {
			level_.add_character(e);
		}
		return e;
	}

	scoped_image_dir images_;
	std::shared_ptr<const frame> frame_;
	test_support::fixture_level level_{rect(0, 0, 640, 480)};
};

TEST_F(CollisionGl, ObjectAgainstLevel)
{
	const struct {
		const char *what;
		int x, y;
		bool face_right;
		bool none, up, down, left, right;
	} cases[] = {
	    {"in the air", 100, 350, true, false, false, false, false, false},
	    {"two rows into the floor", 100, 370, true, true, false, true, true, true},
	    {"over the gap", 260, 370, true, false, false, false, false, false},
	    {"in the left wall", 10, 300, true, true, true, true, true, false},
	    {"turned away from the left wall", 10, 300, false, false, false, false, false, false},
	    {"near the right wall", 590, 300, true, false, false, false, false, false},
	    {"turned into the right wall", 590, 300, false, true, true, true, false, true},
	    {"on the low end of the ramp", 410, 340, true, false, false, false, false, false},
	    {"turned up the ramp", 410, 340, false, true, false, true, false, true},
	    {"in the ramp", 440, 340, true, true, true, true, true, true},
	};
	for(const auto &c : cases) {
		const auto e = make(c.x, c.y, c.face_right, BODY_SHAPE, false);
		EXPECT_EQ(entity_collides_with_level(level_, *e, MOVE_NONE), c.none) << c.what;
		EXPECT_EQ(entity_collides_with_level(level_, *e, MOVE_UP), c.up) << c.what;
		EXPECT_EQ(entity_collides_with_level(level_, *e, MOVE_DOWN), c.down) << c.what;
		EXPECT_EQ(entity_collides_with_level(level_, *e, MOVE_LEFT), c.left) << c.what;
		EXPECT_EQ(entity_collides_with_level(level_, *e, MOVE_RIGHT), c.right) << c.what;
		EXPECT_EQ(entity_collides(level_, *e, MOVE_NONE), c.none) << c.what;
		e->allow_level_collisions_ = true;
		EXPECT_FALSE(entity_collides(level_, *e, MOVE_NONE)) << c.what;
	}

	// The surface of what was hit.
	const auto e = make(440, 340, true, BODY_SHAPE, false);
	collision_info info;
	ASSERT_TRUE(entity_collides_with_level(level_, *e, MOVE_NONE, &info));
	EXPECT_EQ(info.friction, 30);
	EXPECT_EQ(info.traction, 40);
	EXPECT_EQ(info.damage, 5);
	EXPECT_EQ(count_solid_points_in_level(level_, *make(100, 370, true, BODY_SHAPE, false), MOVE_DOWN), 16);
	EXPECT_EQ(count_solid_points_in_level(level_, *make(100, 370, true, BODY_SHAPE, false), MOVE_UP), 0);
	EXPECT_EQ(count_solid_points_in_level(level_, *make(100, 370, true, nullptr, false), MOVE_DOWN), 0);
}

TEST_F(CollisionGl, ObjectAgainstObject)
{
	const struct {
		const char *what;
		unsigned int a_strong, a_weak, b_strong, b_weak;
		int bx;
		bool b_face_right, b_destroyed, collides;
	} cases[] = {
	    {"shared strong dimension", 1, 0, 1, 0, 108, true, false, true},
	    {"no shared dimension", 1, 0, 2, 0, 108, true, false, false},
	    {"weak on one side, strong on the other", 0, 1, 1, 0, 108, true, false, true},
	    {"strong on one side, weak on the other", 1, 0, 0, 1, 108, true, false, true},
	    {"weak on both sides", 0, 1, 0, 1, 108, true, false, false},
	    {"destroyed", 1, 0, 1, 0, 108, true, true, false},
	    {"areas apart", 1, 0, 1, 0, 116, true, false, false},
	    // Facing left, b's area is its right half: 16 columns further right.
	    {"mirrored away", 1, 0, 1, 0, 100, false, false, false},
	    {"mirrored onto a", 1, 0, 1, 0, 90, false, false, true},
	};
	for(const auto &c : cases) {
		const auto a = make(100, 100, true, BODY_SHAPE, false), b = make(c.bx, 100, c.b_face_right, BODY_SHAPE, false);
		a->set_solid_dims(c.a_strong, c.a_weak);
		b->set_solid_dims(c.b_strong, c.b_weak);
		b->destroyed_ = c.b_destroyed;
		collision_info info;
		EXPECT_EQ(entity_collides_with_entity(*a, *b, &info), c.collides) << c.what;
		if(c.collides) {
			ASSERT_NE(info.area_id, nullptr);
			EXPECT_EQ(*info.area_id, "body");
			ASSERT_NE(info.collide_with_area_id, nullptr);
			EXPECT_EQ(*info.collide_with_area_id, "body");
		}
	}

	// Any overlap with an object counts for every direction.
	const auto a = make(100, 100, true), b = make(108, 120, true);
	for(MOVE_DIRECTION dir : {MOVE_LEFT, MOVE_RIGHT, MOVE_UP, MOVE_DOWN, MOVE_NONE}) {
		collision_info info;
		EXPECT_TRUE(entity_collides(level_, *a, dir, &info)) << dir;
		EXPECT_EQ(info.collide_with.get(), b.get()) << dir;
		EXPECT_EQ(info.surf_info, nullptr);
	}
	// An object that may overlap the level still meets other objects.
	a->allow_level_collisions_ = true;
	EXPECT_TRUE(entity_collides(level_, *a, MOVE_UP));
	b->destroyed_ = true;
	EXPECT_FALSE(entity_collides(level_, *a, MOVE_UP));
	EXPECT_TRUE(rect_clear_of_solids(level_, *a, rect(200, 100, 10, 10)));
	EXPECT_FALSE(rect_clear_of_solids(level_, *a, rect(110, 130, 10, 10)));
	EXPECT_FALSE(rect_clear_of_solids(level_, *a, rect(200, 395, 10, 10)));
}

TEST_F(CollisionGl, PointStandable)
{
	const auto walker = make(300, 50, true, nullptr, false);
	walker->set_solid_dims(1);
	const auto box = make(500, 100, false);
	// A platform 32 wide at its top edge.
	const auto lift = make(200, 200, true, "{platform_area: [0, 0, 15, 0]}");
	const auto solid_lift = make(560, 200, true, "{platform_area: [0, 0, 15, 0]}");
	solid_lift->solid_platform_ = true;

	const struct {
		const char *what;
		int x, y;
		bool allow_platforms, standable;
		const entity *with;
		int friction, adjust_y;
		bool platform;
	} cases[] = {
	    {"floor", 100, 400, true, true, nullptr, 10, 0, false},
	    {"air", 150, 200, true, false, nullptr, 0, 0, false},
	    {"level platform", 150, 300, true, true, nullptr, 5, 0, true},
	    {"level platform, platforms not allowed", 150, 300, false, false, nullptr, 0, 0, false},
	    {"ramp", 460, 380, true, true, nullptr, 30, 0, false},
	    {"platform object", 210, 200, true, true, lift.get(), 0, 0, true},
	    {"platform object, platforms not allowed", 210, 200, false, false, nullptr, 0, 0, false},
	    {"solid platform object", 570, 200, false, true, solid_lift.get(), 0, 0, false},
	    // box faces left: its area covers columns 516..531.
	    {"mirrored solid area", 520, 120, true, true, box.get(), 0, 0, false},
	    {"left of the mirrored area", 510, 120, true, false, nullptr, 0, 0, false},
	};
	for(const auto &c : cases) {
		collision_info info;
		EXPECT_EQ(point_standable(level_, *walker, c.x, c.y, &info, c.allow_platforms), c.standable) << c.what;
		EXPECT_EQ(info.collide_with.get(), c.with) << c.what;
		EXPECT_EQ(info.friction, c.friction) << c.what;
		EXPECT_EQ(info.adjust_y, c.adjust_y) << c.what;
		EXPECT_EQ(info.platform, c.platform) << c.what;
	}
	// Masks decide for solid areas; an object never stands on itself.
	walker->set_solid_dims(2);
	EXPECT_FALSE(point_standable(level_, *walker, 520, 120));
	EXPECT_FALSE(point_standable(level_, *box, 520, 120));

	// A platform that rose 3 pixels reaches 3 pixels further down.
	lift->process(level_);
	lift->shift_position(0, 0);
	lift->set_pos(200, 197);
	lift->process(level_);
	lift->recalculate_rects();
	EXPECT_EQ(lift->platform_rect().h(), lift->platform_shape()->area().h() + 3);
	collision_info info;
	EXPECT_TRUE(point_standable(level_, *walker, 210, 199, &info));
	EXPECT_EQ(info.adjust_y, 2);
	EXPECT_TRUE(info.platform);
}

TEST_F(CollisionGl, PlacingBuriedObjects)
{
	// Twelve rows into the floor with the way up clear: lifted a pixel at a
	// time onto whole pixels, standing on the floor.
	const auto e = make(100, 380, true);
	e->set_centi_pos(10050, 38025);
	EXPECT_TRUE(place_entity_in_level(level_, *e));
	EXPECT_EQ(e->centi_x(), 10000);
	EXPECT_EQ(e->centi_y(), 36800);
	EXPECT_FALSE(entity_collides(level_, *e, MOVE_NONE));

	// Already clear: left alone.
	e->set_centi_pos(10050, 20025);
	EXPECT_TRUE(place_entity_in_level(level_, *e));
	EXPECT_EQ(e->centi_x(), 10050);

	// Under a ceiling too low to stand up: it fails and stays where it was.
	test_support::fixture_level low{rect(0, 0, 200, 480)};
	low.set_solid(rect(0, 0, 200, 370), test_support::WALL_SURFACE);
	low.set_solid(rect(0, 380, 200, 100), test_support::FLOOR_SURFACE);
	const auto stuck = make(100, 364, true, BODY_SHAPE, false);
	low.add_character(stuck);
	stuck->set_centi_pos(10033, 36450);
	EXPECT_TRUE(entity_collides(low, *stuck, MOVE_NONE));
	EXPECT_FALSE(entity_collides(low, *stuck, MOVE_UP));
	EXPECT_FALSE(place_entity_in_level(low, *stuck));
	EXPECT_EQ(stuck->centi_x(), 10033);
	EXPECT_EQ(stuck->centi_y(), 36450);
}

TEST_F(CollisionGl, PlacingNearby)
{
	// Solid everywhere but pockets that fit the solid area of the object at
	// one position each; the object starts at (200, 200). Candidates come
	// left, right, up, down at 4, 8, ..., 128 pixels: 24 of them.
	const struct {
		const char *what;
		std::vector<point> pockets;
		bool placed;
		point at;
	} cases[] = {
	    {"4 to the left", {point(196, 200)}, true, point(196, 200)},
	    {"32 down", {point(200, 232)}, true, point(200, 232)},
	    {"128 to the right", {point(328, 200)}, true, point(328, 200)},
	    {"128 up", {point(200, 72)}, true, point(200, 72)},
	    {"right before up", {point(200, 136), point(264, 200)}, true, point(264, 200)},
	    {"nearer first", {point(200, 328), point(200, 264)}, true, point(200, 264)},
	    {"64 diagonally", {point(264, 264)}, false, point()},
	    {"256 to the right", {point(456, 200)}, false, point()},
	};
	for(const auto &c : cases) {
		test_support::fixture_level solid_level{rect(0, 0, 640, 480)};
		solid_level.set_solid(rect(0, 0, 640, 480), test_support::WALL_SURFACE);
		for(const point &p : c.pockets) {
			solid_level.clear(rect(p.x, p.y + 8, 16, 24));
		}
		const auto e = make(200, 200, true, BODY_SHAPE, false);
		solid_level.add_character(e);
		e->set_centi_pos(20010, 20020);
		EXPECT_EQ(place_entity_in_level_nearby(solid_level, *e), c.placed) << c.what;
		if(c.placed) {
			EXPECT_EQ(point(e->x(), e->y()), c.at) << c.what;
		} else {
			// Given up: back where it started.
			EXPECT_EQ(e->centi_x(), 20010) << c.what;
			EXPECT_EQ(e->centi_y(), 20020) << c.what;
		}
	}
}

TEST_F(CollisionGl, FramePixelsAgainstLevel)
{
	// trim.png has one opaque pixel, (3, 5): drawn at (6..7, 10..11).
	std::shared_ptr<const frame> dot(new frame(doc("{id: 'dot', image: 'frames/trim.png', rect: [0, 0, 9, 7]}")));
	const struct {
		int x, y;
		bool face_right, collides;
	} cases[] = {
	    {100, 390, true, true},  // the dot at row 400
	    {100, 380, true, false}, // the dot at row 390
	    {244, 390, true, false}, // the dot over the gap, at column 250
	    {100, 389, true, false}, // an odd row is not sampled
	    {96, 390, false, true},  // mirrored: the dot at column 96 + 20 - 8 = 108
	};
	for(const auto &c : cases) {
		test_entity e(dot, c.x, c.y, c.face_right);
		EXPECT_EQ(entity_pixels_collide_with_level(level_, e), c.collides) << c.x << "," << c.y;
	}
}

TEST_F(CollisionGl, StuckObjectsAreReported)
{
	const auto e = make(100, 370, true);
	std::string msg;
	{
		assert_recover_scope scope;
		try {
			debug_check_entity_solidity(level_, *e);
		} catch(const validation_failure_exception &ex) {
			msg = ex.msg;
		}
	}
	EXPECT_NE(msg.find("ENTITY test_entity COLLIDES WITH LEVEL"), std::string::npos) << msg;
	EXPECT_FALSE(debug_check_entity_solidity(level_, *make(100, 100, true, BODY_SHAPE, false)));
}

// The column index of the level's solid objects only leaves out objects
// that cannot be hit: every answer, and the first object hit in level
// order, is the one of the plain walk over all of them, while the objects
// move (in steps inside and across the columns, or to anywhere) and change
// their masks.
TEST_F(CollisionGl, IndexGivesTheSameFirstAnswer)
{
	std::vector<boost::intrusive_ptr<test_entity>> movers;
	srand(7);
	for(int i = 0; i != 60; ++i) {
		movers.push_back(make(rand() % 600, rand() % 400, rand() % 2 == 0,
		                      i % 3 == 0
		                          ? "{solid_area: [0, 4, 7, 15], solid_shape: 'rect', platform_area: [0, 0, 15, 0]}"
		                          : BODY_SHAPE));
		movers.back()->set_solid_dims(i % 5 == 4 ? 0 : 1 + i % 2);
	}
	const auto walker = make(0, 0, true, BODY_SHAPE, false);
	walker->set_solid_dims(1, 2);
	// Meets no solid object: only platforms can carry it.
	const auto floater = make(0, 0, true, BODY_SHAPE, false);
	floater->set_solid_dims(0);
	int hits = 0, carried = 0;
	for(int round = 0; round != 400; ++round) {
		// Objects keep the index up to date themselves.
		test_entity &mover = *movers[round % movers.size()];
		if(round % 4 == 0) {
			mover.set_solid_dims(unsigned(rand() % 3), rand() % 2 == 0 ? 0 : 2);
		} else if(round % 4 == 1) {
			mover.move_centipixels((rand() % 81 - 40) * 100, (rand() % 9 - 4) * 100);
		} else {
			mover.set_pos(rand() % 600, rand() % 400);
		}
		walker->set_pos(rand() % 600, rand() % 400);
		const int px = rand() % 640, py = rand() % 480;
		collision_info with_index, without_index, stand_with, stand_without;
		level_.set_use_spatial_index(true);
		const bool a = entity_collides(level_, *walker, MOVE_NONE, &with_index);
		const bool s = point_standable(level_, *walker, px, py, &stand_with);
		const bool c = rect_clear_of_solids(level_, *walker, walker->solid_rect());
		// Every other point on a platform's top row.
		const rect top = movers[size_t(rand() % 20) * 3]->platform_rect();
		const int fx = round % 2 ? top.x() + rand() % std::max(1, top.w()) : px, fy = round % 2 ? top.y() : py;
		collision_info float_with, float_without;
		const bool f = point_standable(level_, *floater, fx, fy, &float_with);
		level_.set_use_spatial_index(false);
		EXPECT_EQ(point_standable(level_, *floater, fx, fy, &float_without), f);
		EXPECT_EQ(float_with.collide_with, float_without.collide_with);
		carried += float_with.collide_with ? 1 : 0;
		EXPECT_EQ(entity_collides(level_, *walker, MOVE_NONE, &without_index), a);
		EXPECT_EQ(with_index.collide_with, without_index.collide_with);
		EXPECT_EQ(point_standable(level_, *walker, px, py, &stand_without), s);
		EXPECT_EQ(stand_with.collide_with, stand_without.collide_with);
		EXPECT_EQ(rect_clear_of_solids(level_, *walker, walker->solid_rect()), c);
		hits += with_index.collide_with ? 1 : 0;
	}
	EXPECT_GT(hits, 20);
	EXPECT_GT(carried, 0);
}

// The registry is process-wide, so its numbering is checked in a freshly
// started copy of the test program.
TEST(CollisionDimensions, ThirtyTwoNamesAndNoMore)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
	    {
		    bool ok = get_num_solid_dimensions() == 0;
		    for(int i = 0; i != 32; ++i) {
			    ok = ok && get_solid_dimension_id("dim" + std::to_string(i)) == i;
		    }
		    ok = ok && get_solid_dimension_id("dim5") == 5 && get_solid_dimension_key(31) == "dim31" &&
		         get_num_solid_dimensions() == 32;
		    assert_recover_scope scope;
		    try {
			    get_solid_dimension_id("dim32");
			    ok = false;
		    } catch(const validation_failure_exception &e) {
			    ok = ok && e.msg.find("TOO MANY SOLID DIMENSIONS: 'dim32'") != std::string::npos;
		    }
		    try {
			    get_solid_dimension_key(32);
			    ok = false;
		    } catch(const validation_failure_exception &e) {
			    ok = ok && e.msg.find("ASSERT INDEX INTO VECTOR FAILED: id (32 indexes solid_dimension_ids (32)") !=
			                   std::string::npos;
		    }
		    std::exit(ok && get_num_solid_dimensions() == 32 ? 0 : 1);
	    },
	    testing::ExitedWithCode(0), "");
}
} // namespace
