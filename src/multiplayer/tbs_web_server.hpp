#pragma once
// The turn-based server on HTTP: every POST is one message of the
// turn-based protocol, handed with the sender's session to the server, which
// answers it at once or later on the same connection.

#include <string>

#include <boost/asio/io_context.hpp>

#include "multiplayer/tbs_server.hpp"
#include "net/web_server.hpp"

namespace tbs
{
class web_server : public http::web_server
{
public:
	// Listens on the address (loopback unless another is named) and port.
	web_server(server &serv, boost::asio::io_context &io_service, int port,
	           const std::string &listen_address = "127.0.0.1");
	~web_server() override;

	void handle_post(socket_ptr socket, variant doc, const header_map &headers) override;
	void handle_get(socket_ptr socket, const std::string &url, const argument_map &args) override;

private:
	server &server_;
};

// The session a request names in its "cookie" header ("session=N", first
// or after a blank); -1 when it names none.
int session_from_cookie(const http::web_server::header_map &headers);
} // namespace tbs
