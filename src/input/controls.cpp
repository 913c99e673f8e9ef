/*
 * Keeps a history per player of one byte per cycle, each bit one control, for lockstep play over a
 * network. new_level clears the histories; read_local_controls then appends the local byte and
 * pads the remote histories with guesses, which read_control_packet later confirms or corrects.
 * get_control_status turns a level cycle into a history index and unpacks that byte, waiting for a
 * remote one if necessary. A corrected guess leaves its index in first_invalid until mark_valid
 * resets it. All functions share the single state returned by st().
 */
#include "input/controls.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include <SDL.h>

#include "core/preferences.hpp"
#include "input/controls_wait_timer.hpp"
#include "input/input_services.hpp"
#include "input/joystick.hpp"
#include "input/key_state.hpp"
#include "input/multiplayer_error.hpp"
#include "input/touch_controls.hpp"

namespace controls
{
namespace
{
// One byte for the slot and four integers of four bytes: last cycle, checksum, lowest confirmed
// cycle and number of control bytes.
const int HEADER_SIZE = 17;
const int WAIT_MILLIS = 1000;

struct state {
	int local_player = 0;
	int starting_cycle = 0;
	// Cycles by which recorded input takes effect later, for the local player as for the others.
	int delay = 0;
	std::vector<unsigned char> controls[MAX_PLAYERS];
	// For the local player the number of recorded bytes; for a remote one the index of the last
	// byte received. After five local cycles it is 5 here, while the packet sent for them names
	// cycle 4.
	int highest_confirmed[MAX_PLAYERS] = {};
	// What each remote player last said it has from everyone, which decides how much
	// write_control_packet sends again.
	int reported_confirmed[MAX_PLAYERS] = {};
	// Keyed by history index; 0 stands for no checksum.
	std::map<int, int> checksums;
	// Lowest history index whose guess proved wrong, -1 when there is none.
	int first_invalid = -1;
	std::vector<unsigned char> lock_stack;
	// Keys that were down when the last lock went, ignored until they are released.
	bool held_at_unlock[NUM_CONTROLS] = {};
	// The index is also the bit in the control byte: up, down, left, right, attack, jump, grab. Up
	// and jump together give 1 + 32 = 33.
	int keycodes[NUM_CONTROLS] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_d, SDLK_a, SDLK_s};
	int modifier_keys[4] = {SDLK_LCTRL, SDLK_RCTRL, SDLK_LALT, SDLK_RALT};
	int packets_received = 0;
	int packets_accepted = 0;
	int last_packet_size = 0;
};

state &st()
{
	static state s;
	return s;
}

key_state &keys()
{
	static key_state k;
	return k;
}

bool local_player_valid()
{
	const state &s = st();
	return s.local_player >= 0 && s.local_player < detail::player_count();
}

bool &level_touch_controls()
{
	static bool on = true;
	return on;
}

bool touch_controls_in_use()
{
	return !(preferences::no_iphone_controls() && level_touch_controls());
}

// Most significant byte first, so both ends agree whatever their byte order: 258 is written as 0,
// 0, 1, 2. Shifting the unsigned value keeps negative numbers well defined.
void write_int(std::vector<char> &out, int value)
{
	const uint32_t v = static_cast<uint32_t>(value);
	for(int shift = 24; shift >= 0; shift -= 8) {
		out.push_back(static_cast<char>((v >> shift) & 0xff));
	}
}

int read_int(const char *buf)
{
	// Read as unsigned, or a byte of 0x80 and above would be sign-extended and spoil the higher
	// ones.
	const unsigned char *b = reinterpret_cast<const unsigned char *>(buf);
	return static_cast<int>(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]));
}

int lowest_confirmed()
{
	const state &s = st();
	return *std::min_element(s.highest_confirmed, s.highest_confirmed + detail::player_count());
}

int own_checksum(int cycle)
{
	// An unknown cycle yields 0, because the map creates the entry with that value.
	return st().checksums[cycle];
}
} // namespace

void set_level_touch_controls(bool on)
{
	level_touch_controls() = on;
}

int local_player()
{
	return st().local_player;
}

