/*
 * Drives the control history through its public functions: key states and a fake pad are sampled
 * into one byte per cycle, and hand-built packets supply the bytes of remote players. The tests
 * then read the bytes back per player and cycle, and compare the messages written to stderr. The
 * history, key bindings, delay, checksums and receiver are shared by all tests, so the fixture
 * resets part of them and some tests put back the rest. Several tests depend on the difference
 * between a history cycle and the level cycle that reads it.
 */
#include "input/controls.hpp"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL.h>

#include "core/preferences.hpp"
#include "input/controls_wait_timer.hpp"
#include "input/input_services.hpp"
#include "input/joystick.hpp"
#include "input/multiplayer_error.hpp"
#include "values/variant.hpp"

namespace
{
// One pad whose buttons the tests hold.
class one_pad : public joystick_devices
{
public:
	int count() override { return 1; }
	// The pad serves as its own device handle; the other methods ignore the handle they are given.
	void *open(int) override { return this; }
	void close(void *) override {}
	int num_buttons(void *) override { return 3; }
	// Indexes the array unchecked, so num_buttons must not exceed its three entries.
	bool button(void *, int n) override { return buttons[n]; }
	int axis(void *, int) override { return 0; }
	int num_hats(void *) override { return 0; }
	int hat(void *, int) override { return 0; }
	void update() override {}
	bool buttons[3] = {false, false, false};
};

// Appends four bytes, highest first: 0x01020304 becomes 01 02 03 04. The cast to unsigned keeps
// the shift well defined for negative values.
void put_int(std::vector<char> &out, int v)
{
	for(int shift = 24; shift >= 0; shift -= 8) {
		out.push_back(static_cast<char>((static_cast<unsigned>(v) >> shift) & 0xff));
	}
}

// Builds a packet as the tests expect it on the wire: one slot byte, four integers (17 bytes so
// far), then one byte per cycle. The bytes end at last_cycle, so last_cycle 9 with six bytes
// covers cycles 4 to 9. A count of 0 or more replaces the real number of bytes, which lets a test
// send a header that disagrees with its contents.
std::vector<char> packet(int slot, int last_cycle, int checksum, int lowest, const std::vector<int> &bytes,
                         int count = -1)
{
	std::vector<char> out(1, static_cast<char>(slot));
	put_int(out, last_cycle);
	put_int(out, checksum);
	put_int(out, lowest);
	put_int(out, count < 0 ? static_cast<int>(bytes.size()) : count);
	for(int b : bytes) {
		out.push_back(static_cast<char>(b));
	}
	return out;
}

class ControlsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// SDL owns this array, and the tests press keys by writing into it. It outlives each test,
		// hence the clearing both here and in TearDown.
		keys_ = SDL_GetKeyState(&key_count_);
		std::memset(keys_, 0, key_count_);
		quiet_new_level(0, 1, 0);
		controls::set_delay(0);
		controls::mark_valid();
	}
	void TearDown() override
	{
		std::memset(keys_, 0, key_count_);
		// Receivers set by the tests capture a local counter by reference, so none may stay
		// installed once its test has returned.
		input_services::instance().receive_controls = nullptr;
		controls::set_delay(0);
		controls::mark_valid();
		quiet_new_level(0, 1, 0);
	}
	// Starts a level and discards what it prints. Googletest allows one stderr capture at a time,
	// so this must not be called while a test is capturing; the same holds for receive.
	static void quiet_new_level(int start, int players, int local)
	{
		testing::internal::CaptureStderr();
		controls::new_level(start, players, local);
		testing::internal::GetCapturedStderr();
	}
	// Samples one byte with the keys held, then lets them go.
	int sample(std::initializer_list<int> held)
	{
		for(int key : held) {
			keys_[key] = 1;
		}
		controls::read_local_controls();
		for(int key : held) {
			keys_[key] = 0;
		}
		return last_local();
	}
	// Reads back the newest local byte. With delay 0, level cycle n reads history cycle n - 1, so
	// asking for the number of local cycles hits the last sample. It works only while slot 0 is
	// the local player.
	int last_local()
	{
		const int cycle = controls::num_local_cycles();
		bool bits[controls::NUM_CONTROLS];
		controls::get_control_status(cycle, 0, bits);
		int byte = 0;
		for(int i = 0; i != controls::NUM_CONTROLS; ++i) {
			byte |= bits[i] << i;
		}
		return byte;
	}
	// The byte of a player for a level cycle (delay 0: cycle c reads
	// history cycle c - 1).
	static int byte_of(int player, int cycle)
	{
		bool bits[controls::NUM_CONTROLS];
		controls::get_control_status(cycle, player, bits);
		int byte = 0;
		for(int i = 0; i != controls::NUM_CONTROLS; ++i) {
			byte |= bits[i] << i;
		}
		return byte;
	}
	// Feeds one packet in and returns the messages it caused; an empty string means it was taken
	// without a correction or complaint.
	static std::string receive(const std::vector<char> &p)
	{
		testing::internal::CaptureStderr();
		controls::read_control_packet(p.data(), p.size());
		return testing::internal::GetCapturedStderr();
	}

	Uint8 *keys_ = nullptr;
	int key_count_ = 0;
};

