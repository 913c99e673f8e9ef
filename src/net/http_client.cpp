#include "net/http_client.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <new>
#include <utility>

#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/string_utils.hpp"
#include "values/variant.hpp"

using boost::asio::ip::tcp;

namespace
{
// Writes are cut into chunks of this size so that progress is reported as an
// upload goes; reads take this much at a time.
const size_t WRITE_CHUNK = 65536;
const size_t READ_CHUNK = 16384;

// One call of process() runs ready completions until this much time has
// passed, so a sender that keeps data coming never holds the caller.
const std::chrono::milliseconds PROCESS_BUDGET(4);

// Replies quoted in messages are cut to this many bytes.
const size_t EXCERPT_BYTES = 200;

std::string excerpt(const std::string &text)
{
	if(text.size() <= EXCERPT_BYTES) {
		return text;
	}
	return text.substr(0, EXCERPT_BYTES) + "... (" + std::to_string(text.size()) + " bytes)";
}

// The offset of the blank line that ends the headers (the earlier of LF LF
// and CR LF CR LF) and the separator's length; npos when not received yet.
// Only the text from `from` on is searched.
size_t find_header_end(const std::string &response, size_t from, size_t *separator_length)
{
	const size_t lf = response.find("\n\n", from);
	const size_t crlf = response.find("\r\n\r\n", from);
	if(crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
		*separator_length = 4;
		return crlf;
	}
	*separator_length = 2;
	return lf;
}

bool equal_lower(const std::string &lower, const std::string &text, size_t at)
{
	return text.size() - at >= lower.size() &&
	       std::equal(lower.begin(), lower.end(), text.begin() + at,
	                  [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The value of the first header line with the given lower-case name (with
// its colon), without surrounding blanks; false when there is none. Only the
// header lines are searched: a body that mentions the name frames nothing.
bool find_header(const std::string &response, size_t header_end, const std::string &name, std::string *value)
{
	size_t line = response.find('\n');
	while(line != std::string::npos && line < header_end) {
		++line;
		size_t eol = response.find('\n', line);
		if(eol == std::string::npos || eol > header_end) {
			eol = header_end;
		}
		if(eol - line >= name.size() && equal_lower(name, response, line)) {
			const size_t first = response.find_first_not_of(" \t", line + name.size());
			const size_t last = response.find_last_not_of(" \t\r", eol - 1);
			*value = first == std::string::npos || first >= eol || last < first
			             ? std::string()
			             : response.substr(first, last - first + 1);
			return true;
		}
		line = eol;
	}
	return false;
}

// Reads "HTTP/1.x NNN reason" from the first line. False when the line is not
// of that form; otherwise the code and the reason (possibly empty).
bool read_status_line(const std::string &line, int *code, std::string *reason)
{
	static const std::string PREFIX = "HTTP/1.";
	if(line.size() < PREFIX.size() + 5 || line.compare(0, PREFIX.size(), PREFIX) != 0 ||
	   !std::isdigit(static_cast<unsigned char>(line[PREFIX.size()])) || line[PREFIX.size() + 1] != ' ') {
		return false;
	}
	const size_t at = PREFIX.size() + 2;
	*code = 0;
	for(size_t i = at; i < at + 3; ++i) {
		if(i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) {
			return false;
		}
		*code = *code * 10 + (line[i] - '0');
	}
	if(line.size() > at + 3 && line[at + 3] != ' ') {
		return false;
	}
	*reason = line.size() > at + 4 ? line.substr(at + 4) : std::string();
	return true;
}

// Decodes a chunked body. Answers 1 with the body when it is whole (the last
// chunk and its blank line received), 0 when more may come, -1 when it is
// malformed; `at` is then where the fault is.
int decode_chunked(const std::string &text, size_t from, std::string *body, size_t *at)
{
	body->clear();
	size_t pos = from;
	for(;;) {
		*at = pos - from;
		const size_t eol = text.find("\r\n", pos);
		if(eol == std::string::npos) {
			return text.size() - pos > 64 ? -1 : 0;
		}
		size_t size = 0, digits = 0;
		for(size_t i = pos; i < eol && std::isxdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
			if(digits == 15) {
				return -1;
			}
			const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
			size = size * 16 + size_t(c <= '9' ? c - '0' : c - 'a' + 10);
		}
		if(digits == 0 || (pos + digits < eol && text[pos + digits] != ';')) {
			return -1;
		}
		pos = eol + 2;
		if(size == 0) {
			// Trailer lines, then the blank line.
			for(;;) {
				const size_t end = text.find("\r\n", pos);
				if(end == std::string::npos) {
					return 0;
				}
				if(end == pos) {
					return 1;
				}
				pos = end + 2;
			}
		}
		if(text.size() - pos < size + 2) {
			return 0;
		}
		if(text.compare(pos + size, 2, "\r\n") != 0) {
			*at = pos + size - from;
			return -1;
		}
		body->append(text, pos, size);
		pos += size + 2;
	}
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
	// The most bytes of reply taken, read when the request begins.
	uint64_t max_response = 0;
	// How much of the reply was searched for the end of the headers.
	size_t scanned = 0;
	// Where the headers end and the body begins; npos until received.
	size_t header_end = std::string::npos;
	size_t body_start = std::string::npos;
	bool chunked = false;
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
	conn->max_response = preferences::max_response_size();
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
	const auto deadline = std::chrono::steady_clock::now() + PROCESS_BUDGET;
	while(io_service_.poll_one() > 0 && std::chrono::steady_clock::now() < deadline) {
	}
	if(io_service_.stopped()) {
		io_service_.restart();
	}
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

void http_client::fail(const connection_ptr &conn, const std::string &message)
{
	if(end_request(conn)) {
		conn->error_handler(message);
	}
}

void http_client::succeed(const connection_ptr &conn, const std::string &body)
{
	if(end_request(conn)) {
		conn->handler(body);
	}
}

bool http_client::read_headers(const connection_ptr &conn)
{
	const std::string &response = conn->response;
	size_t separator = 0;
	const size_t from = conn->scanned < 3 ? 0 : conn->scanned - 3;
	conn->scanned = response.size();
	conn->header_end = find_header_end(response, from, &separator);
	if(conn->header_end == std::string::npos) {
		return true;
	}
	conn->body_start = conn->header_end + separator;

	std::string line = response.substr(0, std::min(response.find('\n'), conn->header_end));
	if(!line.empty() && line.back() == '\r') {
		line.pop_back();
	}
	int code = 0;
	std::string reason;
	if(!read_status_line(line, &code, &reason)) {
		fail(conn, "Malformed reply: status line '" + excerpt(line) + "'");
		return false;
	}
	if(code < 200 || code > 299) {
		fail(conn, "HTTP " + std::to_string(code) + (reason.empty() ? "" : " " + excerpt(reason)));
		return false;
	}

	std::string value;
	conn->chunked = find_header(response, conn->header_end, "transfer-encoding:", &value) &&
	                value.find("chunked") != std::string::npos;
	if(!conn->chunked && find_header(response, conn->header_end, "content-length:", &value)) {
		if(value.empty() || !std::all_of(value.begin(), value.end(),
		                                 [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
			fail(conn, "Malformed reply: Content-Length '" + excerpt(value) + "'");
			return false;
		}
		// A length of more digits than any 64-bit number is over the limit.
		const unsigned long long length = value.size() <= 19 ? std::strtoull(value.c_str(), nullptr, 10) : ULLONG_MAX;
		if(length > conn->max_response - std::min<uint64_t>(conn->max_response, conn->body_start)) {
			fail(conn, "Response too large: Content-Length " + excerpt(value) + " is over the limit of " +
			               std::to_string(conn->max_response) + " bytes");
			return false;
		}
		if(length > 0) {
			conn->expected_len = static_cast<long long>(length + conn->body_start);
		}
	}
	return true;
}

// Completes a chunked reply once its last chunk is in; at the end of the
// connection (`closed`) an incomplete one is malformed.
void http_client::finish_chunked(const connection_ptr &conn, bool closed)
{
	std::string body;
	size_t at = 0;
	const int state = decode_chunked(conn->response, conn->body_start, &body, &at);
	if(state > 0) {
		succeed(conn, body);
	} else if(state < 0 || closed) {
		fail(conn, "Malformed chunked body at byte " + std::to_string(at));
	}
}

void http_client::handle_receive(const connection_ptr &conn, const boost::system::error_code &error, size_t nbytes)
{
	if(error) {
		// Server bytes reach a terminal only escaped.
		std::cerr << "ERROR WITH (" << error.value() << ", " << printable_text(excerpt(conn->response), true) << ")\n";
		const bool closed = error == boost::asio::error::eof;
		if(!closed || conn->header_end == std::string::npos) {
			fail(conn, "ERROR RECEIVING DATA");
		} else if(conn->chunked) {
			finish_chunked(conn, true);
		} else if(conn->expected_len != -1) {
			fail(conn, "Connection closed after " + std::to_string(conn->response.size() - conn->body_start) + " of " +
			               std::to_string(conn->expected_len - static_cast<long long>(conn->body_start)) +
			               " body bytes");
		} else {
			succeed(conn, conn->response.substr(conn->body_start));
		}
		return;
	}

	conn->response.append(conn->buf, nbytes);
	if(conn->header_end == std::string::npos && !read_headers(conn)) {
		return;
	}
	if(conn->response.size() > conn->max_response) {
		fail(conn, "Response too large: more than " + std::to_string(conn->max_response) + " bytes");
		return;
	}
	if(conn->chunked) {
		finish_chunked(conn, false);
		if(conn->ended) {
			return;
		}
	}

	if(conn->expected_len != -1) {
		const long long received = static_cast<long long>(conn->response.size());
		if(received == conn->expected_len) {
			succeed(conn, conn->response.substr(conn->body_start));
			return;
		}
		if(received > conn->expected_len) {
			// The server sent more than it declared: the request fails; the
			// program goes on.
			fail(conn, "UNEXPECTED RESPONSE SIZE " + std::to_string(conn->expected_len) + " VS " +
			               excerpt(conn->response) + " " + std::to_string(received));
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
