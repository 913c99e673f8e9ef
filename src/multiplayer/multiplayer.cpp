/*
 * Joins several copies of the game into one lock-step session. An active manager creates the I/O
 * context, setup_networked_game connects to the server over TCP, takes this copy's id and opens a
 * UDP socket, and sync_start_time waits for the list of slots, confirms the peers by UDP and
 * agrees on a start time and delay. From then on send_and_receive trades control datagrams
 * directly with the peers, or through the server when relaying. The steps must run in that order,
 * since all of them share the single network_game returned by game().
 */
#include "multiplayer/multiplayer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/random.hpp"
#include "core/service_ports.hpp"
#include "core/test_registry.hpp"
#include "input/controls.hpp"
#include "input/input_services.hpp"
#include "input/multiplayer_error.hpp"

namespace multiplayer
{
namespace
{
using boost::asio::ip::tcp;
using boost::asio::ip::udp;
// The four bytes as the server sent them. They are copied unchanged into datagrams, so their byte
// order matters only to the number in the log.
typedef std::array<char, 4> player_id;

// One entry per slot, the local one included, so that an index into peers is a slot number. The
// local entry keeps a null endpoint, which is why loops test it before sending.
struct peer {
	std::shared_ptr<udp::endpoint> endpoint;
	// Learned from the peer's confirmation.
	player_id id{};
	// Guards id: before a confirmation it holds no received bytes, and same_id must not match
	// against it.
	bool id_known = false;
	// When its last control datagram arrived (or play began).
	int last_heard = 0;
};

// A peer silent this long during play is waited for as if this copy needed
// its controls now, with the same time-out: the copy may not need them for
// a while yet (no object reads that slot, or its own loop was held up as
// long), and a peer that has gone must end the game the one way.
const int PEER_SILENCE_MS = 3000;

// A null pointer marks a stage not reached: without tcp_socket sync_start_time does nothing, and
// without udp_socket no datagram is ever waiting. The sockets use io_service and must be released
// before it.
struct network_game {
	std::shared_ptr<boost::asio::io_context> io_service;
	std::shared_ptr<tcp::socket> tcp_socket;
	std::shared_ptr<udp::socket> udp_socket;
	std::shared_ptr<udp::endpoint> server_endpoint;
	player_id id{};
	std::vector<peer> peers;
	int local_slot = 0;
	int tcp_port = service_ports::RENDEZVOUS_TCP;
	int udp_port = service_ports::RENDEZVOUS_UDP;
	int wait_limit_ms = 10000;
};

network_game &game()
{
	static network_game g;
	return g;
}

// Milliseconds since the first call. The steady clock keeps deadlines right when the system time
// is changed.
int ticks()
{
	using namespace std::chrono;
	static const steady_clock::time_point start = steady_clock::now();
	return static_cast<int>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

void sleep_ms(int ms)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Prints the message because the exception is thrown without it. It does not return, so callers
// need no code for going on after a failure.
[[noreturn]] void fail(const std::string &message)
{
	std::cerr << message << "\n";
	throw error();
}

// Lowest byte first: the bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513. The step through unsigned char
// keeps a byte above 127 from spreading its sign over the higher bits.
int id_as_number(const player_id &id)
{
	const auto b = [&id](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(id[i])); };
	return static_cast<int>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
}

// Asks for IPv4 only, to match the sockets opened with udp::v4(). A failed lookup throws boost's
// system_error, not multiplayer::error, so the first result can be read without a test.
udp::endpoint resolve_udp(const std::string &host, const std::string &port)
{
	udp::resolver resolver(*game().io_service);
	const auto results = resolver.resolve(udp::v4(), host, port, udp::resolver::address_configured);
	return *results.begin();
}

// A peer whose copy has gone makes the system answer datagrams sent to it
// with "connection refused", on a later send or receive of the socket.
// That is no failure of this copy: the lock-step wait notices the silence
// and ends the game in order.
bool peer_gone(const boost::system::error_code &error)
{
	return error == boost::asio::error::connection_refused;
}

// A refusal counts as sent, because the peer's silence is dealt with elsewhere; other errors
// throw.
void send_datagram(const std::vector<char> &buf, const udp::endpoint &to)
{
	boost::system::error_code error;
	game().udp_socket->send_to(boost::asio::buffer(buf), to, 0, error);
	if(error && !peer_gone(error)) {
		throw boost::system::system_error(error, "send_to");
	}
}

// One waiting datagram, with its sender; empty for a refusal of the system.
std::vector<char> receive_datagram(udp::endpoint *from, size_t max_bytes)
{
	std::vector<char> buf(max_bytes);
	boost::system::error_code error;
	const size_t n = game().udp_socket->receive_from(boost::asio::buffer(buf), *from, 0, error);
	if(error) {
		if(!peer_gone(error)) {
			throw boost::system::system_error(error, "receive_from");
		}
		return {};
	}
	// A datagram without content also gives an empty vector, so callers must test for emptiness
	// before they read the first byte.
	buf.resize(n);
	return buf;
}

bool tcp_data_waiting()
{
	network_game &g = game();
	boost::asio::socket_base::bytes_readable command(true);
	g.tcp_socket->io_control(command);
	return command.get() != 0;
}

// Whether a datagram of that slot may be believed: it names a peer's slot
// and comes from the address recorded for it.
bool from_peer(int slot, const udp::endpoint &sender)
{
	// The range is tested before the index is used. The sender must match in address and port,
	// which works behind address translation because confirm_peers records where each peer's
	// datagrams really come from. When relaying, all peers share the server's endpoint and this
	// test alone can't tell them apart.
	const network_game &g = game();
	if(slot < 0 || slot >= static_cast<int>(g.peers.size()) || slot == g.local_slot || !g.peers[slot].endpoint) {
		return false;
	}
	return sender == *g.peers[slot].endpoint;
}

// The caller must provide at least four readable bytes.
bool same_id(const char *bytes, const peer &p)
{
	return p.id_known && std::memcmp(bytes, p.id.data(), 4) == 0;
}

void read_player_id()
{
	network_game &g = game();
	// A blocking read could wait for ever, so the socket is polled every 5 ms until the deadline
	// and set back to blocking for the later reads and writes.
	g.tcp_socket->non_blocking(true);
	const int deadline = ticks() + g.wait_limit_ms;
	size_t n = 0;
	for(;;) {
		boost::system::error_code error;
		n = g.tcp_socket->read_some(boost::asio::buffer(g.id.data(), g.id.size()), error);
		if(error == boost::asio::error::would_block) {
			if(ticks() >= deadline) {
				fail("ERROR READING INITIAL RESPONSE: no id from the server in " + std::to_string(g.wait_limit_ms) +
				     " ms");
			}
			sleep_ms(5);
			continue;
		}
		if(error) {
			fail("ERROR READING INITIAL RESPONSE");
		}
		break;
	}
	g.tcp_socket->non_blocking(false);
	if(n != 4) {
		fail("INITIAL RESPONSE HAS THE WRONG SIZE: " + std::to_string(n));
	}
	std::cerr << "ID: " << id_as_number(g.id) << "\n";
}

// The confirmations: every slot confirmed, then 50 more passes so that the
// last peers hear from this copy too; at most 1000 passes.
void confirm_peers(int nslots)
{
	network_game &g = game();
	// The local slot counts as confirmed from the start, so the set is complete when its size
	// reaches nslots.
	std::set<int> confirmed{g.local_slot};
	int done_pass = 1000;
	std::vector<char> buf;
	for(int pass = 0;; ++pass) {
		const bool all = static_cast<int>(confirmed.size()) >= nslots;
		if(!all && pass == 1000) {
			fail("COULD NOT CONFIRM NETWORK CONNECTION TO ALL PEERS");
		}
		// If the last slot is confirmed in pass 20, done_pass becomes 20 and the function returns
		// at the start of pass 70.
		if(all && pass > done_pass + 49) {
			return;
		}
		for(int s = 0; s < nslots; ++s) {
			// The letter tells the peer whether it has been heard: 'A' while it has not, 'a'
			// afterwards. For the local slot nothing is sent, but buf is still filled.
			send_confirm(s, buf, confirmed.count(s) != 0);
		}
		while(udp_packet_waiting()) {
			udp::endpoint sender;
			const std::vector<char> got = receive_datagram(&sender, 4096);
			if(got.size() != 6 || (got[0] != 'A' && got[0] != 'a')) {
				continue;
			}
			// The signed type turns a byte above 127 negative on every platform, for example 200
			// into -56, so the range test below refuses it before it becomes an index.
			const int s = static_cast<signed char>(got[5]);
			if(s < 0 || s >= nslots || s == g.local_slot) {
				std::cerr << "DROPPED CONFIRMATION FOR SLOT " << s << "\n";
				continue;
			}
			peer &p = g.peers[s];
			if(p.endpoint->port() != sender.port()) {
				std::cerr << "REASSIGNING PORT " << sender.port() << " TO " << p.endpoint->port() << "\n";
			}
			// The address the datagram came from replaces the listed one, since a router may have
			// changed the port. When relaying, the endpoint must stay the server's.
			if(!preferences::relay_through_server()) {
				*p.endpoint = sender;
			}
			std::memcpy(p.id.data(), got.data() + 1, 4);
			p.id_known = true;
			confirmed.insert(s);
			if(static_cast<int>(confirmed.size()) >= nslots) {
				// Later confirmations get here again; the minimum keeps the first complete pass,
				// or the wait would start over each time.
				done_pass = std::min(done_pass, pass);
			}
			std::cerr << "CONFIRMED PLAYER: " << s << "/ " << g.local_slot << "\n";
		}
		// First in pass 200, then every 100 passes, which is about once a second with the 10 ms
		// sleep.
		if(preferences::multiplayer_port_scan() && pass > 100 && pass % 100 == 0) {
			for(int s = 0; s < nslots; ++s) {
				if(s == g.local_slot || confirmed.count(s)) {
					continue;
				}
				std::cerr << "PORTSCANNING FOR PORTS...\n";
				const int port = g.peers[s].endpoint->port();
				// A listed port of 40000 has 39995 to 40099 tried; the limits keep the range
				// within 1025 to 65535.
				for(int p = std::max(1025, port - 5); p <= std::min(65535, port + 99); ++p) {
					// buf holds the last confirmation built above. Its id and slot name this copy,
					// whichever peer it was built for.
					send_datagram(buf, udp::endpoint(g.peers[s].endpoint->address(), p));
				}
			}
		}
		sleep_ms(10);
	}
}

// This copy may have left confirm_peers while a peer is still waiting to hear from it. Only 'A' is
// answered, and with 'a', so two copies can't go on answering each other.
void answer_confirmation(const std::vector<char> &got, const udp::endpoint &sender)
{
	if(got.size() == 6 && got[0] == 'A' && from_peer(static_cast<signed char>(got[5]), sender)) {
		std::vector<char> buf;
		send_confirm(static_cast<signed char>(got[5]), buf, true);
	}
}

// Slot 0: pings every other slot for a second, measures the round trips,
// picks the delay and tells each follower when to start.
void advise_start(int nslots)
{
	network_game &g = game();
	const int deadline = ticks() + 1000;
	int delay = 0, sequence = 0, last_ping = -1;
	struct sent_ping {
		int when;
		int slot;
	};
	std::map<int, sent_ping> sent;
	// A follower replaces the id in its echo but keeps the text, so the text identifies the ping.
	// The sequence number in it makes each text unique.
	std::map<std::string, int> sequence_of_text;
	std::vector<int> echoes(nslots), total_ms(nslots);
	// Mean round trip of a slot in milliseconds, 0 until its first echo.
	const auto mean = [&](int s) { return echoes[s] ? total_ms[s] / echoes[s] : 0; };
	while(ticks() < deadline) {
		const int now = ticks();
		const int remaining = deadline - now;
		// The first half second collects round trips, then the slowest peer decides: a mean of 120
		// ms gives 120 / 40 + 2 = 5. Without any echo the delay stays 0 and the choice is tried
		// again in the next pass.
		if(remaining <= 499 && delay == 0) {
			for(int s = 1; s < nslots; ++s) {
				if(echoes[s]) {
					delay = std::max(delay, mean(s) / 40 + 2);
				}
			}
			delay = std::min<int>(delay, MAX_DELAY);
			if(delay != 0) {
				std::cerr << "SET DELAY TO " << delay << "\n";
				controls::set_delay(delay);
			}
		}
		if(last_ping < 0 || now > last_ping + 9) {
			for(int s = 1; s < nslots; ++s) {
				// Half the round trip stands for the time the ping travels. With 600 ms remaining
				// and a mean of 80, the follower is told 560, so both sides aim at the same
				// moment.
				int half = mean(s) / 2;
				int start_in = remaining - half;
				if(start_in < 0) {
					start_in = 0;
					half = remaining;
				}
				std::cerr << "SENDING ADVISORY TO START IN " << remaining << " - " << half << "\n";
				const std::string text =
				    std::to_string(sequence) + " " + std::to_string(start_in) + " " + std::to_string(delay);
				std::vector<char> ping{'P', g.id[0], g.id[1], g.id[2], g.id[3]};
				ping.insert(ping.end(), text.begin(), text.end());
				send_datagram(ping, *g.peers[s].endpoint);
				sent[sequence] = sent_ping{now, s};
				sequence_of_text[text] = sequence;
				++sequence;
			}
			last_ping = now;
		}
		bool any = false;
		while(udp_packet_waiting()) {
			any = true;
			udp::endpoint sender;
			const std::vector<char> got = receive_datagram(&sender, 1024);
			if(got.size() > 5 && got[0] == 'P') {
				const auto found = sequence_of_text.find(std::string(got.begin() + 5, got.end()));
				if(found == sequence_of_text.end()) {
					std::cerr << "UNRECOGNIZED PING: " << std::string(got.begin() + 5, got.end()) << "\n";
					continue;
				}
				const sent_ping &p = sent[found->second];
				// An echo counts only when it comes from the slot that was pinged, or it would
				// distort another peer's mean.
				if(!from_peer(p.slot, sender)) {
					continue;
				}
				++echoes[p.slot];
				total_ms[p.slot] += now - p.when;
				std::cerr << "RECEIVED PING FROM " << p.slot << " IN " << now - p.when << " AVG LATENCY "
				          << mean(p.slot) << "\n";
			} else {
				answer_confirmation(got, sender);
			}
		}
		if(!any) {
			sleep_ms(1);
		}
	}
}

// Every other slot: echoes the first slot's pings and starts at the mean
// of its last five estimates of the first slot's start.
void follow_start()
{
	network_game &g = game();
	std::vector<int> estimates;
	// Applies only while no ping has arrived; once there is an estimate, that decides when to
	// return.
	const int give_up = ticks() + g.wait_limit_ms;
	for(;;) {
		if(udp_packet_waiting()) {
			udp::endpoint sender;
			std::vector<char> got = receive_datagram(&sender, 1024);
			if(got.empty()) {
				continue;
			}
			std::cerr << "GOT MESSAGE: " << got[0] << "\n";
			if(got.size() > 5 && got[0] == 'P') {
				if(!from_peer(0, sender)) {
					continue;
				}
				ping_fields ping;
				const std::string text(got.begin() + 5, got.end());
				if(!parse_ping(text, &ping)) {
					fail("BAD PING: " + text);
				}
				// Only the id is replaced. The text must go back unchanged, because the first slot
				// looks the ping up by it.
				std::memcpy(got.data() + 1, g.id.data(), 4);
				estimates.push_back(ticks() + ping.start_in);
				// Dropping the oldest favours later pings, whose start times rest on more measured
				// round trips.
				if(estimates.size() > 5) {
					estimates.erase(estimates.begin());
				}
				if(ping.delay != 0) {
					std::cerr << "SET DELAY TO " << ping.delay << "\n";
					controls::set_delay(ping.delay);
				}
				send_datagram(got, *g.peers[0].endpoint);
			} else {
				answer_confirmation(got, sender);
			}
			continue;
		}
		if(!estimates.empty()) {
			// Five tick counts added as int could overflow. Estimates of 5000, 5004 and 5002 give
			// a start at tick 5002.
			long long sum = 0;
			for(const int e : estimates) {
				sum += e;
			}
			if(ticks() >= sum / static_cast<long long>(estimates.size())) {
				return;
			}
		} else if(ticks() >= give_up) {
			fail("NO START TIME FROM THE FIRST PLAYER IN " + std::to_string(g.wait_limit_ms) + " ms");
		}
		sleep_ms(1);
	}
}
} // namespace

// Without activation there is no I/O context, and setup_networked_game stops at its assertion.
manager::manager(bool activate)
{
	if(activate) {
		game().io_service = std::make_shared<boost::asio::io_context>();
	}
}

// Ends the session even if this manager was built inactive. The receive hook goes first, and the
// sockets go before the context they use. Ports and wait limit are kept for the next session.
manager::~manager()
{
	network_game &g = game();
	input_services::instance().receive_controls = nullptr;
	g.server_endpoint.reset();
	g.tcp_socket.reset();
	g.udp_socket.reset();
	g.io_service.reset();
	g.local_slot = 0;
}

void set_server_ports(int tcp_port, int udp_port)
{
	game().tcp_port = tcp_port;
	game().udp_port = udp_port;
}

void set_wait_limit_ms(int ms)
{
	game().wait_limit_ms = ms;
}

// 0 until sync_start_time has read the list, and again once a manager is destroyed.
int slot()
{
	return game().local_slot;
}

void setup_networked_game(const std::string &server)
{
	network_game &g = game();
	ASSERT_MSG(g.io_service, "setup_networked_game needs an activated multiplayer::manager");
	tcp::resolver resolver(*g.io_service);
	boost::system::error_code error;
	const auto addresses =
	    resolver.resolve(server, std::to_string(g.tcp_port), tcp::resolver::address_configured, error);
	bool connected = false;
	if(!error) {
		for(const auto &address : addresses) {
			// Each address gets a new socket, so a failed connect leaves nothing behind for the
			// next try.
			g.tcp_socket = std::make_shared<tcp::socket>(*g.io_service);
			g.tcp_socket->connect(address.endpoint(), error);
			if(!error) {
				connected = true;
				break;
			}
		}
	}
	if(!connected) {
		// sync_start_time takes a non-null socket for a connection, so a failed one must not
		// remain.
		g.tcp_socket.reset();
		fail("NETWORK ERROR: Can't connect to host: " + server);
	}
	// The server speaks first: its id is awaited before the greeting is sent.
	read_player_id();
	g.server_endpoint = std::make_shared<udp::endpoint>(resolve_udp(server, std::to_string(g.udp_port)));
	g.udp_socket = std::make_shared<udp::socket>(*g.io_service);
	g.udp_socket->open(udp::v4());
	boost::asio::write(*g.tcp_socket, boost::asio::buffer("greetings!", 10), error);
	if(error) {
		fail("NETWORK ERROR: Could not send data");
	}
}

// Accepts only the exact form: "START 2", then "SLOT" and "host 4000" on lines of their own, gives
// a local entry and a remote one, in slot order. Each line must end in a newline and nothing may
// follow the last.
std::vector<start_entry> parse_start_list(const std::string &answer, int nslots)
{
	// Throws through fail, so the code after a call to it runs only for good input.
	const auto bad = [&answer]() { fail("ERROR PARSING RESPONSE: " + answer); };
	if(answer.compare(0, 6, "START ") != 0) {
		bad();
	}
	size_t at = 6;
	int n = 0;
	const size_t digits = at;
	// At most three digits are read, so n can't overflow; a fourth one fails the newline test
	// below.
	while(at < answer.size() && answer[at] >= '0' && answer[at] <= '9' && at - digits < 3) {
		n = n * 10 + (answer[at++] - '0');
	}
	if(at == digits || at >= answer.size() || answer[at] != '\n' || n != nslots) {
		bad();
	}
	++at;
	std::vector<start_entry> entries;
	int local = 0;
	for(int i = 0; i < n; ++i) {
		const size_t end = answer.find('\n', at);
		if(end == std::string::npos) {
			bad();
		}
		const std::string line = answer.substr(at, end - at);
		at = end + 1;
		if(line == "SLOT") {
			entries.push_back(start_entry{true, "", ""});
			++local;
			continue;
		}
		const size_t blank = line.find(' ');
		// Refuses a line with no blank, no host before it or no port after it.
		if(blank == std::string::npos || blank == 0 || blank + 1 == line.size()) {
			bad();
		}
		entries.push_back(start_entry{false, line.substr(0, blank), line.substr(blank + 1)});
	}
	// Exactly one line may be local, since it decides this copy's slot.
	if(local != 1 || at != answer.size()) {
		bad();
	}
	return entries;
}

bool parse_ping(const std::string &text, ping_fields *out)
{
	std::istringstream s(text);
	ping_fields p{};
	char rest = 0;
	// Reading one more character catches leftovers: "12 480 3" passes, "12 480 3x" does not. On
	// failure *out is left untouched.
	if(!(s >> p.sequence >> p.start_in >> p.delay) || (s >> rest)) {
		return false;
	}
	if(p.start_in < 0 || p.start_in > 10000 || p.delay < 0 || p.delay > MAX_DELAY) {
		return false;
	}
	*out = p;
	return true;
}

// Without a server connection it returns at once. Otherwise step runs in each round of the wait
// for the other players, sets its pace, and ends the game by returning false.
void sync_start_time(const std::string &level_id, int nslots, const std::function<bool()> &step)
{
	network_game &g = game();
	if(!g.tcp_socket) {
		return;
	}
	// The UDP socket was opened without a port, and the system assigns one at the first send. This
	// must therefore come before the port is read for the READY message.
	send_datagram(std::vector<char>{'.'}, *g.server_endpoint);
	const std::string local_address = g.tcp_socket->local_endpoint().address().to_string();
	const int udp_port = g.udp_socket->local_endpoint().port();
	std::cerr << "LOCAL ENDPOINT: " << local_address << ":" << udp_port << "\n";
	const std::string ready =
	    "READY/" + level_id + "/" + std::to_string(nslots) + "/" + local_address + " " + std::to_string(udp_port);
	boost::system::error_code error;
	boost::asio::write(*g.tcp_socket, boost::asio::buffer(ready), error);
	if(error) {
		fail("ERROR WRITING TO SOCKET");
	}
	while(!tcp_data_waiting()) {
		if(!step()) {
			fail("quitting game...");
		}
		std::vector<char> keep_alive{'Z', g.id[0], g.id[1], g.id[2], g.id[3]};
		send_datagram(keep_alive, *g.server_endpoint);
	}
	char answer[1024];
	const size_t n = g.tcp_socket->read_some(boost::asio::buffer(answer), error);
	if(error) {
		fail("ERROR READING FROM SOCKET");
	}
	const std::string text(answer, n);
	if(text.compare(0, 5, "START") != 0) {
		fail("UNEXPECTED RESPONSE: '" + text + "'");
	}
	// Peers of an earlier game must go, because entries are appended and their index is the slot.
	g.peers.clear();
	const std::vector<start_entry> entries = parse_start_list(text, nslots);
	for(size_t i = 0; i < entries.size(); ++i) {
		peer p;
		if(entries[i].local) {
			g.local_slot = static_cast<int>(i);
			std::cerr << "SLOT: " << i << "\n";
		} else {
			std::cerr << "SLOT " << i << " = " << entries[i].host << " " << entries[i].port << "\n";
			p.endpoint = std::make_shared<udp::endpoint>(resolve_udp(entries[i].host, entries[i].port));
			// Every peer then has the server's endpoint, and its datagrams are told apart by slot
			// byte and id.
			if(preferences::relay_through_server()) {
				*p.endpoint = *g.server_endpoint;
			}
		}
		g.peers.push_back(p);
	}
	confirm_peers(nslots);
	// The value that stays if the handshake below settles on no other delay.
	controls::set_delay(3);
	std::cerr << "HANDSHAKING...\n";
	if(g.local_slot == 0) {
		advise_start(nslots);
	} else {
		follow_start();
	}
	for(peer &p : g.peers) {
		// Silence is counted from the start of play; otherwise the time spent on the handshake
		// could already exceed the limit.
		p.last_heard = ticks();
	}
	input_services::instance().receive_controls = [] { receive(); };
	// All copies start from the same seed, so that equal controls lead to equal random numbers in
	// lock-step.
	rng_set_seed(0);
}

void send_confirm(int target, std::vector<char> &buf, bool confirmed)
{
	const network_game &g = game();
	// Filled before the target is tested, so the caller gets a usable datagram even when nothing
	// is sent.
	buf = {confirmed ? 'a' : 'A', g.id[0], g.id[1], g.id[2], g.id[3], static_cast<char>(g.local_slot)};
	if(target < 0 || target == g.local_slot || target >= static_cast<int>(g.peers.size())) {
		return;
	}
	std::cerr << "SENDING CONFIRM TO " << g.peers[target].endpoint->port() << ": " << target << "\n";
	send_datagram(buf, *g.peers[target].endpoint);
}

bool udp_packet_waiting()
{
	const network_game &g = game();
	if(!g.udp_socket) {
		return false;
	}
	boost::asio::socket_base::bytes_readable command(true);
	g.udp_socket->io_control(command);
	return command.get() != 0;
}

void receive()
{
	network_game &g = game();
	while(udp_packet_waiting()) {
		udp::endpoint sender;
		const std::vector<char> got = receive_datagram(&sender, 4096);
		if(got.empty() || got[0] != 'C') {
			continue;
		}
		if(got.size() < 5) {
			std::cerr << "UDP PACKET TOO SHORT: " << got.size() << "\n";
			continue;
		}
		if(got.size() > 5) {
			// The slot byte leads the control packet: the datagram must come
			// from that slot's peer, with its id.
			const int s = static_cast<signed char>(got[5]);
			// from_peer comes first because it also checks that s is a valid index for g.peers.
			if(!from_peer(s, sender) || !same_id(got.data() + 1, g.peers[s])) {
				std::cerr << "DROPPED CONTROL DATAGRAM FROM " << sender << " FOR SLOT " << s << "\n";
				continue;
			}
			g.peers[s].last_heard = ticks();
		}
		// The letter and the four id bytes are left off, so the control packet begins with its
		// slot byte.
		controls::read_control_packet(got.data() + 5, got.size() - 5);
	}
}

// Sends this copy's controls to each peer and then takes in what has arrived. It does nothing in a
// game without a network or with one player.
void send_and_receive()
{
	const network_game &g = game();
	if(!g.udp_socket || controls::num_players() == 1) {
		return;
	}
	std::vector<char> datagram{'C', g.id[0], g.id[1], g.id[2], g.id[3]};
	controls::write_control_packet(datagram);
	for(int s = 0; s < static_cast<int>(g.peers.size()); ++s) {
		if(s != g.local_slot && g.peers[s].endpoint) {
			send_datagram(datagram, *g.peers[s].endpoint);
		}
	}
	// Must precede the silence check: after a long stall of this copy, datagrams already waiting
	// renew last_heard, and only peers that are really silent are waited for.
	receive();
	for(int s = 0; s < static_cast<int>(g.peers.size()); ++s) {
		if(s != g.local_slot && g.peers[s].endpoint && ticks() - g.peers[s].last_heard > PEER_SILENCE_MS) {
			std::cerr << "NOTHING FROM SLOT " << s << " FOR " << PEER_SILENCE_MS << " ms\n";
			controls::wait_for_remote_player(s);
		}
	}
}
} // namespace multiplayer

