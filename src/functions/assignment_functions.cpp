#include "functions/assignment_functions.hpp"

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/reference_counted_object.hpp"
#include "formula/expression_nodes.hpp"
#include "formula/flat_commands.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/formula_variable_storage.hpp"
#include "values/formula_call_stack.hpp"

namespace game_logic
{
namespace
{
// a + b, with the sum of two ints (the counters handlers keep) computed
// here instead of in the general operator.
__attribute__((always_inline)) inline variant add_values(const variant &a, const variant &b)
{
	if(a.is_int() && b.is_int()) {
		return variant(
		    static_cast<int>(static_cast<uint32_t>(a.int_payload()) + static_cast<uint32_t>(b.int_payload())));
	}
	return a + b;
}

// A member read the way a formula identifier reads it ("self" included).
variant member_of(const formula_callable &obj, const std::string &name)
{
	return obj.answers_self() && name == "self" ? variant(&obj) : obj.get_value(name);
}

// The target's values when it is a variable storage that has `slot`.
// Inlined into the commands that write such a slot (add(vars.n, 1)).
__attribute__((always_inline)) inline slot_values *storage_slots(const variant &target, int slot)
{
	if(!target.is_callable()) {
		return nullptr;
	}
	// Nearly always vars itself: its exact type is one comparison of the
	// type records' addresses (comparing the records compares their names),
	// where a cast walks the class tree.
	formula_callable *callable = target.mutable_callable();
	auto *storage = callable && &typeid(*callable) == &typeid(formula_variable_storage)
	                    ? static_cast<formula_variable_storage *>(callable)
	                    : dynamic_cast<formula_variable_storage *>(callable);
	if(storage == nullptr || static_cast<size_t>(slot) >= storage->values().size()) {
		return nullptr;
	}
	return &storage->values();
}
} // namespace

void set_command::apply(const variant &target, const std::string &attr, const variant &val, formula_callable &ob)
{
	if(target.is_callable()) {
		target.mutable_callable()->set_value(attr, val);
	} else if(target.is_map()) {
		variant map = target;
		map.add_attr_in_place(variant(attr), val);
	} else {
		ob.set_value(attr, val);
	}
}

void add_command::apply(const variant &target, const std::string &attr, const variant &val, formula_callable &ob)
{
	if(target.is_callable()) {
		formula_callable *obj = target.mutable_callable();
		obj->set_value(attr, add_values(member_of(*obj, attr), val));
	} else if(target.is_map()) {
		variant map = target;
		map.add_attr_in_place(variant(attr), add_values(map[attr], val));
	} else {
		ob.set_value(attr, add_values(member_of(ob, attr), val));
	}
}

namespace
{
// What a member-slot command does to the slot it writes.
__attribute__((always_inline)) inline void assign_to(const set_command *, variant &slot, const variant &value)
{
	slot = value;
}

__attribute__((always_inline)) inline void assign_to(const add_command *, variant &slot, const variant &value)
{
	// The counter a handler keeps: an int over an int, whose kinds are
	// known here, so nothing is given back.
	if(slot.is_int() && value.is_int()) {
		slot = variant(
		    static_cast<int>(static_cast<uint32_t>(slot.int_payload()) + static_cast<uint32_t>(value.int_payload())));
		return;
	}
	slot = add_values(slot, value);
}

// A member-slot command's work on the slot of target's storage; false when
// target has no such slot and the command works by name instead.
template <typename NamedCommand>
__attribute__((always_inline)) inline bool assign_in_storage(const variant &target, int slot, const variant &value)
{
	slot_values *values = storage_slots(target, slot);
	if(values == nullptr) {
		return false;
	}
	assign_to(static_cast<const NamedCommand *>(nullptr), (*values)[slot], value);
	return true;
}
} // namespace

template <typename NamedCommand> void member_slot_command<NamedCommand>::execute(formula_callable &ob) const
{
	if(!assign_in_storage<NamedCommand>(this->target_, slot_, this->val_)) {
		NamedCommand::execute(ob);
	}
}

template class member_slot_command<set_command>;
template class member_slot_command<add_command>;

void set_by_slot_command::apply(formula_callable &ob, int slot, const variant &value)
{
	ob.set_value_by_slot(slot, value);
}

void add_by_slot_command::apply(formula_callable &ob, int slot, const variant &value)
{
	ob.set_value_by_slot(slot, add_values(ob.get_value_by_slot(slot), value));
}

namespace
{
template <typename NamedCommand, typename SlotCommand, typename MemberSlotCommand>
class assignment_function : public function_expression
{
public:
	assignment_function(const char *name, const args_list &args, const formula_callable_definition *def)
	    : function_expression(name, args, 2, 3), slot_(-1), member_slot_(-1)
	{
		if(args.size() != 2) {
			return;
		}
		// vars.n: the member's slot in the definition of vars.
		if(const auto *dot = dynamic_cast<const nodes::dot_expression *>(args[0].get())) {
			member_slot_ = dot->member_slot(member_name_);
			if(member_slot_ != -1 && member_name_ != "self") {
				member_object_ = dot->left();
			}
		}
		// set('x', v) and set(x, v) both name the field x.
		const variant literal = args[0]->static_value();
		if(literal.is_string()) {
			key_ = literal.as_string();
		} else if(!args[0]->is_identifier(&key_)) {
			key_.clear();
		}
		// A target naming a field is never also a member.
		if(!key_.empty()) {
			member_object_.reset();
		}
		if(!key_.empty() && def) {
			slot_ = def->get_slot(key_);
			if(slot_ != -1) {
				cmd_.reset(new SlotCommand(slot_, variant()));
			}
		}
	}

private:
	// A direct element of a handler's list: the member-slot command is
	// evaluated as execute makes it, and not made. Nobody but the handler's
	// runner could see it, so its being made is not missed.
	// So are a by-slot command and a command naming a field of the object
	// it runs against.
	void execute_item(const formula_callable &variables, command_list &out) const override
	{
		if(member_object_) {
			variant target = [&] {
				call_stack_scope scope(args()[0].get());
				variant value = nodes::evaluate_field_operand(*member_object_, variables);
				nodes::check_assignment_target(value, *member_object_, member_name_);
				return value;
			}();
			out.push_deferred(this, &apply_member, std::move(target), [&] { return evaluate_value(variables); });
			return;
		}
		if(slot_ != -1 || !key_.empty()) {
			out.push_deferred(this, slot_ != -1 ? &apply_slot : &apply_named, variant(),
			                  [&] { return evaluate_value(variables); });
			return;
		}
		out.push_value(execute(variables));
	}

