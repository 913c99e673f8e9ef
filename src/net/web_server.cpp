#include "net/web_server.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <iostream>
#include <new>
#include <utility>

#include <boost/asio/write.hpp>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/utils.hpp"
#include "values/json_parser.hpp"

namespace http
{
namespace
{
const size_t READ_BYTES = 65536;
// How long, and how much, a connection that got an error reply is read and
// dropped before it is closed.
const int LINGER_MS = 1000;
const size_t LINGER_BYTES = 1024 * 1024;

std::string trim(const std::string &s)
{
	const size_t begin = s.find_first_not_of(" \t\r\n");
	if(begin == std::string::npos) {
		return std::string();
	}
	const size_t end = s.find_last_not_of(" \t\r\n");
	return s.substr(begin, end + 1 - begin);
}

// Where the body starts (just after the blank line), or npos while the
// headers are not complete. Lines may end in LF alone. The blank line is
// looked for from `from` on: no earlier one exists.
size_t find_body_start(const std::string &msg, size_t from)
{
	const size_t lf = msg.find("\n\n", from);
	const size_t crlf = msg.find("\r\n\r\n", from);
	if(lf == std::string::npos && crlf == std::string::npos) {
		return std::string::npos;
	}
	if(crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
		return crlf + 4;
	}
	return lf + 2;
}

// A header name is an HTTP token: letters, digits and !#$%&'*+-.^_`|~.
bool is_header_name(const std::string &name)
{
	static const std::string OTHERS = "!#$%&'*+-.^_`|~";
	return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
		return std::isalnum(c) || OTHERS.find(char(c)) != std::string::npos;
	});
}

// The header lines between the request line and the blank line, keyed by
// lower-case name; blanks around a value are no part of it. A later line
// of the same name replaces the earlier one. Returns what makes the
// headers unsafe to take, or "": a proxy in front may read such headers
// otherwise than this server does, so that the two see different
// requests. Those are a line without a colon, a name that is no token (a
// blank before the colon among them), a line folded onto the next (one
// that begins with a blank), a NUL or CR inside a line, two different
// Content-Length values, and a Content-Length beside a Transfer-Encoding.
std::string parse_headers(const std::string &head, web_server::header_map &headers)
{
	headers.clear();
	size_t pos = head.find('\n');
	pos = pos == std::string::npos ? head.size() : pos + 1;
	int number = 1;
	while(pos < head.size()) {
		size_t end = head.find('\n', pos);
		if(end == std::string::npos) {
			end = head.size();
		}
		std::string raw = head.substr(pos, end - pos);
		pos = end + 1;
		++number;
		if(!raw.empty() && raw.back() == '\r') {
			raw.pop_back();
		}
		if(raw.empty()) {
			break;
		}
		const std::string where = "header line " + std::to_string(number);
		if(raw[0] == ' ' || raw[0] == '\t') {
			return where + " begins with a blank: folded header lines are not taken";
		}
		if(raw.find('\0') != std::string::npos || raw.find('\r') != std::string::npos) {
			return where + " holds a NUL or CR byte";
		}
		const size_t colon = raw.find(':');
		if(colon == std::string::npos) {
			return where + " has no colon";
		}
		std::string name = raw.substr(0, colon);
		if(!is_header_name(name)) {
			return where + ": '" + name + "' is no header name (nothing may stand between a name and its colon)";
		}
		std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
		const std::string value = trim(raw.substr(colon + 1));
		const auto known = headers.find(name);
		if(known != headers.end() && name == "content-length" && known->second != value) {
			return "two different Content-Length headers";
		}
		headers[name] = value;
	}
	if(headers.count("content-length") && headers.count("transfer-encoding")) {
		return "both Content-Length and Transfer-Encoding: which one frames the body would be a guess";
	}
	return std::string();
}

// A Content-Length value: decimal digits only, within the limit. Returns
// false for anything else; `too_large` tells the two failures apart.
bool parse_content_length(const std::string &text, size_t limit, size_t &length, bool &too_large)
{
	too_large = false;
	if(text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
		return false;
	}
	unsigned long long n = 0;
	for(char c : text) {
		if(n > (~0ULL - 9) / 10) {
			too_large = true;
			return false;
		}
		n = n * 10 + (c - '0');
		if(n > limit) {
			too_large = true;
			return false;
		}
	}
	length = size_t(n);
	return true;
}

