#include "gui/last_scene_hooks.hpp"

namespace last_scene_hooks
{
std::function<void()> &draw()
{
	static std::function<void()> hook;
	return hook;
}

void draw_if_hooked()
{
	if(draw()) {
		draw()();
	}
}
} // namespace last_scene_hooks
