// The turn-based server on a loopback port, driven by plain HTTP requests
// from the test's thread while the server's own thread runs its service.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <boost/asio/post.hpp>

#include "tbs/tbs_server.hpp"
#include "tbs/tbs_web_server.hpp"
#include "tbs_fixture.hpp"

namespace
{
struct reply {
	// -1 when nothing came within the time.
	int status = -1;
	std::string body;
};

class TbsServer : public TbsFixture
{
protected:
	void SetUp() override
	{
		TbsFixture::SetUp();
		server_.reset(new tbs::server(io_));
		web_.reset(new tbs::web_server(*server_, io_, 0));
		web_->set_max_body_bytes(4096);
		port_ = web_->local_endpoint().port();
	}
	void start()
	{
		thread_ = std::thread([this] { io_.run(); });
	}
	void TearDown() override
	{
		io_.stop();
		if(thread_.joinable()) {
			thread_.join();
		}
		web_.reset();
		server_.reset();
		TbsFixture::TearDown();
	}

	// Sends one POST (from the loopback address `from`) and returns its
	// connection, to be read with `read`.
	int send(const std::string &body, int session = -1, const char *from = "127.0.0.1") const
	{
		const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in source{};
		source.sin_family = AF_INET;
		EXPECT_EQ(1, ::inet_pton(AF_INET, from, &source.sin_addr));
		EXPECT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof(source)));
		sockaddr_in addr{};
		addr.sin_family = AF_INET;
		addr.sin_port = htons(port_);
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		EXPECT_EQ(0, ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)));
		std::string request =
		    "POST /tbs HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
		if(session != -1) {
			request += "Cookie: session=" + std::to_string(session) + "\r\n";
		}
		request += "\r\n" + body;
		EXPECT_EQ(static_cast<ssize_t>(request.size()), ::write(fd, request.data(), request.size()));
		return fd;
	}
	// The reply on that connection, which is closed afterwards.
	static reply read(int fd, int timeout_ms = 3000)
	{
		timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
		::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
		std::string text;
		char buf[4096];
		for(;;) {
			const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
			if(n <= 0) {
				break;
			}
			text.append(buf, n);
		}
		::close(fd);
		reply r;
		if(text.compare(0, 9, "HTTP/1.1 ") == 0) {
			r.status = std::stoi(text.substr(9, 3));
			const size_t body = text.find("\r\n\r\n");
			r.body = body == std::string::npos ? "" : text.substr(body + 4);
		}
		return r;
	}
	reply post(const std::string &body, int session = -1, const char *from = "127.0.0.1") const
	{
		return read(send(body, session, from));
	}
	// One GET of the target.
	reply get(const std::string &target) const
	{
		const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in addr{};
		addr.sin_family = AF_INET;
		addr.sin_port = htons(port_);
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		EXPECT_EQ(0, ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)));
		const std::string request = "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
		EXPECT_EQ(static_cast<ssize_t>(request.size()), ::write(fd, request.data(), request.size()));
		return read(fd);
	}
	static std::string type_of(const reply &r) { return msg(r.body)["type"].as_string(); }

	// Runs on the server's thread, between two of its handlers.
	template <typename F> auto on_server(F f)
	{
		std::packaged_task<decltype(f())()> task(f);
		auto result = task.get_future();
		boost::asio::post(io_, [&task] { task(); });
		return result.get();
	}

	// Waits (up to a second) until that many requests wait on the server.
	void wait_for_waiting(size_t n)
	{
		for(int i = 0; i < 100 && on_server([this] { return server_->waiting_count(); }) != n; ++i) {
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	}

	boost::asio::io_context io_;
	std::unique_ptr<tbs::server> server_;
	std::unique_ptr<tbs::web_server> web_;
	std::thread thread_;
	int port_ = 0;
};

const char *const CREATE_TWO_SAMS = "{type: 'create_game', game_type: 'take_away', users: "
                                    "[{user: 'sam', session_id: 11}, {user: 'sam', session_id: 12}]}";
} // namespace

