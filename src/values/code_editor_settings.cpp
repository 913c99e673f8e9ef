/*
 * Keeps one process-wide value in a function-local static, built on first use and null until the
 * setter replaces it.
 */
#include "values/code_editor_settings.hpp"

#include "values/variant.hpp"

namespace preferences
{
namespace
{
variant &code_editor_value()
{
	static variant settings;
	return settings;
}
} // namespace

variant code_editor_settings()
{
	return code_editor_value();
}

void set_code_editor_settings(const variant &settings)
{
	code_editor_value() = settings;
}
} // namespace preferences