// Starts all histories at index 0 for the new level. The player count is held between 0 and
// MAX_PLAYERS, since it bounds the loops over the fixed arrays. The delay, the open locks and the
// key bindings carry over.
void new_level(int starting_cycle, int nplayers, int local_player)
{
	std::cerr << "SET STARTING CYCLES: " << starting_cycle << "\n";
	state &s = st();
	s.starting_cycle = starting_cycle;
	detail::player_count() = std::min<int>(std::max(nplayers, 0), MAX_PLAYERS);
	s.local_player = local_player;
	for(int p = 0; p != MAX_PLAYERS; ++p) {
		s.controls[p].clear();
		s.highest_confirmed[p] = 0;
		s.reported_confirmed[p] = 0;
	}
}

void read_local_controls()
{
	state &s = st();
	if(!local_player_valid()) {
		return;
	}
	const bool touch = touch_controls_in_use();
	if(touch) {
		touch_controls_read();
	}
	unsigned char byte = 0;
	// The innermost lock replaces the whole byte, so keys, touch and stick have no effect while
	// one is open.
	if(!s.lock_stack.empty()) {
		byte = s.lock_stack.back();
	} else {
		key_state &k = keys();
		bool modifier = false;
		for(int key : s.modifier_keys) {
			modifier = modifier || k[key];
		}
		for(int i = 0; i != NUM_CONTROLS; ++i) {
			// A held modifier mutes the keys, so that shortcuts do not also move the player. It
			// does not mute touch or joystick.
			if(!k[s.keycodes[i]] || modifier) {
				s.held_at_unlock[i] = false;
			} else if(!s.held_at_unlock[i]) {
				byte |= 1 << i;
			}
		}
		if(touch) {
			bool (*const touch_controls[NUM_CONTROLS])() = {
			    touch_control_up,     touch_control_down, touch_control_left, touch_control_right,
			    touch_control_attack, touch_control_jump, touch_control_grab};
			for(int i = 0; i != NUM_CONTROLS; ++i) {
				if(touch_controls[i]()) {
					byte |= 1 << i;
				}
			}
		}
		const bool sticks[NUM_CONTROLS] = {joystick_up(),      joystick_down(),    joystick_left(),   joystick_right(),
		                                   joystick_button(0), joystick_button(1), joystick_button(2)};
		for(int i = 0; i != NUM_CONTROLS; ++i) {
			if(sticks[i]) {
				byte |= 1 << i;
			}
		}
	}
	std::vector<unsigned char> &local = s.controls[s.local_player];
	local.push_back(byte);
	++s.highest_confirmed[s.local_player];

	// A remote player is assumed to keep doing what it did last.
	for(int p = 0; p != detail::player_count(); ++p) {
		std::vector<unsigned char> &history = s.controls[p];
		// A history of 1, 4 is extended to 1, 4, 4, and an empty one starts with 0.
		// highest_confirmed stays as it is, which marks the added bytes as guesses.
		while(p != s.local_player && history.size() < local.size()) {
			history.push_back(history.empty() ? 0 : history.back());
		}
	}
}

// Brings the local history to exactly cycle + 1 entries by reading or dropping bytes. cycle is a
// history index of -1 or more, not a level cycle: 5 leaves six entries and -1 none.
void read_until(int cycle)
{
	if(!local_player_valid()) {
		return;
	}
	const std::vector<unsigned char> &local = st().controls[st().local_player];
	while(static_cast<int>(local.size()) <= cycle) {
		read_local_controls();
	}
	while(static_cast<int>(local.size()) > cycle + 1) {
		unread_local_controls();
	}
}

// Drops only the local byte; the guesses made for remote players in the same step remain.
void unread_local_controls()
{
	state &s = st();
	if(local_player_valid() && !s.controls[s.local_player].empty()) {
		s.controls[s.local_player].pop_back();
		--s.highest_confirmed[s.local_player];
	}
}

