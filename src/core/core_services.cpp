/*
 * Creates the shared services on first use, with every member empty.
 */
#include "core/core_services.hpp"

core_services &core_services::instance()
{
	static core_services services;
	return services;
}
