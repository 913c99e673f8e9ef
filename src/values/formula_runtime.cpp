/*
 * Keeps the single pointer through which the value layer reaches the formula language; the runtime
 * is not owned.
 */
#include "values/formula_runtime.hpp"

namespace game_logic
{
namespace
{
const formula_runtime *&registered_runtime()
{
	// Starts as null without running code, so registration works in any order of static
	// initialisation.
	static const formula_runtime *runtime = nullptr;
	return runtime;
}
} // namespace

formula_runtime::~formula_runtime() {}

const formula_runtime *get_formula_runtime()
{
	return registered_runtime();
}

const formula_runtime *set_formula_runtime(const formula_runtime *runtime)
{
	const formula_runtime *previous = registered_runtime();
	registered_runtime() = runtime;
	return previous;
}
} // namespace game_logic
