#pragma once
// What the lowest folder asks of the folders above it: every call from core/
// into a higher folder goes through one of these members. Each member says
// who fills it and when; an empty member means the service is not there, and
// the caller does what the member's note says. The program's start-up fills
// the ones that do not change (app/service_wiring.cpp); the others are set
// and emptied at run time by the one subsystem named.
//
// The other seam of core/ is an interface: debug_console::console, the open
// consoles that take every developer message (core/debug_console.hpp).

#include <functional>
#include <string>

struct core_services {
	// The text of the formula call stack, which the fatal road of a failed
	// assertion prints. Filled at start-up with values/formula_call_stack's
	// get_call_stack. Empty: an empty line is printed.
	std::function<std::string()> call_stack_text;
	// The id of the current level, or empty when no level is current. Set by
	// level::set_as_current_level, emptied by level::clear_current_level.
	// Empty: no level is current, and a crash is not reported.
	std::function<std::string()> current_level_id;
	// Queues a crash record {"type": "crash", "msg": msg} under a level id and
	// flushes the statistics service; must return in bounded time. Filled at
	// start-up with net/stats' record_crash. Empty: the crash is not recorded.
	std::function<void(const std::string &level_id, const std::string &msg)> record_crash;
	// Where developer messages go while no console is open: the in-game
	// interface renders them into the on-screen list (ingame/debug_messages'
	// show_message). Filled by the game's start-up only. Empty: they are
	// dropped.
	std::function<void(const std::string &text)> message_display;

	// The one set of the process. Filled and changed on the main thread; the
	// fatal road reads its three members on the thread that failed.
	static core_services &instance();
};
