#pragma once
// One running turn-based game: its players, its state document, a log and
// the queue of messages it has for its clients. Its rules are the handlers
// of its game type, formulas run against the game whenever something
// happens to it (created, started, a player's message, processed, its state
// written for a player); they read "game", "doc" and the keys of the event's
// argument, and change the game by the commands they return.
//
// Player numbers are indices into the players in join order; a negative
// number stands for the observers. Player 0, the first user the creating
// request names, is the game's creator: only it may start the game, and only
// once.
//
// A script error never leaves a game half changed: the message, start or
// processing it broke is undone as a whole (document, log, queue, counters),
// and the sender gets an error reply. The scripts of one message share one
// evaluation time budget (the formula language's limit), and events fired
// from handlers nest at most 64 deep, so no script holds the game forever.
// The game holds its type for its whole life, so reloading the game types
// never takes a running game's rules away.
//
// Games are shared through intrusive counts and must live on the heap in a
// game_ptr: handlers hand the game out as a value. One thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/reference_counted_object.hpp"
#include "tbs/tbs_ai_player.hpp"
#include "tbs/tbs_game_type.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace tbs
{
class game;
typedef boost::intrusive_ptr<game> game_ptr;

class game : public game_logic::formula_callable
{
public:
	struct player {
		std::string name;
		// The player count when it joined; never renumbered.
		int side;
		bool is_human;
	};

	struct message {
		// Player numbers; empty: every client of the game; negative: the observers.
		std::vector<int> recipients;
		// The exact text to deliver.
		std::string contents;
	};

	// A game of the type the request's "game_type" names, after its "create"
	// handler has run with the request as "msg". Null when "game_type" is not
	// a string or names no game type, when the game types cannot be read, or
	// when the handler fails; the failure is written to standard error.
	static game_ptr create(const variant &request);

	explicit game(const_game_type_ptr type);
	// The type named by the document's "type" (a type that no file defines
	// gives a game without handlers) and "started" (default false).
	explicit game(const variant &doc);
	~game() override;

	// The state document for that player, or for the observers when the
	// number is negative. Runs the "transform" handler: a caller other than
	// the game's own broadcast holds an assert_recover_scope for its errors.
	virtual variant write(int nplayer);
	// One message of a player, or of an observer with -1.
	virtual void handle_message(int nplayer, const variant &msg);
	virtual bool has_two_players() const;
	virtual void add_player(const std::string &nick);
	// Seats a computer player when create_ai makes one; nothing otherwise.
	virtual void add_ai_player(const std::string &nick);
	// The first player of that name and its computer player, if any; the
	// others keep their sides.
	virtual void remove_player(const std::string &nick);
	// Called once after the host has seated the players.
	virtual void setup_game();
	// Told when the game becomes (true) or stops being the current game.
	virtual void set_as_current_game(bool current);
	// -1: one more state version, queued for every human player and the
	// observers; a player number: that player's document, for it alone.
	virtual void send_game_state(int nplayer = -1);

protected:
	// The computer player for the player about to be added (number: the
	// player count), or null; the base game seats none.
	virtual std::shared_ptr<ai_player> create_ai();

public:
	// -1 when no player has that name, or a computer player plays it.
	int get_player_index(const std::string &nick) const;
	// The names of the computer players' seats, in the order they were added.
	std::vector<std::string> ai_player_nicks() const;

	// Recipients [nplayer] for a player number, every client otherwise.
	void queue_message(const std::string &text, int nplayer = -1);
	// Spares a literal the choice between the text and the document forms.
	void queue_message(const char *text, int nplayer = -1) { queue_message(std::string(text), nplayer); }
	// The document as indented JSON.
	void queue_message(const variant &doc, int nplayer = -1);
	// {"type": "message", "message": text}.
	void send_notify(const std::string &text, int nplayer = -1);
	// {"type": "error", "message": text}.
	void send_error(const std::string &text, int nplayer = -1);
	// Shown in the next state documents, then cleared.
	void set_message(const std::string &text) { message_ = text; }
	// The queue, in order; the game's queue is left empty.
	void swap_outgoing_messages(std::vector<message> &out);

	// Runs the "process" handler of a started game; the host calls it every
	// 100 ms.
	void process();
	// Starts, or restarts, the game and lets the computer players play.
	// Unlike a "start_game" message, nothing here guards the scripts: a
	// caller holds an assert_recover_scope for their errors.
	void start_game();
	// Runs the handler of that event, with `arg` as the event's argument for
	// its duration; without one it sees the argument of the event it runs
	// inside.
	void handle_event(const std::string &name, game_logic::formula_callable *arg = nullptr);

	int game_id() const { return game_id_; }
	bool started() const { return started_; }
	// Set by the game's scripts ("finished"): the game is over, and the
	// server may drop it after a grace period. A restart clears it.
	bool finished() const { return finished_; }
	int state_id() const { return state_id_; }
	const variant &doc() const { return doc_; }
	const std::vector<player> &players() const { return players_; }
	const const_game_type_ptr &type() const { return type_; }

	// "game", "doc", "finished", else the event argument's value (null
	// without one).
	variant get_value(const std::string &key) const override;
	// "doc" replaces the document, "event" fires an event (a name, or a map
	// of "event" and "arg"), "log_message" appends a line to the log,
	// "finished" (a bool) marks the game as over or not; any other key goes
	// to the event argument.
	void set_value(const std::string &key, const variant &value) override;

private:
	// Runs `work`; when a script fails in it, the game is put back as it was
	// before and the failure's text (also written to standard error) returned.
	std::optional<std::string> run_or_restore(const std::function<void()> &work);
	void handle_message_unprotected(int nplayer, const variant &msg);
	// An error for the sender of a message alone: a player, or the observers.
	void reply_error(int nplayer, const std::string &text);

	const_game_type_ptr type_;
	int game_id_;
	bool started_;
	bool finished_ = false;
	int state_id_;
	std::string message_;
	std::vector<player> players_;
	std::vector<message> outgoing_messages_;
	std::vector<std::string> log_;
	std::vector<std::shared_ptr<ai_player>> ai_;
	variant doc_;
	game_logic::formula_callable_ptr event_arg_;
	// Events running now, one inside the other.
	int event_depth_ = 0;
};

// The answer to a "create_game" request: { "type": "game_created",
// "game_id": N } for the game it made, { "type": "create_game_failed" } when
// it made none (see game::create).
std::string create_game_reply(const game *g);

// Makes a game the current game for its lifetime, then the one before it.
class current_game_scope
{
public:
	explicit current_game_scope(const game_ptr &g);
	~current_game_scope();
	current_game_scope(const current_game_scope &) = delete;
	current_game_scope &operator=(const current_game_scope &) = delete;

private:
	game_ptr game_;
	game *previous_;
};

// The game handling the host's request now; null outside any scope.
game *current_game();
} // namespace tbs
