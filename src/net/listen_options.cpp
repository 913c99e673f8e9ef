/*
 * Recognises a port or address option in a command line and takes its value from the word after
 * it.
 */
#include "net/listen_options.hpp"

#include <algorithm>

#include "core/service_ports.hpp"

namespace listen_options
{
reading read(const std::vector<std::string> &args, size_t &i, int &port, std::string *address,
             const std::vector<std::string> &port_names)
{
	reading result;
	const std::string &word = args[i];
	if(std::find(port_names.begin(), port_names.end(), word) != port_names.end()) {
		result.option = reading::port;
	} else if(address && word == "--listen-address") {
		result.option = reading::address;
	} else {
		return result;
	}
	result.has_value = i + 1 < args.size();
	if(!result.has_value) {
		return result;
	}
	// Pre-increment leaves the caller's index on the value: for "-p 8080" at 0 it becomes 1, so a
	// loop's own increment reaches the next option.
	const std::string &value = args[++i];
	if(result.option == reading::address) {
		*address = value;
	} else {
		result.port_ok = service_ports::parse_port(value, port);
	}
	return result;
}
} // namespace listen_options
