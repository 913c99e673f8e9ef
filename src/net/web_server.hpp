#pragma once
// The base of the engine's small HTTP servers (module, statistics and
// turn-based): it accepts connections on one port, collects each request
// until it is complete, and hands a GET (URL and query) or a POST (headers
// and a body read as a document) to the subclass. One request is served per
// connection and every reply ends with the connection being closed.
//
// Everything runs as completions on the io_context the owner runs, on that
// one thread; nothing is locked. No request, however it is formed, ends the
// server:
//  - a request is examined only once its headers are complete; headers over
//    MAX_HEADER_BYTES get 431, bodies over the body limit 413, a POST with
//    no usable Content-Length 411 or 400;
//  - a connection that sends nothing for the idle time, or has not finished
//    its headers that long after it was accepted, or has not sent its whole
//    request within the request time limit, gets 408 and is closed;
//  - header values may follow the colon with blanks; headers that a proxy
//    in front could read otherwise than this server get 400 with the
//    reason: a line without a colon, a name that is no token ("Host : x"),
//    a line folded onto the next, two different Content-Length headers, a
//    Content-Length beside a Transfer-Encoding; so does a body holding a
//    NUL byte, which would end the document there;
//  - a body that is no document and any method but GET and POST get 400,
//    a request line whose version is not HTTP/1.0 or HTTP/1.1 gets 505;
//  - a handler that throws or fails an assertion ends its own request with
//    500 (unless it had already answered it);
//  - a failed accept (out of descriptors, say) is logged and accepting goes
//    on after a short pause;
//  - a connection waiting to be read holds no read buffer: reads go through
//    one buffer of the server, so idle connections cost only their text.
// Bodies are read with the document reader's preprocessor off: nothing from
// the network can include a file or run a formula.
//
// Ownership: every pending operation holds a share of its socket; a subclass
// that answers later keeps its own share. Pending completions never touch a
// destroyed server: they only close their sockets then.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "values/variant.hpp"

namespace http
{
class web_server
{
public:
	typedef std::shared_ptr<boost::asio::ip::tcp::socket> socket_ptr;
	// Header names are lower case.
	typedef std::map<std::string, std::string> header_map;
	typedef std::map<std::string, std::string> argument_map;

	// The request line and headers together, blank line included.
	static constexpr size_t MAX_HEADER_BYTES = 64 * 1024;
	static constexpr int DEFAULT_IDLE_TIMEOUT_MS = 30000;
	// The extra header of replies that pages in a browser on another origin
	// may read (the turn-based monitor); no other reply carries it.
	static const char *const ALLOW_ANY_ORIGIN_HEADER;

	// Listens on the address (numeric; loopback unless the owner names
	// another) and the port (0 takes a free one) and starts accepting. An
	// address that cannot be read, opened, bound or listened on throws
	// boost::system::system_error and no server is made.
	web_server(boost::asio::io_context &io_service, int port, const std::string &listen_address = "127.0.0.1");
	virtual ~web_server();
	web_server(const web_server &) = delete;
	web_server &operator=(const web_server &) = delete;

	// Closes the connection at once.
	virtual void disconnect(socket_ptr socket);

	// One complete POST whose body is a document (never null).
	virtual void handle_post(socket_ptr socket, variant doc, const header_map &headers) = 0;
	// One GET; the arguments are the query's key=value pairs, not decoded.
	virtual void handle_get(socket_ptr socket, const std::string &url, const argument_map &args) = 0;

	// A 200 reply with the content type, the body and, when not empty, one
	// more header text (without its line end); the connection closes after.
	void send_msg(socket_ptr socket, const std::string &type, const std::string &msg, const std::string &header);
	// Told once the reply has been written, or has failed, just before the
	// connection closes; not told when the server is gone by then.
	typedef std::function<void(const boost::system::error_code &)> sent_handler;
	// The same, telling `sent` when the reply has left.
	void send_msg(socket_ptr socket, const std::string &type, const std::string &msg, const std::string &header,
	              sent_handler sent);
	// A reply of another status ("404 Not Found", say) with a body, as
	// send_msg writes it.
	void send_reply(socket_ptr socket, const std::string &status, const std::string &type, const std::string &msg,
	                const std::string &header = "", sent_handler sent = nullptr);
	// A 404 reply with no body; the connection closes after.
	void send_404(socket_ptr socket);

