/*
 * Tests how custom objects that refer to one another are collected, copied and cleared. Objects
 * from make belong to the level, while those from loose live through the test's pointers and the
 * variables that mention them, so dropping the pointers leaves them held by other objects alone.
 * The collection tests then read the pass counts written to stderr and look at what survived.
 * Remapping and cleanup are called directly on an owner, without a collection.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "formula/formula_variable_storage.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_cycle_fixture.hpp"
#include "values/variant_map_type.hpp"

using object_cycle_fixture::logged_object_ptr;

namespace
{
// A closing newline adds no empty last line and empty text gives no lines, so the number of lines
// can be compared exactly.
std::vector<std::string> lines_of(const std::string &text)
{
	std::vector<std::string> out;
	std::istringstream in(text);
	for(std::string line; std::getline(in, line);) {
		out.push_back(line);
	}
	return out;
}

// The collection's stderr lines.
std::vector<std::string> collect()
{
	testing::internal::CaptureStderr();
	custom_object::run_garbage_collection();
	return lines_of(testing::internal::GetCapturedStderr());
}

// "RAN GARBAGE COLLECTION IN <t>ms. Releasing r/n OBJECTS" without the time.
std::string released_part(const std::string &line)
{
	// The 4 is the length of "ms. ". Without that mark the full line comes back and shows up in
	// the failed comparison.
	const size_t ms = line.find("ms. ");
	return ms == std::string::npos ? line : line.substr(ms + 4);
}

variant list_of(std::vector<variant> v)
{
	return variant(&v);
}

variant object_value(const entity_ptr &e)
{
	return variant(e.get());
}

class ObjectGarbageCollectionGl : public ObjectCycleFixture
{
protected:
	// Not added to the level: once the caller resets the returned pointer, just the references
	// from other objects remain.
	custom_object_ptr loose(const std::string &label)
	{
		const custom_object_ptr obj(new custom_object("ghost", 0, 0, true));
		obj->set_label(label);
		return obj;
	}
	static std::string count_line(size_t n)
	{
		return "RUNNING GARBAGE COLLECTION FOR " + std::to_string(n) + " OBJECTS...";
	}
};
} // namespace

TEST_F(ObjectGarbageCollectionGl, NoObjectsGiveNoPass)
{
	// An object left alive by an earlier test would be counted too and spoil the zeros below.
	ASSERT_TRUE(all_custom_objects().empty());
	const std::vector<std::string> lines = collect();
	GTEST_ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0], count_line(0));
	// rfind from position 0 is a prefix test; the time that follows varies.
	EXPECT_EQ(lines[1].rfind("RAN GARBAGE COLLECTION IN ", 0), 0u) << lines[1];
	EXPECT_EQ(released_part(lines[1]), "Releasing 0/0 OBJECTS");
}

TEST_F(ObjectGarbageCollectionGl, ACycleNothingHoldsIsReleased)
{
	const logged_object_ptr kept = make("ghost", 0, 0);
	custom_object_ptr a = loose("a"), b = loose("b");
	a->vars()->add("other", object_value(b));
	b->vars()->add("others", list_of({variant(1), object_value(a)}));
	// A third object outside the level that only the cycle refers to.
	custom_object_ptr c = loose("c");
	b->vars()->add("by_name", variant(variant_map_type{{variant("k"), object_value(c)}}));
	c.reset();
	a.reset();
	b.reset();
	// Counted after the resets: a and b hold each other and b holds c, so the three are still
	// alive next to kept.
	const size_t n = all_custom_objects().size();

	const std::vector<std::string> lines = collect();
	GTEST_ASSERT_EQ(lines.size(), 3u);
	EXPECT_EQ(lines[0], count_line(n));
	// kept is held from outside, by the level and this test. The references to a, b and c come
	// from within their own group, hence 3 released.
	EXPECT_EQ(lines[1], "PASS 1: 1 OBJECTS SAFE");
	EXPECT_EQ(released_part(lines[2]), "Releasing 3/" + std::to_string(n) + " OBJECTS");
	EXPECT_EQ(all_custom_objects().size(), n - 3);
	EXPECT_EQ(all_custom_objects().count(kept.get()), 1u);
}

// held refers to second and second to third, so each pass gets one link further: 1, 2, then 3 safe
// objects, with none to release.
TEST_F(ObjectGarbageCollectionGl, WhatAHeldObjectReachesIsKeptIntact)
{
	const logged_object_ptr held = make("ghost", 0, 0);
	custom_object_ptr second = loose("second");
	custom_object_ptr third = loose("third");
	held->vars()->add("friend", object_value(second));
	held->set_parent(second, "");
	second->vars()->add("nested", variant(variant_map_type{{variant("k"), list_of({object_value(third)})}}));
	// Raw pointers add no reference, so they cannot keep alive what the collection has to spare by
	// itself.
	custom_object *second_raw = second.get(), *third_raw = third.get();
	second.reset();
	third.reset();
	const size_t n = all_custom_objects().size();

	const std::vector<std::string> lines = collect();
	GTEST_ASSERT_EQ(lines.size(), 5u);
	EXPECT_EQ(lines[1], "PASS 1: 1 OBJECTS SAFE");
	EXPECT_EQ(lines[2], "PASS 2: 2 OBJECTS SAFE");
	EXPECT_EQ(lines[3], "PASS 3: 3 OBJECTS SAFE");
	EXPECT_EQ(released_part(lines[4]), "Releasing 0/" + std::to_string(n) + " OBJECTS");

	EXPECT_EQ(held->vars()->get_value("friend").as_callable(), second_raw);
	EXPECT_EQ(held->get_value("parent").as_callable(), second_raw);
	const variant nested = second_raw->vars()->get_value("nested");
	EXPECT_EQ(nested[variant("k")][0].as_callable(), third_raw);
	// The friend variable and the parent link make two; a reference the collection took or dropped
	// without restoring it would change the number.
	EXPECT_EQ(second_raw->refcount(), 2);
}

TEST_F(ObjectGarbageCollectionGl, RemappingPointsAtCopiesAndLeavesSharedListsAlone)
{
	custom_object_ptr owner = loose("owner"), a = loose("a"), b = loose("b");
	const variant shared = list_of({object_value(a), variant(5), object_value(b)});
	owner->vars()->add("list", shared);
	owner->vars()->add("again", object_value(b));
	owner->vars()->add("map", variant(variant_map_type{{variant("k"), object_value(a)}}));
	owner->vars()->add("plain", list_of({variant(1), variant(2)}));
	owner->set_parent(a, "");
	const variant plain_before = owner->vars()->get_value("plain");

	const entity_ptr a_copy = a->backup();
	// a has a copy up front and b has none, so the remapping must make the copy of b itself.
	entity::copy_map copies{{a.get(), a_copy}};
	owner->remap_references(copies);

	const variant list = owner->vars()->get_value("list");
	GTEST_ASSERT_EQ(list.num_elements(), 3);
	EXPECT_EQ(list[0].as_callable(), a_copy.get());
	EXPECT_EQ(list[1], variant(5));
	const game_logic::formula_callable *b_copy = list[2].as_callable();
	EXPECT_NE(b_copy, b.get());
	EXPECT_EQ(dynamic_cast<const entity *>(b_copy)->label(), "b");
	// One copy of b however often it is referred to.
	EXPECT_EQ(owner->vars()->get_value("again").as_callable(), b_copy);
	EXPECT_EQ(owner->vars()->get_value("map")[variant("k")].as_callable(), a_copy.get());
	EXPECT_EQ(owner->get_value("parent").as_callable(), a_copy.get());
	// The list the owner held before is unchanged for its other holders.
	EXPECT_EQ(shared[0].as_callable(), a.get());
	EXPECT_EQ(shared[2].as_callable(), b.get());
	// Equal start iterators mean the same storage: a list that holds no objects is not rebuilt.
	EXPECT_EQ(owner->vars()->get_value("plain").element_range().first, plain_before.element_range().first);
}

TEST_F(ObjectGarbageCollectionGl, CleanupKeepsTheNamesAndDropsTheValues)
{
	custom_object_ptr owner = loose("owner"), other = loose("other");
	owner->vars()->add("x", variant(1));
	owner->vars()->add("y", object_value(other));
	owner->set_parent(other, "");
	owner->cleanup_references();
	const std::vector<std::string> keys = owner->vars()->keys();
	EXPECT_NE(std::find(keys.begin(), keys.end(), "x"), keys.end());
	EXPECT_NE(std::find(keys.begin(), keys.end(), "y"), keys.end());
	EXPECT_TRUE(owner->vars()->get_value("x").is_null());
	EXPECT_TRUE(owner->vars()->get_value("y").is_null());
	EXPECT_TRUE(owner->get_value("parent").is_null());
	// Just the test's own pointer is left; the variable y and the parent link have let go.
	EXPECT_EQ(other->refcount(), 1);
}
