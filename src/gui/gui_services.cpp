#include "gui/gui_services.hpp"

gui_services &gui_services::instance()
{
	static gui_services services;
	return services;
}
