/*
 * Drives http_client over loopback and checks the bytes it sends, the text it hands back and the
 * time it takes. send() starts a request whose handlers write into an outcome, and run() then
 * calls process() until in_flight() is zero. Scripted replies come from fake_http_server, one
 * connection after another, while blast_server streams bodies too big to script and run_measured()
 * times each process() call meanwhile. Each server is declared before its client, so the client is
 * destroyed first.
 */
#include "net/http_client.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/preferences.hpp"

#include "support/fake_http_server.hpp"
#include "values/variant.hpp"

using test_support::fake_http_server;
using test_support::fake_reply;

namespace
{
// What the handlers of one request have reported. Successes and errors share the counter calls, so
// a value of 1 shows that exactly one of the two handlers ran, and ran once.
struct outcome {
	bool done = false;
	bool ok = false;
	std::string text;
	int calls = 0;
};

// Starts a request without waiting for it; the answer lands in result when a handler runs. Both
// handlers hold result by reference, so it must still exist at that moment.
void send(http_client &client, outcome &result, const std::string &method_path = "GET /x", const std::string &body = "",
          http_client::progress_handler progress = http_client::progress_handler())
{
	client.send_request(
	    method_path, body,
	    [&result](const std::string &text) {
		    result.done = result.ok = true;
		    result.text = text;
		    ++result.calls;
	    },
	    [&result](const std::string &text) {
		    // ok is left alone here. It is false in a fresh outcome, which is what sets an error
		    // apart from a success; text then holds the error message.
		    result.done = true;
		    result.text = text;
		    ++result.calls;
	    },
	    progress);
}

// Polls the client until every request has ended; false when that takes
// longer than the limit.
bool run(http_client &client, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
	const auto deadline = std::chrono::steady_clock::now() + limit;
	while(client.in_flight() > 0) {
		// Looked at only while something is still in flight, so a request that ends in the last
		// process() call counts as ended even if the limit has passed by then.
		if(std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		client.process();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	// Late completions (cancelled operations) must change nothing.
	client.process();
	return true;
}

// The search moves on by one character after a match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
int count(const std::string &text, const std::string &part)
{
	int n = 0;
	for(size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
		++n;
	}
	return n;
}

const std::string OK_REPLY = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
} // namespace

// Compares the whole request byte for byte, so the order of the header lines is checked as well as
// their values.
TEST(HttpClient, RequestTextAsSent)
{
	struct request_case {
		int session;
		std::string method_path, body, expected;
	};
	const std::string common = "Host: 127.0.0.1\r\nAccept: */*\r\nUser-Agent: Tarnwick 1.0\r\n"
	                           "Content-Type: text/plain\r\nConnection: close\r\n";
	// Session -1 gives no Cookie line but 0 gives one, so zero counts as a real session. The tab
	// in "a\tb" goes out as four spaces, and Content-Length describes the text after that change:
	// 1 + 4 + 1 = 6, not 3.
	const request_case cases[] = {
	    {-1, "GET /get_summary", "", "GET /get_summary HTTP/1.1\r\n" + common + "Content-Length: 0\r\n\r\n"},
	    {0, "POST /tbs", "a\tb",
	     "POST /tbs HTTP/1.1\r\n" + common + "Cookie: session=0\r\nContent-Length: 6\r\n\r\na    b"},
	    {42, "POST /up", "x", "POST /up HTTP/1.1\r\n" + common + "Cookie: session=42\r\nContent-Length: 1\r\n\r\nx"},
	};
	for(const request_case &c : cases) {
		fake_http_server server({{{OK_REPLY}}});
		ASSERT_TRUE(server.listening());
		http_client client("127.0.0.1", server.port_text(), c.session);
		outcome result;
		send(client, result, c.method_path, c.body);
		ASSERT_TRUE(run(client));
		EXPECT_TRUE(result.ok) << result.text;
		EXPECT_EQ("ok", result.text);
		server.stop();
		// Fatal, because the next line indexes the list and must not run on an empty one.
		GTEST_ASSERT_EQ(1u, server.requests().size());
		EXPECT_EQ(c.expected, server.requests()[0]);
	}
}

TEST(HttpClient, FakeReplies)
{
	struct reply_case {
		const char *name;
		// The pieces to send, then whether the connection stays open after them. When it does, the
		// client has to find the end of the reply from the length or the chunks, as no close will
		// mark it.
		fake_reply reply;
		bool ok;
		std::string text;
		// Expected on standard error (empty: nothing checked).
		std::string diagnostic;
	};
	using namespace std::string_literals;
	// In "more than declared" the header takes 38 bytes, so 38 + 2 = 40 were due and 38 + 5 = 43
	// came. Chunk errors give an offset within the body: "5\r\nhello\r\n" is 3 + 5 + 2 = 10 bytes,
	// so the missing next chunk is reported at byte 10. The limit of 67108864 bytes is 64 MiB, and
	// 67108865 is the smallest length above it.
	const reply_case cases[] = {
	    // The server holds the connection open: the body must arrive with its
	    // last byte.
	    {"framed, delivered at the last byte",
	     {{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", "lo"}, true},
	     true,
	     "hello",
	     ""},
	    {"lower-case length name", {{"HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello"}, true}, true, "hello", ""},
	    {"blank line inside the body",
	     {{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nab\n\ncd"}, true},
	     true,
	     "ab\n\ncd",
	     ""},
	    {"no length: delivered at close",
	     {{"HTTP/1.1 200 OK\r\n\r\nuntil close"}},
	     true,
	     "until close",
	     "ERROR WITH ("},
	    {"zero length: delivered at close", {{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}}, true, "", ""},
	    {"length named only in the body frames nothing",
	     {{"HTTP/1.1 200 OK\r\n\r\nContent-Length: 1\n"}},
	     true,
	     "Content-Length: 1\n",
	     ""},
	    {"NUL bytes kept", {{"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\na\0b"s}, true}, true, "a\0b"s, ""},
	    {"closed before the headers end", {{"HTTP/1.1 200 OK\r\n"}}, false, "ERROR RECEIVING DATA", "ERROR WITH ("},
	    {"more than declared",
	     {{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello"}, true},
	     false,
	     "UNEXPECTED RESPONSE SIZE 40 VS HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello 43",
	     ""},
	    {"closed before the body ends",
	     {{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}},
	     false,
	     "Connection closed after 3 of 10 body bytes",
	     ""},
	    {"garbage status line", {{"GARBAGE\r\n\r\nbody"}}, false, "Malformed reply: status line 'GARBAGE'", ""},
	    {"no status code",
	     {{"HTTP/1.1 OK\r\nContent-Length: 2\r\n\r\nok"}, true},
	     false,
	     "Malformed reply: status line 'HTTP/1.1 OK'",
	     ""},
	    {"server error",
	     {{"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops"}, true},
	     false,
	     "HTTP 500 Internal Server Error",
	     ""},
	    {"not found, no reason", {{"HTTP/1.0 404\r\n\r\n"}}, false, "HTTP 404", ""},
	    {"chunked",
	     {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", "lo\r\n1;x=y\r\n!\r\n0\r\n\r\n"}, true},
	     true,
	     "hello!",
	     ""},
	    {"chunked garbage",
	     {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nnonsense"}},
	     false,
	     "Malformed chunked body at byte 0",
	     ""},
	    {"chunked, closed before the last chunk",
	     {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"}},
	     false,
	     "Malformed chunked body at byte 10",
	     ""},
	    {"huge length",
	     {{"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nx"}, true},
	     false,
	     "Response too large: Content-Length 99999999999999999999999 is over the limit of 67108864 bytes",
	     ""},
	    {"malformed length",
	     {{"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\nx"}, true},
	     false,
	     "Malformed reply: Content-Length '12abc'",
	     ""},
	    {"length just over the limit",
	     {{"HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\nx"}, true},
	     false,
	     "Response too large: Content-Length 67108865 is over the limit of 67108864 bytes",
	     ""},
	};
	for(const reply_case &c : cases) {
		SCOPED_TRACE(c.name);
		fake_http_server server({c.reply});
		ASSERT_TRUE(server.listening());
		http_client client("127.0.0.1", server.port_text());
		outcome result;
		testing::internal::CaptureStderr();
		const auto start = std::chrono::steady_clock::now();
		send(client, result);
		const bool ended = run(client);
		const auto elapsed = std::chrono::steady_clock::now() - start;
		// The capture ends before the fatal assertion below can leave the test; GoogleTest allows
		// one capture of standard error at a time, so one left open would break the next test that
		// starts its own.
		const std::string err = testing::internal::GetCapturedStderr();
		ASSERT_TRUE(ended);
		EXPECT_EQ(1, result.calls);
		EXPECT_EQ(c.ok, result.ok);
		EXPECT_EQ(c.text, result.text);
		EXPECT_NE(std::string::npos, err.find(c.diagnostic)) << err;
		// Tighter than the five seconds run() allows, so a reply that is delivered correctly but
		// only after a long wait still fails.
		EXPECT_LT(elapsed, std::chrono::seconds(3));
		EXPECT_EQ(0, client.in_flight());
	}
}

TEST(HttpClient, DeadPortFailsToConnect)
{
	http_client client("127.0.0.1", std::to_string(fake_http_server::dead_port()));
	outcome result;
	testing::internal::CaptureStderr();
	send(client, result);
	ASSERT_TRUE(run(client));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(result.ok);
	EXPECT_EQ("Error establishing connection", result.text);
	// The caller gets the general message alone; the cause, with its error category, goes to
	// standard error, once for the single address tried.
	EXPECT_EQ(1, count(err, "HANDLE_CONNECT_ERROR: system:"));
}

// Two requests in flight at once on one client, each trying a refused
// address before the one that answers: each keeps its own place in the list.
TEST(HttpClient, ConcurrentRequestsEachReachTheSecondAddress)
{
	// One reply for each request. The refused attempts go to another port and use up neither of
	// them.
	fake_http_server server({{{OK_REPLY}}, {{OK_REPLY}}});
	ASSERT_TRUE(server.listening());
	const auto loopback = boost::asio::ip::make_address("127.0.0.1");
	// The dead port has to come first, or both requests would succeed at once and never move on to
	// a second address.
	http_client client("127.0.0.1", {http_client::endpoint(loopback, fake_http_server::dead_port()),
	                                 http_client::endpoint(loopback, server.port())});
	outcome first, second;
	testing::internal::CaptureStderr();
	send(client, first);
	send(client, second);
	EXPECT_EQ(2, client.get_value("in_flight").as_int());
	// An unknown key gives null rather than an error.
	EXPECT_TRUE(client.get_value("other").is_null());
	ASSERT_TRUE(run(client));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(first.ok) << first.text;
	EXPECT_TRUE(second.ok) << second.text;
	// One refusal for each request. A place in the list shared by both could let one request skip
	// the dead address or run past the end.
	EXPECT_EQ(2, count(err, "HANDLE_CONNECT_ERROR: "));
	EXPECT_EQ(0, client.get_value("in_flight").as_int());
}

TEST(HttpClient, SilentServerHitsTheTimeLimit)
{
	// No data and no close: nothing the server does can end this request, which leaves the time
	// limit as the only way out.
	fake_http_server server({{{}, true}});
	ASSERT_TRUE(server.listening());
	http_client client("127.0.0.1", server.port_text());
	client.set_timeout_ms(200);
	outcome result;
	send(client, result);
	ASSERT_TRUE(run(client));
	EXPECT_FALSE(result.ok);
	EXPECT_EQ("Request timed out after 200 ms", result.text);
	EXPECT_EQ(1, result.calls);
}

TEST(HttpClient, UploadWrittenInChunksWithProgress)
{
	// Stands in for the real header just to measure it: "65xxx" is as wide as the five-digit
	// length that will be sent.
	const std::string head = "POST /up HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nUser-Agent: Tarnwick 1.0\r\n"
	                         "Content-Type: text/plain\r\nConnection: close\r\nContent-Length: 65xxx\r\n\r\n";
	// Makes header and body together one byte longer than 65536. The header is 145 bytes, so the
	// body gets 65537 - 145 = 65392, which has the five digits assumed above.
	const std::string body(65537 - head.size(), 'b');
	fake_http_server server({{{OK_REPLY}}});
	ASSERT_TRUE(server.listening());
	http_client client("127.0.0.1", server.port_text());
	outcome result;
	std::vector<std::vector<int>> progress;
	send(client, result, "POST /up", body, [&progress](int n, int total, bool response) {
		progress.push_back({n, total, response ? 1 : 0});
	});
	ASSERT_TRUE(run(client));
	EXPECT_TRUE(result.ok) << result.text;
	// At least two, since further reports may follow the upload. The first two show a full piece
	// of 65536 bytes and then the one byte left over, both counted over the header and the body.
	GTEST_ASSERT_GE(progress.size(), 2u);
	EXPECT_EQ((std::vector<int>{65536, 65537, 0}), progress[0]);
	EXPECT_EQ((std::vector<int>{65537, 65537, 0}), progress[1]);
	server.stop();
	EXPECT_EQ(65537u, server.requests().at(0).size());
}

namespace
{
// A sender as fast as loopback allows: it answers one connection with a
// header and then `body_bytes` of body (endless when negative), until the
// client closes or ten seconds pass.
class blast_server
{
public:
	blast_server(std::string head, long long body_bytes) : head_(std::move(head)), body_bytes_(body_bytes)
	{
		fd_ = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in addr{};
		addr.sin_family = AF_INET;
		// The port stays zero in the zeroed address, so the system picks a free one and
		// getsockname() reads it back.
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t len = sizeof(addr);
		if(bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || listen(fd_, 1) != 0 ||
		   getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
			// After a failed setup port_ stays 0 and no thread exists, which is why the destructor
			// asks joinable() first.
			return;
		}
		port_ = ntohs(addr.sin_port);
		// Started last, when the socket is listening and port_ is set, so the thread never sees a
		// half-built object.
		thread_ = std::thread([this] { serve(); });
	}
	~blast_server()
	{
		stop_ = true;
		if(thread_.joinable()) {
			thread_.join();
		}
		// Closed only after the join, because serve() still polls and accepts on this descriptor.
		close(fd_);
	}
	std::string port_text() const { return std::to_string(port_); }

private:
	void serve()
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		pollfd p{fd_, POLLIN, 0};
		while(!stop_ && poll(&p, 1, 20) <= 0) {
			if(std::chrono::steady_clock::now() > deadline) {
				return;
			}
		}
		const int conn = accept(fd_, nullptr, nullptr);
		if(conn < 0) {
			return;
		}
		std::string request;
		char buf[4096];
		// Waits for the blank line that ends the request header; the text is then dropped, as the
		// answer is the same for any request.
		while(request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
			const ssize_t n = recv(conn, buf, sizeof(buf), MSG_DONTWAIT);
			if(n > 0) {
				request.append(buf, static_cast<size_t>(n));
			} else {
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
		}
		// The header shares a buffer with the first block: the first round sends head_ plus up to
		// 65536 bytes, later rounds a block alone. A body of 16 MiB takes 256 rounds.
		std::string data = head_;
		const std::string block(65536, 'x');
		long long left = body_bytes_;
		while(!stop_ && std::chrono::steady_clock::now() < deadline && left != 0) {
			const size_t n = left < 0 ? block.size() : std::min<size_t>(block.size(), size_t(left));
			data.append(block, 0, n);
			const char *at = data.data();
			size_t rest = data.size();
			while(rest > 0 && !stop_) {
				const ssize_t sent = send(conn, at, rest, MSG_NOSIGNAL);
				// MSG_NOSIGNAL turns a write to a closed connection into an error return; without
				// it SIGPIPE would end the whole test program. For an endless body this is the
				// usual way out.
				if(sent < 0) {
					close(conn);
					return;
				}
				// send() may take only part of the data, so the rest is offered again from where
				// it stopped.
				at += sent;
				rest -= size_t(sent);
			}
			data.clear();
			// A negative count is never changed, so it never reaches the zero that would end the
			// loop.
			if(left > 0) {
				left -= static_cast<long long>(n);
			}
		}
		// Until the client closes its end.
		while(!stop_ && std::chrono::steady_clock::now() < deadline &&
		      recv(conn, buf, sizeof(buf), MSG_DONTWAIT) != 0) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		close(conn);
	}

	std::string head_;
	long long body_bytes_;
	int fd_ = -1;
	int port_ = 0;
	// Atomic because the destructor sets it while the serving thread reads it.
	std::atomic<bool> stop_{false};
	std::thread thread_;
};

// Polls like the game does and measures the longest single call.
bool run_measured(http_client &client, std::chrono::steady_clock::duration &longest)
{
	// Shorter than the ten seconds of blast_server, so the client is given up on before the server
	// stops sending by itself.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
	longest = std::chrono::steady_clock::duration::zero();
	// No sleep between the calls, unlike run(): data piles up quickly and each call is met with as
	// much work as possible.
	while(client.in_flight() > 0 && std::chrono::steady_clock::now() < deadline) {
		const auto start = std::chrono::steady_clock::now();
		client.process();
		longest = std::max(longest, std::chrono::steady_clock::now() - start);
	}
	return client.in_flight() == 0;
}
} // namespace

// A big reply arrives in linear time, and no call of process() holds the
// caller for long however fast the data comes (a few milliseconds of work;
// the bound allows for a loaded machine and the copies of the last step).
TEST(HttpClient, LargeBodyIsReadInBoundedSteps)
{
	const long long size = 16 << 20;
	blast_server server("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n", size);
	http_client client("127.0.0.1", server.port_text());
	outcome result;
	const auto start = std::chrono::steady_clock::now();
	send(client, result);
	std::chrono::steady_clock::duration longest;
	ASSERT_TRUE(run_measured(client, longest));
	// Cut to 200 characters so that a failure does not print a body of megabytes.
	EXPECT_TRUE(result.ok) << result.text.substr(0, 200);
	EXPECT_EQ(size_t(size), result.text.size());
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
	EXPECT_LT(longest, std::chrono::milliseconds(500));
}

// An endless reply ends at the size limit, with a short message.
TEST(HttpClient, EndlessBodyStopsAtTheLimit)
{
	const uint64_t saved = preferences::max_response_size();
	// The limit is shared by the whole program, so the old value is saved first and put back
	// below.
	preferences::set_max_response_size(1 << 20);
	blast_server server("HTTP/1.1 200 OK\r\n\r\n", -1);
	http_client client("127.0.0.1", server.port_text());
	outcome result;
	testing::internal::CaptureStderr();
	send(client, result);
	std::chrono::steady_clock::duration longest;
	const bool ended = run_measured(client, longest);
	const std::string err = testing::internal::GetCapturedStderr();
	// Restored ahead of the assertions, since a fatal one would leave the test and pass the 1 MiB
	// limit on to later tests.
	preferences::set_max_response_size(saved);
	ASSERT_TRUE(ended);
	EXPECT_FALSE(result.ok);
	EXPECT_EQ("Response too large: more than 1048576 bytes", result.text);
	// Neither the log nor the message may repeat the received data, which is about a megabyte by
	// the time the limit is hit.
	EXPECT_LT(err.size() + result.text.size(), 4096u) << err.substr(0, 300);
	EXPECT_LT(longest, std::chrono::milliseconds(500));
}