TEST_F(TbsServer, MalformedRequestsGetAnErrorAndTheServerRunsOn)
{
	start();
	GTEST_ASSERT_EQ("game_created", type_of(post(CREATE_TWO_SAMS)));
	struct {
		const char *body;
		int session;
		int status;
		const char *type;
	} const cases[] = {
	    {"this is not JSON", -1, 400, nullptr},
	    {"[1, 2", -1, 400, nullptr},
	    {"[]", -1, 400, nullptr},
	    {"\"hello\"", 11, 400, nullptr},
	    {"{type: 5}", -1, 200, "error"},
	    {"{}", -1, 200, "error"},
	    {"{type: 'bogus'}", -1, 200, "unknown_message"},
	    {"{type: 'create_game', game_type: 3}", -1, 200, "create_game_failed"},
	    {"{type: 'create_game', game_type: 'take_away', users: [{user: 7, session_id: 1}]}", -1, 200, "error"},
	    {"{type: 'create_game', game_type: 'take_away', users: [{user: 'x', session_id: 'one'}]}", -1, 200, "error"},
	    {"{type: 'create_game', game_type: 'take_away', users: [{user: 'x', session_id: 11}]}", -1, 200,
	     "create_game_failed"},
	    {"{type: 'observe_game', game_id: 'x', user: 'o', session_id: 40}", -1, 200, "error"},
	    {"{type: 'observe_game', game_id: 12345, user: 'o', session_id: 40}", -1, 200, "unknown_game"},
	    {"{type: 'get_status', last_seen: [1]}", -1, 200, "error"},
	    {"{type: 'request_updates'}", 99, 200, "invalid_session"},
	    {"{type: 7}", 11, 200, "error"},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.body);
		const reply r = post(c.body, c.session);
		EXPECT_EQ(c.status, r.status);
		if(c.type) {
			EXPECT_EQ(c.type, type_of(r));
		}
		// A refusal says why, in words for the client: no source location.
		EXPECT_NE("", r.body);
		EXPECT_EQ(std::string::npos, r.body.find("src/")) << r.body;
		EXPECT_EQ(std::string::npos, r.body.find("ASSERTION FAILED")) << r.body;
	}
	const reply huge = post("[" + std::string(10000, ' ') + "1]");
	EXPECT_EQ(413, huge.status);

	const reply lobby = post("{type: 'get_status', last_seen: -1}");
	GTEST_ASSERT_EQ("lobby", type_of(lobby));
	EXPECT_EQ(1, msg(lobby.body)["games"].num_elements());
	EXPECT_EQ(0u, on_server([this] { return server_->waiting_count(); }));
}

TEST_F(TbsServer, UnknownPagesAreNotFound)
{
	start();
	for(const char *target : {"/favicon.ico", "/../", "/tbs_monitor", "/tbs"}) {
		SCOPED_TRACE(target);
		EXPECT_EQ(404, get(target).status);
	}
	EXPECT_EQ(200, get("/tbs_monitor?state=3").status);
}

TEST_F(TbsServer, RequestsWaitBySessionNotByNick)
{
	start();
	GTEST_ASSERT_EQ("game_created", type_of(post(CREATE_TWO_SAMS)));
	GTEST_ASSERT_EQ("game", type_of(post("{type: 'start_game'}", 11)));

	// Player 0 waits; the other "sam" takes the state queued for it at once
	// and leaves player 0 waiting.
	const int waiting = send("{type: 'request_updates'}", 11);
	wait_for_waiting(1);
	const reply second = post("{type: 'request_updates'}", 12);
	GTEST_ASSERT_EQ("game", type_of(second));
	EXPECT_EQ(1, on_server([this] { return server_->waiting_count(); }));

	// A move of player 1 (out of turn) sends the state to both; player 0's
	// request takes its own view within a second.
	const auto sent = std::chrono::steady_clock::now();
	EXPECT_EQ("game", type_of(post("{type: 'take', count: 1}", 12)));
	const reply first = read(waiting);
	EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1500));
	GTEST_ASSERT_EQ("game", type_of(first));
	EXPECT_EQ(0, msg(first.body)["state"]["private"]["taken"].as_int());
	EXPECT_TRUE(msg(first.body)["state"]["private"]["error"].is_null());
}

