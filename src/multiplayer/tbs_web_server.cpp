/*
 * Hands each HTTP POST to the turn-based server with the session found in its cookie, and runs
 * that server as a command line utility. The web_server keeps a reference to the server and
 * registers itself there, so the server must outlive it. The utility reads its options, sets the
 * file watches, opens the port and then stays in the io_context's loop. A changed game file throws
 * out of its watch callback, which the loop answers by dropping the games and carrying on.
 */
#include "multiplayer/tbs_web_server.hpp"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include <boost/system/system_error.hpp>

#include "core/asserts.hpp"
#include "core/file_watcher.hpp"
#include "core/module.hpp"
#include "core/test_registry.hpp"
#include "multiplayer/tbs_game_type.hpp"

namespace tbs
{
web_server::web_server(server &serv, boost::asio::io_context &io_service, int port, const std::string &listen_address)
    : http::web_server(io_service, port, listen_address), server_(serv)
{
	// Runs only once the base class is constructed, so a failure to listen leaves the server
	// without a pointer to a half-built object.
	server_.set_web_server(this);
}

web_server::~web_server()
{
	server_.set_web_server(nullptr);
}

int session_from_cookie(const http::web_server::header_map &headers)
{
	const auto cookie = headers.find("cookie");
	if(cookie == headers.end()) {
		return -1;
	}
	// In "a=1; session=42" the key with its blank is found at 4, so the number starts at 4 + 1 + 8
	// = 13 and the result is 42. The blank keeps "xsession=42" from matching.
	const std::string &value = cookie->second;
	const char *const key = "session=";
	size_t start = value.find(std::string(" ") + key);
	if(start != std::string::npos) {
		start += 1 + std::string(key).size();
	} else if(value.compare(0, std::string(key).size(), key) == 0) {
		start = std::string(key).size();
	} else {
		return -1;
	}
	return static_cast<int>(std::strtol(value.c_str() + start, nullptr, 10));
}

void web_server::handle_post(socket_ptr socket, variant doc, const header_map &headers)
{
	int session_id = session_from_cookie(headers);
	const variant debug_session = doc["debug_session"];
	if(debug_session.is_bool()) {
		session_id = debug_session.as_bool() ? 1 : 0;
	}
	server_.handle_message(socket, session_id, doc);
}

void web_server::handle_get(socket_ptr socket, const std::string &, const argument_map &)
{
	std::cerr << "UNSUPPORTED GET REQUEST\n";
	disconnect(socket);
}
} // namespace tbs

namespace
{
const int DEFAULT_PORT = 23456;

struct tbs_server_options {
	int port = DEFAULT_PORT;
	std::string listen_address = "127.0.0.1";
};

tbs_server_options read_options(const std::vector<std::string> &args)
{
	tbs_server_options options;
	// The bound leaves a value after every word examined, so an option that ends the line without
	// one is ignored. Unknown words are skipped, and a repeated option takes its last value.
	for(size_t i = 0; i + 1 < args.size(); ++i) {
		const std::string &word = args[i];
		if(word == "--port" || word == "--listen-port") {
			// Text that is no number becomes 0 here, which the range check then refuses.
			options.port = std::atoi(args[++i].c_str());
			ASSERT_MSG(options.port >= 1 && options.port <= 65535, "tbs_server(): Port must lie in the range 1-65535.");
		} else if(word == "--listen-address") {
			options.listen_address = args[++i];
		}
	}
	return options;
}

// Game type files that change drop the running games: the next pass of the
// service starts with the new rules.
void watch_game_files()
{
	for(const char *dir : {"data/tbs", "data/tbs_test"}) {
		std::vector<std::string> files;
		module::get_files_in_dir(dir, &files, nullptr, 1);
		for(const std::string &name : files) {
			if(name.size() <= 4 || name.compare(name.size() - 4, 4, ".cfg") != 0) {
				continue;
			}
			const std::string path = module::map_file(std::string(dir) + "/" + name);
			std::cerr << "NOTIFY ON: " << path << "\n";
			sys::watch_file(path, [] {
				std::cerr << "code modified\n";
				tbs::reload_game_types();
				throw tbs::code_modified_exception();
			});
		}
	}
}
} // namespace

// Runs the turn-based server until the process is stopped: "--port N" (or
// "--listen-port N"), "--listen-address A" (loopback by default).
UTILITY(tbs_server)
{
	const assert_recover_scope recover;
	const tbs_server_options options = read_options(args);
	const sys::filesystem_manager watcher;
	watch_game_files();

	boost::asio::io_context io_service;
	std::cerr << "tbs_server(): Listening on port " << options.port << "\n";
	tbs::server serv(io_service);
	// Declared after serv and so destroyed before it: the destructor of web still calls into the
	// server.
	std::unique_ptr<tbs::web_server> web;
	try {
		web.reset(new tbs::web_server(serv, io_service, options.port, options.listen_address));
	} catch(const boost::system::system_error &e) {
		ASSERT_MSG(false, "tbs_server(): cannot listen on ", options.listen_address, " port ", options.port, ": ",
		           e.what());
	}
	for(;;) {
		try {
			// An exception thrown by a handler leaves run() and arrives here, with serv and web
			// still in place.
			io_service.run();
		} catch(const tbs::code_modified_exception &) {
			serv.clear_games();
			io_service.restart();
		}
	}
}