// Each control has its own bit: up 0x01, down 0x02, left 0x04, right 0x08, d 0x10, a 0x20 and s
// 0x40. Left with a is therefore 0x24, while either Ctrl or Alt key blanks the whole keyboard
// byte.
TEST_F(ControlsTest, KeysGiveTheControlBitsAndModifiersSilenceThem)
{
	struct {
		std::initializer_list<int> held;
		int byte;
	} const cases[] = {
	    {{}, 0x00},
	    {{SDLK_LEFT, SDLK_a}, 0x24},
	    {{SDLK_UP, SDLK_DOWN, SDLK_RIGHT, SDLK_d, SDLK_s}, 0x5b},
	    {{SDLK_LCTRL, SDLK_LEFT}, 0x00},
	    {{SDLK_RCTRL, SDLK_a}, 0x00},
	    {{SDLK_LALT, SDLK_UP}, 0x00},
	    {{SDLK_RALT, SDLK_s}, 0x00},
	    {{SDLK_SPACE}, 0x00},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(sample(c.held), c.byte) << "case with byte " << c.byte;
	}
	controls::set_keycode(controls::CONTROL_JUMP, SDLK_SPACE);
	EXPECT_EQ(sample({SDLK_SPACE, SDLK_a}), 0x20);
	// The fixture does not reset key bindings, so the default goes back here for the tests that
	// rely on it.
	controls::set_keycode(controls::CONTROL_JUMP, SDLK_a);
}

TEST_F(ControlsTest, JoystickBitsCountWhateverTheModifiers)
{
	one_pad pad;
	preferences::set_use_joystick(true);
	set_joystick_devices(&pad);
	testing::internal::CaptureStderr();
	joystick_init();
	testing::internal::GetCapturedStderr();
	pad.buttons[1] = true;
	// Ctrl silences the Left key but not the pad: only button 1 remains, as 0x20.
	EXPECT_EQ(sample({SDLK_LCTRL, SDLK_LEFT}), 0x20);
	pad.buttons[0] = true;
	pad.buttons[2] = true;
	EXPECT_EQ(sample({}), 0x70);
	// The pad is a local object, so the joystick code has to let go of it before the test returns.
	joystick_shutdown();
	set_joystick_devices(nullptr);
}

TEST_F(ControlsTest, LocksForceTheByteAndKeysHeldThroughThemWaitForARelease)
{
	keys_[SDLK_LEFT] = 1;
	{
		// Only the control bits of the forced value show: 0x140 gives 0x40. The inner lock
		// overrides the outer one, whose value returns when the inner scope ends.
		const controls::local_controls_lock lock(0x140);
		EXPECT_EQ(sample({SDLK_a}), 0x40);
		{
			const controls::local_controls_lock inner(0);
			EXPECT_EQ(sample({SDLK_a}), 0x00);
		}
		EXPECT_EQ(sample({}), 0x40);
	}
	// Left was held when the lock ended; 'a' is pressed afterwards.
	EXPECT_EQ(sample({SDLK_a}), 0x20);
	keys_[SDLK_LEFT] = 0;
	// This sample sees Left up, which ends the wait; the next press counts again.
	EXPECT_EQ(sample({}), 0x00);
	EXPECT_EQ(sample({SDLK_LEFT}), 0x04);
}

