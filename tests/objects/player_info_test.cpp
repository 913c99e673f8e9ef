/*
 * Takes a player_info through recording, writing and reading back. Ids of destroyed objects are
 * gathered per level and written to a node, and a second player_info that starts on another entity
 * then reads that node.
 */
#include "objects/player_info.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "objects/object_cycle_fixture.hpp"
#include "values/json_parser.hpp"
#include "values/variant_map_type.hpp"

namespace
{
typedef ObjectCycleFixture PlayerInfoGl;

TEST_F(PlayerInfoGl, DestroyedObjectsPerLevel)
{
	custom_object e("ghost", 0, 0, true);
	player_info info(e);
	EXPECT_TRUE(info.write().as_map().empty());
	for(int n : {7, 3, 7}) {
		info.object_destroyed("b.cfg", n);
	}
	// Ids 7, 3, 7 come out as 3, 7: sorted, with the duplicate dropped. A single level is written
	// as a bare map, and a second level turns the value into a list.
	variant node = info.write();
	EXPECT_EQ(node["objects_destroyed"]["level"], variant("b.cfg"));
	EXPECT_EQ(node["objects_destroyed"]["objects"].as_list_int(), (std::vector<int>{3, 7}));

	info.object_destroyed("a.cfg", 1);
	node = info.write();
	ASSERT_TRUE(node["objects_destroyed"].is_list());
	EXPECT_EQ(node["objects_destroyed"][size_t(0)]["level"], variant("a.cfg"));
	EXPECT_EQ(node["objects_destroyed"][size_t(1)]["level"], variant("b.cfg"));

	custom_object other("ghost", 0, 0, true);
	player_info back(other);
	back.set_player_slot(2);
	// The node has no slot in it, so reading it puts slot 2 back to 0.
	back.read(e, node);
	EXPECT_EQ(&back.get_entity(), &e);
	EXPECT_EQ(back.get_player_slot(), 0);
	EXPECT_EQ(back.objects_destroyed("a.cfg"), std::vector<int>{1});
	EXPECT_EQ(back.objects_destroyed("b.cfg"), (std::vector<int>{3, 7}));
	// A level asked for is kept and written from then on.
	EXPECT_TRUE(back.objects_destroyed("c.cfg").empty());
	EXPECT_EQ(back.write()["objects_destroyed"].num_elements(), 3);

	back.read(e, json::parse("{x: 1}", json::JSON_PARSE_PLAIN));
	EXPECT_TRUE(back.write().as_map().empty());
}
} // namespace
