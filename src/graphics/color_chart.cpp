/*
 * One list of colours is expanded twice here: first into a getter function per colour, then into
 * map entries that tie each name to its getter. A lookup by name fills the map on first use, finds
 * the getter and calls it. The colour values live in the getters, while the map holds only
 * callables, so a caller that knows the colour at compile time can call its getter directly and
 * never touch the map.
 */
#include "graphics/color_chart.hpp"

#include <SDL.h>

#include <mutex>
#include <utility>

#include "core/asserts.hpp"

// Each getter owns a function-local static, built on its first call and kept until the program
// ends, so the returned reference stays valid for callers to hold. The brace initialisation
// rejects a constant that does not fit its byte: an entry with 256 would not compile.
#define TARNWICK_DEFINE_COLOR_GETTER(name, r, g, b)                                                                    \
	const SDL_Color &color_##name()                                                                                    \
	{                                                                                                                  \
		static const SDL_Color color = {r, g, b, 255};                                                                 \
		return color;                                                                                                  \
	}
TARNWICK_COLOR_CHART(TARNWICK_DEFINE_COLOR_GETTER)
#undef TARNWICK_DEFINE_COLOR_GETTER

std::map<std::string, color_getter> &color_chart()
{
	// Being local to the function, the map is constructed on the first call, so code that runs
	// during static initialisation in another source file can already use it.
	static std::map<std::string, color_getter> chart;
	return chart;
}

void init_color_chart()
{
	std::map<std::string, color_getter> &chart = color_chart();
// The name serves twice: # turns it into the key and ## joins it to the function name, so snow_3
// becomes chart["snow_3"] = color_snow_3. Key and function therefore cannot drift apart.
#define TARNWICK_BIND_COLOR_GETTER(name, r, g, b) chart[#name] = color_##name;
	TARNWICK_COLOR_CHART(TARNWICK_BIND_COLOR_GETTER)
#undef TARNWICK_BIND_COLOR_GETTER
}

const SDL_Color &get_color_from_name(const std::string &name)
{
	// Filled once, even when the first lookups come from several threads.
	static std::once_flag filled;
	std::call_once(filled, [] {
		// A chart that already holds entries, for instance after a direct call to
		// init_color_chart, is left as it is.
		if(color_chart().empty()) {
			init_color_chart();
		}
	});
	// find is used rather than operator[], which would insert an empty getter under an unknown
	// name. The assertion has to come before the iterator is dereferenced.
	const auto it = color_chart().find(name);
	ASSERT_MSG(it != color_chart().end(), "Color \"", name, "\" not known!");
	// The reference points at the getter's own static, not into the map, so later changes to the
	// map do not affect it.
	return it->second();
}
