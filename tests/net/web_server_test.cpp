/*
 * Runs a real HTTP server on a loopback TCP port and checks the raw bytes it sends back. The
 * fixture's start() builds the server and runs its io_context on a second thread, while the test
 * thread writes requests through blocking sockets and reads until the server closes the
 * connection. The handlers run on the second thread and put each call in a mutex-guarded list,
 * which tests read to tell a request that was refused early from one that reached a handler. A
 * test has to call start() before it connects, because the port is unknown until then.
 */
#include "net/web_server.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/asserts.hpp"
#include "core/preferences.hpp"

namespace
{
using socket_ptr = http::web_server::socket_ptr;

// A server that answers every request with what it understood of it, and
// whose handlers fail on demand. Records what reached the handlers.
class echo_server : public http::web_server
{
public:
	using http::web_server::web_server;

	// One handler call. A GET leaves headers and doc empty; a POST leaves url and args empty,
	// since handle_post is not given them.
	struct request {
		std::string method, url;
		argument_map args;
		header_map headers;
		variant doc;
	};

	// The url picks the behaviour. The call is recorded before any branch, so a request whose
	// handler then throws still counts in requests().
	void handle_get(socket_ptr socket, const std::string &url, const argument_map &args) override
	{
		record({"GET", url, args, {}, variant()});
		if(url == "/throw") {
			throw std::runtime_error("handler broke");
		} else if(url == "/assert") {
			ASSERT_MSG(false, "a handler check failed");
		} else if(url == "/missing") {
			send_404(socket);
		} else if(url == "/cors") {
			send_msg(socket, "text/plain", "page", ALLOW_ANY_ORIGIN_HEADER);
		} else if(url == "/answer_then_throw") {
			// The answer goes out before the throw, so a test can check that the failure does not
			// replace it with a 500.
			send_msg(socket, "text/plain", "answered", "");
			throw std::runtime_error("after the answer");
		} else {
			std::string text = "GET " + url;
			// The pairs come out in the map's own order. For "?state=5&x=1&state=6" the tests
			// expect " state=6 x=1": the later value of a repeated key wins.
			for(const auto &arg : args) {
				text += " " + arg.first + "=" + arg.second;
			}
			send_msg(socket, "text/plain", text, "");
		}
	}

	void handle_post(socket_ptr socket, variant doc, const header_map &headers) override
	{
		record({"POST", "", {}, headers, doc});
		// Echoes the parsed document, not the bytes received, so the reply shows what the parser
		// made of the body: {"a": [1, 2, 3], b: 'x'} comes back as {"a":[1,2,3],"b":"x"}.
		send_msg(socket, "application/json", doc.write_json(false), "");
	}

	// Returns a copy made under the lock, so the caller can walk it while the server's thread goes
	// on appending.
	std::vector<request> requests()
	{
		std::lock_guard<std::mutex> lock(mutex_);
		return requests_;
	}

private:
	void record(const request &r)
	{
		std::lock_guard<std::mutex> lock(mutex_);
		requests_.push_back(r);
	}
	// Guards requests_, which is written on the server's thread and read on the test's.
	std::mutex mutex_;
	std::vector<request> requests_;
};

// The server on 127.0.0.1 and a free port, its io_context on a thread of
// its own for the life of the fixture.
class WebServer : public testing::Test
{
protected:
	// A zero argument leaves the server's own default in place. The limits are set before the io
	// thread starts, so no handler can run while they change.
	void start(size_t max_body = 0, int idle_ms = 0, int request_ms = 0)
	{
		// Port 0 lets the system choose a free port, which is why the real number is read back
		// from local_endpoint() below.
		server_.reset(new echo_server(io_, 0));
		if(max_body) {
			server_->set_max_body_bytes(max_body);
		}
		if(idle_ms) {
			server_->set_idle_timeout_ms(idle_ms);
		}
		if(request_ms) {
			server_->set_request_time_limit_ms(request_ms);
		}
		port_ = server_->local_endpoint().port();
		// Keeps io_.run() from returning whenever no handler is pending. It then ends through the
		// stop() in TearDown.
		work_.reset(new boost::asio::executor_work_guard<boost::asio::io_context::executor_type>(io_.get_executor()));
		thread_ = std::thread([this] { io_.run(); });
	}
	void TearDown() override
	{
		// False when a test did not call start(). Otherwise the order matters: stop() makes run()
		// return despite the work guard, and the join ensures no handler is still running when the
		// server is destroyed.
		if(thread_.joinable()) {
			io_.stop();
			thread_.join();
		}
		server_.reset();
	}

