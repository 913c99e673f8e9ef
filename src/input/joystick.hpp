#pragma once
// The game controllers, opened once at start-up: whether any of them points
// up, down, left or right, or holds a button. Every query but
// joystick_axes answers false while the preference use_joystick is off.
// Main thread only.

#include <vector>

// The device calls the module makes, SDL's unless a test installs its own.
// Handles are the implementation's; null means a device failed to open.
class joystick_devices
{
public:
	virtual ~joystick_devices() {}
	virtual int count() = 0;
	virtual void *open(int index) = 0;
	virtual void close(void *device) = 0;
	virtual int num_buttons(void *device) = 0;
	virtual bool button(void *device, int n) = 0;
	virtual int axis(void *device, int n) = 0;
	virtual int num_hats(void *device) = 0;
	virtual int hat(void *device, int n) = 0;
	// Reads the devices' current state.
	virtual void update() = 0;
};

// Installs the devices to use (null: SDL's); the caller keeps ownership.
// Only between joystick_shutdown and joystick_init.
void set_joystick_devices(joystick_devices *devices);

// Opens every device with at least one button (one without is dropped as
// an accelerometer, with a message) and writes "initialized N joysticks".
void joystick_init();
void joystick_shutdown();
// Writes "JOYSTICKS: " and the number of devices, then opens them for the
// lifetime of the scope.
class joystick_manager
{
public:
	joystick_manager();
	~joystick_manager();
	joystick_manager(const joystick_manager &) = delete;
	joystick_manager &operator=(const joystick_manager &) = delete;
};

// Polls the devices; nothing while joysticks are off.
void joystick_update();
// Axis 1 beyond -8192 / 8192, axis 0 beyond -8192 / 8192 (exactly 8192 is
// centred), or a hat pointing that way, on any open joystick. A diagonal
// hat gives two directions.
bool joystick_up();
bool joystick_down();
bool joystick_left();
bool joystick_right();
// Button n held on an open joystick that has more than n buttons.
bool joystick_button(int n);
// The number of open joysticks, then axes 0 and 1 of each.
std::vector<int> joystick_axes();
// The device tilt of touch devices: 0 here.
int joystick_iphone_tilt();
