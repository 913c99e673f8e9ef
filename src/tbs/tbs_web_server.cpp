#include "tbs/tbs_web_server.hpp"

#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <boost/system/system_error.hpp>

#include "core/asserts.hpp"
#include "core/file_watcher.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/reference_counted_object.hpp"
#include "core/service_ports.hpp"
#include "core/test_registry.hpp"
#include "net/listen_options.hpp"
#include "tbs/tbs_bot.hpp"
#include "tbs/tbs_game_type.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/variant_map_type.hpp"

namespace tbs
{
namespace
{
const char *const NO_NEW_DATA = "{ \"new_data\": false }";

// The monitor's state, shared by every use in the process. Its replies may
// be read by a page of any origin: they hold what the bots published, and
// nothing a session owns.
struct monitor_state {
	web_server *instance = nullptr;
	int state_id = 0;
	std::string message = NO_NEW_DATA;
	std::vector<http::web_server::socket_ptr> waiting;
};

monitor_state &monitor()
{
	static monitor_state state;
	return state;
}

// The monitor's files: the only files the server hands out.
struct static_file {
	const char *url;
	const char *path;
	const char *type;
};
const static_file STATIC_FILES[] = {
    {"/tbs_monitor.html", "data/tbs/tbs_monitor.html", "text/html"},
    {"/tbs_monitor.js", "data/tbs/tbs_monitor.js", "text/javascript"},
};
} // namespace

web_server::web_server(server &serv, boost::asio::io_context &io_service, int port, const std::string &listen_address)
    : http::web_server(io_service, port, listen_address), server_(serv), timer_(io_service)
{
	server_.set_web_server(this);
	monitor().instance = this;
	arm_timer();
}

web_server::~web_server()
{
	monitor().instance = nullptr;
	monitor().waiting.clear();
	server_.set_web_server(nullptr);
}

int session_from_cookie(const http::web_server::header_map &headers)
{
	const auto cookie = headers.find("cookie");
	if(cookie == headers.end()) {
		return -1;
	}
	const std::string &value = cookie->second;
	const std::string key = "session=";
	size_t start = value.find(" " + key);
	if(start != std::string::npos) {
		start += 1 + key.size();
	} else if(value.compare(0, key.size(), key) == 0) {
		start = key.size();
	} else {
		return -1;
	}
	return static_cast<int>(std::strtol(value.c_str() + start, nullptr, 10));
}

void web_server::handle_post(socket_ptr socket, variant doc, const header_map &headers)
{
	if(!doc.is_map()) {
		const std::string why =
		    "a turn-based request is a map with a \"type\", not a " + variant_type_to_string(doc.type());
		std::cerr << "BAD REQUEST: " << why << "\n";
		send_error(socket, "400 Bad Request", why, true);
		return;
	}
	int session_id = session_from_cookie(headers);
	const variant debug_session = doc["debug_session"];
	if(debug_session.is_bool() && debug_sessions_ && from_this_machine(socket)) {
		session_id = debug_session.as_bool() ? 1 : 0;
	}
	server_.handle_message(socket, session_id, doc);
}

void web_server::handle_get(socket_ptr socket, const std::string &url, const argument_map &args)
{
	monitor_state &state = monitor();
	const auto poll = args.find("state");
	if(url == "/tbs_monitor" && poll != args.end()) {
		if(std::strtol(poll->second.c_str(), nullptr, 10) == state.state_id) {
			state.waiting.push_back(socket);
			return;
		}
		std::cerr << "send debug msg: " << state.message << "\n";
		send_msg(socket, "text/json", state.message, ALLOW_ANY_ORIGIN_HEADER);
		return;
	}
	for(const static_file &file : STATIC_FILES) {
		if(url == file.url) {
			send_msg(socket, file.type, sys::read_file(file.path), ALLOW_ANY_ORIGIN_HEADER);
			return;
		}
	}
	std::cerr << "UNSUPPORTED GET REQUEST\n";
	send_404(socket);
}

void web_server::set_debug_state(const variant &doc)
{
	monitor_state &state = monitor();
	state.state_id = std::rand();
	variant_map_type m;
	m[variant("info")] = doc;
	m[variant("state")] = variant(state.state_id);
	m[variant("new_data")] = variant(1);
	state.message = variant(std::move(m)).write_json(true);
	if(!state.instance) {
		state.waiting.clear();
		return;
	}
	for(const socket_ptr &socket : state.waiting) {
		state.instance->send_msg(socket, "text/json", state.message, ALLOW_ANY_ORIGIN_HEADER);
	}
	state.waiting.clear();
}

void web_server::arm_timer()
{
	timer_.expires_after(std::chrono::seconds(1));
	timer_.async_wait([this](const boost::system::error_code &error) {
		if(error != boost::asio::error::operation_aborted) {
			heartbeat();
		}
	});
}

void web_server::heartbeat()
{
	monitor_state &state = monitor();
	for(const socket_ptr &socket : state.waiting) {
		send_msg(socket, "text/json", NO_NEW_DATA, ALLOW_ANY_ORIGIN_HEADER);
		std::cerr << "send no new data\n";
	}
	state.waiting.clear();
	arm_timer();
}
} // namespace tbs

