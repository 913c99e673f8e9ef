/*
 * Checks a variable storage whose values can be reached by name or by slot number. A name gets its
 * slot when it is first added and keeps it, while listings go by name order, so most tests look at
 * both views. Copies share their table of names until one of them needs a new name, which must not
 * show in the others. Bad input and slots out of range are expected to raise a validation failure.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "formula/formula_variable_storage.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace
{
using game_logic::formula_variable_storage;
using game_logic::formula_variable_storage_ptr;
using strings = std::vector<std::string>;

variant map_of(const std::map<std::string, variant> &entries)
{
	variant_map_type m;
	for(const auto &entry : entries) {
		m[variant(entry.first)] = entry.second;
	}
	return variant(std::move(m));
}

TEST(FormulaVariableStorage, NewNamesTakeTheNextSlotWhateverTheirOrder)
{
	// Slots of the initial values follow name order, not the order written here: "a" gets slot 0
	// and "b" slot 1.
	formula_variable_storage_ptr s(new formula_variable_storage({{"b", variant(1)}, {"a", variant(2)}}));
	EXPECT_EQ(s->get_value_by_slot(0), variant(2));
	EXPECT_EQ(s->get_value_by_slot(1), variant(1));
	s->add("c", variant(3));
	// "0first" sorts before all the other names but still gets slot 3, so slot numbers held by
	// formulas stay valid.
	s->add("0first", variant(4));
	EXPECT_EQ(s->get_value_by_slot(2), variant(3));
	EXPECT_EQ(s->get_value_by_slot(3), variant(4));
	EXPECT_EQ(s->keys(), (strings{"0first", "a", "b", "c"}));
	EXPECT_EQ(s->write().write_json(false), "{\"0first\":4,\"a\":2,\"b\":1,\"c\":3}");

	std::vector<game_logic::callable_input> inputs;
	s->get_inputs(&inputs);
	// Stops the test here on a wrong count, as the next lines index the vector.
	GTEST_ASSERT_EQ(inputs.size(), 4u);
	EXPECT_EQ(inputs[1].name, "a");
	EXPECT_EQ(inputs[1].access, 2);
}

TEST(FormulaVariableStorage, ExistingNameKeepsItsSlot)
{
	formula_variable_storage s({{"a", variant(1)}, {"b", variant(2)}});
	s.add("a", variant("new"));
	EXPECT_EQ(s.get_value_by_slot(0), variant("new"));
	s.set_value("b", variant(20));
	EXPECT_EQ(s.get_value_by_slot(1), variant(20));
	s.set_value_by_slot(0, variant(10));
	EXPECT_EQ(s.get_value("a"), variant(10));
	s.set_value("fresh", variant(5));
	EXPECT_EQ(s.get_value_by_slot(2), variant(5));
	// Reading an unknown name gives null and does not create it, so the count below stays at a, b
	// and fresh.
	EXPECT_TRUE(s.get_value("never").is_null());
	EXPECT_EQ(s.keys().size(), 3u);
}

TEST(FormulaVariableStorage, ReadAddsMapEntries)
{
	formula_variable_storage s({{"x", variant(0)}});
	// A null value is accepted as nothing to read, unlike the other non-maps tested below.
	s.read(variant());
	EXPECT_EQ(s.keys(), strings{"x"});
	s.read(map_of({{"x", variant(1)}, {"y", variant(2)}}));
	EXPECT_EQ(s.get_value_by_slot(0), variant(1));
	EXPECT_EQ(s.get_value("y"), variant(2));
}

TEST(FormulaVariableStorage, ReadOfANonMapIsATypeError)
{
	// This one is a map, but its key is an integer and cannot be a variable name.
	variant_map_type int_keyed;
	int_keyed[variant(1)] = variant(2);
	const variant bad_inputs[] = {variant(3), variant(std::move(int_keyed))};
	for(const variant &bad : bad_inputs) {
		formula_variable_storage s;
		assert_recover_scope scope;
		EXPECT_THROW(s.read(bad), validation_failure_exception) << bad.write_json(false);
		// The failed read must leave no names behind; each input gets a new storage, so one cannot
		// hide the effect of the other.
		EXPECT_TRUE(s.keys().empty());
	}
}

TEST(FormulaVariableStorage, EqualTo)
{
	formula_variable_storage s;
	// Added in reverse, so "b" has slot 0 here; equality goes by names and values, not by slots.
	s.add("b", variant(2));
	s.add("a", variant(1));
	const std::map<std::string, variant> same = {{"a", variant(1)}, {"b", variant(2)}};
	EXPECT_TRUE(s.equal_to(same));
	// The mismatches in turn: a name too many, a different value, a different name with the same
	// count, and a name too few.
	EXPECT_FALSE(s.equal_to({{"a", variant(1)}, {"b", variant(2)}, {"c", variant(3)}}));
	EXPECT_FALSE(s.equal_to({{"a", variant(1)}, {"b", variant(3)}}));
	EXPECT_FALSE(s.equal_to({{"a", variant(1)}, {"c", variant(2)}}));
	EXPECT_FALSE(s.equal_to({{"a", variant(1)}}));
}

TEST(FormulaVariableStorage, AddStorageOverwritesAndAppends)
{
	formula_variable_storage s({{"a", variant(1)}, {"b", variant(2)}});
	// Here "b" is slot 0 and "c" slot 1, but in s they end up in slots 1 and 2: values are merged
	// by name, not by slot number.
	const formula_variable_storage other({{"b", variant(20)}, {"c", variant(30)}});
	s.add(other);
	EXPECT_TRUE(s.equal_to({{"a", variant(1)}, {"b", variant(20)}, {"c", variant(30)}}));
	EXPECT_EQ(s.get_value_by_slot(1), variant(20));
	EXPECT_EQ(s.get_value_by_slot(2), variant(30));
}

// Everything a storage shows, by name and by slot.
std::string shown(const formula_variable_storage &s)
{
	std::string out = s.write().write_json(false);
	// Slots run from 0 without gaps, one for each name, so the number of names bounds the loop.
	for(size_t slot = 0; slot != s.keys().size(); ++slot) {
		out += " " + s.get_value_by_slot(int(slot)).write_json(false);
		// And as formulas read it, without the call.
		out += "/" + game_logic::read_slot(s, int(slot)).write_json(false);
	}
	std::vector<game_logic::callable_input> inputs;
	s.get_inputs(&inputs);
	for(const game_logic::callable_input &input : inputs) {
		out += " " + input.name;
	}
	return out;
}

// Copies share their names until one takes a new one: every step on a copy
// shows what it shows on a storage built on its own.
TEST(FormulaVariableStorage, CopiesShareNamesUntilOneTakesANewName)
{
	const std::map<std::string, variant> initial{{"b", variant(1)}, {"a", variant(2)}};
	const formula_variable_storage prototype(initial);
	formula_variable_storage_ptr copies[2] = {new formula_variable_storage(prototype),
	                                          new formula_variable_storage(prototype)};
	// Built from the map and not copied, these show what each copy should look like without any
	// sharing.
	formula_variable_storage_ptr own[2] = {new formula_variable_storage(initial),
	                                       new formula_variable_storage(initial)};
	EXPECT_TRUE(copies[0]->shares_names_with(*copies[1]));
	EXPECT_TRUE(copies[0]->shares_names_with(prototype));

	struct step {
		int which;
		const char *name;
		int value;
	};
	// The first step only changes a value, so the names can stay shared. Then "c" takes slot 2 in
	// copy 1 and "0d" takes slot 2 in copy 0, and the last step puts "c" in slot 3 of copy 0: the
	// same name now has different slots in the two.
	for(const step &st : {step{0, "a", 5}, step{1, "c", 6}, step{0, "0d", 7}, step{1, "b", 8}, step{0, "c", 9}}) {
		copies[st.which]->add(st.name, variant(st.value));
		own[st.which]->add(st.name, variant(st.value));
		// Both are compared after every step, so a change that leaks into the copy not being
		// written is noticed.
		for(int i = 0; i != 2; ++i) {
			EXPECT_EQ(shown(*copies[i]), shown(*own[i])) << st.name;
		}
	}
	EXPECT_FALSE(copies[0]->shares_names_with(*copies[1]));
	EXPECT_EQ(shown(prototype), shown(formula_variable_storage(initial)));

	// Adding a storage to itself, or one that shares its names.
	formula_variable_storage_ptr twin(new formula_variable_storage(*copies[1]));
	twin->add(*copies[1]);
	// Source and target are the same object here, and its contents must come out unchanged.
	copies[1]->add(*copies[1]);
	EXPECT_EQ(shown(*twin), shown(*copies[1]));
}

TEST(FormulaVariableStorage, SlotOutsideTheStorageIsAClearFailure)
{
	formula_variable_storage s({{"a", variant(1)}});
	assert_recover_scope scope;
	// With one name, slot 1 is the first past the end; the lines below also try -1, so both ends
	// of the range are covered.
	EXPECT_THROW(s.get_value_by_slot(1), validation_failure_exception);
	EXPECT_THROW(game_logic::read_slot(s, 1), validation_failure_exception);
	EXPECT_THROW(game_logic::read_slot(s, -1), validation_failure_exception);
	EXPECT_THROW(s.set_value_by_slot(-1, variant(0)), validation_failure_exception);
}
} // namespace
