#pragma once
// Names of the formula language that lower layers hold without needing the
// definitions: values keep compiled formulas (function values, delayed
// values) and the call stack points at expression nodes.

#include <memory>

namespace game_logic
{
class formula;
class formula_expression;
class formula_callable;

// Compiled formulas never change after construction and are shared.
typedef std::shared_ptr<formula> formula_ptr;
typedef std::shared_ptr<const formula> const_formula_ptr;
} // namespace game_logic
