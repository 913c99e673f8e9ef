// The networked start's parsing and its failures against stand-ins of the
// rendezvous server on loopback that answer wrongly or not at all.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/write.hpp>

#include "core/test_registry.hpp"
#include "input/multiplayer_error.hpp"
#include "multiplayer/multiplayer.hpp"

namespace
{
using boost::asio::ip::tcp;
using boost::asio::ip::udp;

TEST(MultiplayerStart, StartListsAndPings)
{
	// SLOT stands for the receiving copy itself, and its place in the list is that copy's place in
	// the game.
	const std::vector<multiplayer::start_entry> first =
	    multiplayer::parse_start_list("START 3\nSLOT\n10.0.0.2 4001\nhost.example 4002\n", 3);
	GTEST_ASSERT_EQ(3u, first.size());
	EXPECT_TRUE(first[0].local);
	EXPECT_EQ("10.0.0.2", first[1].host);
	EXPECT_EQ("4001", first[1].port);
	EXPECT_EQ("host.example", first[2].host);
	EXPECT_TRUE(multiplayer::parse_start_list("START 2\n127.0.0.1 4001\nSLOT\n", 2)[1].local);

	// Each text breaks one expectation for two players: a wrong or unreadable count, too few
	// entries, a blank after the count, no SLOT or two of them, an address without a port, or text
	// after the last entry.
	for(const char *bad : {"START 2\nSLOT\n", "START 3\nSLOT\n1.2.3.4 5\n", "START x\n", "START 2 \nSLOT\na 1\n",
	                       "START 2\n1.1.1.1 1\n2.2.2.2 2\n", "START 2\nSLOT\nSLOT\n", "START 2\nSLOT\nnoblank\n",
	                       "START 2\nSLOT\na 1\nextra", "START 99999999\n", "STARTED"}) {
		SCOPED_TRACE(bad);
		EXPECT_THROW(multiplayer::parse_start_list(bad, 2), multiplayer::error);
	}

	multiplayer::ping_fields ping;
	ASSERT_TRUE(multiplayer::parse_ping("7 400 3", &ping));
	EXPECT_EQ(7, ping.sequence);
	EXPECT_EQ(400, ping.start_in);
	EXPECT_EQ(3, ping.delay);
	// Besides missing, extra or unreadable fields, well-formed numbers can be refused: a delay of
	// 31 or -1, and a start of -5 or 20000.
	for(const char *bad : {"7 400", "a b c", "7 -5 3", "7 400 31", "7 400 -1", "7 400 3 x", "7 20000 3", ""}) {
		SCOPED_TRACE(bad);
		EXPECT_FALSE(multiplayer::parse_ping(bad, &ping));
	}
}

// A rendezvous stand-in on free loopback ports: it accepts one copy and
// runs `serve` on the connection in a thread of its own.
class Rendezvous
{
public:
	// Port 0 lets the system pick free ports. They are read back once bound and passed on before
	// the thread starts, so a server must be constructed before the networked start that is to
	// reach it.
	explicit Rendezvous(std::function<void(tcp::socket &)> serve)
	    : acceptor_(io_, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0)),
	      udp_(io_, udp::endpoint(boost::asio::ip::address_v4::loopback(), 0))
	{
		multiplayer::set_server_ports(acceptor_.local_endpoint().port(), udp_.local_endpoint().port());
		thread_ = std::thread([this, serve] {
			// Local to the thread's function, so the connection closes as soon as serve returns.
			// The "closed at once" case relies on this.
			tcp::socket socket(io_);
			boost::system::error_code error;
			acceptor_.accept(socket, error);
			if(!error) {
				serve(socket);
			}
		});
	}
	// Joining waits for serve to return, so a serve that sleeps also delays the end of its test
	// case.
	~Rendezvous()
	{
		boost::system::error_code ignored;
		acceptor_.close(ignored);
		thread_.join();
	}

private:
	// Declared first, so it is constructed before the acceptor and socket that use it and
	// destroyed after them.
	boost::asio::io_context io_;
	tcp::acceptor acceptor_;
	// Bound to have a real port, but never read: datagrams sent to it get no answer.
	udp::socket udp_;
	std::thread thread_;
};

void send_id(tcp::socket &s)
{
	// The explicit length leaves out the literal's terminating zero, so exactly four bytes are
	// sent.
	boost::asio::write(s, boost::asio::buffer("\x01\x02\x03\x04", 4));
}

void wait_ms(int ms)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The failure's message on standard error, and how long the start took.
struct start_failure {
	std::string message;
	long long ms;
};

// Expects run to throw multiplayer::error and records a test failure if it returns normally. The
// result is filled in either way, so callers can go on to check the message and the time.
start_failure failed_start(const std::function<void()> &run)
{
	testing::internal::CaptureStderr();
	const auto started = std::chrono::steady_clock::now();
	bool threw = false;
	try {
		run();
	} catch(const multiplayer::error &) {
		threw = true;
	}
	const long long ms =
	    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(threw) << err;
	return start_failure{err, ms};
}
} // namespace

