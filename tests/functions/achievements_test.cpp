#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/string_utils.hpp"

#include "formula/game_registry.hpp"
#include "functions/achievements.hpp"
#include "support/achievements_document.hpp"
#include "values/json_file.hpp"
#include "values/variant.hpp"

namespace
{
// Both the definitions and the attained list are read once per process, so
// each is exercised in one sequence.
TEST(Achievements, DefinitionsReadOnceOnFirstLookUp)
{
	test_support::install_achievements_document();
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
	// The attained list lives as long as the process: ids other tests
	// attained before this one stay in it, so the ids here are its own and
	// the registry is expected to hold those earlier ones around them.
	game_registry &registry = game_registry::instance();
	// A value that is not text is ignored, and replaced at the next attainment.
	registry.set_value("achievements", variant(7));
	EXPECT_TRUE(attain_achievement("sorted-b"));
	std::vector<std::string> expected = split(registry.get_value("achievements").as_string(), ',');
	const auto with = [&expected](const std::string &id) {
		expected.insert(std::lower_bound(expected.begin(), expected.end(), id), id);
		return variant(join(expected, ','));
	};
	GTEST_ASSERT_EQ(std::count(expected.begin(), expected.end(), "sorted-b"), 1);
	EXPECT_TRUE(std::is_sorted(expected.begin(), expected.end()));
	EXPECT_TRUE(attain_achievement("sorted-a"));
	EXPECT_EQ(registry.get_value("achievements"), with("sorted-a"));
	EXPECT_FALSE(attain_achievement("sorted-b"));
	// An id nothing defines is still recorded.
	EXPECT_TRUE(attain_achievement("sorted-never-defined"));
	EXPECT_FALSE(attain_achievement("sorted-never-defined"));
	EXPECT_EQ(registry.get_value("achievements"), with("sorted-never-defined"));
}
} // namespace
