/*
 * Builds the process's one shared set of hooks on first call.
 */
#include "editor/editor_services.hpp"

editor_services &editor_services::instance()
{
	static editor_services services;
	return services;
}