namespace
{
// Takes the waiting datagrams for up to WAIT_MILLIS until the player's
// byte for the history cycle has come; the networked game ends when it
// does not.
void wait_for_byte(int player, int index)
{
	// Without a network nothing can come: the slot keeps what it was
	// predicted to do, nothing when nothing ever came, and the game goes on.
	const std::function<void()> &receive = input_services::instance().receive_controls;
	if(!receive) {
		return;
	}
	state &s = st();
	std::cerr << "DELAYING AND WAITING" << std::endl;
	const Uint32 deadline = SDL_GetTicks() + WAIT_MILLIS;
	{
		const controls_wait_timer timer;
		while(s.highest_confirmed[player] < index && SDL_GetTicks() < deadline) {
			receive();
		}
	}
	// Packets may have come without reaching the index, so the confirmed cycle decides and not
	// whether something was received.
	if(s.highest_confirmed[player] < index) {
		std::cerr << "ERROR: REMOTE HOST TIMED OUT. GAME ABORTED." << std::endl;
		throw multiplayer::error();
	}
}
} // namespace

void wait_for_remote_player(int player)
{
	if(player >= 0 && player < MAX_PLAYERS && player != st().local_player) {
		// Waits for one cycle more than the player has confirmed so far.
		wait_for_byte(player, st().highest_confirmed[player] + 1);
	}
}

void get_control_status(int cycle, int player, bool *output)
{
	state &s = st();
	// With a start of 100 and a delay of 3, cycle 104 reads index 0 and cycle 110 index 6. Cycles
	// up to 103 come out negative and report no control pressed.
	const int index = cycle - s.starting_cycle - s.delay - 1;
	if(index < 0) {
		std::fill(output, output + NUM_CONTROLS, false);
		return;
	}
	if(player < 0 || player >= MAX_PLAYERS) {
		std::cerr << "ERROR: NO CONTROLS FOR PLAYER " << player << "\n";
		throw multiplayer::error();
	}
	// The local byte needs no waiting, as it is recorded before it is asked for; a missing one is
	// caught by the size check below.
	if(player != s.local_player && s.highest_confirmed[player] < index) {
		wait_for_byte(player, index);
	}
	const std::vector<unsigned char> &history = s.controls[player];
	if(index >= static_cast<int>(history.size())) {
		// A program error, but one the game shell ends the game for cleanly.
		std::cerr << "ERROR: NO CONTROLS FOR CYCLE: cycle (" << index << ") indexes controls[" << player << "] ("
		          << history.size() << ")\n";
		throw multiplayer::error();
	}
	for(int i = 0; i != NUM_CONTROLS; ++i) {
		output[i] = (history[index] >> i) & 1;
	}
}

void set_checksum(int cycle, int checksum)
{
	st().checksums[cycle] = checksum;
}

void write_control_packet(std::vector<char> &output)
{
	state &s = st();
	if(!local_player_valid()) {
		std::cerr << "NO VALID LOCAL PLAYER" << std::endl;
		return;
	}
	const std::vector<unsigned char> &local = s.controls[s.local_player];
	const int length = static_cast<int>(local.size());
	output.push_back(static_cast<char>(s.local_player));
	write_int(output, length - 1);
	// The receiver looks up its own checksum under last cycle - 1, which is this same length - 2.
	write_int(output, own_checksum(length - 2));
	write_int(output, lowest_confirmed());
	const int reported = remote_confirmed_cycles();
	s.last_packet_size = length - reported;
	// Everything the slowest peer has not confirmed goes out again, so a lost datagram is made
	// good by the next one. With length 10 and 7 reported, the last cycle is 9 and the bytes of
	// cycles 7, 8 and 9 follow. A reported value out of range sends the whole history.
	const int count = reported >= 0 && reported <= length ? length - reported : length;
	write_int(output, count);
	output.insert(output.end(), local.end() - count, local.end());
}

