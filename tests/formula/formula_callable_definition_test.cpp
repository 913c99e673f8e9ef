/*
 * Checks how names map to numbered slots in a callable definition, how a base definition's slots
 * combine with a derived one's, and how definitions are found by type name. Names go in as a
 * pointer range, and lookups run both ways. A missing name gives slot -1, while a slot outside the
 * range gives a null entry.
 */
#include <gtest/gtest.h>

#include "formula/formula_callable_definition.hpp"

namespace
{
using namespace game_logic;

TEST(CallableDefinition, SlotsAndEntries)
{
	const std::vector<std::string> xy = {"x", "y"};
	const auto plain = create_callable_definition(xy.data(), xy.data() + 2);
	EXPECT_EQ(plain->get_slot("x"), 0);
	EXPECT_EQ(plain->get_slot("y"), 1);
	EXPECT_EQ(plain->get_slot("z"), -1);
	EXPECT_EQ(plain->num_slots(), 2);
	// The cast makes the lookup go through the const interface; slot 2 is one past the last.
	EXPECT_EQ(static_cast<const formula_callable_definition &>(*plain).get_entry(2), nullptr);
	EXPECT_EQ(plain->get_entry(-1), nullptr);
	EXPECT_EQ(plain->get_entry(1)->id, "y");

	const std::vector<std::string> base_names = {"p", "q", "x"};
	const auto base = create_callable_definition(base_names.data(), base_names.data() + 3);
	const std::vector<std::string> ab = {"a", "b", "x"};
	const auto derived = create_callable_definition(ab.data(), ab.data() + 3, base.get());
	// The base's three names keep slots 0 to 2, so the derived names start at 3: a is 3, b is 4
	// and the second x is 5.
	EXPECT_EQ(derived->get_slot("a"), 3);
	EXPECT_EQ(derived->get_slot("b"), 4);
	EXPECT_EQ(derived->get_slot("q"), 1);
	// Own names come first.
	EXPECT_EQ(derived->get_slot("x"), 5);
	EXPECT_EQ(derived->num_slots(), 6);
	const formula_callable_definition &read_only = *derived;
	EXPECT_EQ(read_only.get_entry(1)->id, "q");
	EXPECT_EQ(derived->get_entry(4)->id, "b");

	const std::vector<std::string> twice = {"x", "x"};
	const auto dup = create_callable_definition(twice.data(), twice.data() + 2);
	// A repeated name still takes up a slot of its own, but lookup finds the first.
	EXPECT_EQ(dup->get_slot("x"), 0);
	EXPECT_EQ(dup->num_slots(), 2);
}

TEST(CallableDefinition, Registry)
{
	const std::vector<std::string> one = {"a"}, two = {"b"};
	const auto first = create_callable_definition(one.data(), one.data() + 1);
	const auto second = create_callable_definition(two.data(), two.data() + 1);
	register_callable_definition("test_type", first.get());
	register_callable_definition("test_type", second.get());
	// Registering a type name again replaces the earlier definition.
	EXPECT_EQ(get_callable_definition("test_type"), second.get());
	EXPECT_EQ(get_callable_definition("test_never_registered"), nullptr);
}
} // namespace
