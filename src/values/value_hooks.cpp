/*
 * Defines one process-wide std::function per hook and hands it out by reference, so a provider
 * assigns through the same call that a user later reads. A hook is built empty on its first call,
 * which lets static initialisers in other units fill it whatever order the units start in.
 */
#include "values/value_hooks.hpp"

#include "values/variant.hpp"

namespace value_hooks
{
// The two arguments are split at commas outside parentheses, so the commas in a signature's
// parameter list pass through, while a type with a bare comma between its template arguments would
// break apart.
#define TARNWICK_VALUE_HOOK(name, type)                                                                                \
	type &name()                                                                                                       \
	{                                                                                                                  \
		static type hook;                                                                                              \
		return hook;                                                                                                   \
	}

TARNWICK_VALUE_HOOK(compile_formula, std::function<game_logic::formula_ptr(const variant &)>)
TARNWICK_VALUE_HOOK(execute_formula,
                    std::function<variant(const game_logic::formula &, const game_logic::formula_callable *)>)
TARNWICK_VALUE_HOOK(formula_text, std::function<std::string(const game_logic::formula &)>)
TARNWICK_VALUE_HOOK(call_function,
                    std::function<variant(const game_logic::formula &, const game_logic::formula_callable *, int,
                                          const std::vector<variant> &)>)
TARNWICK_VALUE_HOOK(try_load_object, std::function<bool(uintptr_t, variant *)>)
TARNWICK_VALUE_HOOK(expression_formula_text, std::function<variant(const game_logic::formula_expression &)>)
TARNWICK_VALUE_HOOK(expression_location, std::function<std::string(const game_logic::formula_expression &)>)
TARNWICK_VALUE_HOOK(expression_source_text, std::function<std::string(const game_logic::formula_expression &)>)
TARNWICK_VALUE_HOOK(current_formula_message, std::function<std::string()>)

#undef TARNWICK_VALUE_HOOK
} // namespace value_hooks
