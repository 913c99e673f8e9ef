/*
 * Supplies the default behaviour of callables: commands are run against the object, formula text
 * is handed to the registered runtime, and writes or slot reads that a class does not override are
 * reported as errors. Derived classes replace the parts they support.
 */
#include "values/formula_callable.hpp"

#include <iostream>
#include <utility>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "values/formula_runtime.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"

namespace game_logic
{
formula_callable::~formula_callable() {}

void formula_callable::get_inputs(std::vector<callable_input> *) const {}

bool formula_callable::execute_command(const variant &command)
{
	if(command.is_list()) {
		// A list of results (map(..., set(...))) runs element by element.
		for(const variant *c = command.element_range().first; c != command.element_range().second; ++c) {
			// The call is virtual and recursive, so nested lists are flattened in order and an
			// override sees each element.
			execute_command(*c);
		}
	} else if(command.is_callable()) {
		// A callable that is not a command gives null here and is skipped.
		if(const auto *cmd = dynamic_cast<const command_callable *>(command.as_callable())) {
			cmd->execute(*this);
		}
	}
	return true;
}

formula_ptr formula_callable::create_formula(const variant &text)
{
	const formula_runtime *runtime = get_formula_runtime();
	// The runtime is null until the formula layer registers one, so this must come before the call
	// through it.
	ASSERT_MSG(runtime, "no formula language to compile formula text: ", text.string_cast());
	return runtime->compile(text);
}

void formula_callable::set_value(const std::string &key, const variant &)
{
	std::cerr << "ERROR: cannot set key '" << key << "' on object\n";
}

void formula_callable::set_value_by_slot(int slot, const variant &)
{
	std::cerr << "ERROR: cannot set slot '" << slot << "' on object\n";
}

int formula_callable::do_compare(const formula_callable *other) const
{
	// Compared as integers because the built-in < on pointers to unrelated objects has no
	// specified result. The order holds only within one run.
	const auto a = reinterpret_cast<uintptr_t>(this), b = reinterpret_cast<uintptr_t>(other);
	return a < b ? -1 : (a == b ? 0 : 1);
}

void formula_callable::serialize_to_string(std::string &out) const
{
	// The preference decides between an exception and placeholder text, which does not hold the
	// object's state.
	if(!preferences::serialize_bad_objects()) {
		throw type_error("Tried to serialize type which cannot be serialized");
	}
	out += "(UNSERIALIZABLE_OBJECT)";
}

variant formula_callable::get_value_by_slot(int slot) const
{
	ASSERT_MSG(false, "Could not get value by slot from formula callable ", slot);
	return variant();
}

variant command_callable::get_value(const std::string &) const
{
	return variant();
}
} // namespace game_logic