namespace
{
struct tbs_server_options {
	int port = service_ports::TBS_SERVER;
	std::string listen_address = "127.0.0.1";
	std::vector<std::string> bots;
	bool debug = false;
	int finished_grace_s = tbs::server::DEFAULT_FINISHED_GRACE_S;
	int idle_timeout_s = tbs::server::DEFAULT_IDLE_TIMEOUT_S;
	int max_games = int(tbs::server::DEFAULT_MAX_GAMES);
	int max_games_per_client = int(tbs::server::DEFAULT_MAX_GAMES_PER_CLIENT);
	int unjoined_timeout_s = tbs::server::DEFAULT_UNJOINED_TIMEOUT_S;
};

// A count option's value: a whole number from 1 up.
int positive_value(const std::string &option, const std::string &value)
{
	char *end = nullptr;
	const long n = std::strtol(value.c_str(), &end, 10);
	ASSERT_MSG(!value.empty() && *end == '\0' && n >= 1 && n <= 1000000000L, "tbs_server(): ", option,
	           " needs a whole number from 1 up, not '", value, "'");
	return int(n);
}

tbs_server_options read_options(const std::vector<std::string> &args)
{
	tbs_server_options options;
	for(size_t i = 0; i < args.size(); ++i) {
		const std::string &word = args[i];
		const listen_options::reading listen =
		    listen_options::read(args, i, options.port, &options.listen_address, {"--port", "--listen-port"});
		ASSERT_MSG(listen.port_ok, "tbs_server(): Port must lie in the range 1-65535.");
		const bool has_value = i + 1 < args.size();
		if(listen.option != listen_options::reading::none) {
			// Read (a port or address as the last word is ignored).
		} else if(word == "--debug") {
			options.debug = true;
		} else if(!has_value) {
			continue;
		} else if(word == "--bot") {
			options.bots.push_back(args[++i]);
		} else if(word == "--finished-grace") {
			options.finished_grace_s = positive_value(word, args[++i]);
		} else if(word == "--idle-timeout") {
			options.idle_timeout_s = positive_value(word, args[++i]);
		} else if(word == "--max-games") {
			options.max_games = positive_value(word, args[++i]);
		} else if(word == "--max-games-per-client") {
			options.max_games_per_client = positive_value(word, args[++i]);
		} else if(word == "--unjoined-timeout") {
			options.unjoined_timeout_s = positive_value(word, args[++i]);
		}
	}
	return options;
}

// Game type and bot files that change drop the running games, and the bots
// start again: the next pass of the service runs the new code.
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

void publish_error(const std::string &text)
{
	variant_map_type state;
	state[variant("error")] = variant(text);
	tbs::web_server::set_debug_state(variant(std::move(state)));
}

// The bots of one pass, in the order named; the first that cannot be made
// ends the list, its failure shown on the monitor.
std::vector<tbs::bot_ptr> create_bots(boost::asio::io_context &service, const tbs_server_options &options)
{
	std::vector<tbs::bot_ptr> bots;
	const assert_recover_scope recover;
	for(const std::string &name : options.bots) {
		try {
			ASSERT_MSG(module::is_safe_module_path(name) && name.find('/') == std::string::npos,
			           "tbs_server(): not a bot name: ", name);
			const variant doc = json::parse_from_file("data/tbs_test/" + name + ".cfg");
			bots.emplace_back(new tbs::bot(service, "localhost", std::to_string(options.port), doc));
		} catch(const validation_failure_exception &e) {
			publish_error(e.msg);
			break;
		} catch(const json::parse_error &e) {
			publish_error(e.error_message());
			break;
		}
	}
	return bots;
}
} // namespace

// Runs the turn-based server until the process is stopped: "--port N" (or
// "--listen-port N"; 23457 by default), "--bot NAME" (a test bot from
// "data/tbs_test/NAME.cfg"; repeatable), "--listen-address A" (loopback by
// default), "--debug" (bodies from this machine may pick their session
// with "debug_session"), "--finished-grace S", "--idle-timeout S" and
// "--unjoined-timeout S" (how long finished, unpolled and unjoined games
// stay: 600, 3600 and 120 s by default), "--max-games N" (10000 by
// default) and "--max-games-per-client N" (the open games of one client
// address: 20 by default).
UTILITY(tbs_server)
{
	const assert_recover_scope recover;
	const tbs_server_options options = read_options(args);
	const sys::filesystem_manager watcher;
	watch_game_files();

	std::cerr << "MONITOR URL: http://localhost:" << options.port << "/tbs_monitor.html\n";
	boost::asio::io_context io_service;
	std::cerr << "tbs_server(): Listening on port " << options.port << "\n";
	tbs::server serv(io_service);
	serv.set_finished_grace_s(options.finished_grace_s);
	serv.set_idle_timeout_s(options.idle_timeout_s);
	serv.set_max_games(size_t(options.max_games));
	serv.set_max_games_per_client(size_t(options.max_games_per_client));
	serv.set_unjoined_timeout_s(options.unjoined_timeout_s);
	std::unique_ptr<tbs::web_server> web;
	try {
		web.reset(new tbs::web_server(serv, io_service, options.port, options.listen_address));
	} catch(const boost::system::system_error &e) {
		ASSERT_MSG(false, "tbs_server(): cannot listen on ", options.listen_address, " port ", options.port, ": ",
		           e.what());
	}
	web->set_debug_sessions(options.debug);

	// Bots of earlier passes are stopped, not dropped: a request of theirs
	// may still be in flight on the service.
	std::vector<tbs::bot_ptr> bots, retired;
	bool start_bots = true;
	for(;;) {
		if(start_bots) {
			for(const tbs::bot_ptr &b : bots) {
				b->stop();
				retired.push_back(b);
			}
			bots = create_bots(io_service, options);
			start_bots = false;
		}
		try {
			io_service.run();
		} catch(const tbs::code_modified_exception &) {
			serv.clear_games();
			start_bots = true;
		} catch(const validation_failure_exception &e) {
			// The message is written; the service runs on.
			std::cerr << "tbs_server(): a handler failed\n";
		}
		io_service.restart();
	}
}
