#pragma once
// What the formula language asks of the folders above it: the environment
// that its built-in constants report. Each member says who fills it and
// when; the program's start-up fills them (app/service_wiring.cpp). An empty
// member gives the default its note names.

#include <functional>
#include <string>

namespace game_logic
{
struct formula_services {
	// SCREEN_WIDTH and SCREEN_HEIGHT: the size of the 2D drawing space
	// (virtual screen times zoom). Filled at start-up with graphics'
	// screen_width and screen_height. Empty: the virtual screen's size.
	std::function<int()> screen_width;
	std::function<int()> screen_height;
	// The caption of the key bound to a control (0 up, 1 down, 2 left,
	// 3 right, 4 attack, 5 jump, 6 grab), for the key constants. Filled at
	// start-up with gui's get_key_name of the bound key. Empty: "".
	std::function<std::string(int control)> control_key_name;

	// The one set of the process.
	static formula_services &instance();
};
} // namespace game_logic
