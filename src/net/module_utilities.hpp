#pragma once
// The module command-line utilities, for authors and operators working with
// a module server without starting the game:
//   list_modules [--server URL]                  prints the server's summary
//   publish_module [--server HOST] [-p PORT] ID  packs "modules/ID", uploads it
//   install_module [--server HOST] [-p PORT] ID  downloads ID into the
//                                                downloaded-modules folder
//   publish_module_stats [--server URL] ID       uploads the statistics table
//                                                definitions of "modules/ID"
// The first three talk to the module server (preferences::module_server_host
// and module_server_port by default), the last to the statistics server
// (preferences::stats_upload_host and stats_upload_port). A first upload
// answers a publisher token, kept for later uploads to the same server
// (net/held_tokens); it is never printed.
//
// Every id passes the one module id rule before it reaches a path or a
// request; every host and port is checked before it reaches a request.
// Each transfer waits at most TRANSFER_TIMEOUT_MS. Every failure (a bad
// argument, a transfer that failed, a refusal, a malformed reply) ends the
// utility with one line on standard error, "ERROR: " and what failed and
// why, with the server's control bytes escaped, and exit status 1; nothing
// says "COMPLETE" then.

#include <functional>
#include <string>
#include <vector>

namespace module_utilities
{
const int TRANSFER_TIMEOUT_MS = 30000;

struct server {
	std::string host, port;
};

// [scheme "://"] host [":" port] ["/" path] ["?" query]: the host and the
// port ("80" when none), checked.
server parse_server_url(const std::string &url);
// A host of letters, digits, '.', '-' and '_', and a port from 1 to 65535
// in decimal; otherwise an assertion "ILLEGAL SERVER: " names them.
void check_server(const server &s);

// What a utility's arguments ask for.
struct options {
	server to;
	std::string module_id;
};
options read_list_arguments(const std::vector<std::string> &args);
options read_publish_arguments(const std::vector<std::string> &args);
options read_install_arguments(const std::vector<std::string> &args);
options read_publish_stats_arguments(const std::vector<std::string> &args);

// One request, waited for: the reply body, or false with the error text.
// Progress goes to standard error.
struct transfer_result {
	bool ok;
	std::string text;
};
transfer_result transfer(const server &to, const std::string &method_path, const std::string &body,
                         int timeout_ms = TRANSFER_TIMEOUT_MS);

// The reply text fit to print: a "token" in it is shown as "(stored)".
std::string printable_reply(const std::string &reply);

// Runs a utility's work; a failure ends it as said above (it throws
// test::utility_failure with status 1 once the line is written).
void run_client_utility(const std::function<void()> &work);
} // namespace module_utilities