	// In a flat list, as execute_item defers it: the target read from its
	// leaf (for «object.member») or none, and the value.
	bool flat_form(flat_command_form &form) const override
	{
		if(member_object_) {
			form.target = member_object_.get();
			form.apply = &apply_member;
		} else if(slot_ != -1) {
			form.apply = &apply_slot;
		} else if(!key_.empty()) {
			form.apply = &apply_named;
		} else {
			return false;
		}
		form.value = args()[1].get();
		return true;
	}

	__attribute__((always_inline)) variant evaluate_value(const formula_callable &variables) const
	{
		return nodes::evaluate_field_operand(*args()[1], variables);
	}

	static void apply_slot(const formula_expression &owner, const variant &, const variant &value, formula_callable &ob)
	{
		SlotCommand::apply(ob, static_cast<const assignment_function &>(owner).slot_, value);
	}

	static void apply_named(const formula_expression &owner, const variant &target, const variant &value,
	                        formula_callable &ob)
	{
		NamedCommand::apply(target, static_cast<const assignment_function &>(owner).key_, value, ob);
	}

	static void apply_member(const formula_expression &owner, const variant &target, const variant &value,
	                         formula_callable &ob)
	{
		const auto &node = static_cast<const assignment_function &>(owner);
		if(!assign_in_storage<NamedCommand>(target, node.member_slot_, value)) {
			NamedCommand::apply(target, node.member_name_, value, ob);
		}
	}

	variant execute(const formula_callable &variables) const override
	{
		if(slot_ != -1) {
			const variant value = args()[1]->evaluate(variables);
			// A command still waiting to run elsewhere keeps its own value.
			if(cmd_->refcount() == 1) {
				cmd_->reuse_with(value);
			} else {
				cmd_.reset(new SlotCommand(slot_, value));
			}
			return variant(cmd_.get());
		}
		if(!key_.empty()) {
			return variant(new NamedCommand(variant(), key_, args()[1]->evaluate(variables)));
		}
		if(member_object_) {
			variant target;
			{
				call_stack_scope scope(args()[0].get());
				target = member_object_->evaluate(variables);
				nodes::check_assignment_target(target, *member_object_, member_name_);
			}
			return variant(
			    new MemberSlotCommand(std::move(target), member_name_, member_slot_, args()[1]->evaluate(variables)));
		}
		if(args().size() == 2) {
			std::string member;
			variant target;
			{
				call_stack_scope scope(args()[0].get());
				target = args()[0]->evaluate_with_member(variables, member);
			}
			return variant(new NamedCommand(std::move(target), member, args()[1]->evaluate(variables)));
		}
		const variant target = args()[0]->evaluate(variables);
		const variant key = args()[1]->evaluate(variables);
		const std::string &member = key.as_string();
		return variant(new NamedCommand(target, member, args()[2]->evaluate(variables)));
	}

	std::string key_;
	int slot_;
	mutable boost::intrusive_ptr<SlotCommand> cmd_;
	// A target «object.member» whose member has a slot in the object's definition.
	expression_ptr member_object_;
	std::string member_name_;
	int member_slot_;
};

class set_function : public assignment_function<set_command, set_by_slot_command, set_member_slot_command>
{
public:
	set_function(const args_list &args, const formula_callable_definition *def) : assignment_function("set", args, def)
	{
	}
};

class add_function : public assignment_function<add_command, add_by_slot_command, add_member_slot_command>
{
public:
	add_function(const args_list &args, const formula_callable_definition *def) : assignment_function("add", args, def)
	{
	}
};

template <typename T> class assignment_creator : public assignment_function_creator
{
public:
	function_expression *create(const args_list &args, const formula_callable_definition *def) const override
	{
		return new T(args, def);
	}
};

const int set_registered = register_assignment_function("set", new assignment_creator<set_function>());
const int add_registered = register_assignment_function("add", new assignment_creator<add_function>());
} // namespace
} // namespace game_logic
