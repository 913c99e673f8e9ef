#pragma once
// An open console that records the developer messages it gets, with what
// debug_console::add_message asks for them to go anywhere: the debug
// preference on and SDL started (its timer, when nothing else is).

#include <algorithm>
#include <string>

#include <SDL.h>

#include "core/debug_console.hpp"
#include "core/preferences.hpp"

namespace test_support
{
class recording_console : public debug_console::console
{
public:
	recording_console() : debug_(preferences::debug())
	{
		preferences::set_debug(true);
		if(SDL_WasInit(0) == 0) {
			SDL_InitSubSystem(SDL_INIT_TIMER);
		}
		debug_console::open_consoles().push_back(this);
	}
	~recording_console() override
	{
		std::vector<debug_console::console *> &open = debug_console::open_consoles();
		open.erase(std::remove(open.begin(), open.end(), this), open.end());
		preferences::set_debug(debug_);
	}
	void add_message(const std::string &text) override { log += text + "\n"; }

	std::string log;

private:
	bool debug_;
};
} // namespace test_support
