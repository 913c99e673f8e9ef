#pragma once
// What the object functions need of the scene drawer, the game loop and the
// statistics, all of which live above this folder: the screen-wide effects
// (flashes, titles, the camera's shake), debug rectangles, the frames that
// scroll_to draws, the achievement banner, the last frame's figures and the
// play records. The in-game interface installs its host at start-up; tests
// may put their own in place. With no host installed every effect is
// dropped and every question answers null.

#include <functional>
#include <string>

#include "core/geometry.hpp"
#include "functions/achievements.hpp"
#include "graphics/color_utils.hpp"
#include "values/variant.hpp"

class entity;
class level_view;

class scene_host
{
public:
	virtual ~scene_host();

	virtual void flash(const graphics::color_transform &color, const graphics::color_transform &delta,
	                   int duration) = 0;
	// The text is translated there, so the shown text may differ.
	virtual void title(const std::string &text, int duration) = 0;
	// Offsets in 1/100 pixel, velocities in 1/100 pixel a frame.
	virtual void shake(int x_offset, int y_offset, int x_velocity, int y_velocity) = 0;
	// Shows a rectangle of level pixels for one frame.
	virtual void add_debug_rect(const rect &area) = 0;

	// One frame of the level drawn and shown, with a camera that moves toward
	// the focus (the level's player when null) as in a normal frame.
	typedef std::function<void(level_view &lvl, const entity *focus)> scroll_frame;
	// A frame drawer whose camera starts at the last drawn position and moves
	// on its own: the game's camera stays where it was. Empty draws nothing.
	virtual scroll_frame scroll_camera() = 0;

	// Shows the banner of a newly attained achievement.
	virtual void display_achievement(const achievement_ptr &a) = 0;
	// The performance figures of the last frame as an object, or null.
	virtual variant performance() = 0;
	// Appends a value to the play records of the current level.
	virtual void report(const variant &value) = 0;
};

// The host in use, or null.
scene_host *&current_scene_host();
// The host in use, or one that drops everything when none is installed.
scene_host &get_scene_host();
