#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "objects/object_events.hpp"

namespace
{
TEST(ObjectEvents, BuiltInIdsAndNames)
{
	const struct {
		const char *name;
		int id;
	} cases[] = {
	    {"any", OBJECT_EVENT_ANY}, {"any", 0},  {"create", 5},         {"process", OBJECT_EVENT_PROCESS},
	    {"process", 19},           {"die", 26}, {"outside_level", 34}, {"outside_level", OBJECT_EVENT_OUTSIDE_LEVEL},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(object_event_id_from_name(c.name), c.id) << c.name;
		EXPECT_EQ(object_event_name_from_id(c.id), c.name) << c.id;
	}
	EXPECT_EQ(NUM_OBJECT_BUILTIN_EVENT_IDS, 35);
}

// Other tests in this process may have handed out ids already, so the exact
// numbers of a fresh table are checked in a freshly started copy of the
// test program.
TEST(ObjectEvents, FreshTableGivesNewNamesThirtyFiveOnward)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
	    {
		    const bool ok = object_event_id_from_name("enter_walk_anim") == 35 &&
		                    object_event_id_from_name("Create") == 36 && object_event_id_from_name("") == 37 &&
		                    object_event_id_from_name("enter_walk_anim") == 35 &&
		                    object_event_name_from_id(35) == "enter_walk_anim" && object_event_name_from_id(37).empty();
		    std::exit(ok ? 0 : 1);
	    },
	    testing::ExitedWithCode(0), "");
}

TEST(ObjectEvents, NewNamesKeepTheirIds)
{
	const int first = object_event_id_from_name("objects_test_first");
	const int second = object_event_id_from_name("objects_test_second");
	EXPECT_GE(first, NUM_OBJECT_BUILTIN_EVENT_IDS);
	EXPECT_EQ(second, first + 1);
	// Case-sensitive, and the empty string is a name like any other.
	const int upper = object_event_id_from_name("Create");
	EXPECT_NE(upper, OBJECT_EVENT_CREATE);
	const int empty = object_event_id_from_name("");
	EXPECT_GE(empty, NUM_OBJECT_BUILTIN_EVENT_IDS);
	for(int round = 0; round != 2; ++round) {
		EXPECT_EQ(object_event_id_from_name("objects_test_second"), second);
		EXPECT_EQ(object_event_id_from_name("objects_test_first"), first);
		EXPECT_EQ(object_event_id_from_name("Create"), upper);
		EXPECT_EQ(object_event_id_from_name(""), empty);
	}
	EXPECT_EQ(object_event_name_from_id(first), "objects_test_first");
	EXPECT_EQ(object_event_name_from_id(empty), "");
	// No second entry for a name: the next new one follows the last.
	EXPECT_EQ(object_event_id_from_name("objects_test_third"), std::max(std::max(second, upper), empty) + 1);
}
} // namespace
