/*
 * Builds the one shared set on first use, members empty.
 */
#include "input/input_services.hpp"

input_services &input_services::instance()
{
	static input_services services;
	return services;
}