TEST(MultiplayerStart, ServerFailuresEndTheStartInTime)
{
	// Well below the 1000 ms for which the silent server holds the connection. The check for less
	// than 900 ms therefore shows that the start gave up by itself and was not ended by the server
	// closing.
	multiplayer::set_wait_limit_ms(300);
	struct {
		const char *what;
		std::function<void(tcp::socket &)> serve;
		const char *message;
	} const cases[] = {
	    {"silent after connecting", [](tcp::socket &) { wait_ms(1000); }, "ERROR READING INITIAL RESPONSE"},
	    {"a short id", [](tcp::socket &s) { boost::asio::write(s, boost::asio::buffer("ab", 2)), wait_ms(500); },
	     "INITIAL RESPONSE HAS THE WRONG SIZE: 2"},
	    {"closed at once", [](tcp::socket &) {}, "ERROR READING INITIAL RESPONSE"},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Constructed before the network manager and so destroyed after it: the client side is
		// gone by the time the server's thread is joined.
		const Rendezvous server(c.serve);
		const multiplayer::manager network(true);
		const start_failure f = failed_start([] { multiplayer::setup_networked_game("127.0.0.1"); });
		EXPECT_NE(std::string::npos, f.message.find(c.message)) << f.message;
		EXPECT_LT(f.ms, 900);
	}
	// The limit outlives this test, so it is raised again for those that follow.
	multiplayer::set_wait_limit_ms(10000);
}

TEST(MultiplayerStart, WrongAnswersToReadyEndTheStart)
{
	// The first answer is no start list at all. The second announces two players but lists one,
	// and the third is complete but made for three players where two were asked for.
	struct {
		const char *answer;
		const char *message;
	} const cases[] = {
	    {"HELLO", "UNEXPECTED RESPONSE: 'HELLO'"},
	    {"START 2\nSLOT\n", "ERROR PARSING RESPONSE: "},
	    {"START 3\nSLOT\n127.0.0.1 4001\n127.0.0.1 4002\n", "ERROR PARSING RESPONSE: "},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.answer);
		const std::string answer = c.answer;
		const Rendezvous server([answer](tcp::socket &s) {
			send_id(s);
			char buf[256];
			boost::system::error_code error;
			// "greetings!", then READY: the answer follows READY.
			size_t seen = 0;
			std::string text;
			// TCP keeps no message boundaries: the greeting and READY may arrive together or in
			// pieces. The text is therefore collected until "READY/" appears in it, or until a
			// read fails.
			while(text.find("READY/") == std::string::npos && !error) {
				seen = s.read_some(boost::asio::buffer(buf), error);
				text.append(buf, seen);
			}
			boost::asio::write(s, boost::asio::buffer(answer), error);
			// Keeps the connection open while the client reads the answer, so the answer is what
			// ends the start.
			wait_ms(300);
		});
		const multiplayer::manager network(true);
		// Runs outside failed_start, because connecting must succeed here; the expected failure
		// belongs to the next step.
		multiplayer::setup_networked_game("127.0.0.1");
		const start_failure f = failed_start([] {
			// Called while the start waits for the server. Returning true keeps waiting, and the
			// short sleep stops it from spinning.
			multiplayer::sync_start_time("duel.cfg", 2, [] {
				wait_ms(5);
				return true;
			});
		});
		EXPECT_NE(std::string::npos, f.message.find(c.message)) << f.message;
		EXPECT_NE(std::string::npos, f.message.find("LOCAL ENDPOINT: 127.0.0.1:"));
	}
}

TEST(MultiplayerStart, QuittingTheWaitingRoomEndsTheStart)
{
	const Rendezvous server([](tcp::socket &s) {
		send_id(s);
		wait_ms(500);
	});
	const multiplayer::manager network(true);
	multiplayer::setup_networked_game("127.0.0.1");
	// Returning false from the waiting callback is how the player leaves, and it ends the start
	// with an error just as a network failure does.
	const start_failure f = failed_start([] { multiplayer::sync_start_time("duel.cfg", 2, [] { return false; }); });
	EXPECT_NE(std::string::npos, f.message.find("quitting game..."));
}

TEST(MultiplayerStart, NoServerIsAClearError)
{
	{
		// A port that was free a moment ago: nothing listens there.
		boost::asio::io_context io;
		tcp::acceptor probe(io, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
		// The number is read while the probe still holds the port. The probe closes at the end of
		// this block, before the connection is tried.
		multiplayer::set_server_ports(probe.local_endpoint().port(), 1);
	}
	const multiplayer::manager network(true);
	const start_failure f = failed_start([] { multiplayer::setup_networked_game("127.0.0.1"); });
	EXPECT_NE(std::string::npos, f.message.find("NETWORK ERROR: Can't connect to host: 127.0.0.1"));
	// Without a network game nothing is sent or read.
	EXPECT_FALSE(multiplayer::udp_packet_waiting());
	multiplayer::send_and_receive();
}

// The hole-punch test starts only after the video and the game's data.
TEST(MultiplayerStart, HolePunchTestIsAVideoUtility)
{
	// Fatal, so that the question below is asked only about a registered name.
	GTEST_ASSERT_EQ(test::get_utility_registry().count("hole_punch_test"), 1u);
	EXPECT_TRUE(test::utility_needs_video("hole_punch_test"));
}