	// Connects, writes each piece (a pause between them), optionally ends
	// the sending side, and returns everything the server sent until it
	// closed (at most five seconds).
	std::string exchange(const std::vector<std::string> &pieces, int gap_ms = 0, bool half_close = false)
	{
		const int fd = connect_client();
		if(fd < 0) {
			return "CONNECT FAILED";
		}
		for(size_t i = 0; i < pieces.size(); ++i) {
			if(i > 0 && gap_ms > 0) {
				std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
			}
			send_all(fd, pieces[i]);
		}
		// Ends the sending side but keeps the receiving side open, so the server sees the end of
		// the input and its reply can still be read.
		if(half_close) {
			shutdown(fd, SHUT_WR);
		}
		const std::string reply = read_all(fd);
		close(fd);
		return reply;
	}
	std::string exchange(const std::string &request) { return exchange(std::vector<std::string>{request}); }

	int connect_client()
	{
		const int fd = socket(AF_INET, SOCK_STREAM, 0);
		if(fd < 0) {
			return -1;
		}
		// The limit applies to each single send or recv, so a server that neither answers nor
		// closes ends the read instead of hanging the test.
		timeval limit{5, 0};
		setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
		setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
		sockaddr_in addr{};
		addr.sin_family = AF_INET;
		addr.sin_port = htons(port_);
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		if(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
			close(fd);
			return -1;
		}
		return fd;
	}
	// Loops because send() may take only part of the data. An error ends it quietly: the server
	// may refuse a request and close while the client is still writing, and the reply is what the
	// tests look at. MSG_NOSIGNAL makes such a write return an error instead of raising SIGPIPE,
	// which would kill the test process.
	static void send_all(int fd, const std::string &data)
	{
		size_t sent = 0;
		while(sent < data.size()) {
			const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
			if(n <= 0) {
				return;
			}
			sent += size_t(n);
		}
	}
	static std::string read_all(int fd)
	{
		std::string reply;
		char buf[4096];
		ssize_t n;
		// Zero means the server closed, and a negative value means an error or the receive
		// timeout. Both end the loop, and what arrived before is returned.
		while((n = recv(fd, buf, sizeof(buf), 0)) > 0) {
			reply.append(buf, size_t(n));
		}
		return reply;
	}

