#include "net/http_client.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include "core/asserts.hpp"
#include "values/variant.hpp"

using boost::asio::ip::tcp;

namespace
{
// Writes are cut into chunks of this size so that progress is reported as an
// upload goes; reads take this much at a time.
const size_t WRITE_CHUNK = 65536;
const size_t READ_CHUNK = 1024;

// The offset of the blank line that ends the headers (the earlier of LF LF
// and CR LF CR LF) and the separator's length; npos when not received yet.
size_t find_header_end(const std::string &response, size_t *separator_length)
{
	const size_t lf = response.find("\n\n");
	const size_t crlf = response.find("\r\n\r\n");
	if(crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
		*separator_length = 4;
		return crlf;
	}
	*separator_length = 2;
	return lf;
}

// The value of the first Content-Length header line (its name in any case),
// or -1 when there is none or it is not a positive number. Only the header
// lines are searched: a body that mentions the name frames nothing.
long long find_content_length(const std::string &response, size_t header_end)
{
	static const std::string NAME = "content-length:";
	size_t line = 0;
	while(line < header_end) {
		size_t eol = response.find('\n', line);
		if(eol == std::string::npos || eol > header_end) {
			eol = header_end;
		}
		if(eol - line >= NAME.size() &&
		   std::equal(NAME.begin(), NAME.end(), response.begin() + line,
		              [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
			const std::string value = response.substr(line + NAME.size(), eol - line - NAME.size());
			const long long n = std::strtoll(value.c_str(), nullptr, 10);
			return n > 0 ? n : -1;
		}
		line = eol + 1;
	}
	return -1;
}
} // namespace

struct http_client::connection {
	explicit connection(boost::asio::io_context &io) : socket(io), resolver(io), timer(io) {}

	tcp::socket socket;
	tcp::resolver resolver;
	boost::asio::steady_timer timer;
	// This request's addresses and the next one to try.
	std::vector<endpoint> endpoints;
	size_t next_endpoint = 0;

	std::string method_path;
	// The body at first; the whole request text once connected.
	std::string request;
	std::string response;
	size_t nbytes_sent = 0;
	int timeout_ms = 0;

	progress_handler progress;
	text_handler handler;
	text_handler error_handler;

	char buf[READ_CHUNK];
	// Headers and body together; -1 until known.
	long long expected_len = -1;
	// Set once by end_request. Completions that arrive later (cancelled
	// operations, a time limit after the answer) see it and do nothing, not
	// even touch the client, which may be gone by then.
	bool ended = false;
};

http_client::http_client(const std::string &host, const std::string &port, int session,
                         boost::asio::io_context *service)
    : session_id_(session), io_service_buf_(service ? nullptr : new boost::asio::io_context),
      io_service_(service ? *service : *io_service_buf_), host_(host), port_(port), timeout_ms_(DEFAULT_TIMEOUT_MS),
      in_flight_(0)
{
}

http_client::http_client(const std::string &host, const std::vector<endpoint> &endpoints, int session,
                         boost::asio::io_context *service)
    : http_client(host, std::string(), session, service)
{
	fixed_endpoints_ = endpoints;
}

http_client::~http_client() {}

void http_client::send_request(const std::string &method_path, const std::string &request, text_handler handler,
                               text_handler error_handler, progress_handler progress)
{
	ASSERT_MSG(handler && error_handler, "http_client::send_request needs both a complete and an error callback");
	++in_flight_;
	connection_ptr conn(new connection(io_service_));
	conn->method_path = method_path;
	conn->request = request;
	conn->handler = std::move(handler);
	conn->error_handler = std::move(error_handler);
	conn->progress = std::move(progress);

	conn->timeout_ms = timeout_ms_;
	conn->timer.expires_after(std::chrono::milliseconds(timeout_ms_));
	conn->timer.async_wait([this, conn](const boost::system::error_code &error) {
		if(!conn->ended && !error) {
			handle_timeout(conn);
		}
	});

	if(!fixed_endpoints_.empty()) {
		// Delivered through the service like a resolution, so that callbacks
		// still run only inside process().
		boost::asio::post(io_service_, [this, conn] {
			if(!conn->ended) {
				handle_resolve(conn, boost::system::error_code(), fixed_endpoints_);
			}
		});
		return;
	}

	conn->resolver.async_resolve(
	    host_, port_, tcp::resolver::address_configured,
	    [this, conn](const boost::system::error_code &error, tcp::resolver::results_type results) {
		    if(conn->ended) {
			    return;
		    }
		    std::vector<endpoint> endpoints;
		    for(const auto &entry : results) {
			    endpoints.push_back(entry.endpoint());
		    }
		    handle_resolve(conn, error, endpoints);
	    });
}

void http_client::process()
{
	io_service_.poll();
	io_service_.restart();
}

variant http_client::get_value(const std::string &key) const
{
	if(key == "in_flight") {
		return variant(in_flight_);
	}
	return variant();
}

bool http_client::end_request(const connection_ptr &conn)
{
	if(conn->ended) {
		return false;
	}
	conn->ended = true;
	--in_flight_;
	boost::system::error_code ignored;
	conn->timer.cancel();
	conn->resolver.cancel();
	conn->socket.close(ignored);
	return true;
}

void http_client::handle_resolve(const connection_ptr &conn, const boost::system::error_code &error,
                                 const std::vector<endpoint> &endpoints)
{
	if(error || endpoints.empty()) {
		if(end_request(conn)) {
			conn->error_handler("Error resolving connection");
		}
		return;
	}
	conn->endpoints = endpoints;
	conn->next_endpoint = 0;
	connect_next(conn);
}

void http_client::connect_next(const connection_ptr &conn)
{
	const endpoint target = conn->endpoints[conn->next_endpoint++];
	conn->socket.async_connect(target, [this, conn](const boost::system::error_code &error) {
		if(!conn->ended) {
			handle_connect(conn, error);
		}
	});
}

void http_client::handle_connect(const connection_ptr &conn, const boost::system::error_code &error)
{
	if(error) {
		std::cerr << "HANDLE_CONNECT_ERROR: " << error.category().name() << ':' << error.value() << "\n";
		boost::system::error_code ignored;
		conn->socket.close(ignored);
		if(conn->next_endpoint < conn->endpoints.size()) {
			connect_next(conn);
		} else if(end_request(conn)) {
			conn->error_handler("Error establishing connection");
		}
		return;
	}

	std::string body;
	body.reserve(conn->request.size());
	for(char c : conn->request) {
		if(c == '\t') {
			body += "    ";
		} else {
			body += c;
		}
	}

	std::string text = conn->method_path + " HTTP/1.1\r\n";
	text += "Host: " + host_ + "\r\n";
	text += "Accept: */*\r\n";
	text += "User-Agent: Tarnwick 1.0\r\n";
	text += "Content-Type: text/plain\r\n";
	text += "Connection: close\r\n";
	if(session_id_ != -1) {
		text += "Cookie: session=" + std::to_string(session_id_) + "\r\n";
	}
	text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
	text += "\r\n";
	text += body;
	conn->request = std::move(text);
	write_connection_data(conn);
}

void http_client::write_connection_data(const connection_ptr &conn)
{
	const size_t n = std::min(conn->request.size() - conn->nbytes_sent, WRITE_CHUNK);
	// request is not changed while the write is pending, so its bytes stay
	// valid for it.
	boost::asio::async_write(conn->socket, boost::asio::buffer(conn->request.data() + conn->nbytes_sent, n),
	                         [this, conn](const boost::system::error_code &error, size_t nbytes) {
		                         if(!conn->ended) {
			                         handle_send(conn, error, nbytes);
		                         }
	                         });
}

void http_client::handle_send(const connection_ptr &conn, const boost::system::error_code &error, size_t nbytes)
{
	if(error) {
		if(end_request(conn) && conn->error_handler) {
			conn->error_handler("ERROR SENDING DATA");
		}
		return;
	}
	conn->nbytes_sent += nbytes;
	if(conn->progress) {
		conn->progress(static_cast<int>(conn->nbytes_sent), static_cast<int>(conn->request.size()), false);
	}
	if(conn->nbytes_sent < conn->request.size()) {
		write_connection_data(conn);
	} else {
		read_next(conn);
	}
}

void http_client::read_next(const connection_ptr &conn)
{
	conn->socket.async_read_some(boost::asio::buffer(conn->buf, sizeof(conn->buf)),
	                             [this, conn](const boost::system::error_code &error, size_t nbytes) {
		                             if(!conn->ended) {
			                             handle_receive(conn, error, nbytes);
		                             }
	                             });
}

void http_client::handle_receive(const connection_ptr &conn, const boost::system::error_code &error, size_t nbytes)
{
	size_t separator = 0;
	if(error) {
		if(!end_request(conn)) {
			return;
		}
		std::cerr << "ERROR WITH (" << error.value() << ", " << conn->response << ")\n";
		const size_t header_end = find_header_end(conn->response, &separator);
		if(error == boost::asio::error::eof && header_end != std::string::npos) {
			conn->handler(conn->response.substr(header_end + separator));
		} else if(conn->error_handler) {
			conn->error_handler("ERROR RECEIVING DATA");
		}
		return;
	}

	conn->response.append(conn->buf, nbytes);
	const size_t header_end = find_header_end(conn->response, &separator);
	if(conn->expected_len == -1 && header_end != std::string::npos) {
		const long long length = find_content_length(conn->response, header_end);
		if(length > 0) {
			conn->expected_len = length + static_cast<long long>(header_end + separator);
		}
	}

	if(conn->expected_len != -1) {
		const long long received = static_cast<long long>(conn->response.size());
		if(received == conn->expected_len) {
			if(end_request(conn)) {
				conn->handler(conn->response.substr(header_end + separator));
			}
			return;
		}
		if(received > conn->expected_len) {
			// The server sent more than it declared: the request fails; the
			// program goes on.
			if(end_request(conn)) {
				conn->error_handler("UNEXPECTED RESPONSE SIZE " + std::to_string(conn->expected_len) + " VS " +
				                    conn->response + " " + std::to_string(received));
			}
			return;
		}
		if(conn->progress) {
			conn->progress(static_cast<int>(received), static_cast<int>(conn->expected_len), true);
		}
	}
	read_next(conn);
}

void http_client::handle_timeout(const connection_ptr &conn)
{
	if(end_request(conn)) {
		conn->error_handler("Request timed out after " + std::to_string(conn->timeout_ms) + " ms");
	}
}
