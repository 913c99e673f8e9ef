/*
 * Exercises the entity base class through test_entity: positions in hundredths of a pixel,
 * rectangles derived from the frame, motion between cycles, scheduled commands, drawing order,
 * currents and debug boxes. Most tests make entities on a shared frame and compare with
 * coordinates worked out from it. The sorter tests run a long-lived sorter beside a new one at
 * each step, with changes that build on one another. Tests that need a level put a local one into
 * the current-level slot and must clear the slot before that level leaves scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/object_commands.hpp"
#include "objects/zorder_sorter.hpp"
#include "support/fixture_level.hpp"
#include "support/test_entity.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/json_parser.hpp"

// The frame is one opaque 16 x 16 cell at scale 2 (32 x 32 drawn) with a
// body rectangle at drawn (4, 4, 8, 16), an attack area at (0, 0, 8, 8), the
// feet at drawn (8, 30) and a pivot "hand" at (6, 2).
namespace
{
using test_support::test_entity;
typedef boost::intrusive_ptr<test_entity> test_entity_ptr;

variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

// The corners are inclusive, so this is 8 by 12 cells of the image. At scale 2 it is drawn 16 wide
// and 24 high, starting 8 below the top of the frame.
const char *SHAPE = "{solid_area: [0, 4, 7, 15], solid_shape: 'rect'}";

class EntityGl : public testing::Test
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		// The areas are given in image pixels with inclusive corners and doubled when drawn:
		// collide [2, 2, 5, 9] is 4 by 8, drawn 8 by 16 at (4, 4). The pivot is not doubled and
		// stays at (6, 2).
		frame_.reset(new frame(doc("{id: 'e', image: 'frames/sheet.png', rect: [0, 16, 15, 31], "
		                           "collide: [2, 2, 5, 9], attack_area: [0, 0, 3, 3], feet_x: 4, feet_y: 15, "
		                           "pivot_hand: [6, 2]}")));
		// A frame with no body, attack area, feet or pivot, for the fallbacks.
		plain_.reset(new frame(doc("{id: 'p', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}")));
	}

	// Without a shape the entity gets a null node and so has no solid area, which changes where
	// its feet and its middle are taken from.
	test_entity_ptr make(int x, int y, bool face_right, const char *shape = nullptr)
	{
		return test_entity_ptr(new test_entity(frame_, x, y, face_right, shape ? doc(shape) : variant()));
	}

	// Members are destroyed in reverse order, so the image directory outlasts the frames declared
	// below it.
	scoped_image_dir images_;
	std::shared_ptr<const frame> frame_, plain_;
};

// Plain integer division would cut toward zero and put -1 on pixel 0. Flooring keeps all pixels
// 100 hundredths wide on both sides of zero, and the two extreme ints must come through without
// overflow.
TEST(Entity, PixelsAreFloorsOfHundredths)
{
	const struct {
		int centi, pixel;
	} cases[] = {{-1, -1}, {-100, -1}, {-101, -2},           {0, 0},
	             {99, 0},  {100, 1},   {INT_MIN, -21474837}, {INT_MAX, 21474836}};
	for(const auto &c : cases) {
		EXPECT_EQ(entity::pixel(c.centi), c.pixel) << c.centi;
	}
}

TEST_F(EntityGl, FromNodes)
{
	const struct {
		// Missing keys read as position 0, facing left, upright, group -1 and respawning. Flags go
		// by truth, not by wording: 1 counts as set, and so does the string 'no'. An x of 2.9 is
		// cut to 2 pixels before it becomes 200 hundredths.
		const char *node;
		int x, y;
		bool face_right, upside_down;
		int group;
		bool respawn;
	} cases[] = {
	    {"{x: 5, y: -7}", 500, -700, false, false, -1, true},
	    {"{face_right: true, group: 3, respawn: false, upside_down: 1}", 0, 0, true, true, 3, false},
	    {"{respawn: 'no', upside_down: 'yes', x: 2.9}", 200, 0, false, false, -1, true},
	};
	for(const auto &c : cases) {
		const test_entity_ptr e(new test_entity(frame_, doc(c.node)));
		EXPECT_EQ(e->centi_x(), c.x) << c.node;
		EXPECT_EQ(e->centi_y(), c.y) << c.node;
		EXPECT_EQ(e->face_right(), c.face_right) << c.node;
		EXPECT_EQ(e->upside_down(), c.upside_down) << c.node;
		EXPECT_EQ(e->group(), c.group) << c.node;
		EXPECT_EQ(e->respawn(), c.respawn) << c.node;
	}
	{
		// Within this scope a failed assertion is thrown as an exception that the test can catch.
		assert_recover_scope scope;
		EXPECT_THROW(test_entity(frame_, doc("{x: 'left'}")), validation_failure_exception);
	}
	const test_entity_ptr e = make(1, 2, true);
	EXPECT_EQ(e->centi_x(), 100);
	EXPECT_EQ(e->group(), -1);
	EXPECT_TRUE(e->respawn());
	e->set_centi_pos(-1, -1);
	EXPECT_EQ(e->x(), -1);
	// One hundredth below zero already lies on pixel -1, so the whole frame moves with it.
	EXPECT_EQ(e->frame_rect(), rect(-1, -1, 32, 32));
}

TEST_F(EntityGl, Geometry)
{
	const struct {
		bool face_right, upside_down, solid;
		// Facing left mirrors an area inside the 32 pixel frame: the body at offset 4 with width 8
		// moves to 32 - 4 - 8 = 20, so to x 120. Upside down mirrors the body vertically, 32 - 4 -
		// 16 = 12, so to y 62, but leaves the attack area and the feet alone.
		rect body, attack;
		// Without a solid area the middle is the frame's centre, (116, 66). With one, the feet are
		// at the centre of its bottom edge, 100 + 8 and 50 + 8 + 24, and the middle is its centre,
		// (108, 70). Facing left moves both to x 124.
		point feet, middle, hand, hand_reversed;
	} cases[] = {
	    {true, false, false, rect(104, 54, 8, 16), rect(100, 50, 8, 8), point(108, 80), point(116, 66), point(106, 52),
	     point(126, 52)},
	    {false, false, false, rect(120, 54, 8, 16), rect(124, 50, 8, 8), point(124, 80), point(116, 66), point(126, 52),
	     point(106, 52)},
	    {true, true, false, rect(104, 62, 8, 16), rect(100, 50, 8, 8), point(108, 80), point(116, 66), point(106, 52),
	     point(126, 52)},
	    // The solid area (drawn 0, 8, 16, 24) places the feet and the middle.
	    {true, false, true, rect(104, 54, 8, 16), rect(100, 50, 8, 8), point(108, 82), point(108, 70), point(106, 52),
	     point(126, 52)},
	    {false, false, true, rect(120, 54, 8, 16), rect(124, 50, 8, 8), point(124, 82), point(124, 70), point(126, 52),
	     point(106, 52)},
	};
	for(const auto &c : cases) {
		const test_entity_ptr e = make(100, 50, c.face_right, c.solid ? SHAPE : nullptr);
		e->set_upside_down(c.upside_down);
		// The three flags as digits, to name the case in a failure.
		const std::string what = std::to_string(c.face_right) + std::to_string(c.upside_down) + std::to_string(c.solid);
		EXPECT_EQ(e->body_rect(), c.body) << what;
		EXPECT_EQ(e->attack_rect(), c.attack) << what;
		EXPECT_EQ(point(e->feet_x(), e->feet_y()), c.feet) << what;
		EXPECT_EQ(e->midpoint(), c.middle) << what;
		// An empty pivot name stands for the midpoint.
		EXPECT_EQ(e->pivot(""), c.middle) << what;
		EXPECT_EQ(e->pivot("hand"), c.hand) << what;
		// The flag gives the pivot as if the entity faced the other way, without turning it.
		EXPECT_EQ(e->pivot("hand", true), c.hand_reversed) << what;
		EXPECT_EQ(e->has_feet(), c.solid) << what;
	}
	const test_entity_ptr bare(new test_entity(plain_, 100, 50, true));
	EXPECT_EQ(bare->attack_rect(), rect());
	// The frame covers x 100 to 131 and y 50 to 81. Its corner pixels are opaque, and points
	// outside count as transparent instead of failing.
	EXPECT_FALSE(bare->is_alpha(100, 50));
	EXPECT_FALSE(bare->is_alpha(131, 81));
	EXPECT_TRUE(bare->is_alpha(99, 50));
	EXPECT_TRUE(bare->is_alpha(132, 50));
}

TEST_F(EntityGl, TurningKeepsTheFeet)
{
	// The feet come from the frame in one round and from the solid area in the other; both put
	// them 8 pixels in when facing right and 24 when facing left.
	for(const char *shape : {static_cast<const char *>(nullptr), SHAPE}) {
		const test_entity_ptr e = make(0, 0, true, shape);
		e->set_centi_pos(12345, 678);
		const int feet = e->feet_x();
		// To hold the feet at 123 + 8 = 131, the position has to move 16 pixels left, to pixel
		// 107. Turning back undoes this exactly, hundredths included.
		e->set_face_right(false);
		EXPECT_EQ(e->feet_x(), feet);
		EXPECT_FALSE(e->face_right());
		// Turning to the side already faced must not shift the entity a second time.
		e->set_face_right(false);
		EXPECT_EQ(e->feet_x(), feet);
		e->set_face_right(true);
		EXPECT_EQ(e->feet_x(), feet);
		EXPECT_EQ(e->centi_x(), 12345);
		EXPECT_EQ(e->centi_y(), 678);
	}
}

TEST_F(EntityGl, MotionAndPlatforms)
{
	test_support::fixture_level lvl{rect(0, 0, 640, 480)};
	const test_entity_ptr e = make(100, 100, true, "{platform_area: [0, 0, 15, 0]}");
	lvl.add_character(e);
	const rect area = e->platform_rect();
	// The width is doubled like other areas, 16 to 32, but the height stays a single pixel.
	EXPECT_EQ(area, rect(100, 100, 32, 1));

	// Motion is measured from one process call to the next, so this first call sets the starting
	// point.
	e->process(lvl);
	e->shift_position(5, 0); // a shift is not motion
	e->process(lvl);
	EXPECT_EQ(e->last_move_x(), 0);
	EXPECT_EQ(e->x(), 105);

	// Moved rigidly, the platform gives its stander no extra shift.
	e->set_pos(110, 100);
	// The platform went from 105 to 110 as a whole, so a stander needs nothing beyond the
	// platform's own motion.
	EXPECT_EQ(e->map_platform_pos(110), 0);
	EXPECT_EQ(e->map_platform_pos(104), 0); // outside last cycle's platform
	e->process(lvl);
	EXPECT_EQ(e->last_move_x(), 5);

	// Risen by 3 pixels: the platform reaches 3 pixels further down.
	e->set_pos(110, 97);
	e->process(lvl);
	EXPECT_EQ(e->last_move_y(), -3);
	// The rectangles are kept between calls, so the longer platform shows only after they are
	// worked out again. Its height of 1 + 3 still reaches a stander at the old level.
	e->recalculate_rects();
	EXPECT_EQ(e->platform_rect(), rect(110, 97, 32, 4));
	// Forgets the motion of the last cycle, which also takes the platform back to its single row.
	e->reset_transient_state();
	EXPECT_EQ(e->last_move_y(), 0);
	EXPECT_EQ(e->platform_rect(), rect(110, 97, 32, 1));

	// The result tells whether the pixel changed: 11000 + 50 is still on pixel 110, and the next
	// 50 reaches 11100, pixel 111. The rectangles follow without a separate call.
	EXPECT_FALSE(e->move_centipixels(50, 0));
	EXPECT_TRUE(e->move_centipixels(50, 0));
	EXPECT_EQ(e->x(), 111);
	EXPECT_EQ(e->platform_rect().x(), 111);
}

TEST_F(EntityGl, ScheduledCommands)
{
	const test_entity_ptr e = make(0, 0, true);
	// The delay counts calls of pop_scheduled_commands: 1 comes out at the first call and 3 at the
	// third. Zero and negative delays are due at the first call as well.
	e->add_scheduled_command(1, variant("one"));
	e->add_scheduled_command(3, variant("three"));
	e->add_scheduled_command(0, variant("zero"));
	e->add_scheduled_command(-2, variant("negative"));
	// Commands due together keep the order in which they were added. Each is handed out once, so
	// the fourth call is empty.
	const std::vector<std::vector<variant>> calls = {
	    {variant("one"), variant("zero"), variant("negative")}, {}, {variant("three")}, {}};
	for(size_t i = 0; i != calls.size(); ++i) {
		EXPECT_EQ(e->pop_scheduled_commands(), calls[i]) << "call " << i + 1;
	}
}

TEST_F(EntityGl, DrawingOrderIsStrict)
{
	// (zorder, zsub_order, y): the last two tie in everything but their address.
	const int specs[][3] = {{0, 0, 10}, {1, 0, 0}, {0, 1, 50}, {0, 0, 40}, {-1, 5, 90}, {0, 0, 40}};
	std::vector<entity_ptr> all;
	for(const auto &s : specs) {
		const test_entity_ptr e = make(0, s[2], true);
		e->zorder_ = s[0];
		e->zsub_order_ = s[1];
		all.push_back(e);
	}
	// std::sort needs a strict ordering. This tries all pairs and triples: nothing precedes
	// itself, exactly one of two different entities precedes the other, and the order carries over
	// from pair to pair.
	const auto check_strict = [&] {
		for(const entity_ptr &a : all) {
			EXPECT_FALSE(entity::zorder_compare(a, a));
			for(const entity_ptr &b : all) {
				if(a != b) {
					EXPECT_NE(entity::zorder_compare(a, b), entity::zorder_compare(b, a));
				}
				for(const entity_ptr &c : all) {
					if(entity::zorder_compare(a, b) && entity::zorder_compare(b, c)) {
						EXPECT_TRUE(entity::zorder_compare(a, c));
					}
				}
			}
		}
	};
	// The one-pass sort keeps the order and drops repeats, with negative
	// and extreme fields too.
	const test_entity_ptr low = make(0, -30, true), extreme = make(0, 5, true);
	low->zsub_order_ = -7;
	extreme->zorder_ = INT_MIN;
	extreme->zsub_order_ = INT_MAX;
	// And a crowd in one layer over a few rows, sorted row by row.
	std::vector<entity_ptr> crowd;
	// Eighty objects fall on the 23 rows from -5 to 17, so many share a row and only their address
	// decides between them.
	for(int i = 0; i != 80; ++i) {
		crowd.push_back(make(i, (i * 7) % 23 - 5, true));
	}
	const auto check_unique_sort = [&] {
		std::vector<entity_ptr> few = all;
		few.insert(few.end(), {low, extreme});
		for(const std::vector<entity_ptr> &want_unsorted : {few, crowd}) {
			std::vector<entity_ptr> want = want_unsorted, list = want_unsorted;
			// Repeats of three entries, taken while want is still unsorted. The sort has to drop
			// them and end with the same list as the comparator gives for the distinct objects.
			list.insert(list.end(), {want[2], want[5], want[2]});
			std::sort(want.begin(), want.end(), entity_zorder_compare());
			entity::sort_unique_by_zorder(list);
			EXPECT_EQ(list, want);
		}
	};
	check_strict();
	check_unique_sort();
	std::vector<entity_ptr> sorted = all;
	std::sort(sorted.begin(), sorted.end(), entity_zorder_compare());
	// Layers first; within a layer lower objects (larger y) come first.
	EXPECT_EQ(sorted.front(), all[4]);
	EXPECT_EQ(sorted.back(), all[1]);
	// The two entries alike in all three numbers may come in either order, since their addresses
	// differ from run to run.
	EXPECT_TRUE(sorted[1] == all[3] || sorted[1] == all[5]);
	EXPECT_EQ(sorted[3], all[0]);
	EXPECT_EQ(sorted[4], all[2]);

	// A player that asks for it turns the vertical order round.
	test_support::fixture_level lvl{rect(0, 0, 640, 480)};
	const test_entity_ptr player = make(0, 0, true);
	player->reverse_zorder_ = true;
	player->human_ = true;
	lvl.add_player(player);
	current_level_slot() = static_cast<level_view *>(&lvl);
	// The comparison takes the flag from the player of the current level: y 10 now comes before y
	// 40. With the slot cleared the usual order is back.
	EXPECT_TRUE(entity::zorder_compare(all[0], all[3]));
	check_strict();
	check_unique_sort();
	current_level_slot() = nullptr;
	EXPECT_FALSE(entity::zorder_compare(all[0], all[3]));
}

TEST_F(EntityGl, ASorterKeptFromUseToUseGivesWhatAFreshOneGives)
{
	// A crowd in one layer over a few rows, so that the row by row sort
	// runs; a kept sorter reuses what it learnt of the adds before.
	std::vector<test_entity_ptr> crowd;
	for(int i = 0; i != 100; ++i) {
		crowd.push_back(make(i, 10 * (i % 5), true));
	}
	test_support::fixture_level lvl{rect(0, 0, 640, 480)};
	const test_entity_ptr player = make(0, 0, true);
	player->human_ = true;
	lvl.add_player(player);
	current_level_slot() = static_cast<level_view *>(&lvl);

	zorder_sorter kept;
	// The lists are handed to the kept sorter again at each step, as the last results it may
	// reuse; the fresh sorter starts with empty ones.
	std::vector<entity_ptr> kept_out;
	std::vector<uint32_t> kept_added;
	// Reference counts before any list exists, as the base for the counts checked at the end of
	// each step.
	std::vector<int> held;
	for(const test_entity_ptr &e : crowd) {
		held.push_back(e->refcount());
	}
	// Plain pointers, so that the adds themselves hold no references.
	std::vector<test_entity *> adds;
	const auto all_in_order = [&] {
		adds.clear();
		for(const test_entity_ptr &e : crowd) {
			adds.push_back(e.get());
		}
	};
	// The step is both the stride through the crowd and the number of rows moved, with y wrapping
	// at 50. A step of 3 moves every third object by 30.
	const auto move_rows = [&](int step) {
		for(size_t i = 0; i < crowd.size(); i += size_t(step)) {
			crowd[i]->set_pos(crowd[i]->x(), (crowd[i]->y() + 10 * step) % 50);
		}
	};
	// One object rows down (wrapping round): past a row of others, or past
	// most of the crowd.
	const auto move_one = [&](size_t i, int rows) {
		crowd[i]->set_pos(crowd[i]->x(), (crowd[i]->y() + 10 * rows) % 50);
	};
	const struct {
		// The steps build on one another: positions, adds, flags and the kept sorter carry over,
		// so reordering them changes what each one tests.
		const char *what;
		std::function<void()> change;
	} steps[] = {
	    {"first use", all_in_order},
	    {"the same adds, some moved", [&] { move_rows(3); }},
	    {"the same adds, many moved", [&] { move_rows(1); }},
	    {"the same adds, nothing moved", [] {}},
	    // Last time's order put right by moving the few that moved.
	    {"one object a row on", [&] { move_one(12, 1); }},
	    {"two objects a row on",
	     [&] {
		     move_one(3, 1);
		     move_one(71, 4);
	     }},
	    {"one object past most of the others", [&] { move_one(40, 3); }},
	    {"nothing moved, the list changed in between", [&] { kept_out.pop_back(); }},
	    {"the vertical order reversed", [&] { player->reverse_zorder_ = true; }},
	    {"reversed, one object a row on", [&] { move_one(12, 1); }},
	    {"reversed and moved", [&] { move_rows(2); }},
	    {"the vertical order back", [&] { player->reverse_zorder_ = false; }},
	    {"the adds in another order", [&] { std::reverse(adds.begin(), adds.end()); }},
	    {"that order again, moved", [&] { move_rows(4); }},
	    {"one object fewer", [&] { adds.erase(adds.begin() + 17); }},
	    {"one fewer again", [] {}},
	    {"an object added twice", [&] { adds.push_back(adds[40]); }},
	    {"twice again", [&] { move_rows(7); }},
	    {"twice, the third time", [] {}},
	    {"every object once", all_in_order},
	    {"once again", [] {}},
	    {"one object in another sublayer", [&] { crowd[30]->zsub_order_ = 1; }},
	    {"back in the layer", [&] { crowd[30]->zsub_order_ = 0; }},
	    {"in the layer again, moved", [&] { move_rows(5); }},
	    // A list given back reordered: only one it made itself.
	    {"the list changed in between, moved",
	     [&] {
		     // Removing an entry means the list handed back is no longer the one the sorter made,
		     // so it must not be patched as if it were.
		     kept_out.pop_back();
		     move_rows(3);
	     }},
	    {"the same list, moved", [&] { move_rows(2); }},
	};
	bool told_same = false;
	for(const auto &step : steps) {
		step.change();
		// A new sorter has nothing to reuse, which makes its result the reference for this step.
		zorder_sorter fresh;
		std::vector<entity_ptr> fresh_out;
		std::vector<uint32_t> fresh_added;
		for(test_entity *e : adds) {
			kept.add(e);
			fresh.add(e);
		}
		// Without references, so as not to count in those below.
		std::vector<const entity *> out_before, out_after;
		for(const entity_ptr &e : kept_out) {
			out_before.push_back(e.get());
		}
		const std::vector<uint32_t> added_before = kept_added;
		// A true result claims that the list and the add order are what they were before the call.
		// The claim is checked below whenever it is made.
		const bool same = kept.finish(kept_out, &kept_added);
		fresh.finish(fresh_out, &fresh_added);
		EXPECT_EQ(kept_out, fresh_out) << step.what;
		EXPECT_EQ(kept_added, fresh_added) << step.what;
		// Told alike only when the list and the adds kept are last time's.
		if(same) {
			told_same = true;
			for(const entity_ptr &e : kept_out) {
				out_after.push_back(e.get());
			}
			EXPECT_EQ(out_after, out_before) << step.what;
			EXPECT_EQ(kept_added, added_before) << step.what;
		}
		// Each list holds one reference to each object it names.
		for(size_t i = 0; i != crowd.size(); ++i) {
			const auto in = [&crowd, i](const std::vector<entity_ptr> &list) {
				return int(std::count(list.begin(), list.end(), crowd[i]));
			};
			// Catches references lost or doubled when the kept sorter reuses a list. An object
			// missing from the adds must be down to the fresh list's share and its own count.
			EXPECT_EQ(crowd[i]->refcount(), held[i] + in(kept_out) + in(fresh_out)) << step.what << " " << i;
		}
	}
	// The same adds unmoved, given the list made: that much is seen.
	EXPECT_TRUE(told_same);
	current_level_slot() = nullptr;
}

// A sorter that keeps its adds is told only of the orders that change, as
// the level tells it of moves; each finish of the kept adds gives what a
// fresh sorter given every object gives.
TEST_F(EntityGl, ASorterKeepingItsAddsGivesWhatAFreshOneGives)
{
	test_support::fixture_level lvl{rect(0, 0, 640, 480)};
	const test_entity_ptr player = make(0, 0, true);
	player->human_ = true;
	lvl.add_player(player);
	current_level_slot() = static_cast<level_view *>(&lvl);
	// A crowd over a few rows (sorted by rows), and one over rows far apart
	// (repaired, or sorted from scratch).
	for(const int gap : {10, 1000}) {
		std::vector<test_entity_ptr> crowd;
		for(int i = 0; i != 100; ++i) {
			crowd.push_back(make(i, gap * (i % 5), true));
		}
		// The references each object has outside the lists.
		const int held = crowd.front()->refcount();
		// The three numbers the order depends on. The horizontal position is not among them, so a
		// sideways move does not have to be told.
		const auto order_of = [](const entity &e) {
			return std::array<int, 3>{e.zorder(), e.zsub_order(), e.midpoint().y};
		};
		zorder_sorter kept;
		std::vector<entity_ptr> kept_out;
		std::vector<uint32_t> kept_added;
		// What the kept sorter was told of each add.
		std::vector<std::array<int, 3>> told;
		for(const test_entity_ptr &e : crowd) {
			kept.add(e.get());
			told.push_back(order_of(*e));
		}
		// The last argument asks the sorter to keep its adds for later finish_kept calls. The
		// steps below add nothing to it again, so the assertion after this has to hold before they
		// start.
		kept.finish(kept_out, &kept_added, true);
		ASSERT_TRUE(kept.kept());
		// Objects from `from` on, every step-th, rows down (wrapping round).
		const auto move_rows = [&](size_t from, size_t step, int rows) {
			for(size_t i = from; i < crowd.size(); i += step) {
				crowd[i]->set_pos(crowd[i]->x(), (crowd[i]->y() + gap * rows) % (5 * gap));
			}
		};
		const struct {
			const char *what;
			std::function<void()> change;
			// The list and the adds' order stay as they were.
			bool unchanged;
		} steps[] = {
		    {"nothing moved", [] {}, true},
		    {"one object sideways", [&] { crowd[7]->set_pos(crowd[7]->x() + 3, crowd[7]->y()); }, true},
		    {"one object a row on", [&] { move_rows(12, 1000, 1); }, false},
		    {"every third object rows on", [&] { move_rows(0, 3, 2); }, false},
		    {"every object a row on", [&] { move_rows(0, 1, 1); }, false},
		    {"nothing moved again", [] {}, true},
		    {"the list changed in between", [&] { kept_out.pop_back(); }, false},
		    {"the list changed in between, moved",
		     [&] {
			     kept_out.pop_back();
			     move_rows(1, 2, 3);
		     },
		     false},
		    {"the vertical order reversed", [&] { player->reverse_zorder_ = true; }, false},
		    {"reversed and moved", [&] { move_rows(0, 4, 1); }, false},
		    {"the vertical order back", [&] { player->reverse_zorder_ = false; }, false},
		    {"one object in another sublayer", [&] { crowd[30]->zsub_order_ = 1; }, false},
		    {"moved, one in another sublayer", [&] { move_rows(0, 2, 1); }, false},
		    {"back in the layer", [&] { crowd[30]->zsub_order_ = 0; }, false},
		    {"half of them rows on", [&] { move_rows(0, 2, 4); }, false},
		    // Rows beyond those the sorter last saw, a few and many.
		    {"one object far below the others", [&] { crowd[50]->set_pos(50, crowd[50]->y() + 30 * gap); }, false},
		    {"one object further still", [&] { crowd[60]->set_pos(60, crowd[60]->y() + 600 * gap); }, false},
		    {"those two back", [&] { move_rows(50, 10, 0); }, false},
		};
		for(const auto &step : steps) {
			step.change();
			for(size_t i = 0; i != crowd.size(); ++i) {
				const std::array<int, 3> now = order_of(*crowd[i]);
				if(now == told[i]) {
					continue;
				}
				// A change of y alone takes the narrower call; a change of layer or sublayer has
				// to give all three numbers. The index is the object's place among the original
				// adds.
				if(now[0] == told[i][0] && now[1] == told[i][1]) {
					kept.move(uint32_t(i), now[2]);
				} else {
					kept.rekey(uint32_t(i), now[0], now[1], now[2]);
				}
				// Must follow each change, or the next step would compare with numbers the sorter
				// has already replaced.
				told[i] = now;
			}
			zorder_sorter fresh;
			std::vector<entity_ptr> fresh_out;
			std::vector<uint32_t> fresh_added;
			for(const test_entity_ptr &e : crowd) {
				fresh.add(e.get());
			}
			std::vector<const entity *> out_before;
			for(const entity_ptr &e : kept_out) {
				out_before.push_back(e.get());
			}
			// The reversed vertical order changes no object's numbers and so is not told above.
			// The sorter has to notice it by itself here.
			const bool same = kept.finish_kept(kept_out, &kept_added);
			fresh.finish(fresh_out, &fresh_added);
			EXPECT_EQ(kept_out, fresh_out) << gap << ": " << step.what;
			EXPECT_EQ(kept_added, fresh_added) << gap << ": " << step.what;
			EXPECT_TRUE(kept.kept()) << gap << ": " << step.what;
			// The places by add, when told, are where the adds came.
			if(const uint32_t *const places = kept.places()) {
				for(size_t i = 0; i != kept_added.size(); ++i) {
					// The two tables are inverses: kept_added gives the add at each place, and
					// places gives the place of each add.
					EXPECT_EQ(places[kept_added[i]], i) << gap << ": " << step.what;
				}
			}
			// An unchanged step must be reported as such. A true result at any other step is not
			// required, but it is held to the same proof below.
			if(step.unchanged) {
				EXPECT_TRUE(same) << gap << ": " << step.what;
			}
			if(same) {
				std::vector<const entity *> out_after;
				for(const entity_ptr &e : kept_out) {
					out_after.push_back(e.get());
				}
				EXPECT_EQ(out_after, out_before) << gap << ": " << step.what;
			}
			// One reference from each list.
			for(const test_entity_ptr &e : crowd) {
				// One reference from kept_out and one from fresh_out, for every object of the
				// crowd.
				EXPECT_EQ(e->refcount(), held + 2) << gap << ": " << step.what;
			}
		}
	}
	current_level_slot() = nullptr;
}

TEST_F(EntityGl, LabelsAndAttachedObjects)
{
	const test_entity_ptr e = make(0, 0, true);
	e->set_random_label();
	// The label needs its underscore and at least one hexadecimal digit; stopping here also keeps
	// the index below valid.
	GTEST_ASSERT_GE(e->label().size(), 2u);
	EXPECT_EQ(e->label()[0], '_');
	EXPECT_EQ(e->label().find_first_not_of("0123456789abcdef", 1), std::string::npos);
	const std::vector<entity_ptr> attached = {make(1, 1, true), make(2, 2, true)};
	e->set_attached_objects(attached);
	EXPECT_EQ(e->attached_objects(), attached);
	e->set_control_status(controls::CONTROL_JUMP, true);
	EXPECT_TRUE(e->control_status(controls::CONTROL_JUMP));
	e->read_controls(3);
	// Reading the controls leaves a status that was set by hand in place.
	EXPECT_TRUE(e->control_status(controls::CONTROL_JUMP));
	EXPECT_EQ(e->is_human(), nullptr);
}
// Records what it was asked and pushes the target right by 3.
class recording_generator : public current_generator
{
public:
	void generate(int x, int y, int target_x, int target_y, int target_mass, int *velocity_x,
	              int *velocity_y) const override
	{
		asked.push_back({x, y, target_x, target_y, target_mass});
		*velocity_x += 3;
		++*velocity_y;
	}
	// Mutable because generate is const. Each call adds one row of source point, target point and
	// mass.
	mutable std::vector<std::vector<int>> asked;
};

TEST_F(EntityGl, CurrentsComeFromTheGeneratorBetweenBodyCentres)
{
	// Bodies at (104, 54, 8, 16) and, facing left, (220, 14, 8, 16).
	const test_entity_ptr source = make(100, 50, true), target = make(200, 10, false);
	target->mass_ = 7;
	int vx = 10, vy = -5;
	// Without a generator the velocities are left as they were.
	source->generate_current(*target, &vx, &vy);
	EXPECT_EQ(vx, 10);
	EXPECT_EQ(vy, -5);

	recording_generator *generator = new recording_generator;
	// Keeps the generator alive after the source gives it up, so that it can still be inspected.
	const boost::intrusive_ptr<recording_generator> held(generator);
	source->set_current_generator(generator);
	source->generate_current(*target, &vx, &vy);
	EXPECT_EQ(vx, 13);
	EXPECT_EQ(vy, -4);
	// The points are body centres: 104 + 4 and 54 + 8 for the source, 220 + 4 and 14 + 8 for the
	// mirrored target, followed by the target's mass.
	EXPECT_EQ(generator->asked, (std::vector<std::vector<int>>{{108, 62, 224, 22, 7}}));

	source->set_current_generator(nullptr);
	source->generate_current(*target, &vx, &vy);
	EXPECT_EQ(vx, 13);
	EXPECT_EQ(generator->asked.size(), 1u);
	// Only the test's own reference is left, so the source has released its one.
	EXPECT_EQ(held->refcount(), 1);
}

class move_command : public entity_command_callable
{
public:
	// The shift depends on the cycle, so the result proves that the command got the current level:
	// cycle 1 moves the entity by 2, from 10 to 12.
	void execute(level_view &lvl, entity &target) const override { target.shift_position(lvl.cycle() + 1, 0); }
};

TEST_F(EntityGl, CommandsRunAgainstTheCurrentLevel)
{
	test_support::fixture_level lvl{rect(0, 0, 640, 480)};
	lvl.advance_cycle();
	const test_entity_ptr e = make(10, 10, true);
	const boost::intrusive_ptr<move_command> command(new move_command);
	current_level_slot() = static_cast<level_view *>(&lvl);
	const variant value(command.get());
	EXPECT_TRUE(execute_object_command(*e, value, nullptr));
	EXPECT_EQ(e->x(), 12);

	// Any other callable ignores an object command.
	game_logic::map_formula_callable not_an_object;
	// The call still returns true although nothing was carried out, so the result alone does not
	// tell that a command had an effect.
	EXPECT_TRUE(not_an_object.execute_command(value));
	EXPECT_EQ(e->x(), 12);

	assert_recover_scope scope;
	current_level_slot() = nullptr;
	// The command is looked up against the slot, so with no level there the call fails instead of
	// running.
	EXPECT_THROW(execute_object_command(*e, value, nullptr), validation_failure_exception);
}

TEST_F(EntityGl, HitBoxesWhenShown)
{
	// Solid area at (100, 58, 16, 24), attack area at (100, 50, 8, 8), feet at
	// (108, 82): drawn over white.
	const test_entity_ptr e = make(100, 50, true, SHAPE);
	// Switches the preference off again after drawing, so that later tests do not see the boxes.
	// The white clear follows clear_frame so that the blending below starts from a known colour.
	const auto drawn = [&](bool shown) {
		preferences::set_show_debug_hitboxes(shown);
		gl_window::clear_frame();
		glClearColor(1, 1, 1, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		e->draw(0, 0);
		preferences::set_show_debug_hitboxes(false);
		return gl_window::read_screen();
	};
	const auto at = [](const std::vector<uint32_t> &s, int x, int y) { return s[x + y * gl_window::WIDTH]; };
	// Packs red into the lowest byte and full alpha into the highest, the layout the pixels are
	// compared in.
	const auto rgb = [](uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16 | 255u << 24; };
	const std::vector<uint32_t> hidden = drawn(false), shown = drawn(true);
	// With the boxes off the entity leaves the screen untouched, so any colour in the other
	// picture comes from the boxes.
	EXPECT_EQ(hidden, std::vector<uint32_t>(hidden.size(), rgb(255, 255, 255)));
	// The two points are chosen to lie in one box each: (110, 70) only in the solid area, (102,
	// 52) only in the attack area, which ends above y 58.
	const uint32_t grey = at(shown, 110, 70), pink = at(shown, 102, 52);
	// A third of the white is left, 255 / 3 = 85, with a margin of 2 for rounding in the blend.
	// The attack box keeps red at full and lowers green in the same way.
	EXPECT_NEAR(int(grey & 0xff), 85, 2);
	EXPECT_EQ(grey & 0xff, (grey >> 8) & 0xff);
	EXPECT_EQ(pink & 0xff, 255u);
	EXPECT_NEAR(int((pink >> 8) & 0xff), 85, 2);
	EXPECT_EQ(at(shown, 108, 81), rgb(255, 255, 255)); // the feet square, inside the body
	// Two pixels left of the feet, still in the bottom row of the body, 58 + 24 - 1 = 81.
	EXPECT_EQ(at(shown, 106, 81), grey);
	// The solid area ends at x 115, so this point is inside the 32 pixel frame but in none of the
	// boxes.
	EXPECT_EQ(at(shown, 120, 70), rgb(255, 255, 255));
}
} // namespace
