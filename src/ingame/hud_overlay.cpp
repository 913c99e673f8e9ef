#include "ingame/hud_overlay.hpp"

#include "core/preferences.hpp"
#include "core/test_registry.hpp"
#include "input/touch_controls.hpp"
#include "level/level.hpp"

void draw_level_overlays(const level &lvl)
{
	const std::vector<gui_algorithm_ptr> &displays = lvl.gui_algorithms();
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

namespace
{
// The hook is a plain pointer the level starts with as null, so setting it
// here during start-up cannot race the level's own initialisation.
const bool overlays_installed = (level::set_gui_overlay_hook(&draw_level_overlays), true);
} // namespace

// The display "default" drawn over the title screen. No process runs, so
// the cycle stays 0 and every draw evaluates on_draw. The level is held
// until exit and never destroyed: at exit the caches its objects and
// textures live in may already be gone.
BENCHMARK(gui_algorithm_bench)
{
	static level *const lvl = [] {
		level *loaded = new level("titlescreen.cfg", variant());
		intrusive_ptr_add_ref(loaded);
		loaded->finish_loading();
		loaded->set_as_current_level();
		return loaded;
	}();
	static const gui_algorithm_ptr hud = gui_algorithm::get("default");
	while(benchmark_iterations--) {
		hud->draw(*lvl);
	}
}