// Tries UDP hole punching through the rendezvous host ("--host", else this
// machine): says hello, then for each answer sends "peer" once a second for
// ten seconds to every peer named so far ("host port" answers). It runs
// after the video has started and the game's data has loaded.
VIDEO_UTILITY(hole_punch_test)
{
	using boost::asio::ip::udp;
	boost::asio::io_context io_service;
	const std::string host = args.empty() ? "127.0.0.1" : args[0];
	udp::resolver resolver(io_service);
	const udp::endpoint server =
	    *resolver
	         .resolve(udp::v4(), host, std::to_string(service_ports::RENDEZVOUS_UDP), udp::resolver::address_configured)
	         .begin();
	udp::socket socket(io_service);
	socket.open(udp::v4());
	// Six bytes: the five letters and the terminating zero. "peer" is sent with its zero in the
	// same way.
	socket.send_to(boost::asio::buffer("hello", 6), server);
	std::vector<std::pair<std::string, std::string>> peers;
	for(;;) {
		char buf[1024];
		udp::endpoint from;
		const size_t n = socket.receive_from(boost::asio::buffer(buf), from);
		// Stops at a zero byte or after n bytes, so an answer without a terminator is not read
		// past its end.
		const std::string text(buf, strnlen(buf, n));
		std::cerr << "RECEIVED {{{" << text << "}}}\n";
		const size_t blank = text.find(' ');
		if(blank != std::string::npos) {
			peers.emplace_back(text.substr(0, blank), text.substr(blank + 1));
		}
		// An answer without a blank adds no peer but still starts a round. Answers that arrive
		// during these ten seconds wait in the socket.
		for(int i = 0; i < 10; ++i) {
			for(const auto &p : peers) {
				std::cerr << "sending to " << p.first << " " << p.second << "\n";
				const udp::endpoint to =
				    *resolver.resolve(udp::v4(), p.first, p.second, udp::resolver::address_configured).begin();
				socket.send_to(boost::asio::buffer("peer", 5), to);
			}
			std::this_thread::sleep_for(std::chrono::seconds(1));
		}
	}
}
