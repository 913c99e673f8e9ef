// The turn-based client and test bot against a real turn-based server on a
// loopback port, all on one service run by the test.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tbs/tbs_bot.hpp"
#include "tbs/tbs_client.hpp"
#include "tbs/tbs_server.hpp"
#include "tbs/tbs_web_server.hpp"
#include "tbs_fixture.hpp"

namespace
{
// Gives each test its own service, game server and web server, and the port as text for clients to
// connect to. No thread runs the service: clients, bots and servers advance only while the test
// itself runs io_, so a test can look at the state between two steps without locking.
class TbsClients : public TbsFixture
{
protected:
	void SetUp() override
	{
		TbsFixture::SetUp();
		server_.reset(new tbs::server(io_));
		// Port 0 lets the system pick a free one, so test programs running side by side do not
		// collide; the line below reads back which one it was.
		web_.reset(new tbs::web_server(*server_, io_, 0));
		port_ = std::to_string(web_->local_endpoint().port());
	}
	void TearDown() override
	{
		// The web server was built on a reference to the game server, so it goes first.
		web_.reset();
		server_.reset();
		TbsFixture::TearDown();
	}

	// Runs the service until the condition holds, for at most the time.
	bool run_until(const std::function<bool()> &done, int ms = 3000)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
		while(!done() && std::chrono::steady_clock::now() < deadline) {
			// Short slices let the condition be checked about every 10 ms, so a wait ends soon
			// after it holds instead of using up the whole time.
			io_.run_for(std::chrono::milliseconds(10));
		}
		// Asked once more, so that a condition met during the last slice still counts.
		return done();
	}

	// Declared before the servers, so it is destroyed after them; both were built with a reference
	// to it.
	boost::asio::io_context io_;
	std::unique_ptr<tbs::server> server_;
	std::unique_ptr<tbs::web_server> web_;
	std::string port_;
};

// The "SET STATE: " documents a run wrote, in order.
std::vector<variant> published_states(const std::string &err)
{
	std::vector<variant> states;
	const std::string mark = "SET STATE: ";
	for(size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at + 1)) {
		const size_t start = at + mark.size();
		// The document ends at the first closing brace that stands alone at the start of a line;
		// indented inner braces do not match. `end` is the newline before that brace, so end + 2
		// takes in the brace but not the newline after it: with start 0 and end 10, twelve
		// characters are taken, 0 to 11.
		size_t end = err.find("\n}\n", start);
		states.push_back(json::parse(err.substr(start, end + 2 - start), json::JSON_PARSE_PLAIN));
	}
	return states;
}
} // namespace

TEST_F(TbsClients, EachSendIsAnsweredToItsOwnMapAndCallback)
{
	const boost::intrusive_ptr<tbs::client> c(new tbs::client("127.0.0.1", port_, -1, &io_));
	std::vector<std::string> events;
	const game_logic::map_formula_callable_ptr first(new game_logic::map_formula_callable);
	const game_logic::map_formula_callable_ptr second(new game_logic::map_formula_callable);
	c->send_request("{\"type\": \"get_status\", \"last_seen\": -1}", first,
	                [&events](const std::string &e) { events.push_back("first " + e); });
	// Sent before the first is answered: it waits its turn.
	c->send_request("{\"type\": \"shout\"}", second,
	                [&events](const std::string &e) { events.push_back("second " + e); });
	// The service has not run yet, so no answer can have arrived: one request is under way and the
	// other is still queued.
	EXPECT_EQ(1, c->get_value("in_flight").as_int());
	EXPECT_EQ(1u, c->queued());
	ASSERT_TRUE(run_until([&events] { return events.size() == 2; }));
	EXPECT_EQ((std::vector<std::string>{"first message_received", "second message_received"}), events);
	// The two requests draw different reply types, so answers swapped between the maps would show
	// here.
	EXPECT_EQ("lobby", first->get_value("message")["type"].as_string());
	EXPECT_EQ("unknown_message", second->get_value("message")["type"].as_string());
	EXPECT_EQ(0, c->get_value("in_flight").as_int());
}

