#pragma once
// The turn-based server on HTTP: every POST is one message of the
// turn-based protocol, handed with the sender's session to the server, which
// answers it at once or later on the same connection. GETs serve the debug
// monitor: a page ("/tbs_monitor.html" and its script) that shows the latest
// state the test bots published, kept current by long polls of
// "/tbs_monitor?state=N" that wait up to a second for something newer.

#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "net/web_server.hpp"
#include "tbs/tbs_server.hpp"
#include "values/variant.hpp"

namespace tbs
{
class web_server : public http::web_server
{
public:
	// Listens on the address (loopback unless another is named) and port.
	web_server(server &serv, boost::asio::io_context &io_service, int port,
	           const std::string &listen_address = "127.0.0.1");
	~web_server() override;

	// A body's "debug_session" (true: session 1, false: 0) is honoured only
	// when this is on and the request comes from this machine.
	void set_debug_sessions(bool on) { debug_sessions_ = on; }

	void handle_post(socket_ptr socket, variant doc, const header_map &headers) override;
	void handle_get(socket_ptr socket, const std::string &url, const argument_map &args) override;

	// Publishes a new monitor state and answers every poller waiting for one.
	static void set_debug_state(const variant &doc);

private:
	void heartbeat();
	void arm_timer();

	server &server_;
	boost::asio::steady_timer timer_;
	bool debug_sessions_ = false;
};

// The session a request names in its "cookie" header ("session=N", first
// or after a blank); -1 when it names none.
int session_from_cookie(const http::web_server::header_map &headers);
} // namespace tbs
