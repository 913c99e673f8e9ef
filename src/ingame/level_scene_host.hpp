#pragma once
// The object functions' scene host over the running game: the scene
// drawer's flashes, title, debug rectangles and achievement banner, the
// game camera's shake, scroll_to's frames drawn from a copy of the camera,
// the play cycle's last frame figures and the statistics recording.
// Installed at start-up.

#include "core/geometry.hpp"
#include "functions/achievements.hpp"
#include "graphics/color_utils.hpp"
#include "object_functions/scene_host.hpp"
#include "values/variant.hpp"

#include <string>

class level_scene_host : public scene_host
{
public:
	void flash(const graphics::color_transform &color, const graphics::color_transform &delta, int duration) override;
	void title(const std::string &text, int duration) override;
	void shake(int x_offset, int y_offset, int x_velocity, int y_velocity) override;
	void add_debug_rect(const rect &area) override;
	scroll_frame scroll_camera() override;
	void display_achievement(const achievement_ptr &a) override;
	variant performance() override;
	void report(const variant &value) override;
};

// Makes the host the one in use.
void install_scene_host(level_scene_host &host);