TEST_F(ControlsTest, TheDelayHoldsBackTheFirstCycles)
{
	// With a delay of 3, level cycle c reads history cycle c - 4. Cycles 1 to 3 have nothing to
	// read and give 0, cycle 4 reads the first sample (up) and cycle 7 the fourth (right).
	controls::set_delay(3);
	for(int key : {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT}) {
		keys_[key] = 1;
		controls::read_local_controls();
		keys_[key] = 0;
	}
	for(int cycle = 1; cycle <= 3; ++cycle) {
		EXPECT_EQ(byte_of(0, cycle), 0) << cycle;
	}
	EXPECT_EQ(byte_of(0, 4), 0x01);
	EXPECT_EQ(byte_of(0, 7), 0x08);
	// The history holds nothing for cycle 8: the caller ends the game.
	testing::internal::CaptureStderr();
	EXPECT_THROW(byte_of(0, 8), multiplayer::error);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: NO CONTROLS FOR CYCLE"), std::string::npos);
}

TEST_F(ControlsTest, RemotePlayersArePredictedAndCorrectedByPackets)
{
	quiet_new_level(0, 2, 0);
	for(int i = 0; i != 3; ++i) {
		controls::read_local_controls();
	}
	// The three bytes cover history cycles 0 to 2, and each differs from the predicted 0, hence
	// three corrections with cycle 0 as the earliest.
	EXPECT_EQ(receive(packet(1, 2, 0, 0, {0x01, 0x02, 0x02})),
	          "RECEIVED CORRECTION\nRECEIVED CORRECTION\nRECEIVED CORRECTION\n");
	EXPECT_EQ(controls::first_invalid_cycle(), 0);
	controls::read_local_controls();
	// The prediction repeats the last byte; an empty packet confirms it.
	EXPECT_EQ(receive(packet(1, 3, 0, 0, {})), "");
	EXPECT_EQ(byte_of(1, 3), 0x02);
	EXPECT_EQ(byte_of(1, 4), 0x02);
}

TEST_F(ControlsTest, TheEarliestCorrectionIsKeptUntilMarkedValid)
{
	quiet_new_level(0, 3, 0);
	for(int i = 0; i != 12; ++i) {
		controls::read_local_controls();
	}
	// The six bytes cover cycles 4 to 9, and only the last differs from the predicted 0, so there
	// is one correction, at cycle 9.
	EXPECT_EQ(receive(packet(1, 9, 0, 0, {0, 0, 0, 0, 0, 0x40})), "RECEIVED CORRECTION\n");
	EXPECT_EQ(controls::first_invalid_cycle(), 9);
	// The predictions after the last cycle follow it.
	EXPECT_EQ(byte_of(1, 10), 0x40);
	receive(packet(2, 4, 0, 0, {0x01}));
	EXPECT_EQ(controls::first_invalid_cycle(), 4);
	// This corrects cycle 10, but the earlier cycle 4 must stay recorded: it is the first one
	// whose controls were wrong.
	receive(packet(1, 10, 0, 0, {0x02}));
	EXPECT_EQ(controls::first_invalid_cycle(), 4);
	controls::mark_valid();
	EXPECT_EQ(controls::first_invalid_cycle(), -1);
	// Counted from the slowest peer: slot 2 has reported up to cycle 4, slot 1 up to 10, and
	// marking the history valid does not alter that.
	EXPECT_EQ(controls::cycles_behind(), 12 - 4);
}

