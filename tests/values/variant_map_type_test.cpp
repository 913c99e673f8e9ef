#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "values/value_test_support.hpp"
#include "values/variant.hpp"

using namespace value_test;

namespace
{
// The keys of a map in iteration order, walked forwards and checked backwards.
std::vector<int> keys_of(const variant_map_type &m)
{
	std::vector<int> keys;
	for(const auto &entry : m) {
		keys.push_back(entry.first.as_int());
	}
	std::vector<int> backwards;
	for(auto i = m.rbegin(); i != m.rend(); ++i) {
		backwards.push_back(i->first.as_int());
	}
	std::reverse(backwards.begin(), backwards.end());
	EXPECT_EQ(keys, backwards);
	return keys;
}

void expect_same(const variant_map_type &m, const std::map<int, int> &model)
{
	ASSERT_EQ(m.size(), model.size());
	std::vector<int> model_keys;
	for(const auto &entry : model) {
		model_keys.push_back(entry.first);
		const auto found = m.find(variant(entry.first));
		ASSERT_TRUE(found != m.end()) << entry.first;
		EXPECT_EQ(found->second.as_int(), entry.second);
	}
	EXPECT_EQ(keys_of(m), model_keys);
}

std::vector<int> shuffled(int n)
{
	std::vector<int> keys;
	for(int i = 0; i != n; ++i) {
		keys.push_back(i);
	}
	unsigned seed = 7;
	for(int i = n - 1; i > 0; --i) {
		seed = seed * 1103515245u + 12345u;
		std::swap(keys[i], keys[(seed >> 8) % (i + 1)]);
	}
	return keys;
}
} // namespace

// Every insertion order, on both sides of the size where an array turns
// into a tree, against std::map: contents, order, bounds and erasure.
TEST(VariantMapType, BehavesAsAnOrderedMapInEveryInsertionOrder)
{
	struct order {
		const char *name;
		std::vector<int> keys;
		bool becomes_tree;
	};
	std::vector<int> descending = shuffled(200);
	std::sort(descending.rbegin(), descending.rend());
	std::vector<int> ascending_with_repeats;
	for(int i = 0; i != 200; ++i) {
		ascending_with_repeats.push_back(i / 2 * 3);
	}
	const order orders[] = {
	    {"ascending", shuffled(300), false},
	    {"random small", shuffled(40), false},
	    {"random large", shuffled(300), true},
	    {"descending", descending, true},
	    {"ascending with repeats", ascending_with_repeats, false},
	};
	for(const order &o : orders) {
		SCOPED_TRACE(o.name);
		std::vector<int> keys = o.keys;
		if(std::string(o.name) == "ascending") {
			std::sort(keys.begin(), keys.end());
		}
		variant_map_type m;
		std::map<int, int> model;
		for(int k : keys) {
			const bool fresh = model.count(k) == 0;
			model[k] = k * 10;
			EXPECT_EQ(m.insert(std::make_pair(variant(k), variant(k * 10))).second, fresh);
		}
		expect_same(m, model);
		EXPECT_EQ(m.is_tree(), o.becomes_tree);

		// Bounds around a missing key and a present one.
		const int probe = model.begin()->first + 1;
		EXPECT_EQ(m.lower_bound(variant(probe)) == m.end() ? -1 : m.lower_bound(variant(probe))->first.as_int(),
		          model.lower_bound(probe) == model.end() ? -1 : model.lower_bound(probe)->first);
		EXPECT_EQ(m.upper_bound(variant(probe)) == m.end() ? -1 : m.upper_bound(variant(probe))->first.as_int(),
		          model.upper_bound(probe) == model.end() ? -1 : model.upper_bound(probe)->first);

		// Insert does not replace; operator[] and insert_or_assign do.
		m.insert(std::make_pair(variant(keys[0]), variant(-1)));
		EXPECT_EQ(m[variant(keys[0])].as_int(), keys[0] * 10);
		m.insert_or_assign(variant(keys[0]), variant(-1));
		model[keys[0]] = -1;

		// Erase from the front, the back, the middle, and a key not there.
		EXPECT_EQ(m.erase(variant(model.begin()->first)), 1u);
		model.erase(model.begin());
		EXPECT_EQ(m.erase(variant(model.rbegin()->first)), 1u);
		model.erase(std::prev(model.end()));
		const int middle = std::next(model.begin(), model.size() / 2)->first;
		const auto after = m.erase(m.find(variant(middle)));
		model.erase(middle);
		ASSERT_TRUE(after != m.end());
		EXPECT_EQ(after->first.as_int(), model.upper_bound(middle)->first);
		EXPECT_EQ(m.erase(variant(-5)), 0u);
		expect_same(m, model);

		// A copy is an array again and equal; edits stay apart.
		variant_map_type copy = m;
		EXPECT_FALSE(copy.is_tree());
		EXPECT_TRUE(copy == m);
		copy[variant(100000)] = variant(1);
		EXPECT_FALSE(copy == m);
		expect_same(m, model);
	}
}

