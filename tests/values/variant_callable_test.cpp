/*
 * Exercises object-style access to map values and the merging of values. variant_callable::create
 * wraps a variant by pointer, and the member helpers read and write through the object it gives.
 * Writes must reach the variant passed to create, but no other holder of the same value. The merge
 * tests cover append_variants, which gives a combined value, and append_variant_map, which edits
 * its target in place.
 */
#include <gtest/gtest.h>

#include "values/value_test_support.hpp"
#include "values/variant_callable.hpp"

using namespace value_test;

namespace
{
variant ints(std::vector<int> v)
{
	std::vector<variant> items(v.begin(), v.end());
	return variant(&items);
}

variant member(const variant &obj, const char *name)
{
	return obj.as_callable()->get_value(name);
}

void set_member(const variant &obj, const char *name, const variant &value)
{
	obj.mutable_callable()->set_value(name, value);
}

// {a: 1, b: {c: 2}, l: [{d: 3}, [4]]}
variant sample()
{
	return map_of({{str("a"), variant(1)},
	               {str("b"), map_of({{str("c"), variant(2)}})},
	               {str("l"), list_of({map_of({{str("d"), variant(3)}}), ints({4})})}});
}
} // namespace

TEST(VariantCallable, ReadsMapsAsObjects)
{
	variant doc = sample();
	const variant obj = variant_callable::create(&doc);
	EXPECT_EQ(member(obj, "a"), variant(1));
	EXPECT_EQ(member(member(obj, "b"), "c"), variant(2));
	const variant l = member(obj, "l");
	GTEST_ASSERT_EQ(l.num_elements(), 2);
	EXPECT_EQ(member(l[0], "d"), variant(3));
	EXPECT_EQ(l[1], ints({4}));
	EXPECT_EQ(member(obj, "self"), obj);
	EXPECT_EQ(member(obj, "me"), obj);
	EXPECT_TRUE(member(obj, "missing").is_null());
}

TEST(VariantCallable, WritesReachTheCreatorsMap)
{
	variant doc = sample();
	const variant obj = variant_callable::create(&doc);
	set_member(obj, "a", variant(5));
	EXPECT_EQ(doc["a"], variant(5));
	set_member(member(obj, "b"), "c", variant(9));
	EXPECT_EQ(doc["b"]["c"], variant(9));

	// Writing to an object made over a non-map leaves the value alone: 3 does not turn into a map.
	variant not_map(3);
	const variant over_int = variant_callable::create(&not_map);
	set_member(over_int, "a", variant(1));
	EXPECT_EQ(not_map, variant(3));
}

TEST(VariantCallable, CreateCopiesASharedValue)
{
	variant doc = sample();
	// A second holder forces create to give doc a map of its own; otherwise the 5 written below
	// would show through second_holder too.
	const variant second_holder = doc;
	const variant obj = variant_callable::create(&doc);
	set_member(obj, "a", variant(5));
	EXPECT_EQ(doc["a"], variant(5));
	EXPECT_EQ(second_holder["a"], variant(1));
}

TEST(VariantCallable, AppendVariants)
{
	const variant a1 = map_of({{str("a"), variant(1)}}), b2 = map_of({{str("b"), variant(2)}});
	// Null gives way to the other side, and a list of plain values is replaced: [1,2] with [3]
	// gives [3]. Lists whose elements are maps or lists are joined instead, so [{a: 1}] with [{b:
	// 2}] keeps both maps. A lone 5 before the list [1] is kept as well, giving [5,1].
	const struct {
		variant base, overlay, expected;
	} cases[] = {
	    {variant(), variant(3), variant(3)},
	    {variant(3), variant(), variant(3)},
	    {variant(1), variant(2), variant(2)},
	    {str("x"), a1, a1},
	    {ints({1, 2}), ints({3}), ints({3})},
	    {ints({1}), ints({}), ints({})},
	    {ints({}), ints({1}), ints({1})},
	    {ints({}), ints({}), ints({})},
	    {list_of({str("s")}), list_of({a1}), list_of({a1})},
	    {list_of({a1}), list_of({b2}), list_of({a1, b2})},
	    {list_of({ints({1})}), list_of({ints({2})}), list_of({ints({1}), ints({2})})},
	    {list_of({a1}), b2, list_of({a1, b2})},
	    {variant(5), ints({1}), ints({5, 1})},
	    {a1, b2, list_of({a1, b2})},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(append_variants(c.base, c.overlay), c.expected)
		    << c.base.to_debug_string() << " + " << c.overlay.to_debug_string();
	}
}

TEST(VariantCallable, AppendVariantMap)
{
	const variant x1 = map_of({{str("x"), variant(1)}}), y2 = map_of({{str("y"), variant(2)}});
	variant target = map_of({{str("a"), list_of({x1})}, {str("b"), variant(1)}});
	const variant before = target;
	append_variant_map(
	    &target, positioned(map_of({{str("a"), list_of({y2})}, {str("b"), variant(2)}, {str("c"), variant(3)}}), 4, 0));
	EXPECT_EQ(target, map_of({{str("a"), list_of({x1, y2})}, {str("b"), variant(2)}, {str("c"), variant(3)}}));
	EXPECT_EQ(before["b"], variant(1)); // copy-on-write
	GTEST_ASSERT_NE(target.get_debug_info(), nullptr);
	EXPECT_EQ(target.get_debug_info()->line, 4);

	// An empty overlay changes no entry, yet its position still replaces the target's.
	variant unchanged = map_of({{str("k"), variant(1)}});
	append_variant_map(&unchanged, positioned(map_of({}), 9, 1));
	EXPECT_EQ(unchanged, map_of({{str("k"), variant(1)}}));
	EXPECT_EQ(unchanged.get_debug_info()->line, 9);

	EXPECT_EQ(value_error([&] { append_variant_map(&unchanged, ints({})); }),
	          "type error:  expected map but found list []");
}
