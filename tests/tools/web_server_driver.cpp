// A test-only HTTP server on the engine's server base, for end-to-end runs
// with real clients (tests/e2e/web_server.sh).
//
//   web_server_driver PORT_FILE [--max-body=BYTES] [--idle-ms=MS] [--request-ms=MS] [--lifetime-s=S]
//
// Listens on 127.0.0.1 and a free port, which it writes to PORT_FILE once it
// accepts. GET /quit ends it; so does the end of its lifetime (120 s unless
// given), so a failed script never leaves it behind. Answers:
//   GET /echo?k=v...  "GET /echo k=v ..." as text
//   GET /throw        a handler that throws (the base answers 500)
//   GET anything else 404
//   POST              the body document, written back as JSON

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include <boost/asio/steady_timer.hpp>

#include "app/service_wiring.hpp"
#include "net/web_server.hpp"

namespace
{
class driver_server : public http::web_server
{
public:
	driver_server(boost::asio::io_context &io) : http::web_server(io, 0), io_(io) {}

	void handle_get(socket_ptr socket, const std::string &url, const argument_map &args) override
	{
		if(url == "/echo") {
			std::string text = "GET " + url;
			for(const auto &arg : args) {
				text += " " + arg.first + "=" + arg.second;
			}
			send_msg(socket, "text/plain", text + "\n", "");
		} else if(url == "/throw") {
			throw std::runtime_error("the driver's failing handler");
		} else if(url == "/quit") {
			send_msg(socket, "text/plain", "bye\n", "");
			io_.stop();
		} else {
			send_404(socket);
		}
	}

	void handle_post(socket_ptr socket, variant doc, const header_map &) override
	{
		send_msg(socket, "application/json", doc.write_json(false) + "\n", "");
	}

private:
	boost::asio::io_context &io_;
};

bool number_after(const std::string &arg, const std::string &prefix, long &value)
{
	if(arg.compare(0, prefix.size(), prefix) != 0) {
		return false;
	}
	char *end = nullptr;
	value = std::strtol(arg.c_str() + prefix.size(), &end, 10);
	return *end == '\0' && value > 0;
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	if(argc < 2) {
		std::cerr << "usage: web_server_driver PORT_FILE [--max-body=BYTES] [--idle-ms=MS] [--request-ms=MS] "
		             "[--lifetime-s=S]\n";
		return 2;
	}
	long max_body = 0, idle_ms = 0, request_ms = 0, lifetime_s = 120;
	for(int i = 2; i < argc; ++i) {
		const std::string arg = argv[i];
		if(!number_after(arg, "--max-body=", max_body) && !number_after(arg, "--idle-ms=", idle_ms) &&
		   !number_after(arg, "--request-ms=", request_ms) && !number_after(arg, "--lifetime-s=", lifetime_s)) {
			std::cerr << "unknown argument: " << arg << "\n";
			return 2;
		}
	}

	boost::asio::io_context io;
	driver_server server(io);
	if(max_body) {
		server.set_max_body_bytes(size_t(max_body));
	}
	if(idle_ms) {
		server.set_idle_timeout_ms(int(idle_ms));
	}
	if(request_ms) {
		server.set_request_time_limit_ms(int(request_ms));
	}
	boost::asio::steady_timer lifetime(io, std::chrono::seconds(lifetime_s));
	lifetime.async_wait([&io](const boost::system::error_code &error) {
		if(!error) {
			std::cerr << "LIFETIME OVER\n";
			io.stop();
		}
	});

	// Written whole, then renamed: the script never reads half a number.
	const std::string port_file = argv[1];
	{
		std::ofstream out(port_file + ".tmp");
		out << server.local_endpoint().port() << "\n";
	}
	std::rename((port_file + ".tmp").c_str(), port_file.c_str());
	io.run();
	return 0;
}
