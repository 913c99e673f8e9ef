#pragma once
// The turn-based server: many games at once, a lobby of the open ones, and
// the delivery of what the games say to their clients by long polling.
//
// Clients are known by session ids that the server never issues: the
// creator of a game names each of its users' ids, an observer names its
// own. These ids are chosen by the players and shared between trusted
// players; they are no secret, and anybody who can reach the server can act
// as any session. The server therefore listens on loopback unless its owner
// names another address.
//
// Every request is answered exactly once on its own connection, either at
// once or later: a request that finds nothing to deliver waits until a text
// is queued for its session or a heartbeat is due (every 10 s). A timer
// ticking every 100 ms processes the games, delivers queued texts (every
// tenth tick) and sends heartbeats and lobby updates. A session has at most
// one waiting request (a newer one answers the older with a keepalive), the
// server at most `max_waiting` in all (beyond it, new requests that would
// wait are refused at once), and a waiting request whose client hangs up
// leaves the tables.
//
// The lobby forgets: a game that its script marks finished (or whose human
// players have all left after its start) is dropped after a grace period,
// a game none of whose sessions has sent a request for the idle time is
// dropped, a game that nobody joined (none of its sessions sent a request
// and no observer came) is dropped after the unjoined time, and a game that
// every session left is dropped at once; the session records of a dropped
// game go with it. A request of such a session then gets an error naming
// the game and why it closed (for the idle time after), and a waiting one
// gets it at once. At most `max_games` games exist, and one client address
// has at most `max_games_per_client` open (not finished) games; beyond
// either "create_game" is refused with a message, so that one client that
// floods the lobby leaves room for the others.
//
// A request that is not what the protocol asks for (a field of the wrong
// kind, say) is answered with an error and changes nothing more than the
// steps it completed; the server runs on. Everything runs on the one thread
// that runs the io_context.

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "net/web_server.hpp"
#include "tbs/tbs_game.hpp"
#include "values/variant.hpp"

namespace tbs
{
// Thrown out of the service's run by the handler of a changed game file, so
// that its owner drops the games and runs the service again.
struct code_modified_exception {
};

class server
{
public:
	typedef http::web_server::socket_ptr socket_ptr;

	static constexpr size_t DEFAULT_MAX_WAITING = 4096;
	static constexpr int DEFAULT_FINISHED_GRACE_S = 600;
	static constexpr int DEFAULT_IDLE_TIMEOUT_S = 3600;
	static constexpr size_t DEFAULT_MAX_GAMES = 10000;
	static constexpr size_t DEFAULT_MAX_GAMES_PER_CLIENT = 20;
	static constexpr int DEFAULT_UNJOINED_TIMEOUT_S = 120;

	// Runs the first heartbeat at once, which arms the timer.
	explicit server(boost::asio::io_context &io_service);
	~server();
	server(const server &) = delete;
	server &operator=(const server &) = delete;

	// The front end through which replies are written; the server answers
	// nothing without one.
	void set_web_server(http::web_server *web) { web_ = web; }
	void set_max_waiting(size_t n) { max_waiting_ = n; }
	// How long a finished game and a game nobody polls stay, in seconds
	// (counted in heartbeat ticks), and how many games there may be.
	void set_finished_grace_s(int seconds) { finished_grace_ticks_ = seconds_to_ticks(seconds); }
	void set_idle_timeout_s(int seconds) { idle_timeout_ticks_ = seconds_to_ticks(seconds); }
	void set_max_games(size_t n) { max_games_ = n; }
	// How many open games one client address may have, and how long a game
	// nobody joined stays (seconds).
	void set_max_games_per_client(size_t n) { max_games_per_client_ = n; }
	void set_unjoined_timeout_s(int seconds) { unjoined_timeout_ticks_ = seconds_to_ticks(seconds); }

	// One request of a client: session -1 for one without a session. The
	// server answers the socket itself, at once or later.
	void handle_message(socket_ptr socket, int session_id, const variant &msg);
	// Drops every open game from the lobby; their sessions keep playing
	// them until they are over or idle.
	void clear_games();
	// The session leaves every game it is in.
	void quit_games(int session_id);

	int status_id() const { return status_id_; }
	int ticks() const { return ticks_; }
	// Requests waiting for a text or a lobby change.
	size_t waiting_count() const { return waiting_connections_.size() + status_waiters_.size(); }
	// Games held (listed or not) and sessions known.
	size_t game_count() const { return games_.size() + unlisted_games_.size(); }
	size_t session_count() const { return clients_.size(); }

private:
	static constexpr int TICKS_PER_SECOND = 10;
	static int seconds_to_ticks(int seconds)
	{
		return std::min(seconds, std::numeric_limits<int>::max() / TICKS_PER_SECOND) * TICKS_PER_SECOND;
	}

