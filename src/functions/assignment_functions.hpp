#pragma once
// set(target, value) and add(target, value), and their three-argument forms
// set(object, key, value) and add(object, key, value): formulas change
// nothing while they are evaluated, so these return a command object that
// whoever runs the formula's result executes afterwards against the object
// the formula ran for (formula_callable::execute_command).
//
// The target is analysed once, when the formula is parsed: a field name
// known to the formula's callable definition becomes a slot, and the node
// then reuses one by-slot command for as long as nobody else holds it, so a
// field update in a frequently run handler allocates nothing.

#include <cstddef>
#include <string>
#include <utility>

#include "core/memory_pool.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace game_logic
{
// The fields of a command by name. The target is an object, a map (changed
// in its shared record, so every holder sees the change) or null for the
// object the command is executed against.
class named_assignment_command : public command_callable
{
public:
	// The values are taken, not shared: a command made for every run of a
	// handler is then spared a count up and down on its target.
	named_assignment_command(variant target, const std::string &attr, variant val)
	    : target_(std::move(target)), attr_(attr), val_(std::move(val))
	{
	}

	// Made and dropped on every run of a handler that names its target
	// (add(vars.n, 1)): small blocks keep that cheap.
	static void *operator new(std::size_t size) { return memory_pool::allocate(size); }
	static void operator delete(void *p, std::size_t size) { memory_pool::deallocate(p, size); }

protected:
	variant target_;
	std::string attr_;
	variant val_;
};

class set_command : public named_assignment_command
{
public:
	using named_assignment_command::named_assignment_command;
	void execute(formula_callable &ob) const override { apply(target_, attr_, val_, ob); }
	// What a command of these fields does to ob.
	static void apply(const variant &target, const std::string &attr, const variant &val, formula_callable &ob);
};

class add_command : public named_assignment_command
{
public:
	using named_assignment_command::named_assignment_command;
	void execute(formula_callable &ob) const override { apply(target_, attr_, val_, ob); }
	static void apply(const variant &target, const std::string &attr, const variant &val, formula_callable &ob);
};

// A named command whose target is variables (vars.n): when the target is a
// variable storage holding the slot the member has in the target's
// definition, the command reads and writes the slot instead of the name.
// NamedCommand is set_command or add_command, whose work it does otherwise.
template <typename NamedCommand> class member_slot_command : public NamedCommand
{
public:
	member_slot_command(variant target, const std::string &attr, int slot, variant val)
	    : NamedCommand(std::move(target), attr, std::move(val)), slot_(slot)
	{
	}
	void execute(formula_callable &ob) const override;

private:
	int slot_;
};

extern template class member_slot_command<set_command>;
extern template class member_slot_command<add_command>;
using set_member_slot_command = member_slot_command<set_command>;
using add_member_slot_command = member_slot_command<add_command>;

// The fields of a command by slot, always applied to the object the
// command is executed against.
class slot_assignment_command : public command_callable
{
public:
	slot_assignment_command(int slot, const variant &value) : slot_(slot), value_(value) {}
	// Lets the node that made the command reuse it while nobody else holds it.
	void reuse_with(const variant &value) { value_ = value; }

protected:
	int slot_;
	variant value_;
};

class set_by_slot_command : public slot_assignment_command
{
public:
	using slot_assignment_command::slot_assignment_command;
	void execute(formula_callable &ob) const override { apply(ob, slot_, value_); }
	// What a command of this slot and value does to ob.
	static void apply(formula_callable &ob, int slot, const variant &value);
};

class add_by_slot_command : public slot_assignment_command
{
public:
	using slot_assignment_command::slot_assignment_command;
	void execute(formula_callable &ob) const override { apply(ob, slot_, value_); }
	static void apply(formula_callable &ob, int slot, const variant &value);
};
} // namespace game_logic
