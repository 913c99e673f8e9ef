#pragma once
// A bag of named script variables that formulas read and write by name and,
// once a variable's position is known, by slot. Game objects keep their
// per-object variables in one; shader programs keep their script-visible
// variables in one.
//
// Variables are only ever added: a variable keeps its slot for the storage's
// lifetime, and a new name always takes the next slot, whatever its place in
// name order. Slots come from the storage itself or from a definition built
// over the same names.
//
// Slot reads see the values directly (read_slot reads them without a
// virtual call).
//
// Copies share their name table (name to slot) until one of them takes a
// name the others lack: that one then gets a table of its own. The objects
// of a type start as copies of one storage, so they keep one table between
// them.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "core/reference_counted_object.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace game_logic
{
class formula_variable_storage : public formula_callable
{
public:
	formula_variable_storage();
	// The same values; the name table is shared, not copied.
	formula_variable_storage(const formula_variable_storage &other);
	// Adds the entries in name order, so the first slots follow it.
	explicit formula_variable_storage(const std::map<std::string, variant> &m);

	// Storages come from the record arena (core/record_arena.hpp).
	static void *operator new(std::size_t size);
	static void operator delete(void *p, std::size_t size);

	// Overwrites an existing variable in place, else appends a new one.
	void add(const std::string &key, const variant &value);
	// Adds every variable of the other storage, in name order.
	void add(const formula_variable_storage &other);

	// Adds the entries of a map value; null changes nothing. Anything else,
	// or a key that is not a string, raises a type error.
	void read(const variant &node);
	// The variables as a map value, in name order.
	variant write() const;

	std::vector<std::string> keys() const;
	// The values in slot order, for walks that change what objects refer to
	// in place (garbage collection, snapshot remapping); the names stay.
	slot_values &values() { return values_; }
	// Same names and equal values, whatever the order of insertion.
	bool equal_to(const std::map<std::string, variant> &m) const;

	variant get_value(const std::string &key) const override;
	variant get_value_by_slot(int slot) const override;
	void set_value(const std::string &key, const variant &value) override;
	void set_value_by_slot(int slot, const variant &value) override;
	void get_inputs(std::vector<callable_input> *inputs) const override;

	// Whether the two storages use one name table (for tests).
	bool shares_names_with(const formula_variable_storage &other) const { return slots_ == other.slots_; }

private:
	struct name_table : reference_counted_object {
		std::map<std::string, int> slots;
	};
	const std::map<std::string, int> &names() const;
	// The table, made the storage's own first if others share it.
	std::map<std::string, int> &own_slots();

	// One value per variable, in the order the variables were first added.
	slot_values values_;
	// Name to index into values_; every index distinct and in range. Null
	// while the storage has no variable.
	boost::intrusive_ptr<name_table> slots_;
};

typedef boost::intrusive_ptr<formula_variable_storage> formula_variable_storage_ptr;
typedef boost::intrusive_ptr<const formula_variable_storage> const_formula_variable_storage_ptr;
} // namespace game_logic
