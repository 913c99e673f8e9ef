#pragma once
// The one table of the TCP ports on which the engine's servers listen and at
// which its clients look for them by default. Each server's utility and each
// client default reads its number here, so that a server and its clients
// never drift apart and no two servers share a port.

#include <string>

namespace service_ports
{
// A port as the servers' and utilities' options give it: one to five
// decimal digits naming 1 to 65535. False, with port untouched, otherwise.
inline bool parse_port(const std::string &text, int &port)
{
	if(text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
		return false;
	}
	const int value = std::stoi(text);
	if(value < 1 || value > 65535) {
		return false;
	}
	port = value;
	return true;
}

// The module server: module listing, packages, icons and ratings.
constexpr int MODULE_SERVER = 23456;
// The turn-based server and its web front end; also the default of "--server".
constexpr int TBS_SERVER = 23457;
// The statistics server: uploads, table definitions and queries.
constexpr int STATS_SERVER = 5000;
// The rendezvous server of lock-step games (outside the engine): ids and
// the start list over TCP, public addresses over UDP.
constexpr int RENDEZVOUS_TCP = 17002;
constexpr int RENDEZVOUS_UDP = 17001;
} // namespace service_ports
