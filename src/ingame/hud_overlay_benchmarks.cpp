// Built-in benchmark of drawing a heads-up display, run by "--benchmarks".

#include "core/reference_counted_object.hpp"
#include "core/test_registry.hpp"
#include "level/level.hpp"
#include "object_functions/gui_algorithm.hpp"
#include "values/variant.hpp"

#include <memory>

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
