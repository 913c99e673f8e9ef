#pragma once
// The player's controls in lock-step: one control byte per player and game
// cycle, kept in per-player histories. The local byte is sampled from the
// keys, touch controls and joysticks once per cycle; remote bytes arrive in
// control packets and are predicted (the last byte repeated) until they do.
// Every peer applies the same bytes to the same cycles; each packet carries
// a position checksum of an earlier cycle so that peers see when their games
// diverge.
//
// Also here: the keys bound to the seven controls, control locks that force
// the local byte (dialogs, the editor, scripts), snapshots around rewinds and
// predictions, and counters for the frame-rate overlay. One lock-step game
// per process; main thread only, no locks.
//
// Control packet (integers 32-bit signed big-endian), exactly 17 + N bytes:
//   0  slot (signed byte)        1  last cycle (history cycle of the last byte)
//   5  checksum of last cycle-1  9  lowest confirmed cycle of the sender
//   13 N                         17 N bytes: cycles last-N+1 .. last, oldest first

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace controls
{
// The controls in bit and index order: control i is bit 1 << i of a control
// byte. Sampling never sets bit 7.
enum CONTROL_ITEM {
	CONTROL_UP,
	CONTROL_DOWN,
	CONTROL_LEFT,
	CONTROL_RIGHT,
	CONTROL_ATTACK,
	CONTROL_JUMP,
	CONTROL_GRAB,
	NUM_CONTROLS
};

enum { MAX_PLAYERS = 8 };

// A received packet whose last cycle lies further than this beyond the local
// history is refused: it cannot come from a peer playing the same game.
enum { MAX_CYCLES_AHEAD = 600 };

// Starts the histories of a level ("SET STARTING CYCLES: " on standard
// error). More than MAX_PLAYERS slots are cut to MAX_PLAYERS. Delay,
// checksums, the invalid mark, locks, counters and key bindings stay.
void new_level(int starting_cycle, int nplayers, int local_player);
// The local player's slot given to the last new_level.
int local_player();

// Samples one control byte for the local player and predicts the others.
void read_local_controls();
// Samples or unreads so that the local history holds cycle + 1 bytes.
void read_until(int cycle);
void unread_local_controls();

// The seven bits of the player's byte for a level cycle; all false up to
// starting cycle + delay. A remote byte not yet received is waited for up to
// 1000 ms (polling the receiver; without a network it is not waited for);
// then, and when the history has no byte for the cycle, the failure is
// reported and multiplayer::error thrown.
void get_control_status(int cycle, int player, bool *output);
// The same wait for the remote player's next byte, whatever cycle the
// objects have reached: for a peer that has fallen silent before this copy
// needed its controls ("DELAYING AND WAITING", then the time-out). Nothing
// for the local player.
void wait_for_remote_player(int player);

void set_checksum(int cycle, int checksum);

// Appends one control packet of the local player.
void write_control_packet(std::vector<char> &output);
// Checks one received packet and applies it; a packet that fails a check is
// reported on standard error and counts as an error.
void read_control_packet(const char *buf, std::size_t len);

// The earliest history cycle whose remote byte was corrected since the last
// mark_valid; -1 when none.
int first_invalid_cycle();
void mark_valid();

void set_delay(int delay);

namespace detail
{
// The players of the running game, 0 to MAX_PLAYERS; read by every object
// every cycle, so kept where a caller reads it without a call.
inline int &player_count()
{
	static int count = 1;
	return count;
}
} // namespace detail

inline int num_players()
{
	return detail::player_count();
}
int num_local_cycles();
int packets_received();
int num_errors();
int cycles_behind();
int remote_confirmed_cycles();
int last_packet_size();

// Binds an SDL key code to a control; an index outside the controls changes
// nothing.
void set_keycode(int control, int key);
// The key bound to the control (the arrows, 'd', 'a' and 's' at start); 0
// for an index outside the controls.
int get_keycode(int control);

// The histories and the sampled bits on standard error.
void debug_dump_controls();

// The current level's "touch_controls" flag, set by the level when it
// becomes current and back to on when none is; on until then.
void set_level_touch_controls(bool on);

// Forces the local byte to the low byte of the bits while it lives; locks
// end in the reverse order of their start. Keys held when the last lock ends
// count only after they are released.
class local_controls_lock
{
public:
	explicit local_controls_lock(int bits = 0);
	~local_controls_lock();
	local_controls_lock(const local_controls_lock &) = delete;
	local_controls_lock &operator=(const local_controls_lock &) = delete;
};

struct control_backup_scope_impl;

// Saves the histories, their counts and the starting cycle, and puts them
// back when it ends.
class control_backup_scope
{
public:
	control_backup_scope();
	~control_backup_scope();
	control_backup_scope(const control_backup_scope &) = delete;
	control_backup_scope &operator=(const control_backup_scope &) = delete;

private:
	std::unique_ptr<control_backup_scope_impl> impl_;
};
} // namespace controls
