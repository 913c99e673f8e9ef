// custom_object's built-in benchmarks, run by "--benchmarks".

#include "objects/custom_object.hpp"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <new>

#include "audio/sound.hpp"
#include "core/asserts.hpp"
#include "core/memory_pool.hpp"
#include "core/preferences.hpp"
#include "core/test_registry.hpp"
#include "core/utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "formula/game_registry.hpp"
#include "formula/profiler.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/raster_distortion.hpp"
#include "input/controls.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/event_handlers_callable.hpp"
#include "objects/object_commands.hpp"
#include "objects/object_events.hpp"
#include "objects/object_function_symbols.hpp"
#include "objects/widgets_callable.hpp"
#include "values/difficulty.hpp"
#include "values/geometry_values.hpp"
#include "values/pml_formula_callable.hpp"
#include "values/rect_callable.hpp"
#include "values/type_error.hpp"
#include "values/variant_utils.hpp"

namespace
{
// Reads one name of an object of the benchmark's ant type, made once.
void time_name_read(int iterations, const std::string &name)
{
	// Made once; released with the other benchmarks' state.
	static custom_object_ptr ant;
	[[maybe_unused]] static const int released = test::register_benchmark_release([] { ant.reset(); });
	if(!ant) {
		ant.reset(new custom_object("ant_black", 0, 0, false));
	}
	while(iterations--) {
		test::benchmark_sink(ant->get_value(name).is_null() ? 0 : 1);
	}
}

const int EASY_LOOKUP_BENCHMARK = test::register_benchmark("custom_object_get_attr easy_lookup",
                                                           [](int iterations) { time_name_read(iterations, "x"); });
// No field, property or variable has this name: every step of the lookup runs.
const int HARD_LOOKUP_BENCHMARK = test::register_benchmark("custom_object_get_attr hard_lookup",
                                                           [](int iterations) { time_name_read(iterations, "xxxx"); });
} // namespace
