/*
 * Builds the shared set on first use, as a function-local static.
 */
#include "object_functions/object_functions_services.hpp"

object_functions_services &object_functions_services::instance()
{
	static object_functions_services services;
	return services;
}