void read_control_packet(const char *buf, std::size_t len)
{
	state &s = st();
	++s.packets_received;
	if(len < static_cast<std::size_t>(HEADER_SIZE)) {
		std::cerr << "ERROR: CONTROL PACKET TOO SHORT: " << len << std::endl;
		return;
	}
	// The signed type makes a byte of 0xff read as -1 on every platform, whatever the sign of
	// plain char.
	const int slot = static_cast<signed char>(buf[0]);
	if(slot < 0 || slot >= detail::player_count()) {
		std::cerr << "ERROR: BAD SLOT NUMBER: " << slot << "/" << detail::player_count() << std::endl;
		return;
	}
	if(slot == s.local_player) {
		std::cerr << "ERROR: NETWORK PLAYER SAYS THEY HAVE THE SAME SLOT AS US!" << std::endl;
		return;
	}
	const int last_cycle = read_int(buf + 1);
	// An equal cycle passes, since the packet may still bring a newer confirmation. Negative
	// cycles stop here too, as the confirmed value starts at 0, so last_cycle can index a history
	// below.
	if(last_cycle < s.highest_confirmed[slot]) {
		std::cerr << "DISCARDING PACKET -- OUT OF ORDER: " << last_cycle << " < " << s.highest_confirmed[slot]
		          << std::endl;
		return;
	}
	// One forged packet must not grow a history by billions of entries.
	const int local_cycles = local_player_valid() ? static_cast<int>(s.controls[s.local_player].size()) : 0;
	// Subtracting on this side cannot overflow, while adding to a huge last_cycle could.
	if(last_cycle - MAX_CYCLES_AHEAD > local_cycles) {
		std::cerr << "ERROR: CONTROL PACKET TOO FAR AHEAD: " << last_cycle << " vs " << local_cycles << " CYCLES"
		          << std::endl;
		return;
	}
	const int checksum = read_int(buf + 5);
	// The comparison is only logged; a mismatch does not reject the packet.
	if(checksum != 0) {
		const int own = own_checksum(last_cycle - 1);
		if(own != 0) {
			if(own == checksum) {
				std::cerr << "CHECKSUM MATCH FOR " << last_cycle << ": " << checksum << std::endl;
			} else {
				std::cerr << "CHECKSUM DID NOT MATCH FOR " << last_cycle << ": " << checksum << " VS " << own
				          << std::endl;
			}
		}
	}
	// Packets may arrive out of step, so the value never goes back.
	s.reported_confirmed[slot] = std::max(s.reported_confirmed[slot], read_int(buf + 9));
	const int count = read_int(buf + 13);
	if(count < 0 || static_cast<std::size_t>(count) != len - HEADER_SIZE) {
		std::cerr << "ERROR: BAD NUMBER OF CYCLES: " << count << " vs " << (len - HEADER_SIZE) << std::endl;
		return;
	}
	std::vector<unsigned char> &history = s.controls[slot];
	// The last byte belongs to last_cycle: with last_cycle 9 and a count of 3 the bytes are for
	// cycles 7, 8 and 9.
	const int first = last_cycle + 1 - count;
	for(int i = 0; i != count; ++i) {
		const int cycle = first + i;
		const unsigned char byte = static_cast<unsigned char>(buf[HEADER_SIZE + i]);
		// Bytes already confirmed are not overwritten. The test is strict so that cycle 0 is taken
		// while the confirmed value is still at its initial 0.
		if(cycle < s.highest_confirmed[slot]) {
			continue;
		}
		if(cycle < static_cast<int>(history.size())) {
			if(history[cycle] != byte) {
				std::cerr << "RECEIVED CORRECTION" << std::endl;
				history[cycle] = byte;
				// Keeps the earliest wrong guess: after corrections at 12 and then 9 it is 9, and
				// one at 15 leaves it there.
				if(s.first_invalid == -1 || s.first_invalid > cycle) {
					s.first_invalid = cycle;
				}
			}
		} else {
			std::cerr << "RECEIVED FUTURE PACKET!" << std::endl;
			// Fills a gap before this cycle with the same byte, so that the push lands at index
			// cycle.
			history.resize(cycle, byte);
			history.push_back(byte);
		}
	}
	// Predictions after the last cycle repeat its byte.
	if(last_cycle < static_cast<int>(history.size())) {
		// The guesses were copies of an older byte. If the byte at last_cycle was corrected,
		// first_invalid already lies at or before it, so the fill sets no mark of its own.
		std::fill(history.begin() + last_cycle + 1, history.end(), history[last_cycle]);
	}
	s.highest_confirmed[slot] = last_cycle;
	++s.packets_accepted;
}

int first_invalid_cycle()
{
	return st().first_invalid;
}

void mark_valid()
{
	st().first_invalid = -1;
}

void set_delay(int delay)
{
	st().delay = delay;
}

int num_local_cycles()
{
	return local_player_valid() ? static_cast<int>(st().controls[st().local_player].size()) : 0;
}

int packets_received()
{
	return st().packets_received;
}

