#pragma once
// Lock-step play of one level by several copies of the engine, one per
// player slot. A rendezvous server (outside the engine) gives each copy an
// id and, once every player is ready, the start list of the slots with the
// address of each player's UDP socket; the copies then confirm each other
// over UDP, the first slot measures the round trips and tells the others
// when to start and with what input delay, and from the first cycle on
// every copy sends its control packet to every peer once a cycle.
//
// Who may speak: during the start a confirmation counts only for a slot of
// the list other than this copy's, and records that peer's address and id;
// a ping counts only from the first slot's address, its start time and
// delay bounded; during play a control datagram counts only when it comes
// from the address recorded for the slot it names and carries that slot's
// id. Everything else is dropped. Every wait has a time limit, and every
// malformed answer of the server or a peer ends the networked start with a
// message and `multiplayer::error`.
//
// Everything runs on the main thread with blocking calls on sockets known
// to hold data; one networked game per process.

#include <functional>
#include <string>
#include <vector>

namespace multiplayer
{
// The network game's lifetime: an activated manager owns its sockets; its
// end closes them and empties the controls' network service
// (input_services' receive_controls).
class manager
{
public:
	explicit manager(bool activate);
	~manager();
	manager(const manager &) = delete;
	manager &operator=(const manager &) = delete;
};

// Connects to the rendezvous server and opens the UDP socket; needs an
// activated manager.
void setup_networked_game(const std::string &server);

// The whole start: READY with the level's id and slot count, the waiting
// room run by `step` (one play cycle; false when its play ended) until the
// start list arrives, the confirmations, the start time, the random seed 0.
// Returns when this copy must play its first cycle; nothing without a
// connection.
void sync_start_time(const std::string &level_id, int nslots, const std::function<bool()> &step);

// This copy's slot in the start list.
int slot();

// Fills buf with a confirmation ('a' when confirmed, else 'A', the id, this
// copy's slot) and sends it to that slot, unless it is this copy's or none.
void send_confirm(int slot, std::vector<char> &buf, bool confirmed);

// Whether a datagram waits on the game's socket.
bool udp_packet_waiting();
// Applies every waiting control datagram.
void receive();
// Sends this cycle's control packet to every peer, then receives.
void send_and_receive();

// The rendezvous server's ports (service_ports by default); tests use their own.
void set_server_ports(int tcp_port, int udp_port);

// How long the server may take with the id, and the first slot with its
// first ping; tests shorten them.
void set_wait_limit_ms(int ms);

// One line of the start list: this copy's ("SLOT"), or a peer's address.
struct start_entry {
	bool local;
	std::string host;
	std::string port;
};
// The start list of the server's answer, for a level of that many slots;
// an answer that is not exactly "START n\n" and n lines (n the slot count,
// one of them "SLOT") prints "ERROR PARSING RESPONSE: " and throws.
std::vector<start_entry> parse_start_list(const std::string &answer, int nslots);

// A ping's text after its first five bytes: "sequence start-in delay".
// False unless it is three integers, start-in from 0 to 10,000 ms and the
// delay from 0 to MAX_DELAY.
struct ping_fields {
	int sequence;
	int start_in;
	int delay;
};
enum { MAX_DELAY = 30 };
bool parse_ping(const std::string &text, ping_fields *out);
} // namespace multiplayer
