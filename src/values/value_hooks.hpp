#pragma once
// Seams through which the formula language, the translation catalogues and
// the object-graph reader serve the value layer, which sits below them.
//
// Each hook is a function-local registry filled once, from the static
// initialisation of the unit that provides the service. An empty hook means
// the service is not linked in; every caller states what it does then.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "values/formula_fwd.hpp"

class variant;

namespace value_hooks
{
// Compiles formula text (a string value) with no symbol table and no callable
// definition; fails as the formula constructor does. Empty: compiling fails
// an assertion.
std::function<game_logic::formula_ptr(const variant &text)> &compile_formula();

// Executes a formula against a callable, or with no variables when the
// callable is null. Empty: executing fails an assertion.
std::function<variant(const game_logic::formula &, const game_logic::formula_callable *callable)> &execute_formula();

// The formula's own source text, as written.
std::function<std::string(const game_logic::formula &)> &formula_text();

// Runs a function value's body: a positional scope over `args` (already
// completed with defaults) whose fallback is the closure, slots numbered from
// base_slot. Empty: calling fails an assertion.
std::function<variant(const game_logic::formula &body, const game_logic::formula_callable *closure, int base_slot,
                      const std::vector<variant> &args)> &
call_function();

// The object-graph read scope: the object already known at a serialised
// address (out), true when the address is known. Empty: nothing is known.
std::function<bool(uintptr_t address, variant *out)> &try_load_object();

// What the call stack texts need of an expression node: its whole formula
// text (a string value, usually positioned), its location text and its own
// source characters.
std::function<variant(const game_logic::formula_expression &)> &expression_formula_text();
std::function<std::string(const game_logic::formula_expression &)> &expression_location();
std::function<std::string(const game_logic::formula_expression &)> &expression_source_text();
// The text naming the formula now executing; empty when none runs.
std::function<std::string()> &current_formula_message();
} // namespace value_hooks