TEST_F(TbsServer, WaitingRequestsAreBounded)
{
	server_->set_max_waiting(2);
	start();
	GTEST_ASSERT_EQ("game_created", type_of(post(CREATE_TWO_SAMS)));
	GTEST_ASSERT_EQ("game", type_of(post("{type: 'start_game'}", 11)));
	GTEST_ASSERT_EQ("game", type_of(post("{type: 'request_updates'}", 12)));

	// A newer request of a session lets the older one go.
	const int older = send("{type: 'request_updates'}", 11);
	wait_for_waiting(1);
	const int newer = send("{type: 'request_updates'}", 11);
	EXPECT_EQ("keepalive", type_of(read(older)));
	EXPECT_EQ(1, on_server([this] { return server_->waiting_count(); }));

	// Past the limit a request that would wait is refused at once.
	const int lobby = send("{type: 'get_status', last_seen: 1}");
	wait_for_waiting(2);
	EXPECT_EQ("server_busy", type_of(post("{type: 'request_updates'}", 12)));
	EXPECT_EQ(2, on_server([this] { return server_->waiting_count(); }));

	// A client that hangs up leaves the tables.
	::close(newer);
	::close(lobby);
	wait_for_waiting(0);
	EXPECT_EQ(0, on_server([this] { return server_->waiting_count(); }));
}

TEST_F(TbsServer, QuitNoticeIsADocumentWhateverTheNick)
{
	start();
	GTEST_ASSERT_EQ("game_created",
	                type_of(post("{type: 'create_game', game_type: 'take_away', users: "
	                             "[{user: 'ann', session_id: 21}, {user: 'b\\\"</x>', session_id: 22}]}")));
	GTEST_ASSERT_EQ("game", type_of(post("{type: 'start_game'}", 21)));
	GTEST_ASSERT_EQ("game", type_of(post("{type: 'request_updates'}", 22)));
	EXPECT_EQ("bye", type_of(post("{type: 'quit'}", 22)));
	const reply notice = post("{type: 'request_updates'}", 21);
	GTEST_ASSERT_EQ("message", type_of(notice));
	EXPECT_EQ("b\"</x> has quit", msg(notice.body)["message"].as_string());
	// The session stays known without a game: it is not told "bye" again.
	EXPECT_EQ(0, on_server([this] { return server_->waiting_count(); }));
}

