/*
 * Exercises the process-wide registry of script values by writing single entries, replacing the
 * whole contents and reading both back as variants or as JSON text. The fixture sets null contents
 * before each test, which counts as an empty map, so the tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "formula/game_registry.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace
{
// The registry is process-wide: every test starts from an empty one.
class GameRegistry : public testing::Test
{
protected:
	void SetUp() override { registry().set_contents(variant()); }
	static game_registry &registry() { return game_registry::instance(); }
};

TEST_F(GameRegistry, StartsEmpty)
{
	EXPECT_TRUE(registry().get_value("anything").is_null());
	EXPECT_EQ(registry().write_contents().write_json(false), "{}");
	EXPECT_EQ(&game_registry::instance(), &registry());
}

TEST_F(GameRegistry, EarlierContentsKeepTheirValues)
{
	registry().set_value("score", variant(10));
	EXPECT_EQ(registry().get_value("score"), variant(10));
	const variant saved = registry().write_contents();
	EXPECT_EQ(saved.num_elements(), 1);
	// The map in saved was taken at score 10 and has to stay as it was, so later writes may not
	// change a map already handed out.
	registry().set_value("score", variant(11));
	registry().set_value("level", variant("cave"));
	EXPECT_EQ(saved.write_json(false), "{\"score\":10}");
	// Keys are written in sorted order, so level precedes score although score was set first.
	EXPECT_EQ(registry().write_contents().write_json(false), "{\"level\":\"cave\",\"score\":11}");
}

TEST_F(GameRegistry, SetContents)
{
	variant_map_type stored;
	stored[variant("a")] = variant(1);
	const variant contents(std::move(stored));
	registry().set_contents(contents);
	EXPECT_EQ(registry().get_value("a"), variant(1));
	// The preferences' value is not changed by later script writes.
	registry().set_value("a", variant(2));
	EXPECT_EQ(contents.write_json(false), "{\"a\":1}");
	registry().set_contents(variant());
	EXPECT_TRUE(registry().get_value("a").is_null());
}

TEST_F(GameRegistry, NonMapContentsAreReportedAndWritesStillKept)
{
	testing::internal::CaptureStderr();
	// Capture has to be on before this call, because the message is printed while the contents are
	// being set.
	registry().set_contents(variant(5));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: registry in preferences is not a map: 5\n");
	registry().set_value("x", variant(1));
	EXPECT_EQ(registry().get_value("x"), variant(1));
}
} // namespace
