/*
 * Builds the shared service set on the first call, its members empty.
 */
#include "functions/functions_services.hpp"

functions_services &functions_services::instance()
{
	static functions_services services;
	return services;
}
