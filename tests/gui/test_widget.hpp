#pragma once
// The least widget for tests: draws nothing of its own, counts its draws and
// the events it is handed, and runs an optional drawing action.

#include <functional>
#include <string>

#include <SDL.h>

#include "gui/widget.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace widget_test
{
struct test_widget : gui::widget {
	test_widget() {}
	test_widget(const variant &v, game_logic::formula_callable *e) : gui::widget(v, e) {}
	void handle_draw() const override
	{
		++draws;
		if(on_draw) {
			on_draw();
		}
	}
	bool handle_event(const SDL_Event &, bool claimed) override
	{
		++events;
		return claimed;
	}
	mutable int draws = 0;
	int events = 0;
	std::function<void()> on_draw;
};

// An environment for document handlers that notes each command it is given.
struct recording_environment : game_logic::map_formula_callable {
	bool execute_command(const variant &v) override
	{
		commands += v.to_debug_string() + " ";
		return true;
	}
	std::string commands;
};

inline variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

// A mouse motion to (x, y) in 16-bit event coordinates.
inline SDL_Event motion(int x, int y)
{
	SDL_Event e = {};
	e.type = SDL_MOUSEMOTION;
	e.motion.x = Uint16(x);
	e.motion.y = Uint16(y);
	return e;
}
} // namespace widget_test