// Games that are over or that nobody polls are dropped with their
// sessions, whose requests are then told why; the number of games is bound.
TEST_F(TbsServer, TheLobbyForgetsGamesThatAreOverOrIdle)
{
	server_->set_finished_grace_s(1);
	server_->set_idle_timeout_s(3);
	server_->set_max_games(2);
	start();
	const auto game_count = [this] { return on_server([this] { return server_->game_count(); }); };
	const auto session_count = [this] { return on_server([this] { return server_->session_count(); }); };
	const auto wait_for_games = [&](size_t n) {
		for(int i = 0; i < 600 && game_count() != n; ++i) {
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return game_count();
	};
	GTEST_ASSERT_EQ("game_created", type_of(post("{type: 'create_game', game_type: 'take_away', pile: 1, users: "
	                                             "[{user: 'ann', session_id: 31}, {user: 'bob', session_id: 32}]}")));
	GTEST_ASSERT_EQ("game", type_of(post("{type: 'start_game'}", 31)));
	const reply won = post("{type: 'take', count: 1}", 31);
	GTEST_ASSERT_EQ("game", type_of(won));
	EXPECT_EQ(0, msg(won.body)["state"]["winner"].as_int());
	GTEST_ASSERT_EQ(
	    "game_created",
	    type_of(post("{type: 'create_game', game_type: 'take_away', users: [{user: 'cy', session_id: 41}]}")));
	const reply full = post("{type: 'create_game', game_type: 'take_away', users: []}");
	EXPECT_EQ("create_game_failed", type_of(full));
	EXPECT_NE(std::string::npos, msg(full.body)["message"].as_string().find("holds 2 games")) << full.body;
	EXPECT_EQ(3u, session_count());

	// Bob takes what is queued for him (the start and the move), then waits:
	// the game's end reaches him when it is dropped, a grace period after
	// its last move.
	GTEST_ASSERT_EQ("game", type_of(post("{type: 'request_updates'}", 32)));
	GTEST_ASSERT_EQ("game", type_of(post("{type: 'request_updates'}", 32)));
	const int waiting = send("{type: 'request_updates'}", 32);
	wait_for_waiting(1);
	EXPECT_EQ(1u, wait_for_games(1));
	const reply told = read(waiting);
	GTEST_ASSERT_EQ("error", type_of(told));
	EXPECT_NE(std::string::npos, msg(told.body)["message"].as_string().find(" is closed: it is over.")) << told.body;
	const reply later = post("{type: 'request_updates'}", 31);
	GTEST_ASSERT_EQ("error", type_of(later));
	EXPECT_NE(std::string::npos, msg(later.body)["message"].as_string().find("is closed")) << later.body;
	EXPECT_EQ(1u, session_count());
	EXPECT_EQ(1, msg(post("{type: 'get_status', last_seen: -1}").body)["games"].num_elements());

	// The room is free again; the game nobody polls goes after its idle time.
	EXPECT_EQ("game_created", type_of(post("{type: 'create_game', game_type: 'take_away', users: []}")));
	EXPECT_EQ(1u, wait_for_games(1));
	const reply idle = post("{type: 'request_updates'}", 41);
	GTEST_ASSERT_EQ("error", type_of(idle));
	EXPECT_NE(std::string::npos, msg(idle.body)["message"].as_string().find("sent a request for 3 s")) << idle.body;
	EXPECT_EQ(0u, session_count());
	EXPECT_EQ("invalid_session", type_of(post("{type: 'request_updates'}", 77)));
}

// One client cannot fill the lobby: its open games are bounded, and games
// nobody joined go after a short time, while another client's game is made.
TEST_F(TbsServer, OneClientCannotFillTheLobby)
{
	server_->set_max_games_per_client(2);
	server_->set_unjoined_timeout_s(1);
	start();
	const char *const create = "{type: 'create_game', game_type: 'take_away', users: []}";
	EXPECT_EQ("game_created", type_of(post(create)));
	EXPECT_EQ("game_created", type_of(post("{type: 'create_game', game_type: 'take_away', users: [{user: 'ann', "
	                                       "session_id: 51}]}")));
	const reply refused = post(create);
	EXPECT_EQ("create_game_failed", type_of(refused));
	EXPECT_NE(std::string::npos, msg(refused.body)["message"].as_string().find("Your address has 2 open games"))
	    << refused.body;
	EXPECT_EQ("game_created", type_of(post(create, -1, "127.0.0.2")));
	// Ann's request (which waits for news) joins her game; the others go
	// after a second.
	const int waiting = send("{type: 'request_updates'}", 51);
	for(int i = 0; i < 300 && on_server([this] { return server_->game_count(); }) != 1; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	EXPECT_EQ(1u, on_server([this] { return server_->game_count(); }));
	EXPECT_EQ("game_created", type_of(post(create)));
	::close(waiting);
}

TEST(TbsServerCookie, SessionFromTheCookieHeader)
{
	struct {
		const char *cookie;
		int session;
	} const cases[] = {
	    {"a=1; session=42", 42}, {"session=7", 7}, {"xsession=7", -1}, {"session=", 0}, {"a=1; session=-3", -3},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.cookie);
		EXPECT_EQ(c.session, tbs::session_from_cookie({{"cookie", c.cookie}}));
	}
	EXPECT_EQ(-1, tbs::session_from_cookie({}));
}