TEST_F(ControlsTest, BytesBeyondTheHistoryExtendIt)
{
	quiet_new_level(0, 2, 0);
	for(int i = 0; i != 6; ++i) {
		controls::read_local_controls();
	}
	// Six local samples make cycles 0 to 5. Of the packet's cycles 5 to 7, the first corrects a
	// prediction and the other two lengthen the slot's history.
	EXPECT_EQ(receive(packet(1, 7, 0, 0, {0x10, 0x20, 0x40})),
	          "RECEIVED CORRECTION\nRECEIVED FUTURE PACKET!\nRECEIVED FUTURE PACKET!\n");
	EXPECT_EQ(controls::first_invalid_cycle(), 5);
	EXPECT_EQ(byte_of(1, 6), 0x10);
	EXPECT_EQ(byte_of(1, 8), 0x40);
}

TEST_F(ControlsTest, PacketsAreWrittenBigEndianWithTheBytesPeersMayMiss)
{
	quiet_new_level(0, 2, 1);
	for(int i = 0; i != 10; ++i) {
		controls::read_local_controls();
	}
	controls::set_checksum(8, 0x01020304);
	// Starts with one byte in the buffer to show that the packet is appended, not written over it;
	// this is why later calls clear it first.
	std::vector<char> out(1, 'x');
	controls::write_control_packet(out);
	// No report from the peer yet: the whole history.
	EXPECT_EQ(out.size(), 1u + 17 + 10);
	// The checksum sent with last cycle 9 is the one stored for cycle 8, the cycle before.
	const std::vector<char> header = packet(1, 9, 0x01020304, 0, {}, 10);
	EXPECT_EQ(std::vector<char>(out.begin() + 1, out.begin() + 18), header);

	receive(packet(0, 7, 0, 7, {0, 0, 0, 0, 0, 0, 0, 0}));
	EXPECT_EQ(controls::remote_confirmed_cycles(), 7);
	out.clear();
	controls::write_control_packet(out);
	// The peer reported 7 as its lowest confirmed cycle, so cycles 7, 8 and 9 are sent. The
	// confirmed cycle itself is included, which gives three bytes rather than two.
	EXPECT_EQ(out, packet(1, 9, 0x01020304, 7, {0, 0, 0}));
	// Counts the control bytes only, without the 17 header bytes.
	EXPECT_EQ(controls::last_packet_size(), 3);

	// Slot 1 does not exist in a level of one player, so nothing may be appended.
	quiet_new_level(0, 1, 1);
	testing::internal::CaptureStderr();
	out.clear();
	controls::write_control_packet(out);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "NO VALID LOCAL PLAYER\n");
	EXPECT_TRUE(out.empty());
}

