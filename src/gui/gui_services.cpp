/*
 * Holds the process's one set of services, created on first use.
 */
#include "gui/gui_services.hpp"

gui_services &gui_services::instance()
{
	static gui_services services;
	return services;
}

void gui_services::draw_last_scene_if_filled()
{
	if(const std::function<void()> &draw = instance().draw_last_scene) {
		draw();
	}
}