int num_errors()
{
	// Includes packets dropped for arriving late, not just malformed ones.
	return st().packets_received - st().packets_accepted;
}

int cycles_behind()
{
	return local_player_valid() ? st().highest_confirmed[st().local_player] - lowest_confirmed() : 0;
}

// The lowest confirmation among the remote players, since data may be left out of a packet only
// once all of them have it. Returns -1 when there is no remote player.
int remote_confirmed_cycles()
{
	const state &s = st();
	int result = -1;
	for(int p = 0; p != detail::player_count(); ++p) {
		if(p != s.local_player && (result == -1 || s.reported_confirmed[p] < result)) {
			result = s.reported_confirmed[p];
		}
	}
	return result;
}

int last_packet_size()
{
	return st().last_packet_size;
}

void set_keycode(int control, int key)
{
	if(control >= 0 && control < NUM_CONTROLS) {
		st().keycodes[control] = key;
	}
}

int get_keycode(int control)
{
	return control >= 0 && control < NUM_CONTROLS ? st().keycodes[control] : 0;
}

void debug_dump_controls()
{
	const state &s = st();
	const auto recorded = [&s](int p) {
		// Leaves the guesses out. As a remote count is the index of its last byte, a player
		// confirmed up to 4 is listed with cycles 0 to 3.
		return std::min<int>(std::max(s.highest_confirmed[p], 0), static_cast<int>(s.controls[p].size()));
	};
	std::string out = "CONTROLS:";
	char text[64];
	for(int p = 0; p != detail::player_count(); ++p) {
		std::snprintf(text, sizeof(text), " %d:", p);
		out += text;
		for(int c = 0; c != recorded(p); ++c) {
			std::snprintf(text, sizeof(text), "%02x", s.controls[p][c]);
			out += text;
		}
	}
	out += "\n";
	for(int p = 0; p != detail::player_count(); ++p) {
		for(int c = 0; c != recorded(p); ++c) {
			std::snprintf(text, sizeof(text), "CTRL PLAYER %d CYCLE %d: ", p, c);
			out += text;
			for(int i = 0; i != NUM_CONTROLS; ++i) {
				// Bit 0 comes first, so a byte of 33 prints as 1000010.
				out += (s.controls[p][c] >> i) & 1 ? "1" : "0";
			}
			out += "\n";
		}
	}
	std::cerr << out;
}

local_controls_lock::local_controls_lock(int bits)
{
	// Only the low eight bits are kept. Locks nest, and the newest one decides the byte.
	st().lock_stack.push_back(static_cast<unsigned char>(bits));
}

local_controls_lock::~local_controls_lock()
{
	state &s = st();
	// Removes the newest entry, whichever lock made it, so locks must end in the reverse order of
	// their creation.
	s.lock_stack.pop_back();
	if(s.lock_stack.empty()) {
		// A key held through a dialog or a cut scene acts only once pressed
		// again.
		for(int i = 0; i != NUM_CONTROLS; ++i) {
			if(keys()[s.keycodes[i]]) {
				s.held_at_unlock[i] = true;
			}
		}
	}
}

struct control_backup_scope_impl {
	std::vector<unsigned char> controls[MAX_PLAYERS];
	int highest_confirmed[MAX_PLAYERS];
	int starting_cycle;
};

// Copies the histories, the confirmed cycles and the starting cycle, so that code inside the scope
// may replay or alter them. The rest of the state, such as the delay and the checksums, is not
// saved and keeps changes made inside the scope.
control_backup_scope::control_backup_scope() : impl_(new control_backup_scope_impl)
{
	const state &s = st();
	impl_->starting_cycle = s.starting_cycle;
	for(int p = 0; p != MAX_PLAYERS; ++p) {
		impl_->controls[p] = s.controls[p];
		impl_->highest_confirmed[p] = s.highest_confirmed[p];
	}
}

control_backup_scope::~control_backup_scope()
{
	state &s = st();
	s.starting_cycle = impl_->starting_cycle;
	for(int p = 0; p != MAX_PLAYERS; ++p) {
		// Swapping hands the saved bytes back without another copy; the scope's own bytes go away
		// with the backup.
		s.controls[p].swap(impl_->controls[p]);
		s.highest_confirmed[p] = impl_->highest_confirmed[p];
	}
}
} // namespace controls