// The query of a GET target: key=value pairs separated by '&', not decoded;
// a later key replaces an earlier one; a pair without '=' ends the query.
web_server::argument_map parse_query(const std::string &query)
{
	web_server::argument_map args;
	size_t pos = 0;
	while(pos < query.size()) {
		const size_t eq = query.find('=', pos);
		if(eq == std::string::npos) {
			break;
		}
		size_t amp = query.find('&', eq + 1);
		if(amp == std::string::npos) {
			amp = query.size();
		}
		args[query.substr(pos, eq - pos)] = query.substr(eq + 1, amp - eq - 1);
		pos = amp + 1;
	}
	return args;
}

// A connection that got an error reply, read and dropped until the client
// closes, a second passes or a megabyte came. Owns its own buffer: the
// server may be gone before the client is.
struct linger_state {
	explicit linger_state(boost::asio::io_context &service)
	    : timer(service, std::chrono::milliseconds(LINGER_MS)), buffer(4096)
	{
	}
	boost::asio::steady_timer timer;
	std::vector<char> buffer;
	size_t dropped = 0;
};

void drain_then_close(const web_server::socket_ptr &socket, const std::shared_ptr<linger_state> &state)
{
	socket->async_read_some(boost::asio::buffer(state->buffer),
	                        [socket, state](const boost::system::error_code &error, size_t n) {
		                        state->dropped += n;
		                        if(error || state->dropped > LINGER_BYTES) {
			                        state->timer.cancel();
			                        boost::system::error_code ignored;
			                        socket->close(ignored);
			                        return;
		                        }
		                        drain_then_close(socket, state);
	                        });
}

// A completion that runs `then` while the server lives; once the server is
// gone it only closes the socket.
template <typename Then> auto while_alive(std::weak_ptr<char> life, web_server::socket_ptr socket, Then then)
{
	return [life, socket, then](auto &&...args) {
		if(life.expired()) {
			boost::system::error_code ignored;
			socket->close(ignored);
			return;
		}
		then(args...);
	};
}

std::string reply_head(const std::string &status)
{
	return "HTTP/1.1 " + status + "\r\nDate: " + get_http_datetime() +
	       "\r\nConnection: close\r\nServer: Tolvik/1.0\r\n";
}
} // namespace

const char *const web_server::ALLOW_ANY_ORIGIN_HEADER = "Access-Control-Allow-Origin: *";

struct web_server::receive_buf {
	explicit receive_buf(boost::asio::io_context &service)
	    : deadline(service), accepted(std::chrono::steady_clock::now())
	{
	}
	// Every byte of the request received so far.
	std::string msg;
	// The length the request must reach before it is examined again; 0 while
	// the headers are not complete (examined after every read).
	size_t wanted = 0;
	// Where the blank line after the headers may begin: a header that comes
	// a byte at a time is searched once, not once per read.
	size_t header_scan = 0;
	// Set once the request went to a handler or got a reply of the base:
	// nothing more is read and the deadline no longer applies.
	bool handed_over = false;
	boost::asio::steady_timer deadline;
	std::chrono::steady_clock::time_point accepted;
};

web_server::web_server(boost::asio::io_context &io_service, int port, const std::string &listen_address)
    : io_service_(io_service), acceptor_(io_service), accept_retry_(io_service),
      max_body_bytes_(size_t(preferences::max_request_body_size())),
      idle_timeout_(std::chrono::milliseconds(DEFAULT_IDLE_TIMEOUT_MS)),
      request_time_limit_(std::chrono::milliseconds(preferences::request_time_limit_ms())), handling_(nullptr),
      handling_answered_(false), read_buffer_(READ_BYTES), life_(std::make_shared<char>(0))
{
	using boost::asio::ip::tcp;
	const tcp::endpoint endpoint(boost::asio::ip::make_address(listen_address), port);
	acceptor_.open(endpoint.protocol());
	acceptor_.set_option(tcp::acceptor::reuse_address(true));
	acceptor_.bind(endpoint);
	acceptor_.listen(boost::asio::socket_base::max_listen_connections);
	start_accept();
}

web_server::~web_server()
{
	boost::system::error_code ignored;
	acceptor_.close(ignored);
}

boost::asio::ip::tcp::endpoint web_server::local_endpoint() const
{
	return acceptor_.local_endpoint();
}

bool web_server::from_this_machine(const socket_ptr &socket)
{
	boost::system::error_code error;
	const auto peer = socket->remote_endpoint(error);
	if(error) {
		return false;
	}
	const auto address = peer.address();
	if(address.is_v6() && address.to_v6().is_v4_mapped()) {
		return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6()).is_loopback();
	}
	return address.is_loopback();
}

