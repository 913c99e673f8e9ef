/*
 * Tests the joystick queries against a fake device layer, so pads can be made up and moved without
 * hardware. A test fills the list of pads, calls init(), then changes axes, hats or buttons in
 * place and reads the queries again. The pads must be in the list before init(), because an open
 * device is a pointer into that vector and resizing it would leave the pointer dangling. The last
 * test leaves the fake out and goes through SDL itself.
 */
#include "input/joystick.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL.h>

#include "core/preferences.hpp"

namespace
{
struct pad {
	std::vector<bool> buttons;
	int axes[2] = {0, 0};
	std::vector<int> hats;
	bool opens = true;
	bool open = false;
};

class fake_devices : public joystick_devices
{
public:
	int count() override { return static_cast<int>(pads.size()); }
	void *open(int index) override
	{
		pad &p = pads[index];
		p.open = p.opens;
		return p.opens ? &p : nullptr;
	}
	void close(void *device) override { static_cast<pad *>(device)->open = false; }
	int num_buttons(void *device) override { return static_cast<int>(static_cast<pad *>(device)->buttons.size()); }
	// at() throws for a button the pad lacks, so a query that failed to check the number against
	// num_buttons() would fail the test instead of reading stray memory.
	bool button(void *device, int n) override { return static_cast<pad *>(device)->buttons.at(n); }
	int axis(void *device, int n) override { return static_cast<pad *>(device)->axes[n]; }
	int num_hats(void *device) override { return static_cast<int>(static_cast<pad *>(device)->hats.size()); }
	int hat(void *device, int n) override { return static_cast<pad *>(device)->hats.at(n); }
	void update() override { ++updates; }

	std::vector<pad> pads;
	int updates = 0;
};

class JoystickTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		preferences::set_use_joystick(true);
		set_joystick_devices(&devices_);
	}
	void TearDown() override
	{
		// Shutdown comes first, while the fake is still installed, so that the pads are closed by
		// the same layer that opened them.
		joystick_shutdown();
		set_joystick_devices(nullptr);
		preferences::set_use_joystick(true);
	}
	std::string init()
	{
		testing::internal::CaptureStderr();
		joystick_init();
		return testing::internal::GetCapturedStderr();
	}
	std::string directions()
	{
		return std::string(joystick_up() ? "U" : "") + (joystick_down() ? "D" : "") + (joystick_left() ? "L" : "") +
		       (joystick_right() ? "R" : "");
	}
	fake_devices devices_;
};

TEST_F(JoystickTest, DevicesWithoutButtonsOrThatFailToOpenAreDropped)
{
	devices_.pads.resize(3);
	devices_.pads[0].buttons = {false};
	devices_.pads[0].axes[0] = 20000;
	devices_.pads[1].axes[0] = -20000;
	devices_.pads[2].buttons = {true};
	devices_.pads[2].opens = false;
	// Pad 1 has no buttons and is reported as discarded; pad 2 fails to open and is passed over
	// without a message. Were pad 1 kept, its axis at -20000 would add an "L" below.
	EXPECT_EQ(init(), "discarding joystick 1 for being an accellerometer\ninitialized 1 joysticks\n");
	EXPECT_TRUE(devices_.pads[0].open);
	EXPECT_FALSE(devices_.pads[1].open);
	EXPECT_EQ(directions(), "R");
	EXPECT_FALSE(joystick_button(0));
	// The list starts with the number of joysticks, followed by x and y for each.
	EXPECT_EQ(joystick_axes(), (std::vector<int>{1, 20000, 0}));
	joystick_shutdown();
	EXPECT_FALSE(devices_.pads[0].open);
	EXPECT_EQ(joystick_axes(), std::vector<int>{0});
}

TEST_F(JoystickTest, AxesCountOnlyBeyondTheThresholdAndHatsGiveEveryDirectionTheyPointTo)
{
	devices_.pads.resize(1);
	devices_.pads[0].buttons = {false};
	devices_.pads[0].hats = {SDL_HAT_CENTERED};
	init();
	struct {
		int x, y, hat;
		const char *expected;
	} const cases[] = {
	    {0, -8192, 0, ""},
	    {0, -8193, 0, "U"},
	    {0, 8192, 0, ""},
	    {0, 8193, 0, "D"},
	    {-8193, 0, 0, "L"},
	    {8192, 0, 0, ""},
	    {32767, -32768, 0, "UR"},
	    {0, 0, SDL_HAT_LEFTUP, "UL"},
	    {0, 0, SDL_HAT_RIGHTDOWN, "DR"},
	    {0, 0, SDL_HAT_LEFTDOWN, "DL"},
	    {0, 0, SDL_HAT_RIGHTUP, "UR"},
	    {0, 0, SDL_HAT_UP, "U"},
	    {0, 0, SDL_HAT_LEFT, "L"},
	};
	for(const auto &c : cases) {
		devices_.pads[0].axes[0] = c.x;
		devices_.pads[0].axes[1] = c.y;
		devices_.pads[0].hats[0] = c.hat;
		EXPECT_EQ(directions(), c.expected) << c.x << "," << c.y << " hat " << c.hat;
	}
}

TEST_F(JoystickTest, ButtonsBeyondThePadAndJoysticksTurnedOffReadAsUp)
{
	devices_.pads.resize(2);
	devices_.pads[0].buttons = {false, false, false, true};
	devices_.pads[1].buttons = {true};
	devices_.pads[1].hats = {SDL_HAT_UP};
	init();
	// A button is down if any pad has it down: button 0 is up on the first pad but pressed on the
	// second, and button 3 exists only on the first.
	EXPECT_TRUE(joystick_button(0));
	EXPECT_TRUE(joystick_button(3));
	EXPECT_FALSE(joystick_button(1));
	EXPECT_FALSE(joystick_button(5));
	EXPECT_FALSE(joystick_button(-1));
	joystick_update();
	EXPECT_EQ(devices_.updates, 1);

	preferences::set_use_joystick(false);
	EXPECT_FALSE(joystick_button(0));
	// The second pad's hat still points up, so only the preference makes this empty.
	EXPECT_EQ(directions(), "");
	joystick_update();
	EXPECT_EQ(devices_.updates, 1);
	// The axes are not the preference's.
	EXPECT_EQ(joystick_axes(), (std::vector<int>{2, 0, 0, 0, 0}));
	EXPECT_EQ(joystick_iphone_tilt(), 0);
}

TEST(JoystickSdlTest, WithoutDevicesTheManagerCountsNoneAndEveryQueryIsFalse)
{
	testing::internal::CaptureStderr();
	{
		// The expected output names zero devices, so this passes only where no joystick is
		// attached.
		const joystick_manager joysticks;
		EXPECT_FALSE(joystick_up() || joystick_down() || joystick_left() || joystick_right() || joystick_button(0));
	}
	SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "JOYSTICKS: 0\ninitialized 0 joysticks\n");
	// Polling with the subsystem down (no manager alive) does nothing.
	preferences::set_use_joystick(true);
	joystick_update();
	EXPECT_FALSE(joystick_button(0));
}
} // namespace
