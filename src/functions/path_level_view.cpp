/*
 * Recovers a level from a script value by a checked cast, and fetches the running one through a
 * hook.
 */
#include "functions/path_level_view.hpp"

#include "core/asserts.hpp"
#include "functions/functions_services.hpp"
#include "values/variant.hpp"

namespace pathfinding
{
const level_view *as_level(const variant &value)
{
	return value.is_callable() ? dynamic_cast<const level_view *>(value.as_callable()) : nullptr;
}

const level_view &current_level()
{
	const auto &hook = functions_services::instance().current_level;
	const level_view *lvl = hook ? hook() : nullptr;
	// An unset hook and a hook returning null both end here.
	ASSERT_MSG(lvl != nullptr, "Tried to query current level when there is none");
	return *lvl;
}
} // namespace pathfinding
