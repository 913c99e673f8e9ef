#include <gtest/gtest.h>

#include "formula/game_registry.hpp"
#include "functions/achievements.hpp"
#include "values/json_file.hpp"
#include "values/variant.hpp"

namespace
{
// Both the definitions and the attained list are read once per process, so
// each is exercised in one sequence.
TEST(Achievements, DefinitionsReadOnceOnFirstLookUp)
{
	json::set_file_contents("data/achievements.cfg",
	                        "{achievement: [{id: 'gem', name: 'Gem', description: 'Find it', points: 2.9},"
	                        " {id: 'key', name: 'Key', description: 'Open', of_id: true},"
	                        " {id: 'gem', name: 'Gem II', description: 'Again', points: 5}]}");
	const achievement_ptr gem = achievement::get("gem");
	ASSERT_TRUE(gem);
	EXPECT_EQ(gem->name(), "Gem II");
	EXPECT_EQ(gem->points(), 5);
	const achievement_ptr key = achievement::get("key");
	ASSERT_TRUE(key);
	EXPECT_EQ(key->description(), "Open");
	EXPECT_EQ(key->points(), 0);
	EXPECT_EQ(key->of_id(), 1);

	// Changing the file later changes nothing: it is not read again, also
	// not for unknown ids.
	json::set_file_contents("data/achievements.cfg", "{achievement: {id: 'late', name: 'x', description: 'y'}}");
	EXPECT_FALSE(achievement::get("late"));
	EXPECT_FALSE(achievement::get("late"));
	EXPECT_EQ(achievement::get("gem"), gem);
}

TEST(Achievements, AttainedIdsPersistSortedInTheRegistry)
{
	game_registry &registry = game_registry::instance();
	// A value that is not text is ignored, and replaced at the next attainment.
	registry.set_value("achievements", variant(7));
	EXPECT_TRUE(attain_achievement("b"));
	EXPECT_EQ(registry.get_value("achievements"), variant("b"));
	EXPECT_TRUE(attain_achievement("a"));
	EXPECT_EQ(registry.get_value("achievements"), variant("a,b"));
	EXPECT_FALSE(attain_achievement("b"));
	// An id nothing defines is still recorded.
	EXPECT_TRUE(attain_achievement("never-defined"));
	EXPECT_FALSE(attain_achievement("never-defined"));
	EXPECT_EQ(registry.get_value("achievements"), variant("a,b,never-defined"));
}
} // namespace
