#pragma once
// An HTTP/1.1 client for one server (host and port), polled by its owner.
//
// Nothing happens between calls of process() (or, when the client shares an
// io_context, between runs of that context): every completion, and so every
// callback, runs inside them, on the polling thread. Each request opens a
// connection of its own, sends "Connection: close" and ends in exactly one
// call of its complete or its error callback, unless the client is destroyed
// first (pending requests are then dropped without any callback).
//
// A request has its own name resolution and its own list of addresses, so
// requests in flight at the same time never disturb each other, and its own
// time limit, so a server that accepts and never answers still ends it.
//
// A reply counts only with a status line "HTTP/1.x 2NN": any other status
// ends in the error callback with its code and reason, and so does a reply
// over preferences::max_response_size(), a malformed chunked body or a body
// cut short of its Content-Length.
//
// A client that shares an io_context must outlive its requests: destroy it
// only while in_flight() is 0.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/intrusive_ptr.hpp>

#include "values/formula_callable.hpp"
#include "values/variant.hpp"

class http_client : public game_logic::formula_callable
{
public:
	typedef boost::asio::ip::tcp::endpoint endpoint;
	// Receives the response body, or an error text.
	typedef std::function<void(const std::string &)> text_handler;
	// Bytes so far, bytes in all, and whether they are the response's (true)
	// or the request's (false).
	typedef std::function<void(int, int, bool)> progress_handler;

	// How long a request may take, from send_request to its last byte, unless
	// set_timeout_ms says otherwise.
	static const int DEFAULT_TIMEOUT_MS = 60000;

	// The port may be a number or a service name; session -1 sends no cookie.
	// Without a service the client owns one. No network operation starts here.
	http_client(const std::string &host, const std::string &port, int session = -1,
	            boost::asio::io_context *service = nullptr);
	// A client that connects to the given addresses, in order, instead of
	// resolving a name; host is what the Host header says.
	http_client(const std::string &host, const std::vector<endpoint> &endpoints, int session = -1,
	            boost::asio::io_context *service = nullptr);
	~http_client() override;

	// Begins one request and returns at once. method_path is the request line
	// without the protocol ("POST /tbs"); request is the body. Both text
	// callbacks are required; the progress callback may be empty.
	void send_request(const std::string &method_path, const std::string &request, text_handler handler,
	                  text_handler error_handler, progress_handler progress = progress_handler());

	// Runs completions that are ready, without blocking, for at most a few
	// milliseconds: what is left waits for the next call.
	void process();

	// Requests begun and not yet ended.
	int in_flight() const { return in_flight_; }

	// Applies to requests begun afterwards; at most one minute by default.
	void set_timeout_ms(int ms) { timeout_ms_ = ms; }

	// "in_flight"; null for every other name.
	variant get_value(const std::string &key) const override;

private:
	struct connection;
	typedef std::shared_ptr<connection> connection_ptr;

	void handle_resolve(const connection_ptr &conn, const boost::system::error_code &error,
	                    const std::vector<endpoint> &endpoints);
	void connect_next(const connection_ptr &conn);
	void handle_connect(const connection_ptr &conn, const boost::system::error_code &error);
	void write_connection_data(const connection_ptr &conn);
	void handle_send(const connection_ptr &conn, const boost::system::error_code &error, size_t nbytes);
	void read_next(const connection_ptr &conn);
	void handle_receive(const connection_ptr &conn, const boost::system::error_code &error, size_t nbytes);
	void handle_timeout(const connection_ptr &conn);
	// Reads the status line and the framing headers once the headers are in;
	// false when the request has failed.
	bool read_headers(const connection_ptr &conn);
	void finish_chunked(const connection_ptr &conn, bool closed);
	// End the request (when it has not ended) with one callback.
	void fail(const connection_ptr &conn, const std::string &message);
	void succeed(const connection_ptr &conn, const std::string &body);

	// Marks the request ended (once) and releases its network resources;
	// false when it had already ended. The caller then runs one callback.
	bool end_request(const connection_ptr &conn);

	int session_id_;
	std::unique_ptr<boost::asio::io_context> io_service_buf_;
	boost::asio::io_context &io_service_;
	std::string host_;
	std::string port_;
	// When not empty, used instead of resolving host_ and port_.
	std::vector<endpoint> fixed_endpoints_;
	int timeout_ms_;
	int in_flight_;
};

typedef boost::intrusive_ptr<http_client> http_client_ptr;
