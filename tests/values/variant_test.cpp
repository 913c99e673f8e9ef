/*
 * Pins down how a variant behaves as a value: its kinds and reference counts, what copies share,
 * conversions and their errors, edits in place, placeholders and key order. Values come mostly
 * from the value_test helpers and are then compared through accessors or their text forms, while
 * failing calls run inside failure_of or value_error so that the message can be compared.
 * Destruction is observed through a flag set by a probe object. Placeholders are registered by
 * address in a set outside the tests' own variables, so the test that fills it compares with what
 * it found at the start.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "values/formula_callable.hpp"
#include "values/value_test_support.hpp"
#include "values/variant.hpp"

using namespace value_test;

namespace
{
// Raises the caller's flag when destroyed, which makes the end of a record visible from outside.
// The flag must outlive the variants holding the probe, so tests declare it before them.
class probe_callable : public game_logic::formula_callable
{
public:
	explicit probe_callable(bool *destroyed = nullptr) : destroyed_(destroyed) {}
	~probe_callable() override
	{
		if(destroyed_) {
			*destroyed_ = true;
		}
	}
	variant get_value(const std::string &) const override { return variant(); }

private:
	bool *destroyed_;
};

// The first swap takes the registered set out and leaves an empty one, the second puts it back. No
// loading value may be created or destroyed in between, or it would miss its registration. The
// result holds bare addresses and registers nothing itself.
std::set<variant *> registered_loading()
{
	std::set<variant *> taken;
	variant::swap_loading_set(taken);
	std::set<variant *> copy = taken;
	variant::swap_loading_set(taken);
	return copy;
}
} // namespace

TEST(Variant, KindsAndTheirShares)
{
	bool destroyed = false;
	// The table row below becomes the one holder of this object, hence its expected count of 1.
	auto *obj = new probe_callable(&destroyed);
	std::vector<std::string> names = {"a"};
	const struct {
		variant value;
		variant::TYPE type;
		const char *name;
		// -1 is what a kind without a visible count reports; such rows skip the sharing check
		// below.
		int refcount;
	} cases[] = {
	    {variant(), variant::VARIANT_TYPE_NULL, "null", -1},
	    {variant(false), variant::VARIANT_TYPE_BOOL, "bool", -1},
	    {variant(3), variant::VARIANT_TYPE_INT, "int", -1},
	    {dec("1.5"), variant::VARIANT_TYPE_DECIMAL, "decimal", -1},
	    {variant(obj), variant::VARIANT_TYPE_CALLABLE, "object", 1},
	    {list_of({variant(1)}), variant::VARIANT_TYPE_LIST, "list", 1},
	    {str("x"), variant::VARIANT_TYPE_STRING, "string", 1},
	    {map_of({{str("k"), variant(1)}}), variant::VARIANT_TYPE_MAP, "map", 1},
	    // Function records are counted but report -1.
	    {variant(make_formula("a"), names, nullptr, 0, {}), variant::VARIANT_TYPE_FUNCTION, "function", -1},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.value.type(), c.type);
		EXPECT_EQ(variant_type_to_string(c.type), c.name);
		EXPECT_EQ(c.value.refcount(), c.refcount);
		{
			// Three more holders join the one in the table, so 1 + 3 = 4. Two come from copy
			// construction and d from assignment over a null, which covers both ways of taking a
			// share.
			variant a = c.value, b(a), d;
			d = b;
			if(c.refcount > 0) {
				EXPECT_EQ(c.value.refcount(), 4);
			}
		}
		// The three copies are gone, so the count must be back where it began.
		EXPECT_EQ(c.value.refcount(), c.refcount);
	}
	// The table still holds the probe here; a share released once too often would already have
	// destroyed it.
	EXPECT_FALSE(destroyed);
	EXPECT_EQ(variant_type_to_string(variant::VARIANT_TYPE_CALLABLE_LOADING), "object_loading");
}

TEST(Variant, LastHolderFreesTheRecordAndWhatItHolds)
{
	bool destroyed = false;
	{
		variant outer;
		{
			// The probe hangs at the end of a chain: map, list, object. When inner leaves its
			// scope, the map in outer still holds the list, so the object must survive.
			variant inner = list_of({variant(new probe_callable(&destroyed))});
			outer = map_of({{str("list"), inner}});
		}
		EXPECT_FALSE(destroyed);
		// Overwriting the map drops its last holder, and the release must run down the whole chain
		// to the probe.
		outer = variant(1);
	}
	EXPECT_TRUE(destroyed);
}

TEST(Variant, AssignmentFromInsideItsOwnRecord)
{
	variant v = list_of({str("kept"), variant(2)});
	// The right side lies inside the list that v alone keeps alive. Assignment must take its share
	// of the string before it lets go of the list, or it would read a freed element.
	v = *v.element_range().first;
	EXPECT_EQ(v.as_string(), "kept");

	variant m = map_of({{str("a"), list_of({variant(7)})}});
	// The same hazard through a map, whose entry goes away together with the old record.
	m = m.as_map().begin()->second;
	EXPECT_EQ(m.as_list_int(), std::vector<int>{7});
	variant self = str("same");
	// Self-assignment must neither free the record nor leave an extra share behind, hence the
	// count of 1.
	self = self;
	EXPECT_EQ(self.as_string(), "same");
	EXPECT_EQ(self.refcount(), 1);
}

TEST(Variant, Construction)
{
	// A typed null pointer makes a null value, whereas an empty text is still a string.
	const char *none = nullptr;
	EXPECT_TRUE(variant(none).is_null());
	EXPECT_TRUE(variant(static_cast<const game_logic::formula_callable *>(nullptr)).is_null());
	EXPECT_EQ(variant("").type(), variant::VARIANT_TYPE_STRING);

	// Building from a pointer to a vector takes the elements and leaves the source empty. A map
	// passed the same way is copied, as its unchanged size below shows.
	std::vector<variant> source = {variant(1), variant(2)};
	const variant list(&source);
	EXPECT_TRUE(source.empty());
	EXPECT_EQ(list.num_elements(), 2);
	EXPECT_EQ(list.get_debug_info(), nullptr);

	variant_map_type m = {{variant(1), variant(2)}};
	const variant copied(&m);
	EXPECT_EQ(m.size(), 1u);
	EXPECT_EQ(copied.num_elements(), 1);

	// A null vector pointer fails an assertion instead of giving a null value like the two
	// pointers above.
	EXPECT_NE(
	    failure_of([] { variant(static_cast<std::vector<variant> *>(nullptr)); }).find(" ASSERTION FAILED: array"),
	    std::string::npos);
	// A bool is refused as a map key when the value is built.
	variant_map_type bool_key = {{variant(true), variant(1)}};
	EXPECT_NE(failure_of([&] { variant v(&bool_key); }), "");
}

TEST(Variant, TranslatedStrings)
{
	const variant plain = variant::create_translated_string("Hello");
	EXPECT_EQ(plain.as_string(), "Hello");
	EXPECT_EQ(plain.write_json(false), "~Hello~");

	// as_string gives the translation, but JSON keeps the source text, so a written document does
	// not depend on the language in use.
	const variant two = variant::create_translated_string("Hello", "Bonjour");
	EXPECT_EQ(two.as_string(), "Bonjour");
	EXPECT_EQ(two.write_json(false), "~Hello~");
	// Translation through the catalogue: Translations.TranslatedStringValuesUseTheCatalogue.
}

TEST(Variant, Accessors)
{
	// Conversion cuts toward zero: -2.5 gives -2, where rounding down would give -3.
	EXPECT_EQ(dec("-2.5").as_int(), -2);
	EXPECT_EQ(dec("2.9").as_int(), 2);
	EXPECT_EQ(variant().as_int(1000), 1000);
	EXPECT_EQ(variant(true).as_int(), 1);
	// A decimal counts millionths, so 7 is held as 7000000.
	EXPECT_EQ(variant(7).as_decimal().value(), 7000000);
	EXPECT_EQ(variant().as_decimal(decimal::from_int(3)).value(), 3000000);
	// With a default given, an int is still read by its value, but a string gives back the default
	// whatever it holds. Decimal 1.0 also yields the default here, although it is not zero.
	EXPECT_FALSE(dec("1.0").as_bool(false));
	EXPECT_TRUE(variant(2).as_bool(false));
	EXPECT_TRUE(str("x").as_bool(true));
	EXPECT_FALSE(str("x").as_bool(false));

	// Without a default, emptiness and zero decide. A list holding one null is true because its
	// length is 1, and one millionth is enough to make a decimal true.
	const struct {
		variant v;
		bool truth;
	} truths[] = {
	    {variant(), false},
	    {variant(false), false},
	    {variant(0), false},
	    {dec("0.000001"), true},
	    {dec("0.0"), false},
	    {str(""), false},
	    {str("a"), true},
	    {list_of({}), false},
	    {list_of({variant()}), true},
	    {map_of({}), false},
	    {map_of({{variant(1), variant()}}), true},
	    {variant(new probe_callable), true},
	};
	for(const auto &t : truths) {
		EXPECT_EQ(t.v.as_bool(), t.truth) << t.v.to_debug_string();
	}

	// A single value reads as a list of one, and null as an empty list.
	EXPECT_EQ(variant(5).as_list().size(), 1u);
	EXPECT_EQ(variant(5).as_list()[0].as_int(), 5);
	EXPECT_TRUE(variant().as_list().empty());
	EXPECT_EQ(variant().as_string_or_default("dflt"), "dflt");
	// A null default must come out as an empty string, since a std::string cannot be built from a
	// null pointer.
	EXPECT_EQ(variant().as_string_or_default(nullptr), "");
	EXPECT_EQ(str("s").as_string_or_default("dflt"), "s");

	const variant mixed = list_of({variant(), variant(true), dec("-1.7"), variant(4)});
	// Elements convert one by one: null to 0, true to 1, and -1.7 to -1.
	EXPECT_EQ(mixed.as_list_int(), (std::vector<int>{0, 1, -1, 4}));
	const std::vector<decimal> decimals = list_of({variant(), variant(2), dec("0.5")}).as_list_decimal();
	// Stops the test on a wrong size, because the indexing below would run past the end.
	GTEST_ASSERT_EQ(decimals.size(), 3u);
	EXPECT_EQ(decimals[1].value(), 2000000);
	EXPECT_EQ(decimals[2].value(), 500000);
	EXPECT_EQ(list_of({str("a"), str("b")}).as_list_string(), (std::vector<std::string>{"a", "b"}));
	EXPECT_TRUE(variant().as_list_string_optional().empty());
	EXPECT_TRUE(variant(3).as_map().empty());
	// Both temporaries lack a map, and both return the address of one common empty map. The
	// reference therefore does not depend on the value it was asked from.
	EXPECT_EQ(&variant(3).as_map(), &str("x").as_map());
}

TEST(Variant, AccessorErrors)
{
	// Messages are matched whole, including the newline after a position. When a list conversion
	// fails on an element, the message names that element and not the list. as_decimal refuses a
	// bool although as_int accepts one.
	const struct {
		const char *name;
		std::function<void()> fn;
		const char *expected;
	} cases[] = {
	    {"int of string", [] { str("abc").as_int(); }, "type error:  expected int but found string \"abc\""},
	    {"decimal of bool", [] { variant(true).as_decimal(); }, "type error:  expected decimal but found bool true"},
	    {"string of int", [] { variant(4).as_string(); }, "type error:  expected string but found int 4"},
	    {"list_string of map", [] { map_of({}).as_list_string(); }, "type error:  expected list but found map {\n}"},
	    {"list_string element",
	     [] {
		     list_of({str("a"), variant(2)}).as_list_string();
	     },
	     "type error:  expected string but found int 2"},
	    {"list_int element", [] { list_of({str("a")}).as_list_int(); },
	     "type error:  expected int but found string \"a\""},
	    {"list_decimal bool", [] { list_of({variant(false)}).as_list_decimal(); },
	     "type error:  expected decimal but found bool false"},
	    {"callable of int", [] { variant(1).as_callable(); }, "type error:  expected object but found int 1"},
	    {"mutable callable of string", [] { str("x").mutable_callable(); },
	     "type error:  expected object but found string \"x\""},
	    {"num_elements string", [] { str("abc").num_elements(); },
	     "type error:  expected a list or a map but found string (\"abc\")"},
	    {"num_elements positioned string", [] { positioned(str("abc"), 3, 4).num_elements(); },
	     "type error:  expected a list or a map but found string (\"abc\") at data/test.cfg 3 (column 4)\n"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(value_error(c.fn), c.expected) << c.name;
	}
	// An object counts as one element and null as none; neither is an error, unlike a string.
	EXPECT_EQ(variant(new probe_callable).num_elements(), 1);
	EXPECT_EQ(variant().num_elements(), 0);
	// Null gives a null pointer, so callers must check the result even when no type error is
	// raised.
	EXPECT_EQ(variant().as_callable(), nullptr);
	EXPECT_EQ(variant().mutable_callable(), nullptr);
}

TEST(Variant, ListElements)
{
	variant list = list_of({variant(1), variant(2)});
	variant other = list;
	*list.get_list_element_mutable(1) = variant(9);
	// The edit made through list shows in other, because copying a variant shares the record.
	// Callers who want a private list need make_unique first.
	EXPECT_EQ(other.as_list_int(), (std::vector<int>{1, 9}));
	// Valid indexes here are 0 and 1. An index outside them, or a value that is not a list, yields
	// a null pointer.
	EXPECT_EQ(list.get_list_element_mutable(2), nullptr);
	EXPECT_EQ(list.get_list_element_mutable(-1), nullptr);
	EXPECT_EQ(variant(3).get_list_element_mutable(0), nullptr);
	// Null has an empty range, so a loop over it needs no check beforehand.
	EXPECT_EQ(variant().element_range().first, variant().element_range().second);
}

TEST(Variant, Positions)
{
	variant s = positioned(str("x"), 5, 2);
	const variant::debug_info *info = s.get_debug_info();
	GTEST_ASSERT_NE(info, nullptr);
	EXPECT_EQ(info->message(), "data/test.cfg 5 (column 2)");
	variant copy = s;
	// A copy by value is needed because info points at the const position that s keeps.
	variant::debug_info moved = *info;
	moved.line = 8;
	copy.set_debug_info(moved);
	EXPECT_EQ(s.get_debug_info()->line, 8);
	variant n(3);
	// An int has no record to keep a position in, and the call is silently without effect.
	n.set_debug_info(moved);
	EXPECT_EQ(n.get_debug_info(), nullptr);
}

TEST(Variant, MakeUniqueCopiesSharedTreesOnly)
{
	// Shared: every record below becomes new, so no edit is seen elsewhere.
	variant nested = list_of({variant(1)});
	variant top = map_of({{str("l"), nested}, {str("m"), map_of({{str("s"), str("t")}})}});
	variant other = top;
	top.make_unique();
	// The map had two holders; after the split both sides own a separate record.
	EXPECT_EQ(top.refcount(), 1);
	EXPECT_EQ(other.refcount(), 1);
	// as_map gives const access, so the cast is what lets the test edit the list inside the map in
	// place.
	variant *in_top = const_cast<variant &>(top.as_map().at(str("l"))).get_list_element_mutable(0);
	*in_top = variant(5);
	EXPECT_EQ(nested.as_list_int(), std::vector<int>{1});
	EXPECT_EQ(other.as_map().at(str("l")).as_list_int(), std::vector<int>{1});
	EXPECT_EQ(top, map_of({{str("l"), list_of({variant(5)})}, {str("m"), map_of({{str("s"), str("t")}})}}));

	// Unshared top: nothing is copied, not even below.
	variant shared_list = list_of({variant(1)});
	variant a = map_of({{str("l"), shared_list}});
	variant b = map_of({{str("l"), shared_list}});
	// The top map has one holder, so the call stops there even though shared_list and b also hold
	// the list below. The edit that follows therefore shows up in b as 2.
	a.make_unique();
	*const_cast<variant &>(a.as_map().at(str("l"))).get_list_element_mutable(0) = variant(2);
	EXPECT_EQ(b.as_map().at(str("l")).as_list_int(), std::vector<int>{2});

	variant s = str("text"), t = s;
	s.make_unique();
	EXPECT_EQ(s.refcount(), 1);
	EXPECT_EQ(t.refcount(), 1);
	EXPECT_EQ(s, t);
}

TEST(Variant, DelayedValuesResolveOnce)
{
	fake_formula_language language;
	auto f = make_formula("1+2", [](const game_logic::formula_callable *) { return variant(3); });
	variant a = variant::create_delayed(f);
	variant b = a;
	// Five values now wait for the same formula: a, b and three in the vector.
	std::vector<variant> more(3, a);
	EXPECT_TRUE(a.is_delayed());
	EXPECT_NE(a.to_debug_string().find("(delayed 0x"), std::string::npos);
	// One call fills in the waiting copies wherever they live, vector elements included.
	variant::resolve_delayed();
	EXPECT_EQ(a, variant(3));
	EXPECT_EQ(b, variant(3));
	EXPECT_EQ(more[2], variant(3));
	// Five values were filled from one evaluation, so the result is shared and not computed again
	// for each.
	EXPECT_EQ(fake(*f).runs, 1);
}

TEST(Variant, LoadingValuesStayRegistered)
{
	const std::set<variant *> before = registered_loading();
	{
		std::vector<variant> values;
		for(int i = 0; i != 50; ++i) {
			// Growing the vector moves its elements to new addresses. Registration is by address,
			// so a move must drop the old entry and add the new one.
			values.push_back(variant::from_serialized_address(0x1000 + i));
		}
		const std::set<variant *> now = registered_loading();
		// The exact size proves that no stale address was left behind by the moves.
		EXPECT_EQ(now.size(), before.size() + values.size());
		for(variant &v : values) {
			EXPECT_EQ(now.count(&v), 1u);
		}
		values[3] = variant(1);
		// Once overwritten, the variant must leave the set, which would otherwise name something
		// that is no longer a placeholder.
		EXPECT_EQ(registered_loading().count(&values[3]), 0u);
		// The address prints in hexadecimal: 0x1000 + 4 gives 1004.
		EXPECT_EQ(values[4].to_debug_string(), "(loading 1004)");
		EXPECT_EQ(values[4].string_cast(), "(object loading)");
		// A loading value is unequal to itself and also less than itself. That breaks the ordering
		// which sorted containers rely on, so it must not serve as a map key.
		EXPECT_NE(values[4], values[4]);
		EXPECT_TRUE(values[4] < values[4]);
	}
	// Destroying the vector must unregister the 49 placeholders still in it.
	EXPECT_EQ(registered_loading(), before);
}

// Addresses the object-graph reader already knows load at once
// (ReadScope.PendingKnownAndUnresolvedReferences); outside a read scope
// none is known.
TEST(Variant, UnknownAddressesStayPending)
{
	const variant pending = variant::from_serialized_address(0x43);
	EXPECT_TRUE(pending.is_callable_loading());
}

TEST(Variant, FormulaValueOrString)
{
	variant out;
	// Text that does not work out as a formula is kept as a plain string.
	assign_formula_value_or_string(&out, "1 +");
	EXPECT_EQ(out, str("1 +"));
}

// Map keys are ordered by their first bytes held in the value itself, then
// by the record: the order must be exactly the text's, however the string
// was made, copied or moved.
TEST(Variant, StringKeysOrderAsTheirText)
{
	// The left text must sort before the right. The pairs differ early, at the fifth byte, by
	// length alone or after a NUL. Putting \x7f before \x80 needs unsigned bytes, since as signed
	// ones they would be 127 and -128.
	const std::string pairs[][2] = {
	    {"", "a"},          {"a", std::string("a\0", 2)},
	    {"abc", "abd"},     {"abcd", "abce"},
	    {"abcdX", "abcdY"}, {"a", "\xff"},
	    {"ab", "abc"},      {std::string("a\0b", 3), std::string("a\0c", 3)},
	    {"\x7f", "\x80"},   {"time", "type"},
	    {"zz", "zza"},
	};
	const std::less<variant> less;
	for(const auto &p : pairs) {
		const variant a(p[0]), b(p[1]);
		EXPECT_TRUE(less(a, b)) << p[0] << " < " << p[1];
		EXPECT_FALSE(less(b, a)) << p[1] << " < " << p[0];
		// An equal text in a separate record must not sort before a, or lookups would miss the
		// key.
		EXPECT_FALSE(less(a, variant(p[0])));
	}

	// Many strings sharing prefixes, some with NULs and high bytes, through
	// copies and moves, against std::string's own order.
	std::vector<std::string> texts;
	// A fixed seed gives the same texts on every run, so a failure can be repeated.
	unsigned seed = 7;
	for(int i = 0; i != 3000; ++i) {
		std::string text;
		// Lengths run from 0 to 8, so empty texts and duplicates occur as well.
		const int length = static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 9;
		for(int c = 0; c != length; ++c) {
			seed = seed * 1103515245u + 12345u;
			const char alphabet[] = {'a', 'b', '\0', '\xe9', 'a', 'b'};
			text += alphabet[(seed >> 16) % 6];
		}
		texts.push_back(text);
	}
	variant_map_type map;
	for(const std::string &text : texts) {
		variant key(text);
		variant copy = key;
		// The stored key has been copied and then moved, so whatever the value keeps for ordering
		// must survive both.
		map[std::move(copy)] = variant(1);
	}
	const std::set<std::string> expected(texts.begin(), texts.end());
	// Must hold before the loop, which advances e once per map entry and would run past the end of
	// a shorter set.
	ASSERT_EQ(map.size(), expected.size());
	auto e = expected.begin();
	for(const auto &entry : map) {
		EXPECT_EQ(entry.first.as_string(), *e++);
	}
	for(const std::string &text : texts) {
		EXPECT_EQ(map.count(variant(text)), 1u) << text;
	}
}
