#pragma once
// What the value layer needs of the formula language, which sits above it:
// compiling and running formulas (document formulas, delayed values, "@eval"
// texts, function values), a formula's source text, and which formula is
// running, for error texts.
//
// The formula layer registers its one runtime at static initialisation
// (formula/formula.cpp). Without one, formula_runtime() is null and every
// caller states what it does then.

#include <string>
#include <vector>

#include "values/formula_fwd.hpp"

class variant;

namespace game_logic
{
class formula_runtime
{
public:
	virtual ~formula_runtime();

	// Compiles formula text (a string value) with no symbol table and no
	// callable definition; fails as the formula constructor does.
	virtual formula_ptr compile(const variant &text) const = 0;
	// Executes a formula against a callable, or with no variables when the
	// callable is null.
	virtual variant execute(const formula &f, const formula_callable *callable) const = 0;
	// Runs a function value's body: a positional scope over `args` (already
	// completed with defaults) whose fallback is the closure, slots numbered
	// from base_slot.
	virtual variant call_function(const formula &body, const formula_callable *closure, int base_slot,
	                              const std::vector<variant> &args) const = 0;
	// The formula's own source text, as written.
	virtual std::string formula_text(const formula &f) const = 0;
	// The text naming the formula now executing and its location; empty when
	// none runs.
	virtual std::string current_formula_message() const = 0;
};

// The registered runtime; null before registration.
const formula_runtime *get_formula_runtime();
// Registers the runtime and returns the one it replaces. Called by
// formula/formula.cpp at static initialisation (tests put a stand-in in place
// and restore the previous one).
const formula_runtime *set_formula_runtime(const formula_runtime *runtime);
} // namespace game_logic
