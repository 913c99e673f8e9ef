/*
 * Parses the version text into a decimal once, on the first call, and returns that same value
 * afterwards.
 */
#include "values/engine_version.hpp"

#include "core/decimal.hpp"
#include "core/preferences.hpp"
#include "values/variant.hpp"

namespace preferences
{
const variant &version_decimal()
{
	static const variant version_value(decimal::from_string(version()));
	return version_value;
}
} // namespace preferences