TEST_F(ControlsTest, BadPacketsAreReportedAndChangeNoHistory)
{
	quiet_new_level(0, 3, 0);
	controls::read_local_controls();
	// Sets slot 1's last cycle to 5, so that the packet for cycle 4 below is out of order.
	receive(packet(1, 5, 0, 0, {}));
	// Only the growth of the counters is checked, so counts left by earlier tests do not matter.
	const int before = controls::packets_received(), errors = controls::num_errors();
	struct {
		std::vector<char> bytes;
		const char *message;
	} const cases[] = {
	    {std::vector<char>(16, 0), "ERROR: CONTROL PACKET TOO SHORT: 16\n"},
	    {packet(1, 6, 0, 0, {1, 2, 3}, 2), "ERROR: BAD NUMBER OF CYCLES: 2 vs 3\n"},
	    {packet(3, 6, 0, 0, {}), "ERROR: BAD SLOT NUMBER: 3/3\n"},
	    {packet(-1, 6, 0, 0, {}), "ERROR: BAD SLOT NUMBER: -1/3\n"},
	    {packet(0, 6, 0, 0, {}), "ERROR: NETWORK PLAYER SAYS THEY HAVE THE SAME SLOT AS US!\n"},
	    {packet(1, 4, 0, 0, {}), "DISCARDING PACKET -- OUT OF ORDER: 4 < 5\n"},
	    {packet(1, 602, 0, 0, {}), "ERROR: CONTROL PACKET TOO FAR AHEAD: 602 vs 1 CYCLES\n"},
	    {packet(1, 2000000000, 0, 0, {7}), "ERROR: CONTROL PACKET TOO FAR AHEAD: 2000000000 vs 1 CYCLES\n"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(receive(c.bytes), c.message);
	}
	EXPECT_EQ(controls::packets_received(), before + 8);
	EXPECT_EQ(controls::num_errors(), errors + 8);
	// Slot 2 has sent nothing: one local cycle ahead of it.
	EXPECT_EQ(controls::cycles_behind(), 1);
	// With one local cycle the limit is 600 cycles ahead: 601 is still accepted, while 602 was
	// refused above.
	EXPECT_EQ(receive(packet(1, 601, 0, 0, {})), "");
}

TEST_F(ControlsTest, ChecksumsOfEarlierCyclesAreCompared)
{
	// The checksum table outlives levels, and levels run earlier record
	// their cycles: the test sets the two cycles it reads (0 is none).
	quiet_new_level(0, 2, 0);
	controls::read_local_controls();
	controls::set_checksum(504, 77);
	controls::set_checksum(508, 0);
	const int errors = controls::num_errors();
	// A packet with last cycle 505 is compared with the checksum stored for 504. A 0 on either
	// side means there is none, so nothing is compared or printed. Sending 505 again is allowed,
	// since only a lower cycle is out of order.
	struct {
		int last_cycle, checksum;
		const char *message;
	} const cases[] = {
	    {505, 77, "CHECKSUM MATCH FOR 505: 77\n"},
	    {505, 78, "CHECKSUM DID NOT MATCH FOR 505: 78 VS 77\n"},
	    {505, 0, ""},
	    {509, 78, ""},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(receive(packet(1, c.last_cycle, c.checksum, 0, {})), c.message) << c.last_cycle;
	}
	// A mismatch is printed but not counted as an error.
	EXPECT_EQ(controls::num_errors(), errors);
	controls::set_checksum(504, 0);
}

TEST_F(ControlsTest, ALateRemoteByteIsWaitedForAndATimeoutEndsTheGame)
{
	quiet_new_level(0, 2, 0);
	controls::read_local_controls();
	controls::read_local_controls();
	int polls = 0;
	// Stands in for the network: the first two polls bring nothing, the third brings cycles 0 and
	// 1. The packet is read directly because receive would start a second stderr capture inside
	// the test's own.
	input_services::instance().receive_controls = [&polls] {
		if(++polls == 3) {
			const std::vector<char> p = packet(1, 1, 0, 0, {0x08, 0x04});
			controls::read_control_packet(p.data(), p.size());
		}
	};
	testing::internal::CaptureStderr();
	// Level cycle 2 needs history cycle 1 of slot 1, which is only predicted so far, so the call
	// polls until the real byte 0x04 arrives.
	EXPECT_EQ(byte_of(1, 2), 0x04);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "DELAYING AND WAITING\nRECEIVED CORRECTION\nRECEIVED CORRECTION\n");
	EXPECT_EQ(polls, 3);

	// Adds a third cycle that the receiver will not supply, since its counter is already past 3;
	// the next read has to run into the timeout.
	controls::read_local_controls();
	const int waited = controls_wait_timer::total_millis();
	const Uint32 start = SDL_GetTicks();
	testing::internal::CaptureStderr();
	EXPECT_THROW(byte_of(1, 3), multiplayer::error);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "DELAYING AND WAITING\nERROR: REMOTE HOST TIMED OUT. GAME ABORTED.\n");
	EXPECT_GE(SDL_GetTicks() - start, 1000u);
	EXPECT_GE(controls_wait_timer::total_millis() - waited, 1000);
}