TEST_F(TbsClients, AFailedConnectionIsAConnectionError)
{
	// The port is noted while the listener still exists. Once the web server is gone, nothing
	// accepts connections there and the client's attempt fails.
	const int dead_port = web_->local_endpoint().port();
	web_.reset();
	const boost::intrusive_ptr<tbs::client> c(new tbs::client("127.0.0.1", std::to_string(dead_port), -1, &io_));
	std::vector<std::string> events;
	const game_logic::map_formula_callable_ptr answer(new game_logic::map_formula_callable);
	c->send_request("{\"type\": \"get_status\"}", answer, [&events](const std::string &e) { events.push_back(e); });
	ASSERT_TRUE(run_until([&events] { return !events.empty(); }));
	// Leaves time for a second callback; the comparison of the whole list below would then fail,
	// so the error must be reported exactly once.
	io_.run_for(std::chrono::milliseconds(50));
	EXPECT_EQ(std::vector<std::string>{"connection_error"}, events);
	EXPECT_EQ("Error establishing connection", answer->get_value("error").as_string());
}

TEST_F(TbsClients, BotSendsStepByStepAndPublishesEveryRecord)
{
	// Capturing starts before the bot is made, because its "CREATE BOT" line is among the texts
	// checked.
	testing::internal::CaptureStderr();
	// The two steps cover both forms of `send`, a map and a string that is evaluated, and the
	// second one names a session of its own. The 'false' check fails on purpose: the bot has to
	// record it and still go on to the next step.
	const tbs::bot_ptr b(new tbs::bot(io_, "127.0.0.1", port_, msg(R"({script: [
		{send: {type: 'get_status', last_seen: -1}, validate: ['true', 'false', "message.type = 'lobby'"]},
		{send: "{'type': 'request_updates'}", session_id: 3, validate: ["message.type = 'invalid_session'"]},
	]})")));
	ASSERT_TRUE(run_until([&b] { return b->finished(); }));
	// Keeps the service running after the bot has finished, so that a surplus request would turn
	// up in the count at the end.
	io_.run_for(std::chrono::milliseconds(300));
	const std::string err = testing::internal::GetCapturedStderr();

	EXPECT_NE(std::string::npos, err.find("CREATE BOT"));
	EXPECT_NE(std::string::npos, err.find("BAD SESSION ID: 3"));
	const std::vector<variant> states = published_states(err);
	GTEST_ASSERT_EQ(2u, states.size());
	// Each published state holds the responses so far, so the first has one and the second has
	// both.
	EXPECT_EQ(1, states[0]["response"].num_elements());
	GTEST_ASSERT_EQ(2, states[1]["response"].num_elements());
	// Results stand in the order of the script's checks, here true, false, true.
	const variant &checks = states[1]["response"][0]["validations"];
	GTEST_ASSERT_EQ(3, checks.num_elements());
	EXPECT_EQ(1, checks[0]["success"].as_int());
	EXPECT_EQ(0, checks[1]["success"].as_int());
	EXPECT_EQ(1, checks[2]["success"].as_int());
	EXPECT_EQ(1, states[1]["response"][1]["validations"][0]["success"].as_int());
	// Nothing more is sent after the last step.
	size_t sends = 0;
	for(size_t at = err.find("BOT SEND REQUEST"); at != std::string::npos; at = err.find("BOT SEND REQUEST", at + 1)) {
		++sends;
	}
	EXPECT_EQ(2u, sends);
}

TEST_F(TbsClients, AFailingBotStopsAloneAndSaysWhy)
{
	testing::internal::CaptureStderr();
	// The second step yields 5, which is no request, so the bot has to stop there and leave the
	// valid third step unsent.
	const tbs::bot_ptr failing(new tbs::bot(io_, "127.0.0.1", port_, msg(R"({script: [
		{send: {type: 'get_status', last_seen: -1}}, {send: '5'}, {send: {type: 'get_status', last_seen: -1}},
	]})")));
	// Without a script there is nothing to send, and the bot counts as finished.
	const tbs::bot_ptr silent(new tbs::bot(io_, "127.0.0.1", port_, msg("{}")));
	const tbs::bot_ptr working(new tbs::bot(io_, "127.0.0.1", port_, msg(R"({script: [
		{send: {type: 'get_status', last_seen: -1}}, {send: {type: 'get_status', last_seen: -1}},
	]})")));
	// Waits for both outcomes, since the bots share one service and either may get there first.
	ASSERT_TRUE(run_until([&] { return failing->stopped() && working->finished(); }));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("NO REQUEST TO SEND: 5 IN"));
	// Stopped and finished are separate states: a bot that broke off is not finished, and one that
	// reached its end is not stopped.
	EXPECT_FALSE(failing->finished());
	EXPECT_TRUE(silent->finished());
	EXPECT_FALSE(working->stopped());
}
