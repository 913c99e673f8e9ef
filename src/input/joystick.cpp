/*
 * Answers whether the player points in a direction or holds a button, by asking the open game
 * controllers in turn until one says yes. joystick_init fills one shared list of handles, the
 * queries walk it, and joystick_shutdown closes and empties it. Device calls go through devices(),
 * which picks the installed set or SDL's, and joystick_update refreshes the state that the queries
 * read.
 */
#include "input/joystick.hpp"

#include <iostream>

#include <SDL.h>

#include "core/preferences.hpp"

namespace
{
const int AXIS_THRESHOLD = 8192;

class sdl_joysticks : public joystick_devices
{
public:
	int count() override { return SDL_WasInit(SDL_INIT_JOYSTICK) ? SDL_NumJoysticks() : 0; }
	void *open(int index) override { return SDL_JoystickOpen(index); }
	void close(void *device) override { SDL_JoystickClose(static_cast<SDL_Joystick *>(device)); }
	int num_buttons(void *device) override { return SDL_JoystickNumButtons(static_cast<SDL_Joystick *>(device)); }
	bool button(void *device, int n) override
	{
		return SDL_JoystickGetButton(static_cast<SDL_Joystick *>(device), n) != 0;
	}
	int axis(void *device, int n) override { return SDL_JoystickGetAxis(static_cast<SDL_Joystick *>(device), n); }
	int num_hats(void *device) override { return SDL_JoystickNumHats(static_cast<SDL_Joystick *>(device)); }
	int hat(void *device, int n) override { return SDL_JoystickGetHat(static_cast<SDL_Joystick *>(device), n); }
	// SDL reads freed device state when its joystick subsystem is down.
	void update() override
	{
		if(SDL_WasInit(SDL_INIT_JOYSTICK)) {
			SDL_JoystickUpdate();
		}
	}
};

joystick_devices *&installed_devices()
{
	static joystick_devices *devices = nullptr;
	return devices;
}

// Chosen anew on each call, so the set must not change while handles are open: they would be
// passed to a set that did not open them.
joystick_devices &devices()
{
	static sdl_joysticks sdl;
	return installed_devices() ? *installed_devices() : sdl;
}

std::vector<void *> &open_joysticks()
{
	static std::vector<void *> list;
	return list;
}

// True when some open joystick has the axis beyond the threshold in the
// direction's sign, or a hat in one of the positions of the mask set.
bool points(int axis, int sign, int hat_a, int hat_b, int hat_c)
{
	if(!preferences::use_joystick()) {
		return false;
	}
	joystick_devices &d = devices();
	for(void *j : open_joysticks()) {
		// The sign folds both directions into one test: -9000 on axis 1 with sign -1 becomes 9000,
		// beyond 8192, and counts as up.
		if(d.axis(j, axis) * sign > AXIS_THRESHOLD) {
			return true;
		}
		for(int n = 0, hats = d.num_hats(j); n != hats; ++n) {
			const int h = d.hat(j, n);
			// Hat positions are compared whole, not bit by bit: right and up is 3, which gives
			// both directions because both callers list it.
			if(h == hat_a || h == hat_b || h == hat_c) {
				return true;
			}
		}
	}
	return false;
}
} // namespace

void set_joystick_devices(joystick_devices *devices)
{
	installed_devices() = devices;
}

void joystick_init()
{
	joystick_devices &d = devices();
	for(int index = 0, n = d.count(); index < n; ++index) {
		void *j = d.open(index);
		if(!j) {
			continue;
		}
		if(d.num_buttons(j) == 0) {
			d.close(j);
			std::cerr << "discarding joystick " << index << " for being an accellerometer\n";
			continue;
		}
		// Appended without clearing first, so a second joystick_init needs joystick_shutdown
		// before it, or devices are listed twice.
		open_joysticks().push_back(j);
	}
	std::cerr << "initialized " << open_joysticks().size() << " joysticks\n";
}

void joystick_shutdown()
{
	for(void *j : open_joysticks()) {
		devices().close(j);
	}
	open_joysticks().clear();
}

joystick_manager::joystick_manager()
{
	// Comes before the count, which is 0 while SDL's joystick subsystem is down.
	if(!installed_devices() && !SDL_WasInit(SDL_INIT_JOYSTICK)) {
		SDL_InitSubSystem(SDL_INIT_JOYSTICK);
	}
	std::cerr << "JOYSTICKS: " << devices().count() << "\n";
	joystick_init();
}

joystick_manager::~joystick_manager()
{
	joystick_shutdown();
}

void joystick_update()
{
	if(preferences::use_joystick()) {
		devices().update();
	}
}

// SDL 1.2 hat positions: up 1, right 2, down 4, left 8 and their sums.
bool joystick_up()
{
	return points(1, -1, SDL_HAT_UP, SDL_HAT_RIGHTUP, SDL_HAT_LEFTUP);
}
bool joystick_down()
{
	return points(1, 1, SDL_HAT_DOWN, SDL_HAT_RIGHTDOWN, SDL_HAT_LEFTDOWN);
}
bool joystick_left()
{
	return points(0, -1, SDL_HAT_LEFT, SDL_HAT_LEFTUP, SDL_HAT_LEFTDOWN);
}
bool joystick_right()
{
	return points(0, 1, SDL_HAT_RIGHT, SDL_HAT_RIGHTUP, SDL_HAT_RIGHTDOWN);
}

bool joystick_button(int n)
{
	if(!preferences::use_joystick() || n < 0) {
		return false;
	}
	joystick_devices &d = devices();
	for(void *j : open_joysticks()) {
		// The count is compared first, so a device is not asked for a button it lacks.
		if(d.num_buttons(j) > n && d.button(j, n)) {
			return true;
		}
	}
	return false;
}

std::vector<int> joystick_axes()
{
	// Two open joysticks give five numbers: 2, then axes 0 and 1 of the first and of the second.
	std::vector<int> result(1, static_cast<int>(open_joysticks().size()));
	for(void *j : open_joysticks()) {
		result.push_back(devices().axis(j, 0));
		result.push_back(devices().axis(j, 1));
	}
	return result;
}

int joystick_iphone_tilt()
{
	return 0;
}
