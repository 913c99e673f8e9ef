/*
 * Exercises the helpers that turn variants into string lists, copy them deeply, build maps, wrap
 * maps as objects and walk nested values. Inputs are mostly short JSON texts read by doc, and
 * results are often compared as compact JSON, which shows content and key order in one string.
 * Reference counts and edits through shared records reveal what a copy really owns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "values/formula_callable_utils.hpp"
#include "values/json_parser.hpp"
#include "values/value_test_support.hpp"
#include "values/variant_utils.hpp"

namespace
{
using strings = std::vector<std::string>;
using test_support::failure_of;
using value_test::failure_body;

// The parser accepts bare keys and single quotes, which spares the test inputs from escaped
// quotes.
variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

TEST(VariantUtils, StringListFromVariant)
{
	// Text is split at commas, spaces around a piece are trimmed and empty pieces dropped, so four
	// pieces become three.
	EXPECT_EQ(string_list_from_variant(variant("a, b,,c")), (strings{"a", "b", "c"}));
	EXPECT_EQ(string_list_from_variant(variant()), strings{});
	EXPECT_EQ(string_list_from_variant(doc("['x', 'y']")), (strings{"x", "y"}));
	EXPECT_EQ(failure_body(failure_of([] { string_list_from_variant(variant(5)); })),
	          "Unexpected value when expecting a string list: 5\n");
	EXPECT_NE(failure_of([] { string_list_from_variant(doc("['x', 1]")); }), "");
}

TEST(VariantUtils, DeepCopySharesNoContainer)
{
	const variant source = doc("{a: [1, {b: [2]}], s: 'text'}");
	variant copy = deep_copy_variant(source);
	EXPECT_EQ(copy, source);
	// Strings may stay shared, since the edits below touch lists and maps; one common record gives
	// equal counts on both sides.
	EXPECT_EQ(copy["s"].refcount(), source["s"].refcount());

	// This shares the copy's own list, so edits through it reach copy. The map edited below lies
	// one level deeper and shows that nested containers were copied too.
	variant list = copy["a"];
	*list.get_list_element_mutable(0) = variant(9);
	variant inner = list[1];
	inner.add_attr_in_place(variant("c"), variant(3));
	EXPECT_EQ(source.write_json(false), "{\"a\":[1,{\"b\":[2]}],\"s\":\"text\"}");
	EXPECT_EQ(copy.write_json(false), "{\"a\":[9,{\"b\":[2],\"c\":3}],\"s\":\"text\"}");

	// A slice copies only what it shows.
	const variant slice = doc("[1, 2, 3, 4]").get_list_slice(1, 3);
	EXPECT_EQ(deep_copy_variant(slice).write_json(false), "[2,3]");
	EXPECT_EQ(deep_copy_variant(variant(7)), variant(7));
}

TEST(VariantUtils, MapBuilder)
{
	variant_map_builder repeated;
	// A key added twice collects its values in a list, while a key added once keeps the plain
	// value.
	repeated.add("a", variant(1)).add("a", variant(2)).add("b", variant(3));
	EXPECT_EQ(repeated.build().write_json(false), "{\"a\":[1,2],\"b\":3}");
	// Building hands over the collected lists, so a second build finds the key with an empty list.
	// A builder is good for one result.
	EXPECT_EQ(repeated.build().write_json(false), "{\"a\":[],\"b\":3}");

	variant_map_builder set;
	// set discards what add collected under the key, so no list remains.
	set.add("a", variant(1)).add("a", variant(2)).set("a", variant(5));
	EXPECT_EQ(set.build().write_json(false), "{\"a\":5}");

	variant_map_builder merged;
	merged.add("a", variant(1)).add("z", variant(0));
	// Merging replaces a with 7 instead of collecting [1,7], adds c and leaves z alone.
	merged.merge_object(doc("{a: 7, c: 8}"));
	EXPECT_EQ(merged.build().write_json(false), "{\"a\":7,\"c\":8,\"z\":0}");
	EXPECT_NE(failure_of([&] { merged.merge_object(variant(1)); }), "");
	EXPECT_EQ(variant_map_builder().build().write_json(false), "{}");
}

TEST(VariantUtils, CallableFromMap)
{
	const game_logic::formula_callable_ptr callable = callable_from_map(doc("{x: 1}"));
	GTEST_ASSERT_TRUE(callable);
	EXPECT_EQ(callable->get_value("x"), variant(1));
	EXPECT_TRUE(callable->get_value("y").is_null());
	// Kinds other than maps and objects give a null pointer, not an error.
	EXPECT_FALSE(callable_from_map(doc("[1]")));
	EXPECT_FALSE(callable_from_map(variant()));

	game_logic::map_formula_callable_ptr object(new game_logic::map_formula_callable);
	const variant object_value(object.get());
	// An object value comes back as the same object, without a wrapper.
	EXPECT_EQ(callable_from_map(object_value).get(), object.get());

	variant_map_type int_keys;
	int_keys[variant(1)] = variant(2);
	// Entries are looked up by name, so a map with an int key is refused.
	EXPECT_NE(failure_of([&] { callable_from_map(variant(std::move(int_keys))); }), "");
}

TEST(VariantUtils, VisitVariantsDepthFirst)
{
	strings seen;
	visit_variants(doc("[1, {a: 2, b: [3]}]"), [&seen](const variant &v) { seen.push_back(v.write_json(false)); });
	// A container is visited before its contents, and map values are visited but their keys are
	// not.
	EXPECT_EQ(seen, (strings{"[1,{\"a\":2,\"b\":[3]}]", "1", "{\"a\":2,\"b\":[3]}", "2", "[3]", "3"}));

	// Each nested walk gets its own copy of the visitor: a count kept inside
	// it grows along one path (3 deep here), never over all five calls.
	int highest = 0;
	visit_variants(doc("[[1], [2]]"),
	               [count = 0, &highest](const variant &) mutable { highest = std::max(highest, ++count); });
	EXPECT_EQ(highest, 3);

	EXPECT_THROW(visit_variants(variant(1), std::function<void(const variant &)>()), std::bad_function_call);
}
} // namespace
