#pragma once
// The interface of every object that formulas read from or act on.
//
// A formula reads an attribute by name (get_value) or, when the parser could
// resolve the name against a callable definition, by slot (get_value_by_slot);
// script assignments go through set_value / set_value_by_slot. Callables are
// shared through their own intrusive count (formula_callable_ptr); values of
// kind "object" hold one share each.
//
// The virtual operations are declared in a fixed order that derived classes
// extend by appending; keep it.

#include <cstring>
#include <string>
#include <vector>

#include "core/record_arena.hpp"
#include "core/reference_counted_object.hpp"
#include "values/formula_fwd.hpp"

class variant;

namespace game_logic
{
struct callable_input {
	std::string name;
	// Every implementation reports 2 (read and write).
	int access = 2;
};

// Whether a name asked of a scope is the literal `name`. Scopes answer their
// own few names on every lookup; comparing the length first keeps that test
// inline instead of a call into the string library per element.
template <size_t N> inline bool key_is(const std::string &key, const char (&name)[N])
{
	return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
}

// The values a callable shows for direct slot reads (see direct_slots). They
// come from the record arena, as game objects' records do: an object's
// variables are then in the same few huge pages as its record, and mostly
// right beside it, instead of in the general heap's small pages.
typedef std::vector<variant, record_arena::allocator<variant>> slot_values;

class formula_callable : public reference_counted_object
{
public:
	explicit formula_callable(bool answers_self = false) : answers_self_(answers_self) {}
	// A copy's slots are its own: the direct view is never copied.
	formula_callable(const formula_callable &o) : reference_counted_object(o), answers_self_(o.answers_self_) {}
	formula_callable &operator=(const formula_callable &o)
	{
		answers_self_ = o.answers_self_;
		return *this;
	}
	virtual ~formula_callable();

	// When set, "self" asked of this object yields the object itself.
	bool answers_self() const { return answers_self_; }

	// Appends the names this object can report.
	virtual void get_inputs(std::vector<callable_input> *inputs) const;
	// Runs a command object held in the value against this callable, and the
	// elements of a list one by one; any other value is ignored. Always true.
	virtual bool execute_command(const variant &command);
	// Compiles formula text with no symbol table and no callable definition.
	virtual formula_ptr create_formula(const variant &text);
	// The defaults report on standard error and drop the value.
	virtual void set_value(const std::string &key, const variant &value);
	virtual void set_value_by_slot(int slot, const variant &value);
	// -1, 0 or 1; the default orders by object address.
	virtual int do_compare(const formula_callable *other) const;
	// Appends this object's formula-syntax text.
	virtual void serialize_to_string(std::string &out) const;

	virtual variant get_value(const std::string &key) const = 0;
	// The default fails an assertion: this callable has no slots.
	virtual variant get_value_by_slot(int slot) const;

	// Null, or the values that get_value_by_slot(direct_base() + i) answers
	// for every i below their count (read_slot reads them without a virtual
	// call).
	const slot_values *direct_slots() const { return direct_slots_; }
	int direct_base() const { return direct_base_; }
	// Null, or a callable answering every slot below direct_base() as this
	// one does: a scope's enclosing callable, where read_slot goes on.
	const formula_callable *lower_slots() const { return lower_slots_; }

protected:
	// `lower` must outlive this callable's use of it.
	void set_direct_slots(const slot_values *slots, int base = 0, const formula_callable *lower = nullptr)
	{
		direct_slots_ = slots;
		direct_base_ = base;
		lower_slots_ = lower;
	}

private:
	bool answers_self_;
	int direct_base_ = 0;
	const slot_values *direct_slots_ = nullptr;
	const formula_callable *lower_slots_ = nullptr;
};

typedef boost::intrusive_ptr<formula_callable> formula_callable_ptr;
typedef boost::intrusive_ptr<const formula_callable> const_formula_callable_ptr;

// A command object returned by a script function for later execution.
class command_callable : public formula_callable
{
public:
	virtual void execute(formula_callable &target) const = 0;

	// Commands answer null for every name and report no inputs.
	variant get_value(const std::string &key) const override;
};
} // namespace game_logic