void web_server::start_accept()
{
	socket_ptr socket = std::make_shared<boost::asio::ip::tcp::socket>(io_service_);
	std::weak_ptr<char> life = life_;
	acceptor_.async_accept(*socket, [this, life, socket](const boost::system::error_code &error) {
		if(!life.expired()) {
			handle_accept(socket, error);
		}
	});
}

void web_server::handle_accept(socket_ptr socket, const boost::system::error_code &error)
{
	if(error == boost::asio::error::operation_aborted || !acceptor_.is_open()) {
		return;
	}
	if(error) {
		// Out of descriptors or a connection that died in the queue: the
		// server itself is fine, so it tries again once some may be free.
		std::cerr << "ERROR IN ACCEPT: " << error.message() << "\n";
		std::weak_ptr<char> life = life_;
		accept_retry_.expires_after(std::chrono::milliseconds(100));
		accept_retry_.async_wait([this, life](const boost::system::error_code &wait_error) {
			if(!life.expired() && !wait_error) {
				start_accept();
			}
		});
		return;
	}
	boost::system::error_code ignored;
	socket->set_option(boost::asio::ip::tcp::no_delay(true), ignored);
	socket->non_blocking(true, ignored);
	receive_buf_ptr buf = std::make_shared<receive_buf>(io_service_);
	start_deadline(socket, buf);
	start_receive(socket, buf);
	start_accept();
}

void web_server::start_deadline(socket_ptr socket, receive_buf_ptr buf)
{
	// Idle for the idle time, or past the time the whole request may take.
	auto when = std::chrono::steady_clock::now() + idle_timeout_;
	if(request_time_limit_.count() > 0) {
		when = std::min(when, buf->accepted + request_time_limit_);
	}
	buf->deadline.expires_at(when);
	buf->deadline.async_wait(while_alive(life_, socket, [this, socket, buf](const boost::system::error_code &error) {
		handle_deadline(socket, buf, error);
	}));
}

void web_server::handle_deadline(socket_ptr socket, receive_buf_ptr buf, const boost::system::error_code &error)
{
	if(error || buf->handed_over) {
		return;
	}
	std::cerr << "REQUEST TIMED OUT\n";
	hand_over(*buf);
	// Lingers like any error reply: a client still sending would otherwise
	// get a reset that can take the reply with it.
	send_error(socket, "408 Request Timeout", "the request did not arrive in time", true);
}

void web_server::start_receive(socket_ptr socket, receive_buf_ptr buf)
{
	socket->async_wait(boost::asio::ip::tcp::socket::wait_read,
	                   while_alive(life_, socket, [this, socket, buf](const boost::system::error_code &error) {
		                   handle_receive(socket, buf, error);
	                   }));
}

void web_server::handle_receive(socket_ptr socket, receive_buf_ptr buf, const boost::system::error_code &error)
{
	if(buf->handed_over) {
		return;
	}
	boost::system::error_code read_error = error;
	size_t nbytes = 0;
	if(!read_error) {
		nbytes = socket->read_some(boost::asio::buffer(read_buffer_), read_error);
		if(read_error == boost::asio::error::would_block) {
			start_receive(socket, buf);
			return;
		}
	}
	if(read_error == boost::asio::error::eof) {
		handle_end_of_input(socket, buf);
		return;
	}
	if(read_error) {
		std::cerr << "SOCKET ERROR: " << read_error.message() << "\n";
		hand_over(*buf);
		disconnect(socket);
		return;
	}
	handle_incoming_data(socket, buf, nbytes);
}

void web_server::handle_end_of_input(socket_ptr socket, receive_buf_ptr buf)
{
	hand_over(*buf);
	if(buf->msg.empty()) {
		disconnect(socket);
		return;
	}
	// The client stopped sending halfway; it may still read the answer.
	send_error(socket, "400 Bad Request", "the request ended before it was complete", true, false);
}

void web_server::handle_incoming_data(socket_ptr socket, receive_buf_ptr buf, size_t nbytes)
{
	buf->msg.append(read_buffer_.data(), nbytes);
	if(buf->wanted != 0 && buf->msg.size() < buf->wanted) {
		// A body still arriving: the idle time counts from the last read,
		// within the time the whole request may take.
		start_deadline(socket, buf);
		start_receive(socket, buf);
		return;
	}
	const auto start = std::chrono::steady_clock::now();
	handle_message(socket, buf);
	if(buf->handed_over) {
		const auto ms =
		    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
		std::cerr << ("handle_incoming_data time: " + std::to_string(ms) + "ms\n");
	}
}

