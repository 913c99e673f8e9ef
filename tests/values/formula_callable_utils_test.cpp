/*
 * Checks the two ready-made callables, one keeping values by name and one by slot, and how each
 * hands what it lacks to an optional fallback. The echo class serves as that fallback, since its
 * answers show which name or slot was passed on. The last test covers callable_ref, which may
 * point at objects on the stack as well as counted ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/formula_callable_utils.hpp"
#include "values/json_parser.hpp"
#include "values/value_test_support.hpp"

namespace
{
using game_logic::map_formula_callable;
using game_logic::slot_formula_callable;
using test_support::failure_of;
using value_test::failure_body;

// A callable answering every name with "<name>!" and every slot with
// 100 + slot; whether it answers "self" is chosen.
class echo : public game_logic::formula_callable
{
public:
	explicit echo(bool answers_self) : formula_callable(answers_self) {}
	variant get_value(const std::string &key) const override { return variant(key + "!"); }
	variant get_value_by_slot(int slot) const override { return variant(100 + slot); }
	void get_inputs(std::vector<game_logic::callable_input> *inputs) const override
	{
		inputs->push_back(game_logic::callable_input{"echoed", 2});
	}
};

// Flattens each input to "name/access" so that whole lists compare in one step.
std::vector<std::string> input_names(const game_logic::formula_callable &c)
{
	std::vector<game_logic::callable_input> inputs;
	c.get_inputs(&inputs);
	std::vector<std::string> names;
	for(const auto &input : inputs) {
		names.push_back(input.name + "/" + std::to_string(input.access));
	}
	return names;
}

TEST(MapFormulaCallable, NamesAndSelf)
{
	const map_formula_callable empty;
	EXPECT_TRUE(empty.get_value("x").is_null());
	EXPECT_TRUE(empty.get_value("self").is_null());

	// Held by handles: values that hold an object share it.
	const game_logic::formula_callable_ptr selfish(new echo(true)), plain(new echo(false));
	map_formula_callable over_selfish(selfish.get()), over_plain(plain.get());
	// A fallback that answers self is returned as the object itself; any other is asked for "self"
	// like an ordinary name.
	EXPECT_EQ(over_selfish.get_value("self").as_callable(), selfish.get());
	EXPECT_EQ(over_plain.get_value("self").as_string(), "self!");
	EXPECT_EQ(over_plain.get_value("other").as_string(), "other!");
	EXPECT_EQ(over_plain.get_value_by_slot(4), variant(104));
	// An entry of the map's own wins over the fallback, even for "self".
	over_selfish.add("self", variant(7));
	EXPECT_EQ(over_selfish.get_value("self"), variant(7));
}

TEST(MapFormulaCallable, AddValueRefWriteAndInputs)
{
	map_formula_callable c;
	// add returns the callable for chaining, and a second add of a key replaces the first, so k
	// ends as 2.
	c.add("k", variant(1)).add("k", variant(2)).add("j", variant("s"));
	c.set_value("m", variant(3));
	// Asking for a reference to a missing key creates it with null, which is why "fresh" appears
	// in the output below.
	EXPECT_TRUE(c.value_ref("fresh").is_null());
	EXPECT_EQ(c.write().write_json(false), "{\"fresh\":null,\"j\":\"s\",\"k\":2,\"m\":3}");

	const map_formula_callable from_map(json::parse("{'b': 2, 'a': 1}"));
	EXPECT_EQ(from_map.fallback(), nullptr);
	EXPECT_EQ(input_names(from_map), (std::vector<std::string>{"a/2", "b/2"}));
	const echo fallback(false);
	map_formula_callable with_fallback(&fallback);
	with_fallback.add("own", variant(1));
	// The fallback's inputs are listed along with the map's own.
	EXPECT_EQ(input_names(with_fallback), (std::vector<std::string>{"echoed/2", "own/2"}));

	// Keys must be strings: a map with an integer key can't be turned into a callable.
	variant_map_type int_keys;
	int_keys[variant(1)] = variant(2);
	EXPECT_NE(failure_of([&] { map_formula_callable bad{variant(std::move(int_keys))}; }), "");
}

TEST(SlotFormulaCallable, SlotsAndNames)
{
	game_logic::formula_callable_ptr fallback(new echo(true));
	slot_formula_callable c;
	const std::vector<std::string> names = {"a", "b"};
	c.set_names(&names);
	c.set_fallback(fallback.get());
	// Slots below the base belong to the fallback and the rest index the values: slot 3 is value
	// 0, slot 4 is value 1, and slot 2 goes to echo, giving 100 + 2 = 102.
	c.set_base_slot(3);
	c.add(variant(10));
	c.add(variant(20));
	EXPECT_EQ(c.get_value_by_slot(3), variant(10));
	EXPECT_EQ(c.get_value_by_slot(4), variant(20));
	EXPECT_EQ(c.get_value_by_slot(2), variant(102));
	// The failure names the index into the values, not the slot.
	const std::string failure = failure_of([&] { c.get_value_by_slot(5); });
	// Slot 5 is index 5 - 3 = 2 with only two values. Slots past the end fail and are not passed
	// to the fallback.
	EXPECT_NE(failure.find(" ASSERT INDEX INTO VECTOR FAILED: slot (2 indexes values_ (2)\n"), std::string::npos)
	    << failure;

	// A name's place in the list is its value's index: "b" is second, so it gives 20. Names not
	// listed go to the fallback.
	EXPECT_EQ(c.get_value("a"), variant(10));
	EXPECT_EQ(c.get_value("b"), variant(20));
	EXPECT_EQ(c.get_value("z").as_string(), "z!");
	EXPECT_EQ(c.get_value("self").as_callable(), fallback.get());

	::testing::internal::CaptureStderr();
	// Values can't be replaced by name: the write is reported on stderr and the old value stays.
	c.set_value("a", variant(99));
	const std::string message = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(message.find("ERROR: cannot set key 'a'"), std::string::npos) << message;
	EXPECT_EQ(c.get_value("a"), variant(10));
}

TEST(SlotFormulaCallable, WithoutFallback)
{
	slot_formula_callable c;
	c.add(variant(1));
	EXPECT_EQ(failure_body(failure_of([&] { c.get_value("x"); })), "GET VALUE x FROM SLOT CALLABLE\n");
	// No base slot was set, so slots count from 0 and the single value is slot 0.
	const std::string out_of_range = failure_of([&] { c.get_value_by_slot(1); });
	EXPECT_NE(out_of_range.find(" ASSERT INDEX INTO VECTOR FAILED: "), std::string::npos) << out_of_range;
	// A slot below the base needs a fallback, and there is none here.
	EXPECT_NE(failure_of([&] { c.get_value_by_slot(-1); }), "");

	const game_logic::formula_callable_ptr plain(new echo(false));
	slot_formula_callable over_plain;
	over_plain.set_fallback(plain.get());
	EXPECT_EQ(over_plain.get_value("self").as_string(), "self!");
}
// A callable on the stack never enters a handle: references to it must not
// count it (the release would delete it); a shared one is shared.
TEST(CallableRef, CountsOnlyWhatIsCounted)
{
	echo on_stack(false);
	{
		game_logic::callable_ref ref(&on_stack);
		EXPECT_EQ(on_stack.refcount(), 0);
		EXPECT_EQ(ref->get_value("a").as_string(), "a!");
	}
	boost::intrusive_ptr<echo> held(new echo(false));
	{
		game_logic::callable_ref ref(held.get());
		game_logic::callable_ref copy = ref;
		// One count each for held, ref and copy; leaving the block gives the last two back.
		EXPECT_EQ(held->refcount(), 3);
	}
	EXPECT_EQ(held->refcount(), 1);
}
} // namespace
