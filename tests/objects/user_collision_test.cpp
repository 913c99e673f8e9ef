/*
 * Checks collisions between the named areas of two objects' frames, first pair by pair and then as
 * a pass over the level's active objects. Frames are built from a cell with transparent margins or
 * from a fully opaque one, which decides whether overlapping areas really touch. The recorder
 * entity notes each delayed event and acts on it when told to resolve, so the tests can see both
 * the order of events and the moment they take effect. The last test compares two ways of running
 * the pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "objects/frame.hpp"
#include "objects/object_events.hpp"
#include "objects/user_collision.hpp"
#include "support/fixture_level.hpp"
#include "support/test_entity.hpp"
#include "values/json_parser.hpp"

// Frames are 16 x 16 cells at scale 2. Cell (0, 0) of frames/sheet.png is
// opaque only at image columns 3..10 and rows 2..14, so drawn columns 0..5 are
// transparent; cell (0, 16) is opaque everywhere.
namespace
{
using test_support::test_entity;

variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

// Records the delayed collide events it is given; a queued move takes effect
// only when the delayed events are resolved.
class recorder : public test_entity
{
public:
	using test_entity::test_entity;

	// The pointer is kept for comparing identities and does not keep the other object alive.
	struct event {
		std::string name;
		const entity *with;
		std::string area, with_area;
	};

	// The argument must offer collide_with, area and collide_with_area. If collide_with is not an
	// entity, the cast leaves a null pointer in the record.
	bool handle_event_delay(int id, const game_logic::formula_callable *arg) override
	{
		const variant with = arg->get_value("collide_with");
		events.push_back({object_event_name_from_id(id), dynamic_cast<const entity *>(with.as_callable()),
		                  arg->get_value("area").as_string(), arg->get_value("collide_with_area").as_string()});
		// Moves add up over the events of a pass, and the position stays as it is until they are
		// resolved.
		pending_moves += move_on_collide;
		return true;
	}
	void resolve_delayed_events() override
	{
		// Counted even when no event is waiting, so the tests can tell which objects the pass
		// visited.
		++resolved;
		if(pending_moves != 0) {
			set_pos(x() + pending_moves, y());
			// Cleared so that a later pass does not repeat the move.
			pending_moves = 0;
		}
	}

	int count(const std::string &name) const
	{
		int n = 0;
		for(const event &e : events) {
			n += e.name == name ? 1 : 0;
		}
		return n;
	}

	std::vector<event> events;
	int resolved = 0, move_on_collide = 0, pending_moves = 0;
};
typedef boost::intrusive_ptr<recorder> recorder_ptr;

class UserCollisionGl : public testing::Test
{
protected:
	void SetUp() override { gl_window::ensure(); }

	// The areas are pasted in as further keys of the frame node; an empty string gives a frame
	// without areas. The opaque flag picks the cell at rows 16 to 31 instead of rows 0 to 15.
	std::shared_ptr<const frame> make_frame(const std::string &areas, bool opaque = false)
	{
		return std::make_shared<const frame>(doc("{id: 'f', image: 'frames/sheet.png', rect: [0, " +
		                                         std::string(opaque ? "16, 15, 31" : "0, 15, 15") + "]" +
		                                         (areas.empty() ? "" : ", " + areas) + "}"));
	}

	// By default an object collides strongly in dimension bit 1 and weakly in none, so two objects
	// made without further arguments can meet.
	recorder_ptr make(std::shared_ptr<const frame> f, int x, int y, bool face_right = true, unsigned int collide = 1,
	                  unsigned int weak = 0)
	{
		recorder_ptr e(new recorder(std::move(f), x, y, face_right));
		e->set_collide_dimensions(collide, weak);
		return e;
	}

	scoped_image_dir images_;
	test_support::fixture_level level_{rect(0, 0, 640, 480)};
};

TEST_F(UserCollisionGl, AreaPairsAreAlphaTested)
{
	// "edge" covers the transparent drawn columns 0..3 only; "rim" is the same
	// rectangle marked to count every pixel. The other object's body is opaque
	// at level columns 90..105 (it stands 16 pixels to the left).
	const auto edges = make_frame("edge_area: [0, 0, 1, 15], rim_area: [0, 0, 1, 15, 'solid']");
	const auto bodies = make_frame("body_area: 'all'");
	const struct {
		const char *what;
		int bx;
		bool a_right;
		int pairs;
	} cases[] = {
	    {"edge over the other's opaque body", 84, true, 1},
	    {"turned away: the areas no longer meet", 84, false, 0},
	    {"over the other's transparent margin only", 99, true, 0},
	};
	for(const auto &c : cases) {
		// At x 100 the two areas cover columns 100..103. Turned left, they are mirrored to
		// 128..131, out of reach. With the other object at 99 its opaque part starts at 99 + 6 =
		// 105, so even the "solid" rim finds no opaque pixel to meet.
		const auto a = make(edges, 100, 100, c.a_right), b = make(bodies, c.bx, 100);
		collision_pair pairs[4];
		GTEST_ASSERT_EQ(entity_user_collision(*a, *b, pairs, 4), c.pairs) << c.what;
		// In the first case "edge" drops out because its own pixels are transparent, which leaves
		// "rim" as the one pair. The array holds nothing to read when no pair was found.
		if(c.pairs == 1) {
			EXPECT_EQ(pairs[0].first->name, "rim") << c.what;
			EXPECT_EQ(pairs[0].second->name, "body") << c.what;
		}
	}

	// The named test alpha-tests even a "solid" area.
	const auto a = make(edges, 100, 100), b = make(bodies, 84, 100);
	EXPECT_FALSE(entity_areas_collide(*a, "rim", *b, "body"));
	EXPECT_FALSE(entity_areas_collide(*a, "edge", *b, "body"));
	// At x 90 this body is opaque at 96..111 and shares columns 96..105 with the other.
	const auto full = make(make_frame("body_area: 'all'"), 90, 100);
	EXPECT_TRUE(entity_areas_collide(*full, "body", *b, "body"));
	// An object does not collide with itself, and a name that is no area of the frame gives false.
	EXPECT_FALSE(entity_areas_collide(*full, "body", *full, "body"));
	EXPECT_FALSE(entity_areas_collide(*full, "body", *b, "sword"));

	// At x 96 the opaque columns are 102..117 facing right, but 106..121
	// facing left, clear of the other's 90..105.
	collision_pair pairs[1];
	EXPECT_EQ(entity_user_collision(*make(bodies, 96, 100, true), *b, pairs, 1), 1);
	EXPECT_EQ(entity_user_collision(*make(bodies, 96, 100, false), *b, pairs, 1), 0);
}

TEST_F(UserCollisionGl, EventsForEveryPairOnBothObjects)
{
	// The sword covers the whole frame and so overlaps both halves, which makes two pairs. Each
	// pair raises a general event and one named after the object's own area, four events per
	// object.
	const auto two = make_frame("head_area: [0, 0, 15, 7], feet_area: [0, 8, 15, 15]", true);
	const auto one = make_frame("sword_area: 'all'", true);
	const auto a = make(two, 100, 100), b = make(one, 110, 100);
	level_.set_active_chars({a, b});
	detect_user_collisions(level_);

	GTEST_ASSERT_EQ(a->events.size(), 4u);
	// The frame keeps its areas in key order: feet, then head.
	const char *names_a[] = {"collide_object", "collide_object_feet", "collide_object", "collide_object_head"};
	const char *areas_a[] = {"feet", "feet", "head", "head"};
	for(int i = 0; i != 4; ++i) {
		EXPECT_EQ(a->events[i].name, names_a[i]);
		EXPECT_EQ(a->events[i].with, b.get());
		EXPECT_EQ(a->events[i].area, areas_a[i]);
		EXPECT_EQ(a->events[i].with_area, "sword");
	}
	GTEST_ASSERT_EQ(b->events.size(), 4u);
	EXPECT_EQ(b->count("collide_object"), 2);
	EXPECT_EQ(b->count("collide_object_sword"), 2);
	EXPECT_EQ(b->events[0].with, a.get());
	EXPECT_EQ(b->events[1].with_area, "feet");
	EXPECT_EQ(b->events[3].with_area, "head");
	// Resolving happens once per object and pass, not once per event.
	EXPECT_EQ(a->resolved, 1);
	EXPECT_EQ(b->resolved, 1);
}

TEST_F(UserCollisionGl, CollideDimensions)
{
	const auto f = make_frame("body_area: 'all'", true);
	const struct {
		const char *what;
		unsigned int a_strong, a_weak, b_strong, b_weak;
		bool meet;
	} cases[] = {
	    {"both strong", 1, 0, 1, 0, true},
	    {"both weak only", 0, 1, 0, 1, false},
	    {"weak against strong", 0, 1, 1, 0, true},
	    {"different dimensions", 1, 0, 2, 0, false},
	    {"no dimensions on one side", 1, 0, 0, 0, false},
	};
	// Two objects meet when they share a dimension bit that at least one of them holds strongly.
	// New objects are made for each case, so the counts start at zero.
	for(const auto &c : cases) {
		const auto a = make(f, 100, 100, true, c.a_strong, c.a_weak), b = make(f, 110, 100, true, c.b_strong, c.b_weak);
		level_.set_active_chars({a, b});
		detect_user_collisions(level_);
		EXPECT_EQ(a->count("collide_object"), c.meet ? 1 : 0) << c.what;
		EXPECT_EQ(b->count("collide_object"), c.meet ? 1 : 0) << c.what;
	}
}

TEST_F(UserCollisionGl, AtMostSixteenPairsRaiseEvents)
{
	// 5 x 4 areas covering whole opaque frames: 20 pairs.
	const auto five =
	    make_frame("p0_area: 'all', p1_area: 'all', p2_area: 'all', p3_area: 'all', p4_area: 'all'", true);
	const auto four = make_frame("q0_area: 'all', q1_area: 'all', q2_area: 'all', q3_area: 'all'", true);
	const auto a = make(five, 100, 100), b = make(four, 100, 100);
	collision_pair pairs[16];
	// The result counts all pairs found, 5 * 4 = 20, although just 16 are stored. The first
	// object's areas form the outer loop, so slot 15 holds p3 with q3 and the pairs of p4 are
	// lost.
	EXPECT_EQ(entity_user_collision(*a, *b, pairs, 16), 20);
	EXPECT_EQ(pairs[15].first->name, "p3");
	EXPECT_EQ(pairs[15].second->name, "q3");

	level_.set_active_chars({a, b});
	detect_user_collisions(level_);
	EXPECT_EQ(a->count("collide_object"), 16);
	EXPECT_EQ(b->count("collide_object"), 16);
	EXPECT_EQ(a->count("collide_object_p3"), 4);
	EXPECT_EQ(a->count("collide_object_p4"), 0);
	// Area q0 appears once with each of p0 to p3.
	EXPECT_EQ(b->count("collide_object_q0"), 4);
}

TEST_F(UserCollisionGl, HandlersSeeTheStateBeforeAnyTakesEffect)
{
	// a's handlers move it far away, but only once all pairs are found: c,
	// tested after b, still meets a.
	const auto f = make_frame("body_area: 'all'", true);
	const auto a = make(f, 100, 100), b = make(f, 110, 100), c = make(f, 120, 100);
	// Object a gets two events from b and two from c, each adding 200, so it ends at 100 + 800 =
	// 900.
	a->move_on_collide = 200;
	level_.set_active_chars({a, b, c});
	detect_user_collisions(level_);
	// One event comes from a and one from b; had a moved at once, its pair with c would be gone.
	EXPECT_EQ(c->count("collide_object"), 2);
	EXPECT_EQ(c->events[0].with, a.get());
	EXPECT_EQ(a->count("collide_object"), 2);
	EXPECT_GT(a->x(), 500);

	// Objects without areas or collide dimensions are not even candidates.
	const auto bare = make(make_frame(""), 100, 100), shy = make(f, 100, 100, true, 0, 0);
	level_.set_active_chars({bare, shy, b});
	detect_user_collisions(level_);
	EXPECT_EQ(bare->resolved, 0);
	EXPECT_EQ(shy->resolved, 0);
	// One resolve comes from each of the two passes: b is a candidate in the second as well,
	// although it meets nothing there.
	EXPECT_EQ(b->resolved, 2);
}

// Given which objects take part, the pass reads only those: the events and
// resolutions are the ones it finds reading every record.
TEST_F(UserCollisionGl, NotesOfWhoTakesPartGiveTheEventsOfTheFullPass)
{
	const auto f = make_frame("body_area: 'all'", true);
	const auto two = make_frame("head_area: [0, 0, 15, 7], feet_area: [0, 8, 15, 15]", true);
	const auto bare = make_frame("");
	// Each call builds its own objects, so neither pass sees moves, events or counts of the other.
	// Two of them have no areas and one has no dimensions; the last two meet in dimension bit 2,
	// strong against weak.
	const auto run = [&](bool noted) {
		const std::vector<recorder_ptr> objects = {make(f, 100, 100),
		                                           make(bare, 105, 100),
		                                           make(two, 110, 100),
		                                           make(f, 108, 100, true, 0, 0),
		                                           make(f, 120, 100, false),
		                                           make(bare, 121, 100),
		                                           make(two, 300, 100, true, 2),
		                                           make(f, 305, 100, true, 0, 2)};
		std::vector<entity_ptr> active(objects.begin(), objects.end());
		level_.set_active_chars(active);
		// One entry per active object, in the same order as the active list.
		std::vector<unsigned char> taking_part;
		for(const entity_ptr &e : active) {
			taking_part.push_back(takes_part_in_user_collisions(*e));
		}
		EXPECT_TRUE(detect_user_collisions(level_, noted ? &taking_part : nullptr));
		std::vector<std::string> seen;
		for(size_t i = 0; i != objects.size(); ++i) {
			for(const recorder::event &e : objects[i]->events) {
				// The other object is recorded by its index, because the two runs use different
				// objects and their addresses could not be compared.
				const size_t with = size_t(std::find(active.begin(), active.end(), e.with) - active.begin());
				seen.push_back(std::to_string(i) + " " + e.name + " " + std::to_string(with) + " " + e.area + "/" +
				               e.with_area);
			}
			seen.push_back(std::to_string(i) + " resolved " + std::to_string(objects[i]->resolved));
		}
		return seen;
	};
	const std::vector<std::string> full = run(false);
	EXPECT_EQ(run(true), full);
	// The resolve lines alone make 8 entries, so more than 16 shows that the compared lists really
	// contain events.
	EXPECT_GT(full.size(), 16u);
}
} // namespace
