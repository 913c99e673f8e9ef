#pragma once
// The conversions of the values scripts write to an object's built-in
// fields, shared by the field writes (custom_object_field_writes.cpp and
// custom_object_compound_writes.cpp).

#include <utility>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "values/variant.hpp"

namespace field_write_values
{
// null 0, a bool 0 or 1, an int, a decimal truncated toward zero.
inline int to_int(const variant &value)
{
	if(value.is_decimal()) {
		return static_cast<int>(value.as_decimal().value() / decimal::DECIMAL_PRECISION);
	}
	if(value.is_null()) {
		return 0;
	}
	if(value.is_bool()) {
		return value.as_bool() ? 1 : 0;
	}
	return value.as_int();
}

// null 0, an int itself, a decimal itself; a bool or anything else is a
// type error.
inline decimal to_decimal(const variant &value)
{
	if(value.is_bool()) {
		value.throw_type_error(variant::VARIANT_TYPE_DECIMAL);
	}
	return value.as_decimal();
}

// The pair of a two-element list as ints; anything else fails the format
// assertion of the field. Out of line: its message is long.
[[gnu::noinline]] inline std::pair<int, int> int_pair(const variant &value, const char *field)
{
	ASSERT_MSG(value.is_list() && value.num_elements() == 2, "set ", field,
	           " value of object to a value in incorrect format ([x,y] expected): ", value.to_debug_string());
	return std::make_pair(to_int(value[0]), to_int(value[1]));
}

} // namespace field_write_values