void web_server::handle_message(socket_ptr socket, receive_buf_ptr buf)
{
	const std::string &msg = buf->msg;
	const size_t body_start = find_body_start(msg, buf->header_scan);
	if(body_start == std::string::npos || body_start > MAX_HEADER_BYTES) {
		if(msg.size() > MAX_HEADER_BYTES || body_start != std::string::npos) {
			hand_over(*buf);
			send_error(socket, "431 Request Header Fields Too Large",
			           "the request line and headers pass " + std::to_string(MAX_HEADER_BYTES) + " bytes", true);
			return;
		}
		// The last three bytes may start a blank line that the next read ends.
		buf->header_scan = msg.size() < 3 ? 0 : msg.size() - 3;
		start_receive(socket, buf);
		return;
	}

	const size_t line_end = msg.find('\n');
	const std::string request_line = trim(msg.substr(0, line_end));
	const size_t space = request_line.find(' ');
	const std::string method = request_line.substr(0, space);
	const size_t target_begin = space == std::string::npos ? request_line.size() : space + 1;
	const size_t target_end = std::min(request_line.size(), request_line.find(' ', target_begin));
	const std::string target = request_line.substr(target_begin, target_end - target_begin);
	const std::string version = request_line.substr(std::min(request_line.size(), target_end + 1));
	if(method != "GET" && method != "POST") {
		hand_over(*buf);
		send_error(socket, "400 Bad Request", "unknown method '" + method + "'", method != "HEAD");
		return;
	}
	if(target.empty()) {
		hand_over(*buf);
		send_error(socket, "400 Bad Request", "no target in the request line", true);
		return;
	}
	if(version != "HTTP/1.1" && version != "HTTP/1.0") {
		hand_over(*buf);
		if(version.compare(0, 5, "HTTP/") == 0 && version.find(' ') == std::string::npos) {
			send_error(socket, "505 HTTP Version Not Supported", "only HTTP/1.0 and HTTP/1.1 are served", true);
		} else {
			send_error(socket, "400 Bad Request", "the request line does not end in HTTP/1.0 or HTTP/1.1", true);
		}
		return;
	}
	header_map headers;
	const std::string unsafe = parse_headers(msg.substr(0, body_start), headers);
	if(!unsafe.empty()) {
		hand_over(*buf);
		send_error(socket, "400 Bad Request", unsafe, true);
		return;
	}
	if(method == "POST") {
		handle_post_message(socket, buf, body_start, headers);
		return;
	}

	hand_over(*buf);
	const size_t question = target.find('?');
	const std::string url = target.substr(0, question);
	const argument_map args = question == std::string::npos ? argument_map() : parse_query(target.substr(question + 1));
	run_handler(socket, [&]() { handle_get(socket, url, args); });
}

void web_server::handle_post_message(socket_ptr socket, receive_buf_ptr buf, size_t body_start,
                                     const header_map &headers)
{
	const std::string &msg = buf->msg;
	const auto length_header = headers.find("content-length");
	if(length_header == headers.end()) {
		hand_over(*buf);
		send_error(socket, "411 Length Required", "a POST needs a Content-Length (chunked bodies are not taken)", true);
		return;
	}
	size_t length = 0;
	bool too_large = false;
	if(!parse_content_length(length_header->second, max_body_bytes_, length, too_large)) {
		hand_over(*buf);
		if(too_large) {
			send_error(socket, "413 Payload Too Large",
			           "the body passes the limit of " + std::to_string(max_body_bytes_) + " bytes", true);
		} else {
			send_error(socket, "400 Bad Request", "bad Content-Length '" + length_header->second + "'", true);
		}
		return;
	}
	if(msg.size() < body_start + length) {
		buf->wanted = body_start + length;
		start_deadline(socket, buf);
		start_receive(socket, buf);
		return;
	}

	hand_over(*buf);
	const std::string body = msg.substr(body_start, length);
	variant doc;
	std::string error;
	const size_t nul = body.find('\0');
	if(nul != std::string::npos) {
		// The document reader would end the text there and take what
		// follows for nothing.
		error = "a NUL byte at byte " + std::to_string(nul + 1) + " of the body";
	} else {
		try {
			// Never with the preprocessor: a request must not include files
			// or run formulas.
			assert_recover_scope recover;
			doc = json::parse_internal(body, "request body", json::JSON_PARSE_PLAIN, nullptr, nullptr);
			if(doc.is_null()) {
				error = "the document is null";
			}
		} catch(const json::parse_error &e) {
			error = e.error_message();
		} catch(const validation_failure_exception &e) {
			error = e.msg;
		}
	}
	if(!error.empty()) {
		std::cerr << "ERROR PARSING JSON\n";
		send_error(socket, "400 Bad Request", "ERROR PARSING JSON: " + trim(error), true);
		return;
	}
	run_handler(socket, [&]() { handle_post(socket, doc, headers); });
}

