/*
 * Builds the process's one formula_services set on first use.
 */
#include "formula/formula_services.hpp"

namespace game_logic
{
formula_services &formula_services::instance()
{
	static formula_services services;
	return services;
}
} // namespace game_logic
