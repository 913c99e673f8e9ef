/*
 * Looks the drawing up at each call, so a replaced one is used from then on.
 */
#include "gui/last_scene_hooks.hpp"

#include <functional>

#include "gui/gui_services.hpp"

namespace last_scene_hooks
{
void draw_if_hooked()
{
	if(const std::function<void()> &draw = gui_services::instance().draw_last_scene) {
		draw();
	}
}
} // namespace last_scene_hooks
