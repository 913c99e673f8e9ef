/*
 * Builds the one set on first use, with its hook still empty.
 */
#include "objects/objects_services.hpp"

objects_services &objects_services::instance()
{
	static objects_services services;
	return services;
}
