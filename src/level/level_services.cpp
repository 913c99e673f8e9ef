/*
 * Builds the shared set on the first call, every member still empty.
 */
#include "level/level_services.hpp"

level_services &level_services::instance()
{
	static level_services services;
	return services;
}
