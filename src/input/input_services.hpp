#pragma once
// What the input folder asks of the folders above it. Each member says who
// fills it and when; an empty member gives the answer its note names.
//
// The folder's test seam, input::mouse_button_state (input/input.hpp),
// stands apart: the engine never fills it.

#include <functional>

struct input_services {
	// Applies every control packet waiting on the network, for the lock-step
	// controls. Set by the lock-step session (multiplayer's manager) when a
	// networked game starts, emptied when it ends. Empty: nothing ever
	// arrives, and nothing is waited for: a slot of the level that no copy
	// plays (a level of several slots played alone) keeps its predicted
	// byte, idle when none came.
	std::function<void()> receive_controls;

	// The one set of the process. Main thread.
	static input_services &instance();
};
