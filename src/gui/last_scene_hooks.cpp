#include "gui/last_scene_hooks.hpp"

namespace last_scene_hooks
{
std::function<void()> &draw()
{
	static std::function<void()> hook;
	return hook;
}
} // namespace last_scene_hooks
