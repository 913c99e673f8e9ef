/*
 * Moves the camera one step towards what it should show and records the result as the last draw
 * position. Each call picks a target point in level pixels, from the focus entity, a group or a
 * lock, then eases pos towards it and adds shake and zoom. Positions in pos are hundredths of a
 * pixel and name the view's top left corner, while targets name its centre. State carries over
 * between calls in pos, so the speed of the motion depends on how often this runs.
 */
#include "ingame/scene_camera.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "core/preferences.hpp"
#include "graphics/raster.hpp"
#include "level/level.hpp"
#include "level/level_speech_dialog.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"

using namespace graphics;

namespace
{
// A divisor of at least 1: above zoom 10 (30 horizontally) the plain
// truncated quotient would be 0.
int camera_steps(decimal numerator, decimal zoom)
{
	// Guards the division below against a zoom of zero.
	if(zoom.value() <= 0) {
		return 1;
	}
	return std::max<int64_t>(1, (numerator / zoom).as_int());
}

void ease_shake(int &offset, int &vel)
{
	// Integer division would leave small values hovering, so a weak shake is stopped outright.
	if(vel > -50 && vel < 50 && offset > -50 && offset < 50) {
		offset = vel = 0;
	} else if(offset != 0) {
		// A damped spring: an offset of 300 at rest gives a velocity of -100, pulling it back.
		vel = vel - vel / 15 - offset / 3;
	}
}

int clamp_to(int value, int lo, int hi)
{
	return std::min(std::max(value, lo), hi);
}

} // namespace

bool update_camera(const level &lvl, screen_position &pos, const entity *focus, bool do_draw)
{
	// Read before init is set below, so the call that first places the camera returns false.
	const bool result = do_draw && pos.init;
	if(!focus && lvl.player() && lvl.player()->is_human()) {
		focus = lvl.player().get();
	}
	// Beside the editor's side panel the view is narrower, above its code
	// bar lower.
	const int sw = lvl.view_width();
	const int sh = lvl.view_height();
	if(!focus) {
		last_draw_position() = pos;
		return result;
	}

	pos.x += lvl.auto_move_camera().x * 100;
	pos.y += lvl.auto_move_camera().y * 100;

	const rect &b = lvl.boundaries();
	// A level smaller than the view is centred: view 800 and level 600 starting at 0 give an
	// excess of 200, and both limits come to 300.
	const int excess_w = std::max(0, sw - b.w());
	const int excess_h = std::max(0, sh - b.h());
	const int min_x = b.x() + sw / 2 - excess_w / 2;
	const int max_x = b.x2() - sw / 2 + excess_w / 2;
	const int min_y = b.y() + sh / 2 - excess_h / 2;
	const int max_y = b.y2() - sh / 2 + excess_h / 2;

	int lead_x = 0, lead_y = 0;
	// Zero in both means no earlier position is known; without the test the first frame would lead
	// by the whole coordinate.
	if(pos.focus_x || pos.focus_y) {
		// Looks ahead in the direction of movement: 3 pixels since the last call shift the target
		// by 60.
		lead_x = (focus->feet_x() - pos.focus_x) * 20;
		lead_y = (focus->feet_y() - pos.focus_y) * 5;
	}
	pos.focus_x = focus->feet_x();
	pos.focus_y = focus->feet_y();

	const decimal zoom = lvl.zoom_level();
	// A fifth of the visible height, in level pixels: 120 for a view of 600 at zoom 1, 60 at zoom
	// 2.
	const decimal rise =
	    zoom.value() > 0 ? decimal::from_int(sh) / (decimal::from_int(5) * zoom) : decimal::from_int(0);

	int target_x, target_y;
	if(lvl.focus().empty()) {
		target_x = clamp_to(focus->feet_x() + lead_x, min_x, max_x);
		target_y = clamp_to(focus->feet_y() - int(rise.as_int()) + lead_y + focus->vertical_look(), min_y, max_y);
	} else {
		// With several entities, aims at the middle of the box around their feet, without lead or
		// vertical look.
		int lo_x = INT_MAX, hi_x = INT_MIN, lo_y = INT_MAX, hi_y = INT_MIN;
		for(const entity_ptr &e : lvl.focus()) {
			lo_x = std::min(lo_x, e->feet_x());
			hi_x = std::max(hi_x, e->feet_x());
			lo_y = std::min(lo_y, e->feet_y());
			hi_y = std::max(hi_y, e->feet_y());
		}
		target_x = clamp_to((lo_x + hi_x) / 2, min_x, max_x);
		target_y = clamp_to(int((decimal::from_int((lo_y + hi_y) / 2) - rise).as_int()), min_y, max_y);
	}
	// Comes after the clamping, so a lock may point outside the level's limits.
	if(const point *lock = lvl.lock_screen()) {
		target_x = lock->x;
		target_y = lock->y;
	}
	// A short view lowers the camera so the dialog box, drawn for a
	// 600-pixel screen, does not hide what speaks.
	if(lvl.current_speech_dialog() && preferences::virtual_screen_height() < 600) {
		const decimal z = zoom.value() > 0 ? zoom : decimal::from_int(1);
		const decimal lowered = decimal::from_int(target_y) + decimal::from_int(600 - sh) / (decimal::from_int(2) * z);
		target_y = std::min(int(lowered.as_int()), max_y);
	}

	const int goal_x = (target_x - sw / 2) * 100;
	const int goal_y = (target_y - sh / 2) * 100;
	int new_x, new_y;
	if(pos.init) {
		// Covers a thirtieth of the way sideways and a tenth vertically at zoom 1: 3000 left to go
		// moves 100. A higher zoom means a smaller divisor and a quicker camera.
		new_x = pos.x + (goal_x - pos.x) / camera_steps(decimal::from_int(30), zoom);
		new_y = pos.y + (goal_y - pos.y) / camera_steps(decimal::from_int(10), zoom);
	} else {
		pos.init = true;
		new_x = goal_x;
		new_y = goal_y;
	}

	pos.x = new_x + pos.shake_x_offset;
	pos.y = new_y + pos.shake_y_offset;
	pos.shake_x_offset += pos.shake_x_vel;
	pos.shake_y_offset += pos.shake_y_vel;
	ease_shake(pos.shake_x_offset, pos.shake_x_vel);
	ease_shake(pos.shake_y_offset, pos.shake_y_vel);

	const float target_zoom = float(zoom.as_float());
	// Zoom changes by a fixed 0.03 a call and snaps when closer than that, so it cannot swing
	// around its target.
	if(std::fabs(target_zoom - pos.zoom) < 0.03f) {
		pos.zoom = target_zoom;
	} else {
		pos.zoom += target_zoom > pos.zoom ? 0.03f : -0.03f;
	}

	last_draw_position() = pos;
	return result;
}
