#pragma once
// The options that tell a server where to listen and a module utility where
// to connect: "-p N" or "--port N", and "--listen-address A". The servers
// and the utilities read them here; each says in its own words what is
// wrong with them.

#include <string>
#include <vector>

namespace listen_options
{
// What the word at a command line's position was.
struct reading {
	enum option_kind { none, port, address };
	// Which of the options it names; none leaves the position alone.
	option_kind option = none;
	// False when the option is the last word: the position stays on it.
	// Otherwise the position moves onto the value.
	bool has_value = false;
	// False when a port option's value names no port from 1 to 65535; the
	// port stays as it was.
	bool port_ok = true;
};

// Reads the option at args[i] into port or *address; a null address means
// the command line has no "--listen-address". port_names are the names of
// the port option.
reading read(const std::vector<std::string> &args, size_t &i, int &port, std::string *address,
             const std::vector<std::string> &port_names = {"-p", "--port"});
} // namespace listen_options