// The offset probe for int keys must not be fooled by keys of other kinds
// inside or around the run.
TEST(VariantMapType, FindsKeysAmongMixedKinds)
{
	variant_map_type m;
	const variant keys[] = {variant(),  variant(0), dec("0.5"),   variant(2),
	                        variant(3), variant(7), variant("2"), variant("a")};
	for(const variant &k : keys) {
		m[k] = variant(1);
	}
	EXPECT_EQ(m.size(), 8u);
	for(const variant &k : keys) {
		EXPECT_EQ(m.count(k), 1u) << k.to_debug_string();
	}
	for(const variant &missing : {variant(1), variant(4), variant(6), variant(8), variant("b"), dec("2.5")}) {
		EXPECT_EQ(m.count(missing), 0u) << missing.to_debug_string();
	}
	// The decimal 2.0 finds the int 2.
	EXPECT_EQ(m.count(dec("2")), 1u);
}

// Arguments that are entries of the map itself stay valid while it grows.
TEST(VariantMapType, ArgumentsMayBeItsOwnEntries)
{
	variant_map_type m;
	m[variant(1)] = variant(2);
	for(int i = 0; i != 100; ++i) {
		const variant &last = m.rbegin()->second;
		m[last] = variant(last.as_int() + 1);
	}
	EXPECT_EQ(m.size(), 101u);
	EXPECT_EQ(m.rbegin()->first.as_int(), 101);
	m.insert_or_assign(m.begin()->first, m.rbegin()->second);
	EXPECT_EQ(m.begin()->second.as_int(), 102);
}

// Values whose addresses are registered move with the entries that hold them.
TEST(VariantMapType, RegisteredValuesFollowTheirEntries)
{
	std::set<variant *> before;
	variant::swap_loading_set(before);
	{
		variant_map_type m;
		for(int i = 0; i != 100; ++i) {
			m[variant(i * 2)] = variant::from_serialized_address(i + 1);
		}
		m[variant(1)] = variant::from_serialized_address(500);
		m.erase(variant(10));
		std::set<variant *> expected;
		for(auto &entry : m) {
			expected.insert(&entry.second);
		}
		std::set<variant *> registered;
		variant::swap_loading_set(registered);
		EXPECT_EQ(registered, expected);
		variant::swap_loading_set(registered);
	}
	std::set<variant *> left;
	variant::swap_loading_set(left);
	EXPECT_TRUE(left.empty());
	variant::swap_loading_set(before);
}

// Room reserved or given back changes nothing else: entries, order and the
// addresses of registered values all follow; a tree keeps no room.
TEST(VariantMapType, ReservingAndShrinkingKeepTheEntries)
{
	std::set<variant *> before;
	variant::swap_loading_set(before);
	{
		variant_map_type m;
		std::map<int, int> model;
		for(int i = 0; i != 40; ++i) {
			m[variant(i * 3)] = variant(i);
			model[i * 3] = i;
		}
		m[variant(1)] = variant::from_serialized_address(7);
		m.reserve(1000);
		EXPECT_GE(m.capacity(), 1000u);
		m.shrink_to_fit();
		EXPECT_LE(m.capacity(), 2 * m.size());
		std::set<variant *> registered;
		variant::swap_loading_set(registered);
		EXPECT_EQ(registered, std::set<variant *>{&m.find(variant(1))->second});
		variant::swap_loading_set(registered);
		m.erase(variant(1));
		expect_same(m, model);
		m.clear();
		m.shrink_to_fit();
		EXPECT_EQ(m.capacity(), 0u);
	}
	{
		variant_map_type tree;
		for(int i : shuffled(200)) {
			tree[variant(i)] = variant(i);
		}
		ASSERT_TRUE(tree.is_tree());
		tree.reserve(1000);
		tree.shrink_to_fit();
		EXPECT_EQ(tree.capacity(), 200u);
		EXPECT_EQ(keys_of(tree).size(), 200u);
	}
	std::set<variant *> left;
	variant::swap_loading_set(left);
	EXPECT_TRUE(left.empty());
	variant::swap_loading_set(before);
}