	// Where the server listens (the port actually bound when given 0).
	boost::asio::ip::tcp::endpoint local_endpoint() const;

	// These apply to connections accepted afterwards. The body limit starts
	// at the "--max-request-body" preference, the request time limit at
	// "--request-time-limit" (0: none beyond the idle time).
	void set_max_body_bytes(size_t bytes) { max_body_bytes_ = bytes; }
	void set_idle_timeout_ms(int ms) { idle_timeout_ = std::chrono::milliseconds(ms); }
	void set_request_time_limit_ms(int ms) { request_time_limit_ = std::chrono::milliseconds(ms); }

	// True when the peer of the connection is this machine (a loopback
	// address, IPv4-mapped ones included).
	static bool from_this_machine(const socket_ptr &socket);

protected:
	boost::asio::io_context &io_service() { return io_service_; }
	// A reply the base makes itself (status line "CODE REASON"), with a
	// plain-text body unless `with_body` is false; with `linger` the
	// connection closes once the client has had time to read it.
	void send_error(socket_ptr socket, const std::string &status, const std::string &text, bool with_body,
	                bool linger = true);

private:
	struct receive_buf;
	typedef std::shared_ptr<receive_buf> receive_buf_ptr;

	void start_accept();
	void handle_accept(socket_ptr socket, const boost::system::error_code &error);
	void start_receive(socket_ptr socket, receive_buf_ptr buf);
	void handle_receive(socket_ptr socket, receive_buf_ptr buf, const boost::system::error_code &error);
	void handle_incoming_data(socket_ptr socket, receive_buf_ptr buf, size_t nbytes);
	void handle_end_of_input(socket_ptr socket, receive_buf_ptr buf);
	void handle_message(socket_ptr socket, receive_buf_ptr buf);
	void handle_post_message(socket_ptr socket, receive_buf_ptr buf, size_t body_start, const header_map &headers);
	void start_deadline(socket_ptr socket, receive_buf_ptr buf);
	void handle_deadline(socket_ptr socket, receive_buf_ptr buf, const boost::system::error_code &error);

	// Ends the collecting of a request: no more reads, no more deadline.
	void hand_over(receive_buf &buf);
	// Runs a subclass handler inside a recovery scope; a failure it lets
	// out becomes a 500 reply when it had not answered yet.
	template <typename Handler> void run_handler(const socket_ptr &socket, Handler handler);
	void note_answered(const socket_ptr &socket);

	void write_reply(socket_ptr socket, std::shared_ptr<std::string> reply, bool linger, sent_handler sent = nullptr);
	void handle_send(socket_ptr socket, const boost::system::error_code &error, bool linger, const sent_handler &sent);
	// After an error reply: no more sending, and what the client still sends
	// is read and dropped for a moment, so that closing does not reset the
	// connection before the client has read the reply.
	void linger_close(socket_ptr socket);

	boost::asio::io_context &io_service_;
	boost::asio::ip::tcp::acceptor acceptor_;
	boost::asio::steady_timer accept_retry_;
	size_t max_body_bytes_;
	std::chrono::milliseconds idle_timeout_;
	std::chrono::milliseconds request_time_limit_;
	// The socket whose handler is running, and whether it answered.
	const boost::asio::ip::tcp::socket *handling_;
	bool handling_answered_;
	// Every read lands here first; only one completion runs at a time.
	std::vector<char> read_buffer_;
	// Completions hold a weak share: they find it expired once the server is gone.
	std::shared_ptr<char> life_;
};
} // namespace http
