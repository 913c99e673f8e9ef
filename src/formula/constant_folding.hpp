#pragma once
// Constant folding: a sub-expression is tried against a callable that
// refuses every variable; a node whose evaluation read nothing, drew no
// random number and let nothing keep the callable becomes its value.

#include "formula/formula_expression.hpp"

namespace game_logic
{
// Replaces the node by its value when it is constant; else leaves it.
void fold_if_constant(expression_ptr &node);
} // namespace game_logic
