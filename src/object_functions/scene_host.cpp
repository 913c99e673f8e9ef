/*
 * Keeps one process-wide pointer to the scene host and gives callers a substitute that ignores
 * requests while the pointer is null.
 */
#include "object_functions/scene_host.hpp"

scene_host::~scene_host() {}

namespace
{
// Stands in until the in-game interface installs its host.
class no_scene : public scene_host
{
public:
	void flash(const graphics::color_transform &, const graphics::color_transform &, int) override {}
	void title(const std::string &, int) override {}
	void shake(int, int, int, int) override {}
	void add_debug_rect(const rect &) override {}
	scroll_frame scroll_camera() override { return scroll_frame(); }
	void display_achievement(const achievement_ptr &) override {}
	variant performance() override { return variant(); }
	void report(const variant &) override {}
};
} // namespace

// Returns a reference so that installing a host is a plain assignment. The pointer owns nothing,
// so reset it before destroying its host.
scene_host *&current_scene_host()
{
	static scene_host *host = nullptr;
	return host;
}

scene_host &get_scene_host()
{
	static no_scene none;
	scene_host *host = current_scene_host();
	return host ? *host : none;
}
