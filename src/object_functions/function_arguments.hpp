#pragma once
// Argument conversions the object functions share, with the errors scripts
// see: the value type error naming object for a value that is no object,
// "could not convert type" for an object of the wrong kind.

#include <cstddef>

#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "values/variant.hpp"

class entity;
class level_commands;

// The n-th argument evaluated as an integer.
int int_arg(const game_logic::function_expression &f, const game_logic::formula_callable &variables, size_t n);

// The entity an object value is.
entity &entity_argument(const variant &v);

// The level a script value is.
level_commands &level_argument(const variant &v);