	struct game_info {
		game_ptr game;
		// One entry per user of the creating request (-1 for a computer
		// player), then the observers.
		std::vector<int> clients;
		// Every session that took part, those that quit too.
		std::set<int> members;
		// The tick of the last request of one of its sessions, or of its
		// making.
		int last_request = 0;
		// The tick it was first seen finished at; -1 while it is not.
		int finished_at = -1;
		// The tick it was made at, and whether one of its sessions sent a
		// request or an observer came since.
		int made_at = 0;
		bool joined = false;
		// The address of the client that made it; `counted` while it is
		// one of that client's open games.
		std::string creator;
		bool counted = false;
	};
	typedef std::shared_ptr<game_info> game_info_ptr;

	struct client_info {
		std::string nick;
		game_info_ptr game;
		// -1 for an observer.
		int nplayer = 0;
		int last_contact = 0;
		int session_id = 0;
		std::deque<std::string> msg_queue;
	};

	struct socket_info {
		std::string nick;
		int session_id;
	};

	void handle_session_less(const socket_ptr &socket, const std::string &type, const variant &msg);
	void create_game(const socket_ptr &socket, const variant &msg);
	void observe_game(const socket_ptr &socket, const variant &msg);
	void get_status(const socket_ptr &socket, const variant &msg);
	void handle_client_message(client_info &cli, const std::string &type, const variant &msg);
	void answer_or_park(const socket_ptr &socket, client_info &cli);
	void flush_game_messages(game_info &g);
	void queue_msg(int session_id, const std::string &text);
	void lobby_changed();
	void heartbeat();

	// The lobby's forgetting (once a second): drops the games that are
	// over, idle or left, with their sessions.
	void sweep_games();
	// Refuses a "create_game" when the server holds max_games_, or the
	// client max_games_per_client_ open ones; true then.
	bool refuse_when_full(const socket_ptr &socket, const std::string &client);
	// The game is no longer one of its creator's open games.
	void release_creator(game_info &g);
	// A request of a session counts as its game being polled.
	void note_request(const client_info &cli);
	// Why the game may go now, or "" while it stays; notes when it is first
	// seen finished.
	std::string closing_reason(game_info &g);
	// Forgets the sessions of a dropped game, telling a waiting one why.
	void forget_sessions(const game_info &g, const std::string &why);
	// The answer to a session forgotten with its game; false for any other.
	bool answer_closed_session(const socket_ptr &socket, int session_id);

	std::string lobby_text() const;
	static std::string game_info_text(const game &g);
	std::string heartbeat_text(const client_info &cli) const;

	// Parks a request: it waits for a text, a heartbeat or a lobby change.
	// False, with the request refused, when too many wait already.
	bool park(const socket_ptr &socket, int session_id);
	bool park_for_status(const socket_ptr &socket);
	void unpark(socket_ptr socket);
	// Reads from a waiting request's connection so that a client that
	// hangs up is noticed.
	void watch_for_hang_up(const socket_ptr &socket);
	// Writes the reply; a socket already answered is never answered again.
	// Sockets are taken by value: the caller's may live in a table these
	// change.
	void send_msg(socket_ptr socket, const std::string &text);
	void disconnect(socket_ptr socket);

	boost::asio::io_context &io_service_;
	boost::asio::steady_timer timer_;
	http::web_server *web_ = nullptr;
	size_t max_waiting_ = DEFAULT_MAX_WAITING;

	// Requests waiting for a text, with their session; and the other way.
	std::map<socket_ptr, int> waiting_connections_;
	std::map<int, socket_ptr> waiting_by_session_;
	std::map<socket_ptr, socket_info> connections_;
	std::map<int, client_info> clients_;
	std::vector<game_info_ptr> games_;
	// Dropped from the lobby by clear_games, still played by their sessions.
	std::vector<game_info_ptr> unlisted_games_;
	// Games every session left, their sessions to forget at the next sweep.
	std::vector<game_info_ptr> left_games_;
	// Sessions forgotten with their game: the error they are told, and when.
	struct closed_session {
		// One text for all the sessions of a game.
		std::shared_ptr<const std::string> reply;
		int at;
	};
	std::map<int, closed_session> closed_sessions_;
	// (session, tick) in the order they were forgotten, to expire them.
	std::deque<std::pair<int, int>> closed_order_;
	int finished_grace_ticks_ = DEFAULT_FINISHED_GRACE_S * TICKS_PER_SECOND;
	int idle_timeout_ticks_ = DEFAULT_IDLE_TIMEOUT_S * TICKS_PER_SECOND;
	size_t max_games_ = DEFAULT_MAX_GAMES;
	size_t max_games_per_client_ = DEFAULT_MAX_GAMES_PER_CLIENT;
	int unjoined_timeout_ticks_ = DEFAULT_UNJOINED_TIMEOUT_S * TICKS_PER_SECOND;
	// Client address -> its open games.
	std::map<std::string, size_t> open_games_by_client_;
	std::vector<socket_ptr> status_waiters_;
	// Answered, the reply still being written.
	std::set<socket_ptr> answered_;
	int ticks_ = 0;
	int status_id_ = 0;
	// Completions hold a weak share: they find it expired once the server is gone.
	std::shared_ptr<char> life_;
};
} // namespace tbs
