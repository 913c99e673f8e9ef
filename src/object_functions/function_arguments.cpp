/*
 * Converts script values into the integers and references the object functions work with. The two
 * object conversions first require a callable value and then the wanted kind, and they throw on
 * failure, so callers can use the returned reference without a null check.
 */
#include "object_functions/function_arguments.hpp"

#include "object_functions/level_commands.hpp"
#include "objects/entity.hpp"
#include "values/formula_callable.hpp"
#include "values/type_error.hpp"

#include <memory>

int int_arg(const game_logic::function_expression &f, const game_logic::formula_callable &variables, size_t n)
{
	return f.args()[n]->evaluate(variables).as_int();
}

entity &entity_argument(const variant &v)
{
	if(!v.is_callable()) {
		v.throw_type_error(variant::VARIANT_TYPE_CALLABLE);
	}
	// Yields null for a callable of another class, which becomes the error below.
	entity *e = dynamic_cast<entity *>(v.mutable_callable());
	if(!e) {
		throw type_error("could not convert type");
	}
	return *e;
}

level_commands &level_argument(const variant &v)
{
	if(!v.is_callable()) {
		v.throw_type_error(variant::VARIANT_TYPE_CALLABLE);
	}
	level_commands *lvl = level_commands::of(v.as_callable());
	if(!lvl) {
		throw type_error("could not convert type");
	}
	return *lvl;
}