void web_server::hand_over(receive_buf &buf)
{
	buf.handed_over = true;
	buf.deadline.cancel();
}

template <typename Handler> void web_server::run_handler(const socket_ptr &socket, Handler handler)
{
	handling_ = socket.get();
	handling_answered_ = false;
	std::string failure;
	try {
		assert_recover_scope recover;
		handler();
	} catch(const validation_failure_exception &e) {
		failure = e.msg;
	} catch(const std::exception &e) {
		failure = e.what();
	} catch(...) {
		failure = "unknown exception";
	}
	const bool answered = handling_answered_;
	handling_ = nullptr;
	if(!failure.empty()) {
		std::cerr << "REQUEST HANDLER FAILED: " << trim(failure) << "\n";
		if(!answered) {
			send_error(socket, "500 Internal Server Error", "the request failed on the server", true);
		}
	}
}

void web_server::note_answered(const socket_ptr &socket)
{
	if(socket.get() == handling_) {
		handling_answered_ = true;
	}
}

void web_server::disconnect(socket_ptr socket)
{
	note_answered(socket);
	boost::system::error_code ignored;
	socket->shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
	socket->close(ignored);
}

void web_server::send_msg(socket_ptr socket, const std::string &type, const std::string &msg, const std::string &header)
{
	send_msg(socket, type, msg, header, nullptr);
}

void web_server::send_msg(socket_ptr socket, const std::string &type, const std::string &msg, const std::string &header,
                          sent_handler sent)
{
	send_reply(socket, "200 OK", type, msg, header, std::move(sent));
}

void web_server::send_reply(socket_ptr socket, const std::string &status, const std::string &type,
                            const std::string &msg, const std::string &header, sent_handler sent)
{
	const std::string now = get_http_datetime();
	auto reply = std::make_shared<std::string>(reply_head(status));
	*reply += "Accept-Ranges: bytes\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(msg.size()) +
	          "\r\nLast-Modified: " + now + "\r\n";
	if(!header.empty()) {
		*reply += header + "\r\n";
	}
	*reply += "\r\n";
	*reply += msg;
	write_reply(socket, reply, false, std::move(sent));
}

void web_server::send_404(socket_ptr socket)
{
	write_reply(socket, std::make_shared<std::string>(reply_head("404 NOT FOUND") + "Accept-Ranges: none\r\n\r\n"),
	            false);
}

void web_server::send_error(socket_ptr socket, const std::string &status, const std::string &text, bool with_body,
                            bool linger)
{
	const std::string body = text + "\n";
	auto reply = std::make_shared<std::string>(reply_head(status));
	*reply += "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
	if(with_body) {
		*reply += body;
	}
	write_reply(socket, reply, linger);
}

void web_server::write_reply(socket_ptr socket, std::shared_ptr<std::string> reply, bool linger, sent_handler sent)
{
	note_answered(socket);
	boost::asio::async_write(
	    *socket, boost::asio::buffer(*reply),
	    while_alive(life_, socket, [this, socket, reply, linger, sent](const boost::system::error_code &error, size_t) {
		    handle_send(socket, error, linger, sent);
	    }));
}

void web_server::handle_send(socket_ptr socket, const boost::system::error_code &error, bool linger,
                             const sent_handler &sent)
{
	if(sent) {
		sent(error);
	}
	if(linger && !error) {
		linger_close(socket);
	} else {
		disconnect(socket);
	}
}

void web_server::linger_close(socket_ptr socket)
{
	boost::system::error_code ignored;
	socket->shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
	auto state = std::make_shared<linger_state>(io_service_);
	state->timer.async_wait([socket](const boost::system::error_code &error) {
		if(!error) {
			boost::system::error_code ignored;
			socket->close(ignored);
		}
	});
	drain_then_close(socket, state);
}
} // namespace http
