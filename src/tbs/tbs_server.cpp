/*
 * Serves turn-based games to clients that poll: a request gets one reply, at once if there is text
 * for its session, otherwise later while its socket stays parked. Requests without a session
 * create, observe or list games; the others go to the session's game, whose queued messages are
 * moved into per-session queues and leave one per request. A 100 ms timer drives everything else:
 * it processes the games, hands queued text to parked sockets and drops games that are over,
 * unjoined or idle. Replies go through send_msg, which unparks the socket first, so loops that
 * send work on copies of the waiting lists.
 */
#include "tbs/tbs_server.hpp"

#include <algorithm>
#include <initializer_list>
#include <iostream>
#include <new>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "core/asserts.hpp"
#include "core/file_watcher.hpp"
#include "values/variant_map_type.hpp"

namespace tbs
{
namespace
{
const char *const REPLY_TYPE = "application/json";

// The type goes into the text unescaped, so this suits only plain literals; text that contains a
// nick or a failure message goes through write_doc instead.
std::string fixed_reply(const std::string &type)
{
	return "{ \"type\": \"" + type + "\" }";
}

variant string_value(const std::string &s)
{
	return variant(s);
}
variant int_value(int n)
{
	return variant(n);
}

std::string write_doc(variant_map_type &&entries)
{
	return variant(std::move(entries)).write_json(true);
}

// game::create also refuses a "game_type" that is not a string, so the log line that follows must
// cope with any value; such a value is shown as JSON.
std::string game_type_text(const variant &type)
{
	return type.is_string() ? type.as_string() : type.write_json(false);
}
} // namespace

// life_ is a token whose weak copies the asynchronous callbacks hold: once the server is gone they
// find it expired and return before touching any member. It has to exist before heartbeat() takes
// the first such copy.
server::server(boost::asio::io_context &io_service)
    : io_service_(io_service), timer_(io_service), life_(std::make_shared<char>(0))
{
	heartbeat();
}

server::~server() = default;

void server::handle_message(socket_ptr socket, int session_id, const variant &msg)
{
	try {
		// While this is held, a failed check in a request, such as a field of the wrong kind,
		// throws instead of ending the process, and the handler below turns it into an error
		// reply.
		const assert_recover_scope recover;
		const std::string type = msg["type"].as_string();
		if(session_id == -1) {
			handle_session_less(socket, type, msg);
			return;
		}
		const auto cli = clients_.find(session_id);
		if(cli == clients_.end()) {
			// A session whose game was dropped has no client entry any more, so the closed list is
			// asked before the id is called invalid; the client then learns why its game went
			// away.
			if(answer_closed_session(socket, session_id)) {
				return;
			}
			std::cerr << "BAD SESSION ID: " << session_id << "\n";
			send_msg(socket, fixed_reply("invalid_session"));
			return;
		}
		connections_[socket] = socket_info{cli->second.nick, session_id};
		note_request(cli->second);
		handle_client_message(cli->second, type, msg);
		answer_or_park(socket, cli->second);
	} catch(const validation_failure_exception &e) {
		std::cerr << "BAD REQUEST: " << e.msg << "\n";
		// The failure may come after the request was answered or parked. A second reply is sent in
		// neither case: an answered socket is done, and a parked one gets its text later.
		if(!answered_.count(socket) && !waiting_connections_.count(socket)) {
			variant_map_type reply;
			reply[string_value("type")] = string_value("error");
			reply[string_value("message")] = string_value("bad request: " + readable_failure(e.msg));
			send_msg(socket, write_doc(std::move(reply)));
		}
	}
}

void server::handle_session_less(const socket_ptr &socket, const std::string &type, const variant &msg)
{
	if(type == "create_game") {
		create_game(socket, msg);
	} else if(type == "observe_game") {
		observe_game(socket, msg);
	} else if(type == "get_status") {
		get_status(socket, msg);
	} else {
		send_msg(socket, fixed_reply("unknown_message"));
	}
}

void server::create_game(const socket_ptr &socket, const variant &msg)
{
	boost::system::error_code error;
	const auto peer = socket->remote_endpoint(error);
	const std::string client = error ? std::string() : peer.address().to_string();
	// Capacity is checked before game::create, so a refused request runs no game script.
	if(refuse_when_full(socket, client)) {
		return;
	}
	const game_ptr created = game::create(msg);
	if(!created) {
		std::cerr << "COULD NOT CREATE GAME TYPE: " << game_type_text(msg["game_type"]) << "\n";
		send_msg(socket, create_game_reply(nullptr));
		return;
	}
	auto g = std::make_shared<game_info>();
	g->game = created;
	const variant &users = msg["users"];
	for(int i = 0; i < users.num_elements(); ++i) {
		const std::string nick = users[i]["user"].as_string();
		const int session_id = users[i]["session_id"].as_int();
		if(session_id != -1 && clients_.count(session_id)) {
			std::cerr << "ERROR: REUSED SESSION ID WHEN CREATING GAME: " << session_id << "\n";
			send_msg(socket, create_game_reply(nullptr));
			return;
		}
		// Session -1 in the user list marks a computer player, which gets no client entry. It
		// still takes a place in clients, so that positions there match nplayer: users with
		// sessions 7, -1 and 9 give clients {7, -1, 9}, and session 9 is player 2.
		if(session_id != -1) {
			client_info &cli = clients_[session_id];
			cli.nick = nick;
			cli.game = g;
			cli.nplayer = i;
			cli.last_contact = ticks_;
			cli.session_id = session_id;
			g->members.insert(session_id);
			closed_sessions_.erase(session_id);
			created->add_player(nick);
		} else {
			created->add_ai_player(nick);
		}
		g->clients.push_back(session_id);
	}
	{
		// Handlers run by setup_game may ask for the current game, so the scope must surround the
		// call.
		const current_game_scope scope(created);
		created->setup_game();
	}
	g->last_request = ticks_;
	g->made_at = ticks_;
	g->creator = client;
	// The flag and the count belong together: release_creator lowers the count only while the flag
	// is set.
	g->counted = true;
	++open_games_by_client_[client];
	games_.push_back(g);
	send_msg(socket, create_game_reply(created.get()));
	lobby_changed();
}

void server::observe_game(const socket_ptr &socket, const variant &msg)
{
	const int game_id = msg["game_id"].as_int();
	const auto g = std::find_if(games_.begin(), games_.end(),
	                            [game_id](const game_info_ptr &info) { return info->game->game_id() == game_id; });
	if(g == games_.end()) {
		send_msg(socket, fixed_reply("unknown_game"));
		return;
	}
	const int session_id = msg["session_id"].as_int();
	if(clients_.count(session_id)) {
		send_msg(socket, fixed_reply("reuse_session_id"));
		return;
	}
	const std::string nick = msg["user"].as_string();
	client_info &cli = clients_[session_id];
	cli.nick = nick;
	cli.game = *g;
	// Observers have no player number. Their sessions are appended behind the players' in clients,
	// which is where flush_game_messages looks for them.
	cli.nplayer = -1;
	cli.last_contact = ticks_;
	cli.session_id = session_id;
	(*g)->clients.push_back(session_id);
	(*g)->members.insert(session_id);
	(*g)->joined = true;
	closed_sessions_.erase(session_id);
	send_msg(socket, fixed_reply("observing_game"));
}

void server::get_status(const socket_ptr &socket, const variant &msg)
{
	// A long poll: a client that already knows the current lobby waits for the next change, others
	// get the lobby at once. With status_id_ at 5, last_seen 5 waits and last_seen 4 is answered
	// with the lobby numbered 5.
	if(msg["last_seen"].as_int() == status_id_) {
		park_for_status(socket);
	} else {
		send_msg(socket, lobby_text());
	}
}

void server::handle_client_message(client_info &cli, const std::string &type, const variant &msg)
{
	cli.last_contact = ticks_;
	if(!cli.game) {
		return;
	}
	if(type == "quit") {
		// The "bye" is queued after quit_games, so it comes behind whatever the session still had
		// waiting. The client entry outlives the quit, and answer_or_park can still deliver from
		// it.
		const int session_id = cli.session_id;
		quit_games(session_id);
		queue_msg(session_id, fixed_reply("bye"));
		return;
	}
	// This copy keeps the game's record alive while its handlers run, whatever happens to cli.game
	// meanwhile.
	const game_info_ptr g = cli.game;
	{
		const current_game_scope scope(g->game);
		g->game->handle_message(cli.nplayer, msg);
	}
	flush_game_messages(*g);
}

// One request takes one text: a session with three queued messages needs three requests to fetch
// them, in order. With nothing queued the socket waits, and heartbeat answers it later.
void server::answer_or_park(const socket_ptr &socket, client_info &cli)
{
	if(cli.msg_queue.empty()) {
		park(socket, cli.session_id);
		return;
	}
	// A newer request of the session takes the text; the one that waited
	// is let go.
	const auto older = waiting_by_session_.find(cli.session_id);
	if(older != waiting_by_session_.end() && older->second != socket) {
		send_msg(older->second, fixed_reply("keepalive"));
	}
	const std::string text = cli.msg_queue.front();
	cli.msg_queue.pop_front();
	send_msg(socket, text);
}

// Moves the game's queue into the queues of its sessions without sending anything; a parked
// session gets its text from heartbeat. Recipients are positions in clients: with clients {7, -1,
// 9, 12} and three players, recipient 2 is session 9, recipient 1 is a computer player and is
// skipped, and -1 reaches everyone from position 3 on, here session 12. Positions past the end are
// ignored.
void server::flush_game_messages(game_info &g)
{
	std::vector<game::message> queued;
	g.game->swap_outgoing_messages(queued);
	const int nplayers = static_cast<int>(g.game->players().size());
	for(const game::message &m : queued) {
		if(m.recipients.empty()) {
			for(const int session_id : g.clients) {
				if(session_id != -1) {
					queue_msg(session_id, m.contents);
				}
			}
			continue;
		}
		for(const int r : m.recipients) {
			if(r >= static_cast<int>(g.clients.size())) {
				continue;
			}
			if(r >= 0) {
				queue_msg(g.clients[r], m.contents);
				continue;
			}
			for(size_t i = nplayers; i < g.clients.size(); ++i) {
				queue_msg(g.clients[i], m.contents);
			}
		}
	}
}

void server::queue_msg(int session_id, const std::string &text)
{
	if(session_id == -1) {
		return;
	}
	client_info &cli = clients_[session_id];
	cli.session_id = session_id;
	cli.msg_queue.push_back(text);
}

// Takes the session out of every listed game that has it. Before the start, the first client's
// leaving calls the game off by emptying clients, while anyone else's only sends the rest a new
// game_info. After the start, the others are told that a player quit; an observer goes silently.
// The session is removed before the notice is flushed, so it does not get its own.
void server::quit_games(int session_id)
{
	client_info &cli = clients_[session_id];
	cli.session_id = session_id;
	const size_t open_before = games_.size();
	for(const game_info_ptr &g : games_) {
		auto &clients = g->clients;
		if(std::find(clients.begin(), clients.end(), session_id) == clients.end()) {
			continue;
		}
		const bool was_first = clients.front() == session_id;
		clients.erase(std::remove(clients.begin(), clients.end(), session_id), clients.end());
		if(!g->game->started()) {
			g->game->remove_player(cli.nick);
			if(was_first) {
				clients.clear();
			} else {
				const std::string info = game_info_text(*g->game);
				for(const int other : clients) {
					queue_msg(other, info);
				}
			}
		} else if(g->game->get_player_index(cli.nick) != -1) {
			std::cerr << "sending quit message...\n";
			// The notice is a document like every other text, so that the
			// nick cannot break it.
			variant_map_type notice;
			notice[string_value("type")] = string_value("message");
			notice[string_value("message")] = string_value(cli.nick + " has quit");
			g->game->queue_message(variant(std::move(notice)));
			flush_game_messages(*g);
		}
	}
	const auto left =
	    std::stable_partition(games_.begin(), games_.end(), [](const game_info_ptr &g) { return !g->clients.empty(); });
	for(auto it = left; it != games_.end(); ++it) {
		release_creator(**it);
	}
	// The sessions are not forgotten here but in the next sweep: forgetting erases client entries,
	// and the caller still uses the entry of the session that quit.
	left_games_.insert(left_games_.end(), left, games_.end());
	games_.erase(left, games_.end());
	cli.game.reset();
	if(games_.size() != open_before) {
		lobby_changed();
	}
}

void server::clear_games()
{
	// The games leave the lobby and can no longer be observed, but sessions still reach theirs
	// through cli.game, and sweep_games closes games of this list by the same rules.
	unlisted_games_.insert(unlisted_games_.end(), games_.begin(), games_.end());
	games_.clear();
}

void server::lobby_changed()
{
	++status_id_;
	if(status_waiters_.empty()) {
		return;
	}
	const std::string lobby = lobby_text();
	// A copy, because send_msg unparks each socket and so erases it from status_waiters_ during
	// the loop.
	const std::vector<socket_ptr> waiters = status_waiters_;
	for(const socket_ptr &socket : waiters) {
		send_msg(socket, lobby);
	}
	status_waiters_.clear();
}

void server::heartbeat()
{
	// The next tick comes whatever this one does.
	timer_.expires_after(std::chrono::milliseconds(100));
	std::weak_ptr<char> life = life_;
	timer_.async_wait([this, life](const boost::system::error_code &error) {
		if(!error && !life.expired()) {
			heartbeat();
		}
	});

	// The copied list holds its own references, so each game stays alive and the loop valid even
	// if games_ changes while a game is processed.
	for(const game_info_ptr &g : std::vector<game_info_ptr>(games_)) {
		const current_game_scope scope(g->game);
		g->game->process();
	}
	++ticks_;
	// The rest runs once a second, which is also how long queued text may wait before a parked
	// socket gets it.
	if(ticks_ % TICKS_PER_SECOND != 0) {
		return;
	}
	sweep_games();
	sys::dispatch_file_changes();

	// 100 ticks of 100 ms make ten seconds. Session sockets with nothing to deliver then get a
	// heartbeat, and lobby_changed below answers the status waiters even if the lobby is the same.
	const bool heartbeat_due = ticks_ % 100 == 0;
	for(const auto &[socket, session_id] : std::map<socket_ptr, int>(waiting_connections_)) {
		client_info &cli = clients_[session_id];
		if(!cli.msg_queue.empty()) {
			const std::string text = cli.msg_queue.front();
			cli.msg_queue.pop_front();
			send_msg(socket, text);
		} else if(heartbeat_due) {
			send_msg(socket, cli.game ? heartbeat_text(cli) : fixed_reply("heartbeat"));
		}
	}
	if(heartbeat_due) {
		lobby_changed();
	}
}

// True means that the request was refused and already answered, so the caller must just return.
// Games are counted per peer address; peers whose address could not be read share the empty one.
bool server::refuse_when_full(const socket_ptr &socket, const std::string &client)
{
	std::string why;
	const auto open = open_games_by_client_.find(client);
	if(open != open_games_by_client_.end() && open->second >= max_games_per_client_) {
		std::cerr << "CLIENT " << client << " HOLDS " << open->second << " OPEN GAMES\n";
		why = "Your address has " + std::to_string(open->second) +
		      " open games, the most one client may; finish or leave one first.";
	} else if(game_count() >= max_games_) {
		std::cerr << "LOBBY FULL: " << game_count() << " GAMES\n";
		why = "The server holds " + std::to_string(max_games_) + " games, the most it may; try again later.";
	} else {
		return false;
	}
	variant_map_type reply;
	reply[string_value("type")] = string_value("create_game_failed");
	reply[string_value("message")] = string_value(why);
	send_msg(socket, write_doc(std::move(reply)));
	return true;
}

// May be called several times for one game, as when it finishes and is later dropped: the flag
// makes only the first call count. An address that reaches zero is removed, so the map holds only
// clients with open games.
void server::release_creator(game_info &g)
{
	if(!g.counted) {
		return;
	}
	g.counted = false;
	const auto open = open_games_by_client_.find(g.creator);
	if(open != open_games_by_client_.end() && --open->second == 0) {
		open_games_by_client_.erase(open);
	}
}

void server::note_request(const client_info &cli)
{
	if(cli.game) {
		cli.game->last_request = ticks_;
		cli.game->joined = true;
	}
}

// An empty result means that the game stays. The call also keeps the grace period's clock:
// finished_at is set when the game is first seen to be over and goes back to -1 if it is
// restarted. With a grace of 600 ticks, a game seen over at tick 500 goes at the first sweep from
// tick 1100 on. The creator's place is freed at the start of the grace period, not at its end.
std::string server::closing_reason(game_info &g)
{
	bool players_left = false;
	for(const int session_id : g.clients) {
		const auto cli = clients_.find(session_id);
		players_left =
		    players_left || (cli != clients_.end() && cli->second.game.get() == &g && cli->second.nplayer >= 0);
	}
	// A started game also counts as over when no session with a player number still belongs to it;
	// observers alone do not keep it open.
	const bool finished = g.game->finished() || (g.game->started() && !players_left);
	if(!finished) {
		g.finished_at = -1;
	} else if(g.finished_at < 0) {
		g.finished_at = ticks_;
		release_creator(g);
	}
	if(finished && ticks_ - g.finished_at >= finished_grace_ticks_) {
		return "it is over";
	}
	if(!g.joined && ticks_ - g.made_at >= unjoined_timeout_ticks_) {
		return "nobody joined it within " + std::to_string(unjoined_timeout_ticks_ / TICKS_PER_SECOND) + " s";
	}
	if(ticks_ - g.last_request >= idle_timeout_ticks_) {
		return "none of its players sent a request for " + std::to_string(idle_timeout_ticks_ / TICKS_PER_SECOND) +
		       " s";
	}
	return std::string();
}

void server::sweep_games()
{
	for(const game_info_ptr &g : std::vector<game_info_ptr>(std::move(left_games_))) {
		forget_sessions(*g, g->game->started() ? "every player left it" : "it was called off before its start");
	}
	left_games_.clear();
	const size_t listed = games_.size();
	for(std::vector<game_info_ptr> *list : {&games_, &unlisted_games_}) {
		std::vector<game_info_ptr> kept;
		for(const game_info_ptr &g : *list) {
			const std::string why = closing_reason(*g);
			if(why.empty()) {
				kept.push_back(g);
				continue;
			}
			std::cerr << "DROPPING GAME " << g->game->game_id() << ": " << why << "\n";
			release_creator(*g);
			forget_sessions(*g, why);
		}
		list->swap(kept);
	}
	// A forgotten session is told why for the idle time, then no more.
	const size_t MAX_CLOSED_SESSIONS = 8 * max_games_;
	// closed_order_ is in order of closing, so the oldest entries are at the front and the loop
	// can stop at the first one to keep. The size limit also bounds the memory when many games
	// close in a short time.
	while(!closed_order_.empty() && (ticks_ - closed_order_.front().second >= idle_timeout_ticks_ ||
	                                 closed_order_.size() > MAX_CLOSED_SESSIONS)) {
		const auto closed = closed_sessions_.find(closed_order_.front().first);
		// The times must match because an id can be reused and closed again. If session 7 closed
		// at ticks 1000 and 1600, the older entry finds 1600 recorded and leaves it for the newer
		// one to remove.
		if(closed != closed_sessions_.end() && closed->second.at == closed_order_.front().second) {
			closed_sessions_.erase(closed);
		}
		closed_order_.pop_front();
	}
	if(games_.size() != listed) {
		lobby_changed();
	}
}

void server::forget_sessions(const game_info &g, const std::string &why)
{
	variant_map_type error;
	error[string_value("type")] = string_value("error");
	error[string_value("message")] =
	    string_value("Game " + std::to_string(g.game->game_id()) + " is closed: " + why + ".");
	const auto reply = std::make_shared<const std::string>(write_doc(std::move(error)));
	// Goes through members rather than clients, since sessions that quit are no longer in clients
	// but still have an entry to erase. A session that now belongs to another game is left alone.
	for(const int session_id : g.members) {
		const auto cli = clients_.find(session_id);
		if(cli == clients_.end() || (cli->second.game && cli->second.game.get() != &g)) {
			continue;
		}
		const auto waiting = waiting_by_session_.find(session_id);
		if(waiting != waiting_by_session_.end()) {
			// Text still queued for the session goes first; the reason is kept in closed_sessions_
			// and answers its next request.
			send_msg(waiting->second, cli->second.msg_queue.empty() ? *reply : cli->second.msg_queue.front());
		}
		clients_.erase(cli);
		closed_sessions_[session_id] = closed_session{reply, ticks_};
		closed_order_.emplace_back(session_id, ticks_);
	}
}

bool server::answer_closed_session(const socket_ptr &socket, int session_id)
{
	const auto closed = closed_sessions_.find(session_id);
	if(closed == closed_sessions_.end()) {
		return false;
	}
	std::cerr << "SESSION " << session_id << ": ITS GAME IS CLOSED\n";
	send_msg(socket, *closed->second.reply);
	return true;
}

std::string server::lobby_text() const
{
	std::vector<variant> games;
	for(const game_info_ptr &g : games_) {
		variant_map_type info;
		info[string_value("type")] = string_value("game_info");
		info[string_value("id")] = int_value(g->game->game_id());
		info[string_value("started")] = int_value(g->game->started() ? 1 : 0);
		games.emplace_back(std::move(info));
	}
	variant_map_type lobby;
	lobby[string_value("type")] = string_value("lobby");
	lobby[string_value("status_id")] = int_value(status_id_);
	lobby[string_value("games")] = variant(&games);
	return write_doc(std::move(lobby));
}

std::string server::game_info_text(const game &g)
{
	variant_map_type info;
	info[string_value("type")] = string_value("game_info");
	info[string_value("id")] = int_value(g.game_id());
	info[string_value("started")] = int_value(g.started() ? 1 : 0);
	return write_doc(std::move(info));
}

std::string server::heartbeat_text(const client_info &cli) const
{
	std::vector<variant> players;
	const auto add = [&players](const std::string &nick, int ingame, int lag) {
		variant_map_type player;
		player[string_value("nick")] = string_value(nick);
		player[string_value("ingame")] = int_value(ingame);
		player[string_value("lag")] = int_value(lag);
		players.emplace_back(std::move(player));
	};
	for(const int session_id : cli.game->clients) {
		const auto other = clients_.find(session_id);
		if(other == clients_.end()) {
			add("", 0, ticks_);
			continue;
		}
		// Lag is in ticks since the session's last request: last contact at tick 940 and now 1000
		// gives 60, or six seconds. A session that has quit has ingame 0.
		add(other->second.nick, other->second.game == cli.game ? 1 : 0, ticks_ - other->second.last_contact);
	}
	for(const std::string &nick : cli.game->game->ai_player_nicks()) {
		add(nick, 1, 0);
	}
	variant_map_type doc;
	doc[string_value("type")] = string_value("heartbeat");
	doc[string_value("players")] = variant(&players);
	return write_doc(std::move(doc));
}

// Keeps at most one waiting socket per session. The older one is let go before the limit is
// checked, so a client that renews its request does not need a second place. False means that the
// socket was answered as busy and does not wait.
bool server::park(const socket_ptr &socket, int session_id)
{
	const auto older = waiting_by_session_.find(session_id);
	if(older != waiting_by_session_.end() && older->second != socket) {
		send_msg(older->second, fixed_reply("keepalive"));
	}
	if(waiting_count() >= max_waiting_) {
		send_msg(socket, fixed_reply("server_busy"));
		return false;
	}
	waiting_connections_[socket] = session_id;
	waiting_by_session_[session_id] = socket;
	watch_for_hang_up(socket);
	return true;
}

bool server::park_for_status(const socket_ptr &socket)
{
	if(waiting_count() >= max_waiting_) {
		send_msg(socket, fixed_reply("server_busy"));
		return false;
	}
	status_waiters_.push_back(socket);
	watch_for_hang_up(socket);
	return true;
}

void server::unpark(socket_ptr socket)
{
	const auto waiting = waiting_connections_.find(socket);
	if(waiting != waiting_connections_.end()) {
		const auto by_session = waiting_by_session_.find(waiting->second);
		// The session's entry goes only if it names this very socket, so that another request
		// waiting for the same session keeps its place.
		if(by_session != waiting_by_session_.end() && by_session->second == socket) {
			waiting_by_session_.erase(by_session);
		}
		waiting_connections_.erase(waiting);
	}
	status_waiters_.erase(std::remove(status_waiters_.begin(), status_waiters_.end(), socket), status_waiters_.end());
}

void server::watch_for_hang_up(const socket_ptr &socket)
{
	// A waiting client sends nothing more: anything that ends this read
	// (end of input, a reset, stray bytes) means the request is given up,
	// unless it has been answered meanwhile, which closes the socket and
	// cancels the read.
	auto byte = std::make_shared<char>(0);
	std::weak_ptr<char> life = life_;
	// The handler holds byte and the socket, so both outlive the pending read.
	socket->async_read_some(
	    boost::asio::buffer(byte.get(), 1), [this, life, socket, byte](const boost::system::error_code &error, size_t) {
		    if(life.expired() || error == boost::asio::error::operation_aborted || answered_.count(socket)) {
			    return;
		    }
		    unpark(socket);
		    disconnect(socket);
	    });
}

// Sends at most one reply per socket: answered_ holds it from here until the write completes, and
// further calls do nothing. The pointer is taken by value because callers pass the entry of
// waiting_by_session_ itself, which unpark erases.
void server::send_msg(socket_ptr socket, const std::string &text)
{
	if(answered_.count(socket) || !web_) {
		return;
	}
	unpark(socket);
	answered_.insert(socket);
	std::weak_ptr<char> life = life_;
	web_->send_msg(socket, REPLY_TYPE, text, "", [this, life, socket](const boost::system::error_code &error) {
		if(life.expired()) {
			return;
		}
		if(error) {
			std::cerr << "ERROR SENDING DATA\n";
		}
		answered_.erase(socket);
		connections_.erase(socket);
	});
}

void server::disconnect(socket_ptr socket)
{
	// Without this, the waiting lists would still name the closed socket, and a later heartbeat
	// would try to answer it.
	unpark(socket);
	connections_.erase(socket);
	if(web_) {
		web_->disconnect(socket);
	}
}
} // namespace tbs
