/*
 * Draws the overlays from back to front, so the speech dialog ends up over the displays and the
 * touch controls.
 */
#include "ingame/hud_overlay.hpp"

#include "core/preferences.hpp"
#include "input/touch_controls.hpp"
#include "level/level.hpp"
#include "level/level_speech_dialog.hpp"
#include "object_functions/gui_algorithm.hpp"

#include <memory>
#include <vector>

void draw_level_overlays(const level &lvl)
{
	const std::vector<gui_algorithm_ptr> &displays = lvl.gui_algorithms();
	// Goes by index and asks for the size anew, since iterators might not survive a change of the
	// list.
	for(size_t i = 0; i < displays.size(); ++i) {
		// Held: a display's commands may change the level's list.
		const gui_algorithm_ptr display = displays[i];
		display->draw(lvl);
	}
	if(!(preferences::no_iphone_controls() && lvl.allow_touch_controls())) {
		touch_controls_draw();
	}
	if(const speech_dialog_ptr dialog = lvl.current_speech_dialog()) {
		dialog->draw();
	}
}