// A peer that fell silent before this copy needed its controls is waited
// for the same way: a next byte goes on with the game, none ends it.
TEST_F(ControlsTest, ASilentPeerIsWaitedForLikeALateByte)
{
	quiet_new_level(0, 2, 0);
	controls::read_local_controls();
	receive(packet(1, 0, 0, 0, {0x01}));
	int polls = 0;
	// Cycle 0 repeats the known byte and prints nothing. Cycle 1 lies beyond the single cycle of
	// history, so it counts as future, and its arrival ends the wait.
	input_services::instance().receive_controls = [&polls] {
		if(++polls == 2) {
			const std::vector<char> p = packet(1, 1, 0, 0, {0x01, 0x02});
			controls::read_control_packet(p.data(), p.size());
		}
	};
	testing::internal::CaptureStderr();
	controls::wait_for_remote_player(1);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "DELAYING AND WAITING\nRECEIVED FUTURE PACKET!\n");
	EXPECT_EQ(polls, 2);

	testing::internal::CaptureStderr();
	controls::wait_for_remote_player(0);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the local player is never waited for";

	// An empty function differs from no receiver: there is still a network to wait on, but it
	// delivers nothing.
	input_services::instance().receive_controls = [] {};
	const Uint32 start = SDL_GetTicks();
	testing::internal::CaptureStderr();
	EXPECT_THROW(controls::wait_for_remote_player(1), multiplayer::error);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "DELAYING AND WAITING\nERROR: REMOTE HOST TIMED OUT. GAME ABORTED.\n");
	EXPECT_GE(SDL_GetTicks() - start, 1000u);
}

// Without a network (no receiver) a level of two slots is played alone:
// the other slot is not waited for and does nothing.
TEST_F(ControlsTest, WithoutANetworkTheOtherSlotIsIdle)
{
	quiet_new_level(0, 2, 0);
	keys_[SDLK_RIGHT] = 1;
	controls::read_local_controls();
	controls::read_local_controls();
	keys_[SDLK_RIGHT] = 0;
	const Uint32 start = SDL_GetTicks();
	testing::internal::CaptureStderr();
	EXPECT_EQ(byte_of(0, 2), 1 << controls::CONTROL_RIGHT);
	EXPECT_EQ(byte_of(1, 1), 0);
	EXPECT_EQ(byte_of(1, 2), 0);
	controls::wait_for_remote_player(1);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	// Half of the 1000 ms timeout, so a wait that ran into it would be noticed.
	EXPECT_LT(SDL_GetTicks() - start, 500u);
}

TEST_F(ControlsTest, ABackupScopeLeavesNoTrace)
{
	quiet_new_level(5, 2, 0);
	controls::read_local_controls();
	receive(packet(1, 0, 0, 0, {0x03}));
	testing::internal::CaptureStderr();
	controls::debug_dump_controls();
	// The dump serves as a snapshot of the history. The capture ends before the scope below, where
	// the helpers start their own.
	const std::string before = testing::internal::GetCapturedStderr();
	EXPECT_EQ(before, "CONTROLS: 0:00 1:\n"
	                  "CTRL PLAYER 0 CYCLE 0: 0000000\n");
	{
		// Inside the scope the level, the samples and the packets all change; its destructor has
		// to bring back the history dumped above, with one local cycle.
		const controls::control_backup_scope backup;
		quiet_new_level(0, 2, 0);
		for(int i = 0; i != 4; ++i) {
			controls::read_local_controls();
		}
		controls::unread_local_controls();
		receive(packet(1, 3, 0, 0, {1, 1, 1, 1}));
	}
	testing::internal::CaptureStderr();
	controls::debug_dump_controls();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), before);
	EXPECT_EQ(controls::num_local_cycles(), 1);

	// read_until(n) leaves cycles 0 to n, that is n + 1 of them: it samples the missing ones, or
	// drops the surplus when the history is longer.
	controls::read_until(4);
	EXPECT_EQ(controls::num_local_cycles(), 5);
	controls::read_until(1);
	EXPECT_EQ(controls::num_local_cycles(), 2);
}

TEST_F(ControlsTest, KeyBindings)
{
	// Listed in the order of the control bits: up, down, left, right, d, a, s.
	const int defaults[] = {273, 274, 276, 275, 100, 97, 115};
	for(int control = 0; control != controls::NUM_CONTROLS; ++control) {
		EXPECT_EQ(controls::get_keycode(control), defaults[control]);
	}
	// Index 7 is one past the last control: reading outside the range gives 0, and setting there
	// is ignored.
	EXPECT_EQ(controls::get_keycode(7), 0);
	EXPECT_EQ(controls::get_keycode(-1), 0);
	controls::set_keycode(7, 32);
	EXPECT_EQ(controls::get_keycode(7), 0);
}
} // namespace
