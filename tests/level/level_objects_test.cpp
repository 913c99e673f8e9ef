/*
 * Exercises how a level keeps its objects: their labels, groups, players, editor selection and
 * collision lists, and how these stay in step as objects are added, moved, replaced or removed.
 * The fixture gives each test a fresh level and one shared frame, and objects it makes join a
 * level only once a test adds them. Most tests change the level and then compare whole lists, so
 * the order of the objects matters as much as their presence. The collision tests check the
 * level's answers against a second way of computing them: a point-by-point probe, or an index
 * rebuilt from nothing. Failed assertions in the engine are checked as exceptions inside an
 * assert_recover_scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "level/level.hpp"
#include "level/solid_char_index.hpp"
#include "objects/frame.hpp"
#include "support/test_entity.hpp"
#include "values/json_parser.hpp"

// Objects here show one opaque 32 x 32 square from their position.
namespace
{
// The documents rely on the parser accepting single-quoted strings and bare keys, which keeps them
// readable inside C++ literals.
variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

// A test object whose difficulty limit can be set at will and which logs the events it is sent, so
// tests can see what the level told it.
class level_entity : public test_support::test_entity
{
public:
	level_entity(std::shared_ptr<const frame> f, const std::string &label, int x, int y, bool player)
	    : test_entity(std::move(f), x, y, true)
	{
		set_label(label);
		// This flag decides whether add_player() accepts the object; one made without it is
		// refused by an assertion.
		human_ = player;
	}
	// With -1 the object exists at every difficulty. Otherwise the limit is inclusive: a limit of
	// 1 admits difficulty 1 but not 2.
	bool exists_at_difficulty(int difficulty) const override
	{
		return max_difficulty_ == -1 || difficulty <= max_difficulty_;
	}
	bool handle_event(const std::string &event, const game_logic::formula_callable *) override
	{
		// Repeats are kept, so a test comparing the whole vector also notices an event sent twice.
		events_.push_back(event);
		return true;
	}

	int max_difficulty_ = -1;
	std::vector<std::string> events_;
};
typedef boost::intrusive_ptr<level_entity> level_entity_ptr;

class LevelObjectsGl : public testing::Test
{
protected:
	// The frame loads its image here because the window must exist first. The members, images_
	// among them, are already constructed when SetUp runs.
	void SetUp() override
	{
		gl_window::ensure();
		frame_.reset(new frame(doc("{id: 'body', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}")));
	}

	// The object is not added to any level, so a test can still set its shape, id or limit before
	// the level sees it.
	level_entity_ptr make(const std::string &label, int x = 0, int y = 0, bool player = false)
	{
		return level_entity_ptr(new level_entity(frame_, label, x, y, player));
	}
	std::string labels() const
	{
		std::vector<std::string> all;
		level_.get_all_labels(all);
		std::string out;
		for(const std::string &l : all) {
			out += l + " ";
		}
		return out;
	}

	scoped_image_dir images_;
	std::shared_ptr<const frame> frame_;
	// The id "objects.cfg" matters: records of destroyed objects are matched to this level by that
	// string.
	level level_{"objects.cfg", doc("{preloads: '', auto_move_camera: [0, 0]}")};
};

TEST_F(LevelObjectsGl, LabelsAndRemoval)
{
	const level_entity_ptr a = make("box"), b = make("box");
	level_.add_character(a);
	level_.add_character(b);
	EXPECT_EQ(a->label(), "box");
	// The first owner keeps the plain label; the later arrival is renamed to "box" followed by
	// something with a digit in it, and can be looked up under that new name.
	EXPECT_NE(b->label(), "box");
	EXPECT_EQ(b->label().compare(0, 3, "box"), 0);
	EXPECT_NE(b->label().find_first_of("0123456789", 3), std::string::npos);
	EXPECT_EQ(level_.get_entity_by_label("box"), a);
	EXPECT_EQ(level_.get_entity_by_label(b->label()), b);
	EXPECT_EQ(level_.get_chars().size(), 2u);

	// A second erase of a renamed-away object keeps the label's new owner.
	level_.erase_char(a);
	const level_entity_ptr c = make("box");
	level_.add_character(c);
	EXPECT_EQ(c->label(), "box");
	level_.erase_char(a);
	EXPECT_EQ(level_.get_entity_by_label("box"), c);

	// Unlike the repeated erase above, this one removes the label's present owner, so the label
	// must stop resolving. The renamed b is untouched.
	level_.remove_character(c);
	EXPECT_EQ(level_.get_entity_by_label("box"), nullptr);
	EXPECT_EQ(level_.get_chars(), std::vector<entity_ptr>{b});

	// Needed for the catch below: while the scope lives, a failed assertion arrives as an
	// exception the test can inspect.
	assert_recover_scope scope;
	try {
		level_.add_character(make(""));
		ADD_FAILURE() << "an object without a label was added";
	} catch(const validation_failure_exception &e) {
		// The message names the source file of the check, so moving that check out of level.cpp
		// breaks this expectation.
		EXPECT_NE(e.msg.find("src/level/level.cpp:"), std::string::npos) << e.msg;
		EXPECT_NE(e.msg.find("ASSERTION FAILED: Entity has no label"), std::string::npos) << e.msg;
	}
}

TEST_F(LevelObjectsGl, Players)
{
	const level_entity_ptr p1 = make("p1", 0, 0, true), p2 = make("p2", 0, 0, true), other = make("other");
	// A non-player goes in first, to show that player() picks out the human and not simply the
	// first object.
	level_.add_character(other);
	level_.add_character(p1);
	EXPECT_EQ(level_.player(), p1);
	EXPECT_EQ(level_.players(), std::vector<entity_ptr>{p1});
	EXPECT_EQ(level_.get_entity_by_label("p1"), p1);

	// A new local player replaces the first.
	level_.add_player(p2);
	EXPECT_EQ(level_.player(), p2);
	EXPECT_EQ(level_.players(), std::vector<entity_ptr>{p2});
	EXPECT_EQ(level_.get_chars(), (std::vector<entity_ptr>{other, p2}));

	const level_entity_ptr p3 = make("p3", 0, 0, true);
	// In contrast to add_player(), this keeps the existing player and appends the new one after
	// it.
	level_.add_multi_player(p3);
	EXPECT_EQ(level_.player(), p2);
	EXPECT_EQ(level_.players(), (std::vector<entity_ptr>{p2, p3}));
	EXPECT_EQ(level_.get_entity_by_label("p3"), p3);
	// The slot is an index into players(): with {p2, p3}, slot 1 makes p3 the local player.
	level_.set_multiplayer_slot(1);
	EXPECT_EQ(level_.player(), p3);
	// As every object's cycle has it, scripts see the first player again.
	EXPECT_EQ(level_.script_player(), p3);
	// Only the script player goes back to slot 0; the local player stays p3, so the two now
	// differ.
	level_.keep_script_player_first();
	EXPECT_EQ(level_.script_player(), p2);
	EXPECT_EQ(level_.player(), p3);

	assert_recover_scope scope;
	// Two players give valid slots 0 and 1, so 2 is the first value past the end and -1 the first
	// below the start.
	EXPECT_THROW(level_.set_multiplayer_slot(2), validation_failure_exception);
	EXPECT_THROW(level_.set_multiplayer_slot(-1), validation_failure_exception);
	// A non-player is refused whether or not a player exists.
	level fresh("fresh.cfg", doc("{preloads: '', auto_move_camera: [0, 0]}"));
	for(level *lvl : {&level_, &fresh}) {
		try {
			lvl->add_player(make("not_a_player"));
			ADD_FAILURE() << "a non-player became the player";
		} catch(const validation_failure_exception &e) {
			EXPECT_NE(e.msg.find("level::add_player(): Tried to add player to the level that isn't human."),
			          std::string::npos);
		}
	}
	// The refusal has to come before the level stores anything, or the rejected object would
	// remain as the player.
	EXPECT_EQ(fresh.player(), nullptr);
}

// Each further player takes the next slot: its place among the players.
TEST_F(LevelObjectsGl, FurtherPlayersTakeTheNextSlots)
{
	// Two players alone could not tell a slot taken from the position from a constant 1; the third
	// must get 2.
	for(const size_t count : {2u, 3u}) {
		SCOPED_TRACE(count);
		level lvl("slots.cfg", doc("{preloads: '', auto_move_camera: [0, 0]}"));
		std::vector<level_entity_ptr> players;
		for(size_t n = 0; n != count; ++n) {
			players.push_back(make("p" + std::to_string(n), 0, 0, true));
			// Whatever slot the record held before.
			players.back()->is_human()->set_player_slot(7);
			if(n == 0) {
				lvl.add_player(players.back());
			} else {
				lvl.add_multi_player(players.back());
			}
		}
		// This is the fatal form, which leaves the test at once, so the loop below never indexes
		// past the end of players().
		GTEST_ASSERT_EQ(lvl.players().size(), count);
		for(size_t n = 0; n != count; ++n) {
			EXPECT_EQ(lvl.players()[n], players[n]);
			EXPECT_EQ(players[n]->is_human()->get_player_slot(), int(n));
		}
	}
}

TEST_F(LevelObjectsGl, ThePlayerLeavesOutWhatItDestroyedAndOtherDifficulties)
{
	const level_entity_ptr gone = make("gone"), respawns = make("respawns"), hard = make("hard"), kept = make("kept");
	gone->set_id(3);
	respawns->set_id(4);
	for(const level_entity_ptr &e : {gone, respawns, hard, kept}) {
		level_.add_character(e);
	}
	// These settings come after add_character() but before add_player(), which is where the
	// filtering happens and where they are read.
	respawns->set_respawn(true);
	gone->set_respawn(false);
	// The value -1 would mean no limit, so -2 is used: it excludes the object at any difficulty
	// from -1 up.
	hard->max_difficulty_ = -2;
	const level_entity_ptr p = make("p", 0, 0, true);
	// Objects 3 and 4 are both recorded as destroyed here, yet only 3 is dropped, since 4 is set
	// to respawn. The entry for another level must not affect this one.
	p->is_human()->object_destroyed("objects.cfg", 3);
	p->is_human()->object_destroyed("objects.cfg", 4);
	p->is_human()->object_destroyed("elsewhere.cfg", 1);
	p->is_human()->set_player_slot(5);
	level_.add_player(p);
	EXPECT_EQ(level_.get_chars(), (std::vector<entity_ptr>{respawns, kept, p}));
	EXPECT_EQ(level_.get_entity_by_label("gone"), nullptr);
	// The slot 5 set beforehand is overwritten, as the only player has place 0.
	EXPECT_EQ(p->is_human()->get_player_slot(), 0);
}

TEST_F(LevelObjectsGl, DifficultyFilterDropsLabelsAndGroups)
{
	// The forced difficulty outlives the test, so it is put back at the end. Keep the checks in
	// between non-fatal, or a failure would return before that.
	const int saved = preferences::force_difficulty();
	preferences::set_force_difficulty(2);
	const level_entity_ptr easy = make("easy"), any = make("any");
	// At difficulty 2 the limit of 1 drops this object, while "any" keeps its default of -1 and
	// stays.
	easy->max_difficulty_ = 1;
	const int g = level_.add_group();
	level_.add_character(easy);
	level_.add_character(any);
	level_.set_character_group(easy, g);
	// Adding the player triggers the filter. Two objects remain, "any" and the hero, and the
	// dropped one must leave its label and its group as well as the object list.
	level_.add_player(make("hero", 0, 0, true));
	EXPECT_EQ(level_.get_chars().size(), 2u);
	EXPECT_EQ(level_.get_entity_by_label("easy"), nullptr);
	EXPECT_TRUE(level_.groups()[size_t(g)].empty());
	EXPECT_EQ(level_.get_entity_by_label("any"), any);

	// The editor keeps every object.
	level edited("edited.cfg", doc("{preloads: '', auto_move_camera: [0, 0]}"));
	// Editor mode has to be on before the player is added, as that is when objects are filtered
	// out.
	edited.set_editor();
	edited.add_character(easy);
	edited.add_player(make("hero", 0, 0, true));
	EXPECT_EQ(edited.get_chars().size(), 2u);
	preferences::set_force_difficulty(saved);
}

TEST_F(LevelObjectsGl, Groups)
{
	const level_entity_ptr a = make("a"), b = make("b");
	level_.add_character(a);
	level_.add_character(b);
	EXPECT_EQ(level_.add_group(), 0);
	EXPECT_EQ(level_.add_group(), 1);
	level_.set_character_group(a, 0);
	level_.set_character_group(b, 0);
	// Moving to another group must also take the object out of its old one; otherwise it would be
	// listed in both 0 and 1.
	level_.set_character_group(a, 1);
	EXPECT_EQ(level_.groups()[0], std::vector<entity_ptr>{b});
	EXPECT_EQ(level_.groups()[1], std::vector<entity_ptr>{a});
	// Group -1 means no group at all, so the object leaves group 1 and joins nothing.
	level_.set_character_group(a, -1);
	EXPECT_EQ(a->group(), -1);
	EXPECT_TRUE(level_.groups()[1].empty());
	// Both objects are active, but a is in no group by now, so the count for group 0 is 1.
	level_.set_active_chars({a, b}, rect(0, 0, 800, 600));
	EXPECT_EQ(level_.num_active_chars_in_group(0), 1);
	level_.erase_char(b);
	EXPECT_TRUE(level_.groups()[0].empty());

	assert_recover_scope scope;
	EXPECT_THROW(level_.set_character_group(a, 2), validation_failure_exception);
	const level_entity_ptr stray = make("stray");
	// Setting the group on the object itself bypasses the level's range check. Adding it still
	// succeeds, and the bad index is caught when erase_char() goes to look up the group.
	stray->set_group(5);
	level_.add_character(stray);
	try {
		level_.erase_char(stray);
		ADD_FAILURE() << "group 5 of 2 was accepted";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(e.msg.find("c->group() < groups_.size()"), std::string::npos) << e.msg;
	}
}

TEST_F(LevelObjectsGl, ActiveAdditionsAndSolidCache)
{
	const level_entity_ptr first = make("first");
	level_.add_character(first);
	EXPECT_TRUE(level_.new_chars().empty()); // nothing is active yet
	// From here on there are active objects, so an addition is also reported through new_chars().
	level_.set_active_chars({first}, rect(0, 0, 800, 600));
	const level_entity_ptr later = make("later");
	level_.add_character(later);
	EXPECT_EQ(level_.new_chars(), std::vector<entity_ptr>{later});

	const level_entity_ptr wall = make("wall");
	wall->set_shape(doc("{solid_area: [0, 0, 15, 15]}"));
	level_.add_character(wall);
	// Asking for the list now means wall2 must join one that has already been handed out, and wall
	// must later leave it.
	EXPECT_EQ(level_.get_solid_chars(), std::vector<entity_ptr>{wall});
	const level_entity_ptr wall2 = make("wall2");
	wall2->set_shape(doc("{solid_area: [0, 0, 15, 15]}"));
	level_.add_character(wall2);
	EXPECT_EQ(level_.get_solid_chars(), (std::vector<entity_ptr>{wall, wall2}));
	level_.erase_char(wall);
	EXPECT_EQ(level_.get_solid_chars(), std::vector<entity_ptr>{wall2});
	// Nor does a removed object stay solid for the others.
	level_.remove_character(wall2);
	EXPECT_TRUE(level_.get_solid_chars().empty());
}

TEST_F(LevelObjectsGl, FindingAndSelecting)
{
	// With squares of 32 pixels, a covers x 0 to 31, b 10 to 41 and c 20 to 51, and all three
	// include the point (25, 12).
	const level_entity_ptr a = make("a", 0, 0), b = make("b", 10, 10), c = make("c", 20, 0), far = make("far", 500);
	b->set_spawned_by("a_spawner");
	c->set_spawned_by("s");
	for(const level_entity_ptr &e : {a, b, c, far}) {
		level_.add_character(e);
	}
	EXPECT_EQ(level_.get_characters_in_rect(rect(0, 0, 40, 40), 0, 0), (std::vector<entity_ptr>{a, b, c}));
	EXPECT_EQ(level_.get_characters_in_rect(rect(500, 0, 40, 40), 0, 0), std::vector<entity_ptr>{far});
	EXPECT_EQ(level_.get_characters_at_point(25, 12, 0, 0), (std::vector<entity_ptr>{a, b, c}));
	EXPECT_TRUE(level_.get_characters_at_point(300, 300, 0, 0).empty());
	EXPECT_EQ(level_.get_next_character_at_point(300, 300, 0, 0), nullptr);

	// Shortest spawned_by first: a, c, b; each click moves past the last
	// selected one and wraps.
	const entity_ptr expected[] = {a, c, b, a};
	for(const entity_ptr &e : expected) {
		const entity_ptr next = level_.get_next_character_at_point(25, 12, 0, 0);
		EXPECT_EQ(next, e);
		level_.editor_select_object(next);
	}

	level_.editor_clear_selection();
	level_.editor_select_object(a);
	level_.editor_select_object(a);
	level_.editor_select_object(entity_ptr());
	// Selecting an object twice stores it twice, while a null selection is ignored, so two entries
	// remain. One deselect then removes both.
	EXPECT_EQ(level_.editor_selection().size(), 2u);
	EXPECT_TRUE(level_.editor_selected(*a));
	level_.editor_deselect_object(a);
	EXPECT_TRUE(level_.editor_selection().empty());
}
} // namespace

namespace
{
TEST_F(LevelObjectsGl, ObjectPointsAgainstTheGround)
{
	// Scattered solid pixels on both sides of the origin.
	unsigned state = 99;
	for(int i = 0; i != 3000; ++i) {
		state = state * 1664525u + 1013904223u;
		level_.add_solid(int(state % 200u) - 100, int((state >> 10) % 200u) - 100, 0, 0, 0, "");
	}
	// A box outline and a diagonal: runs within a cell and jumps across.
	std::vector<point> points;
	for(int i = 0; i != 40; ++i) {
		points.emplace_back(i, 0);
		points.emplace_back(0, i);
		points.emplace_back(i, i);
		points.emplace_back(39 - i, 39);
	}
	// Point by point: facing left, frame column c lies at x + 31 - c.
	const auto one_by_one = [&](const entity &e) {
		for(const point &p : points) {
			if(level_.solid(e.face_right() ? e.x() + p.x : e.x() + 31 - p.x, e.y() + p.y)) {
				return true;
			}
		}
		return false;
	};
	int hits = 0;
	// The probes read x from -98 to 96 and y from -90 to 92, which stays inside the scattered area
	// of -100 to 99.
	for(int x = -90; x < 60; x += 7) {
		for(int y = -90; y < 60; y += 11) {
			for(bool right : {true, false}) {
				const level_entity_ptr e = make("probe", x, y);
				e->set_face_right(right);
				const bool hit = level_.solid(*e, points);
				EXPECT_EQ(hit, one_by_one(*e)) << x << "," << y << " " << right;
				hits += hit;
			}
		}
	}
	// Guards against a run where both methods agree only because nothing was ever hit.
	EXPECT_GT(hits, 0);
}

TEST_F(LevelObjectsGl, TileRefreshTellsEveryObject)
{
	const level_entity_ptr a = make("a"), b = make("b");
	level_.add_character(a);
	level_.add_character(b);
	level_.rebuild_tiles();
	EXPECT_EQ(a->events_, std::vector<std::string>{"level_tiles_refreshed"});
	EXPECT_EQ(b->events_, std::vector<std::string>{"level_tiles_refreshed"});
}
} // namespace

TEST_F(LevelObjectsGl, SolidCacheFollowsAdditionsAndPlayers)
{
	const level_entity_ptr wall = make("wall"), p1 = make("p1", 100, 0, true), p2 = make("p2", 200, 0, true);
	for(const level_entity_ptr &e : {wall, p1, p2}) {
		e->set_shape(doc("{solid_area: [0, 0, 15, 15]}"));
	}
	const level_entity_ptr lift = make("lift", 300, 0);
	// A shape with only a platform still puts the object in the list from get_solid_chars(), as
	// the expectation after add_player() shows.
	lift->set_shape(doc("{platform_area: [0, 0, 15, 0]}"));
	level_.add_character(wall);
	level_.add_character(p1);
	EXPECT_EQ(level_.get_solid_chars(), (std::vector<entity_ptr>{wall, p1}));
	// Reused for all queries: each call replaces the contents, so a result from the query before
	// does not linger.
	std::vector<entity *> near;
	// An object of the list that gains a platform shape is found as one when
	// it was the level's only platform, and no longer once it loses it.
	wall->set_shape(doc("{solid_area: [0, 0, 15, 15], platform_area: [0, 0, 15, 0]}"));
	level_.platform_chars_near(rect(5, 0, 1, 1), near);
	EXPECT_EQ(near, std::vector<entity *>{wall.get()});
	wall->set_shape(doc("{solid_area: [0, 0, 15, 15]}"));
	level_.platform_chars_near(rect(5, 0, 1, 1), near);
	EXPECT_TRUE(near.empty());
	// A platform added while the list is known joins it.
	level_.add_character(lift);
	level_.platform_chars_near(rect(305, 0, 1, 1), near);
	EXPECT_EQ(near, std::vector<entity *>{lift.get()});
	// The player a new one replaces leaves it.
	level_.add_player(p2);
	EXPECT_EQ(level_.get_solid_chars(), (std::vector<entity_ptr>{wall, lift, p2}));
	// With no platform left, a platform added while the list is forgotten
	// (a new player drops it) is found all the same.
	level_.remove_character(lift);
	level_.platform_chars_near(rect(305, 0, 1, 1), near);
	EXPECT_TRUE(near.empty());
	const level_entity_ptr p3 = make("p3", 400, 0, true), lift2 = make("lift2", 500, 0);
	p3->set_shape(doc("{solid_area: [0, 0, 15, 15]}"));
	lift2->set_shape(doc("{platform_area: [0, 0, 15, 0]}"));
	level_.add_player(p3);
	level_.add_character(lift2);
	level_.platform_chars_near(rect(505, 0, 1, 1), near);
	EXPECT_EQ(near, std::vector<entity *>{lift2.get()});
}

TEST_F(LevelObjectsGl, SolidIndexFollowsEveryMoveThatChangesItsColumns)
{
	const level_entity_ptr box = make("box", 10, 0), lift = make("lift", 100, 0), both = make("both", 300, 40);
	box->set_shape(doc("{solid_area: [0, 0, 15, 15]}"));
	lift->set_shape(doc("{platform_area: [0, 0, 15, 0]}"));
	both->set_shape(doc("{solid_area: [0, 0, 15, 15], platform_area: [0, 0, 15, 0]}"));
	for(const level_entity_ptr &e : {box, lift, both}) {
		level_.add_character(e);
	}
	// Asked for before the first step, so the moves act on a list that is already known instead of
	// one built after them.
	level_.get_solid_chars();

	// Each step, then every object whose rectangles reach a column must come
	// out of the index for it: an object that moved on but was not refiled
	// is missed where it now is.
	struct step {
		level_entity *e;
		int dx, dy;        // pixels
		const char *shape; // or null to keep it
	};
	// Steps build on each other, so their order matters. The box's x goes from 10 to 10, 13, 73,
	// 203 and 143, the lift's from 100 to 100, 300 and 310, and both's from 300 to 50 and 120.
	const step steps[] = {
	    {box.get(), 0, 90, nullptr},    // straight down, the same columns
	    {box.get(), 3, 0, nullptr},     // a little sideways, inside its column
	    {box.get(), 60, 0, nullptr},    // into the next column
	    {lift.get(), 0, -30, nullptr},  // a rising platform reaches lower
	    {lift.get(), 200, 0, nullptr},  // far over
	    {both.get(), -250, 5, nullptr}, // left, and down a little
	    {box.get(), 0, 0, "{solid_area: [0, 0, 15, 15], platform_area: [0, 0, 15, 0]}"},
	    {box.get(), 130, 0, nullptr}, // now a platform too, moving on
	    {both.get(), 0, 0, "{platform_area: [0, 0, 15, 0]}"},
	    {both.get(), 0, 0, "{solid_area: [8, 0, 15, 15]}"}, // narrower, on the same spot
	    {both.get(), 70, -20, nullptr},
	    {box.get(), -60, 0, nullptr}, // back over a column's edge
	    {lift.get(), 10, 0, nullptr}, // and over one the other way
	};
	// Compares x spans only, since the index is asked by column; height plays no part. A span of
	// 10 to 20 meets a query of 16 to 24, but one ending at 16 does not. Empty rectangles meet
	// nothing.
	const auto meets = [](const rect &a, const rect &q) { return !a.empty() && a.x() < q.x2() && q.x() < a.x2(); };
	int n = 0;
	for(const step &s : steps) {
		++n;
		if(s.shape) {
			s.e->set_shape(doc(s.shape));
		} else {
			// A pixel is 100 centipixels, so a step of 3 pixels moves the object by 300.
			s.e->move_centipixels(s.dx * 100, s.dy * 100);
		}
		// And the index, refiled move by move, answers as one filed afresh,
		// in the same order.
		solid_char_index fresh;
		fresh.rebuild(level_.get_solid_chars(), level_.boundaries(), &level_);
		std::vector<entity *> near, platforms, fresh_near, fresh_platforms;
		// Queries 8 pixels wide, 16 apart, run from x -64 to 624, past both ends of where the
		// objects ever stand.
		for(int x = -64; x < 640; x += 16) {
			const rect q(x, 0, 8, 200);
			level_.solid_chars_near(q, near);
			level_.platform_chars_near(q, platforms);
			fresh.near(q, level_.get_solid_chars(), fresh_near);
			fresh.platforms_near(q, level_.get_solid_chars(), fresh_platforms);
			EXPECT_EQ(near, fresh_near) << "step " << n << " at x " << x;
			EXPECT_EQ(platforms, fresh_platforms) << "step " << n << " at x " << x;
			// This catches what the comparison above cannot: an object that both indexes miss.
			// Extra objects in the answer are allowed here, as a query may return more than those
			// that truly meet it.
			for(const level_entity_ptr &e : {box, lift, both}) {
				if(meets(e->solid_rect(), q) || meets(e->platform_rect(), q)) {
					EXPECT_NE(std::find(near.begin(), near.end(), e.get()), near.end())
					    << "step " << n << ", " << e->label() << " at x " << x;
				}
				if(e->platform_shape() && meets(e->platform_rect(), q)) {
					EXPECT_NE(std::find(platforms.begin(), platforms.end(), e.get()), platforms.end())
					    << "step " << n << ", platform " << e->label() << " at x " << x;
				}
			}
		}
	}
}