	// Declared first so that it is destroyed last: the server and the work guard below both refer
	// to it.
	boost::asio::io_context io_;
	std::unique_ptr<echo_server> server_;
	std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
	std::thread thread_;
	int port_ = 0;
};

// Without a CRLF, find() gives npos and the whole text is returned, so "CONNECT FAILED" shows up
// as it is in a failed comparison.
std::string status_line(const std::string &reply)
{
	return reply.substr(0, reply.find("\r\n"));
}

// Returns an empty string both for an empty body and for a reply whose header never ended, so an
// expected "" needs a check of the status line beside it.
std::string body_of(const std::string &reply)
{
	const size_t end = reply.find("\r\n\r\n");
	return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

// Content-Length is the body's size in bytes, 4 for "null". Each line in extra_headers has to
// bring its own "\r\n".
std::string post(const std::string &body, const std::string &extra_headers = "")
{
	return "POST /tbs HTTP/1.1\r\nHost: localhost\r\n" + extra_headers +
	       "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Splits a text into pieces of n bytes.
std::vector<std::string> pieces_of(const std::string &text, size_t n)
{
	std::vector<std::string> pieces;
	// n must be above zero or the loop would not advance. The last piece may be shorter: "abcdefg"
	// by 3 gives "abc", "def", "g".
	for(size_t i = 0; i < text.size(); i += n) {
		pieces.push_back(text.substr(i, n));
	}
	return pieces;
}

TEST_F(WebServer, RequestTable)
{
	start();
	struct row {
		const char *what;
		std::vector<std::string> pieces;
		bool half_close;
		// status must match the whole first line, but body is only the expected beginning of the
		// reply's body; an empty one matches whatever comes.
		std::string status, body;
	};
	// Seven GET rows and five POST rows expect a 200, and the count of 12 after the loop has to
	// change along with them. The NUL row gives its length, 16, because a plain literal would be
	// cut at the NUL: {"a":1} takes 7 bytes, the NUL is byte 8, and "anything" fills the other 8.
	const std::vector<row> rows = {
	    {"GET without a query", {"GET /file HTTP/1.1\r\nHost: x\r\n\r\n"}, false, "HTTP/1.1 200 OK", "GET /file"},
	    {"GET with a query",
	     {"GET /tbs_monitor?state=5&x=1&state=6 HTTP/1.1\r\n\r\n"},
	     false,
	     "HTTP/1.1 200 OK",
	     "GET /tbs_monitor state=6 x=1"},
	    {"GET with an empty query", {"GET /a? HTTP/1.1\r\n\r\n"}, false, "HTTP/1.1 200 OK", "GET /a"},
	    {"GET with bare line ends", {"GET /lf?k=v HTTP/1.0\n\n"}, false, "HTTP/1.1 200 OK", "GET /lf k=v"},
	    // A first read under 16 bytes, and headers that come later, are waited for.
	    {"GET in pieces", {"GET /sp", "lit HTTP/1.1\r\nHo", "st: x\r\n\r\n"}, false, "HTTP/1.1 200 OK", "GET /split"},
	    {"GET with its blank line split", {"GET /b HTTP/1.1\r\n\r", "\n"}, false, "HTTP/1.1 200 OK", "GET /b"},
	    {"GET with its bare blank line split", {"GET /c HTTP/1.0\n", "\n"}, false, "HTTP/1.1 200 OK", "GET /c"},
	    {"POST in many small writes", pieces_of(post("{\"a\": [1, 2, 3], b: 'x'}"), 3), false, "HTTP/1.1 200 OK",
	     "{\"a\":[1,2,3],\"b\":\"x\"}"},
	    // Bytes past the Content-Length are not part of the body.
	    {"POST body of exactly its length",
	     {"POST / HTTP/1.1\r\nContent-Length: 7\r\n\r\n{\"a\":1}trailing"},
	     false,
	     "HTTP/1.1 200 OK",
	     "{\"a\":1}"},
	    {"POST body that is no document",
	     {post("{\"a\": ")},
	     false,
	     "HTTP/1.1 400 Bad Request",
	     "ERROR PARSING JSON: "},
	    {"POST body that is null", {post("null")}, false, "HTTP/1.1 400 Bad Request", "ERROR PARSING JSON: "},
	    {"POST without Content-Length", {"POST / HTTP/1.1\r\n\r\n{}"}, false, "HTTP/1.1 411 Length Required", "a POST"},
	    {"POST with a bad Content-Length",
	     {"POST / HTTP/1.1\r\nContent-Length: 2x\r\n\r\n{}"},
	     false,
	     "HTTP/1.1 400 Bad Request",
	     "bad Content-Length '2x'"},
	    {"HEAD", {"HEAD / HTTP/1.1\r\nHost: x\r\n\r\n"}, false, "HTTP/1.1 400 Bad Request", ""},
	    {"unknown method",
	     {"DELETE /x HTTP/1.1\r\n\r\n"},
	     false,
	     "HTTP/1.1 400 Bad Request",
	     "unknown method 'DELETE'\n"},
	    {"no target", {"GET\r\n\r\n"}, false, "HTTP/1.1 400 Bad Request", "no target"},
	    // A value may follow its colon with blanks or none.
	    {"POST with no blank after the colon",
	     {"POST / HTTP/1.1\r\nContent-Length:2\r\n\r\n{}"},
	     false,
	     "HTTP/1.1 200 OK",
	     "{}"},
	    {"POST with blanks around the value",
	     {"POST / HTTP/1.1\r\nContent-Length: \t 2 \t\r\n\r\n{}"},
	     false,
	     "HTTP/1.1 200 OK",
	     "{}"},
	    {"POST with one Content-Length twice",
	     {"POST / HTTP/1.1\r\nContent-Length: 2\r\ncontent-length:2\r\n\r\n{}"},
	     false,
	     "HTTP/1.1 200 OK",
	     "{}"},
	    {"POST with two different Content-Lengths",
	     {"POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 7\r\n\r\n{}\"a\":1}"},
	     false,
	     "HTTP/1.1 400 Bad Request",
	     "two different Content-Length headers"},
	    // Headers a proxy in front may read otherwise, and a body the
	    // document reader would end early, are refused with the reason.
	    {"a blank before the colon",
	     {"GET /x HTTP/1.1\r\nHost : x\r\n\r\n"},
	     false,
	     "HTTP/1.1 400 Bad Request",
	     "header line 2: 'Host ' is no header name"},
	    {"a folded header line",
	     {"POST / HTTP/1.1\r\nX-A: 1\r\n 2\r\nContent-Length: 2\r\n\r\n{}"},
	     false,
	     "HTTP/1.1 400 Bad Request",
	     "header line 3 begins with a blank"},
	    {"a header line without a colon",
	     {"GET /x HTTP/1.1\r\nHost x\r\n\r\n"},
	     false,
	     "HTTP/1.1 400 Bad Request",
	     "header line 2 has no colon"},
	    {"Content-Length beside Transfer-Encoding",
	     {"POST / HTTP/1.1\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n{}"},
	     false,
	     "HTTP/1.1 400 Bad Request",
	     "both Content-Length and Transfer-Encoding"},
	    {"a NUL byte in the body",
	     {post(std::string("{\"a\":1}\0anything", 16))},
	     false,
	     "HTTP/1.1 400 Bad Request",
	     "ERROR PARSING JSON: a NUL byte at byte 8 of the body"},
	    {"another HTTP version",
	     {"GET /x HTTP/2.0\r\n\r\n"},
	     false,
	     "HTTP/1.1 505 HTTP Version Not Supported",
	     "only HTTP/1.0 and HTTP/1.1"},
	    {"HTTP/1.2",
	     {"POST / HTTP/1.2\r\nContent-Length: 2\r\n\r\n{}"},
	     false,
	     "HTTP/1.1 505 HTTP Version Not Supported",
	     "only HTTP/1.0 and HTTP/1.1"},
	    {"no version", {"GET /x\r\n\r\n"}, false, "HTTP/1.1 400 Bad Request", "the request line does not end"},
	    {"no protocol", {"GET /x FTP/1.1\r\n\r\n"}, false, "HTTP/1.1 400 Bad Request", "the request line does not"},
	    {"request line without CRLF",
	     {"GET /x HTTP/1.1"},
	     true,
	     "HTTP/1.1 400 Bad Request",
	     "the request ended before it was complete\n"},
	};
	for(const row &r : rows) {
		SCOPED_TRACE(r.what);
		// The 20 ms pause makes it likely that the server reads the pieces separately; written
		// back to back, they could arrive as one.
		const std::string reply = exchange(r.pieces, 20, r.half_close);
		EXPECT_EQ(r.status, status_line(reply));
		EXPECT_EQ(0u, body_of(reply).find(r.body)) << body_of(reply);
	}
	// Only the well-formed requests reached a handler.
	EXPECT_EQ(12u, server_->requests().size());
	// A parse error names its position.
	const std::string error = body_of(exchange(post("{\"a\": ]}")));
	EXPECT_NE(std::string::npos, error.find("request body: line 1 col 8: Unexpected ]")) << error;
}

TEST_F(WebServer, PostHeadersAndPlainDocuments)
{
	start();
	// Any letter case finds content-length; a value needs no blank after
	// its colon; directives stay plain strings.
	const std::string body = "{\"inc\": \"@include data/gui.cfg\", \"ev\": \"@eval 1+2\"}";
	const std::string reply = exchange(
	    "POST /m HTTP/1.1\r\nX-Thing:value\r\nCoNtEnT-LeNgTh: " + std::to_string(body.size()) + "\r\n\r\n" + body);
	EXPECT_EQ("HTTP/1.1 200 OK", status_line(reply));
	const auto requests = server_->requests();
	// Stops the test here if the request was not recorded, since the lines below index element 0.
	GTEST_ASSERT_EQ(1u, requests.size());
	// Header names are looked up in lower case, whatever case the client sent. at() throws for a
	// missing name, which also fails the test.
	EXPECT_EQ("value", requests[0].headers.at("x-thing"));
	EXPECT_EQ(std::to_string(body.size()), requests[0].headers.at("content-length"));
	EXPECT_EQ("@include data/gui.cfg", requests[0].doc["inc"].as_string());
	EXPECT_EQ("@eval 1+2", requests[0].doc["ev"].as_string());
}

TEST_F(WebServer, Replies)
{
	start();
	const std::string reply = exchange("GET /hello HTTP/1.1\r\n\r\n");
	const size_t head_end = reply.find("\r\n\r\n");
	// The added 2 keeps the CRLF of the last header, so a search text that ends in "\r\n" can
	// match that header too. The leading "\r\n" in most of the texts ties them to the start of a
	// line.
	const std::string head = reply.substr(0, head_end + 2);
	for(const char *line : {"HTTP/1.1 200 OK\r\n", "\r\nConnection: close\r\n", "\r\nServer: Tolvik/1.0\r\n",
	                        "\r\nAccept-Ranges: bytes\r\n", "\r\nContent-Type: text/plain\r\n",
	                        "\r\nContent-Length: 10\r\n", "\r\nDate: ", "\r\nLast-Modified: "}) {
		EXPECT_NE(std::string::npos, head.find(line)) << line;
	}
	EXPECT_EQ(std::string::npos, reply.find("Access-Control-Allow-Origin"));
	EXPECT_EQ("GET /hello", body_of(reply));

	// The extra header comes right after Last-Modified, then the blank line.
	const std::string cors = exchange("GET /cors HTTP/1.1\r\n\r\n");
	const size_t last_modified = cors.find("Last-Modified: ");
	const size_t line_end = cors.find("\r\n", last_modified);
	// Compares everything from the end of the Last-Modified line, so the order of the headers, the
	// blank line and the body are checked at once.
	EXPECT_EQ("\r\nAccess-Control-Allow-Origin: *\r\n\r\npage", cors.substr(line_end));

	const std::string missing = exchange("GET /missing HTTP/1.1\r\n\r\n");
	EXPECT_EQ("HTTP/1.1 404 NOT FOUND", status_line(missing));
	EXPECT_NE(std::string::npos, missing.find("\r\nAccept-Ranges: none\r\n\r\n"));
	EXPECT_EQ("", body_of(missing));
}

TEST_F(WebServer, HeaderAndBodyCaps)
{
	start(1000);
	// The run of 'a' alone is MAX_HEADER_BYTES long, so the text before it takes the header over
	// the cap. It is sent first without a blank line, which the server must refuse without seeing
	// the header's end, and then as a complete header.
	const std::string long_header = "GET / HTTP/1.1\r\nX-Long: " + std::string(http::web_server::MAX_HEADER_BYTES, 'a');
	EXPECT_EQ("HTTP/1.1 431 Request Header Fields Too Large", status_line(exchange(long_header)));
	EXPECT_EQ("HTTP/1.1 431 Request Header Fields Too Large", status_line(exchange(long_header + "\r\n\r\n")));

	// 1 + 997 + 2 = 1000 bytes, exactly the cap given to start(); one more blank makes 1001 and is
	// refused.
	const std::string fits = "[" + std::string(997, ' ') + "1]";
	GTEST_ASSERT_EQ(1000u, fits.size());
	EXPECT_EQ("HTTP/1.1 200 OK", status_line(exchange(post(fits))));
	// Refused from its headers, though the body follows: the reply still
	// reaches the client.
	EXPECT_EQ("HTTP/1.1 413 Payload Too Large", status_line(exchange(post(fits + " "))));
	// The number is too large for 64 bits, so it must count as too big rather than wrap round to a
	// small length. No body is sent: the headers alone decide.
	EXPECT_EQ("HTTP/1.1 413 Payload Too Large",
	          status_line(exchange("POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n")));
	EXPECT_EQ(1u, server_->requests().size());
}

TEST_F(WebServer, BodyLimitComesFromThePreference)
{
	const uint64_t start_value = preferences::max_request_body_size();
	EXPECT_EQ(uint64_t(16) << 20, start_value);
	// Set before start() and restored right after it, so the requests below meet the limit of 10
	// only if the server took the value while it was being set up. Restoring it also keeps other
	// tests in the process unaffected.
	preferences::set_max_request_body_size(10);
	start();
	preferences::set_max_request_body_size(start_value);
	// "[1,2,3,4]" is 9 bytes, so one blank brings the body to the limit of 10 and two blanks to
	// 11.
	EXPECT_EQ("HTTP/1.1 200 OK", status_line(exchange(post("[1,2,3,4] "))));
	EXPECT_EQ("HTTP/1.1 413 Payload Too Large", status_line(exchange(post("[1,2,3,4]  "))));
}

TEST_F(WebServer, IdleConnectionsAreClosed)
{
	start(0, 500);
	using clock = std::chrono::steady_clock;
	struct row {
		const char *what;
		std::vector<std::string> pieces;
		int gap_ms;
		std::string status;
	};
	// A header that trickles in stays bound by the time since the accept; a
	// body that keeps coming is read to its end.
	std::vector<std::string> slow_header = {"GET / HTTP/1.1\r\n"};
	// Twelve pieces 100 ms apart take 1.2 s. Each gap is well inside the 500 ms idle time, but the
	// sum is not, so a timer restarted by each byte would not end this header.
	for(int i = 0; i < 12; ++i) {
		slow_header.push_back("X");
	}
	std::vector<std::string> slow_body = {"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n"};
	for(const char c : std::string("[1,2,3,4]")) {
		slow_body.push_back(std::string(1, c));
	}
	// The tenth byte, to meet the Content-Length of 10. The body takes about a second in all,
	// twice the idle time, and must still be accepted.
	slow_body.push_back(" ");
	const std::vector<row> rows = {
	    {"silent", {}, 0, "HTTP/1.1 408 Request Timeout"},
	    {"slow header", slow_header, 100, "HTTP/1.1 408 Request Timeout"},
	    {"slow body", slow_body, 100, "HTTP/1.1 200 OK"},
	};
	for(const row &r : rows) {
		SCOPED_TRACE(r.what);
		const auto begin = clock::now();
		EXPECT_EQ(r.status, status_line(exchange(r.pieces, r.gap_ms)));
		// The bound lies below the client's five-second receive timeout, so a connection the
		// server leaves open fails here as well.
		EXPECT_LT(clock::now() - begin, std::chrono::seconds(3));
	}
}

// Bytes that trickle in, each within the idle time, hold a connection only
// as long as the whole request may take; another client is served meanwhile.
TEST_F(WebServer, RequestTimeLimitEndsATrickledBody)
{
	// 500 ms idle time and 1200 ms for the whole request. At 250 ms a byte, the fourth body byte
	// goes out at about 1000 ms and the fifth at about 1250 ms.
	start(0, 500, 1200);
	using clock = std::chrono::steady_clock;
	std::vector<std::string> trickle = {"POST / HTTP/1.1\r\nContent-Length: 12\r\n\r\n"};
	// Seven of its twelve bytes, the last well past the limit.
	for(const char c : std::string("[1,2,3,")) {
		trickle.push_back(std::string(1, c));
	}
	std::string trickled;
	const auto begin = clock::now();
	// The slow client needs its own thread because exchange() blocks. It writes trickled, which is
	// therefore read only after the join.
	std::thread slow([&] { trickled = exchange(trickle, 250); });
	// Places the second request in the middle of the slow one, which is still sending its first
	// bytes.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_EQ("HTTP/1.1 200 OK", status_line(exchange("GET /meanwhile HTTP/1.1\r\n\r\n")));
	slow.join();
	EXPECT_EQ("HTTP/1.1 408 Request Timeout", status_line(trickled));
	EXPECT_LT(clock::now() - begin, std::chrono::milliseconds(3300));
	// Within the limit, a slow body is read to its end.
	std::vector<std::string> brisk = {"POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\n", "[", "1", "]", " "};
	EXPECT_EQ("HTTP/1.1 200 OK", status_line(exchange(brisk, 150)));
}

TEST_F(WebServer, HandlerFailuresEndOnlyTheirRequest)
{
	start();
	// Captures the stderr of the whole process, including what the server's thread logs, until
	// GetCapturedStderr() below.
	testing::internal::CaptureStderr();
	EXPECT_EQ("HTTP/1.1 500 Internal Server Error", status_line(exchange("GET /throw HTTP/1.1\r\n\r\n")));
	EXPECT_EQ("HTTP/1.1 500 Internal Server Error", status_line(exchange("GET /assert HTTP/1.1\r\n\r\n")));
	// A handler that answered before it failed keeps its answer.
	const std::string answered = exchange("GET /answer_then_throw HTTP/1.1\r\n\r\n");
	EXPECT_EQ("HTTP/1.1 200 OK", status_line(answered));
	EXPECT_EQ("answered", body_of(answered));
	// An ordinary request after the failures shows that the io thread outlived them; an exception
	// escaping io_.run() would have ended the process.
	EXPECT_EQ("HTTP/1.1 200 OK", status_line(exchange("GET /after HTTP/1.1\r\n\r\n")));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("REQUEST HANDLER FAILED: handler broke"));
	EXPECT_NE(std::string::npos, err.find("ASSERTION FAILED: a handler check failed"));
}

// Uses up the process's descriptors so that the server's accept fails, then frees them and expects
// the connection that was left waiting to be served.
TEST_F(WebServer, AcceptGoesOnAfterRunningOutOfDescriptors)
{
#if defined(__SANITIZE_ADDRESS__)
	// The undefined-behaviour sanitizer reads /proc to check each virtual
	// call: with every descriptor taken it reports a sound call as one on
	// a bad object. The plain build runs this test.
	GTEST_SKIP() << "needs descriptors the sanitizers' checks take";
#endif
	start();
	rlimit saved{};
	getrlimit(RLIMIT_NOFILE, &saved);
	// A low limit, so that running out takes few descriptors.
	int highest = 0;
	// Finds the highest open descriptor below 4096; fcntl() fails with -1 for a number that is not
	// open.
	for(int fd = 0; fd < 4096; ++fd) {
		if(fcntl(fd, F_GETFD) != -1) {
			highest = fd;
		}
	}
	rlimit low = saved;
	// The limit is one above the highest number allowed. With 9 as the highest in use it becomes
	// 25, so new descriptors can go up to 24.
	low.rlim_cur = rlim_t(highest + 16);
	// Has to come before the limit is used up, because the capture opens a temporary file and
	// needs a descriptor itself.
	testing::internal::CaptureStderr();
	GTEST_ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));
	std::vector<int> fillers;
	for(int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) {
		fillers.push_back(fd);
	}
	// One descriptor for the client; the server then has none to accept with.
	close(fillers.back());
	fillers.pop_back();
	// Connecting succeeds although the server cannot accept yet: the kernel completes the
	// handshake and queues the connection on the listening socket.
	const int client = connect_client();
	// Gives the server time to try to accept, fail and log it while no descriptor is free.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	for(int fd : fillers) {
		close(fd);
	}
	// Restored before the fatal check below, which would otherwise leave the test early with the
	// low limit still set for the rest of the process.
	setrlimit(RLIMIT_NOFILE, &saved);
	GTEST_ASSERT_NE(-1, client);
	// Sent on the connection made during the shortage, so a reply proves that the server went back
	// to accepting.
	send_all(client, "GET /again HTTP/1.1\r\n\r\n");
	const std::string reply = read_all(client);
	close(client);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("ERROR IN ACCEPT: ")) << err;
	EXPECT_EQ("HTTP/1.1 200 OK", status_line(reply));
	EXPECT_EQ("HTTP/1.1 200 OK", status_line(exchange("GET /later HTTP/1.1\r\n\r\n")));
}

// The constructor alone binds the port and reports failure by throwing, so the io_context is never
// run here.
TEST(WebServerListen, LoopbackUnlessAskedAndBadAddressesThrow)
{
	boost::asio::io_context io;
	{
		echo_server server(io, 0);
		EXPECT_EQ("127.0.0.1", server.local_endpoint().address().to_string());
	}
	EXPECT_THROW(echo_server(io, 0, "not-an-address"), boost::system::system_error);
	// A port in use cannot be taken twice.
	echo_server first(io, 0);
	// first is still alive and holds its port, so binding the same number again has to fail.
	EXPECT_THROW(echo_server(io, first.local_endpoint().port()), boost::system::system_error);
}
} // namespace
