/*
 * Drives turn-based games as a host would: seat players, hand in messages, then take the queued
 * answers and compare them with the state, the log and the state id. A message that succeeds
 * raises the state id by one and queues a document for each human player and one for the observers
 * (recipient -1), while a failing one is undone and queues one error for its sender. Taking the
 * messages empties the queue, so the tests drain it before a step whose output they count. Later
 * tests cover reloading, seats, computer players, nested events and the current game.
 */
#include "tbs/tbs_game.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tbs/tbs_fixture.hpp"

namespace
{
using Game = TbsFixture;

enum outcome { BROADCAST, ERROR_REPLY, NOTHING };

// One message of the take-away game and what follows it: a broadcast of the
// new state (for each player and the observers), an error for the sender
// alone, or nothing queued at all.
struct take_away_state {
	// What every document shows.
	int pile, turn, winner, state_id;
	// Each player's own part ("private"): what it took, and why its last
	// move was refused.
	int taken[2];
	// A null pointer stands for "no refusal" and is compared with a null value in the document.
	const char *refused[2];
};

struct take_away_step {
	int player;
	const char *message;
	outcome result;
	// ERROR_REPLY: a part of the error's text.
	const char *reply;
	// BROADCAST: the state that goes out.
	take_away_state state;
};

const char *const NOT_LEGAL = "Take 1, 2 or 3, and no more than the pile holds.";

// The rows are played in order on one game, so each relies on the state the rows before it left.
// Refused moves are broadcast as well and use up a state id, while error replies and
// request_updates do not. The pile runs 7, 4, 1, 0 through takes of 3, 3 and 1; the last taker,
// player 0, wins. A refusal shows in one broadcast and is gone from the next, so inserting a row
// shifts the ids of all broadcasts after it.
const take_away_step TAKE_AWAY[] = {
    {0, "{type: 'take', count: 1}", BROADCAST, "", {7, 0, -1, 1, {0, 0}, {"The game has not started.", nullptr}}},
    {1, "{type: 'start_game'}", ERROR_REPLY, "Only the creator of the game can start it.", {}},
    // Answered to the observers, not to everybody.
    {-1, "{type: 'start_game'}", ERROR_REPLY, "Only the creator of the game can start it.", {}},
    {0, "{type: 'start_game'}", BROADCAST, "", {7, 0, -1, 2, {0, 0}, {nullptr, nullptr}}},
    {0, "{type: 'start_game'}", ERROR_REPLY, "The game has already started.", {}},
    {1, "{type: 'take', count: 2}", BROADCAST, "", {7, 0, -1, 3, {0, 0}, {nullptr, "It is not your turn."}}},
    {0, "{type: 'take', count: 4}", BROADCAST, "", {7, 0, -1, 4, {0, 0}, {NOT_LEGAL, nullptr}}},
    {0, "{type: 'take', count: 'two'}", BROADCAST, "", {7, 0, -1, 5, {0, 0}, {NOT_LEGAL, nullptr}}},
    {0, "{type: 'take', count: 3}", BROADCAST, "", {4, 1, -1, 6, {3, 0}, {nullptr, nullptr}}},
    {0, "{type: 'request_updates'}", NOTHING, "", {}},
    // An observer's move is no move, but the state still goes out again.
    {-1, "{type: 'take', count: 1}", BROADCAST, "", {4, 1, -1, 7, {3, 0}, {nullptr, nullptr}}},
    {1, "{type: 'take', count: 3}", BROADCAST, "", {1, 0, -1, 8, {3, 3}, {nullptr, nullptr}}},
    {1, "{type: 'pass'}", BROADCAST, "", {1, 0, -1, 9, {3, 3}, {nullptr, "Unknown move: pass"}}},
    {0, "{type: 'take', count: 2}", BROADCAST, "", {1, 0, -1, 10, {3, 3}, {NOT_LEGAL, nullptr}}},
    {0, "{type: 'take', count: 1}", BROADCAST, "", {0, 1, 0, 11, {4, 3}, {nullptr, nullptr}}},
    {1, "{type: 'take', count: 1}", BROADCAST, "", {0, 1, 0, 12, {4, 3}, {nullptr, "The game is over."}}},
    // Messages the game cannot read are refused, with their place.
    {0, "{type: 5}", ERROR_REPLY, "A message needs a string under \"type\" (at line 1, column 1): {\"type\":5}", {}},
    {1, "[1, 2]", ERROR_REPLY, "A message needs a string under \"type\" (at line 1, column 1): [1,2]", {}},
};

TEST_F(Game, TakeAwayIsPlayedThroughItsMessages)
{
	const tbs::game_ptr g = create("take_away", {"alice", "bob"}, ", pile: 7");
	GTEST_ASSERT_TRUE(g);
	EXPECT_TRUE(take_messages(*g).empty());
	// Holds the id of the last broadcast, so that the check at the end of the loop also proves
	// that errors and unanswered messages leave the id alone.
	int state_id = 0;
	for(const take_away_step &step : TAKE_AWAY) {
		SCOPED_TRACE(std::to_string(step.player) + " sends " + step.message);
		g->handle_message(step.player, msg(step.message));
		const std::vector<delivery> out = take_messages(*g);
		if(step.result == NOTHING) {
			EXPECT_TRUE(out.empty());
		} else if(step.result == ERROR_REPLY) {
			GTEST_ASSERT_EQ(out.size(), 1u);
			EXPECT_EQ(out[0].recipients, std::vector<int>{step.player});
			EXPECT_EQ(out[0].doc["type"], variant("error"));
			EXPECT_NE(out[0].doc["message"].as_string().find(step.reply), std::string::npos) << out[0].doc["message"];
		} else {
			GTEST_ASSERT_EQ(out.size(), 3u);
			// The documents are queued as player 0, player 1, observers, so recipient -1 is found
			// at index 2.
			for(int n = -1; n != 2; ++n) {
				const delivery &d = out[n < 0 ? 2 : n];
				const variant &state = d.doc["state"];
				EXPECT_EQ(d.recipients, std::vector<int>{n});
				EXPECT_EQ(d.doc["type"], variant("game"));
				EXPECT_EQ(d.doc["observer"], n < 0 ? variant(1) : variant());
				EXPECT_EQ(d.doc["state_id"], variant(step.state.state_id));
				EXPECT_EQ(d.doc["id"], variant(g->game_id()));
				EXPECT_EQ(state["pile"], variant(step.state.pile));
				EXPECT_EQ(state["turn"], variant(step.state.turn));
				EXPECT_EQ(state["winner"], variant(step.state.winner));
				if(n < 0) {
					EXPECT_TRUE(state["private"].is_null()) << state;
					continue;
				}
				// Only its own part: no list of both players' parts.
				GTEST_ASSERT_TRUE(state["private"].is_map()) << state;
				EXPECT_EQ(state["private"]["taken"], variant(step.state.taken[n]));
				EXPECT_EQ(state["private"]["error"],
				          step.state.refused[n] ? variant(step.state.refused[n]) : variant());
			}
			// Checks the table itself: its expected ids must rise from one broadcast to the next.
			EXPECT_GT(step.state.state_id, state_id);
			state_id = step.state.state_id;
		}
		EXPECT_EQ(g->state_id(), state_id);
	}
	// The game's own document still holds both parts.
	EXPECT_EQ(g->doc()["private"].num_elements(), 2u);
	EXPECT_EQ(g->write(0)["log"], variant("alice to move, 7 on the pile\nalice takes 3\nbob takes 3\nalice takes 1"));
}
} // namespace

namespace
{
// Each "message" counts and logs, then fires the event its type names; the
// events fail in the ways a script can.
const char *const FAULTY = R"cfg({
	functions: "def spin(n) spin(n + 1)",
	handlers: {
		create: "set(doc, {'n': 0})",
		message: "[add(doc, 'n', 1), set(log_message, 'counted'), set(event, message.type)]",
		counted: "null",
		bad_index: "[1, 2][doc.n + 5]",
		bad_type: "doc.n + {'a': 1}",
		bad_log: "set(log_message, 5)",
		bad_event: "set(event, {'event': 5})",
		loop: "set(event, 'loop')",
		runaway: "spin(doc.n)",
		spinning: "def g(n) if(n <= 0, 1, g(n - 1) + g(n - 1)); g(40 + player)",
		process: "[add(doc, 'n', 1), set(event, 'bad_index')]",
	},
})cfg";

TEST_F(Game, AScriptErrorEndsItsMessageAndChangesNothing)
{
	type_file("faulty", FAULTY);
	tbs::reload_game_types();
	const tbs::game_ptr g = create("faulty", {"alice", "bob"});
	GTEST_ASSERT_TRUE(g);
	g->handle_message(0, msg("{type: 'start_game'}"));
	g->handle_message(1, msg("{type: 'counted'}"));
	// Drains the broadcasts of the start and of the first count, so that each case below finds
	// just its own error.
	take_messages(*g);
	// The whole document is the yardstick: state, log and state id must all come back after a
	// failure. At this point n is 1 and the state id is 2.
	const std::string before = g->write(0).write_json();
	const struct {
		const char *type;
		// A part of the error's text; all of them name the handler's place.
		const char *error;
	} cases[] = {
	    {"bad_index", "invalid index of 7 into [1,2]"},
	    {"bad_type", "type error"},
	    {"bad_log", "type error"},
	    {"bad_event", "type error"},
	    {"loop", "Turn-based game events nest deeper than 64: \"loop\""},
	    {"runaway", "Formula recursion too deep"},
	    // Within the game handler limit, not the evaluation limit of 30 s.
	    {"spinning", "Formula evaluation took longer than 0.1 s of processor time (the time limit of a turn-based "
	                 "game's event; --tbs-handler-time-limit=MS)"},
	};
	// The message handler has already added to n and logged when the named event fails. That is
	// why bad_index reports 7: n went from 1 to 2, plus 5. The snapshot then shows that this
	// addition was undone. In "spinning", player 1 sends, so g starts at 41 and doubles its calls
	// at each level, which no machine finishes within the limit.
	for(const auto &c : cases) {
		SCOPED_TRACE(c.type);
		const auto start = std::chrono::steady_clock::now();
		g->handle_message(1, msg(std::string("{type: '") + c.type + "'}"));
		// This is elapsed time, whereas the limit counts processor time, so 2 s leaves room for a
		// busy machine and still rules out the 30 s limit.
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
		const std::vector<delivery> out = take_messages(*g);
		GTEST_ASSERT_EQ(out.size(), 1u);
		EXPECT_EQ(out[0].recipients, std::vector<int>{1});
		EXPECT_EQ(out[0].doc["type"], variant("error"));
		const std::string error = out[0].doc["message"].as_string();
		EXPECT_NE(error.find(c.error), std::string::npos) << error;
		EXPECT_NE(error.find("data/tbs/faulty.cfg"), std::string::npos) << error;
		EXPECT_EQ(g->write(0).write_json(), before);
	}
	// The game goes on where it was.
	g->handle_message(0, msg("{type: 'counted'}"));
	// Two counts succeeded, one before the failures and one after, hence n is 2; with the start
	// that makes state id 3.
	EXPECT_EQ(g->doc()["n"], variant(2));
	EXPECT_EQ(g->state_id(), 3);
	EXPECT_EQ(g->write(0)["log"], variant("counted\ncounted"));

	// Processing has nobody to answer: it is only undone.
	take_messages(*g);
	// The process handler raises n to 3 and then fires the failing event, so a value of 2
	// afterwards means that the step was rolled back.
	g->process();
	EXPECT_EQ(g->doc()["n"], variant(2));
	EXPECT_TRUE(take_messages(*g).empty());
}

TEST_F(Game, AFailingTransformTakesBackTheWholeBroadcast)
{
	type_file("hiding", R"cfg({handlers: {
		create: "set(doc, {'n': 0})",
		message: "add(doc, 'n', 1)",
		transform: "if(nplayer = 1, [1][nplayer + 5], set(message, 'seen', nplayer))",
	}})cfg");
	tbs::reload_game_types();
	const tbs::game_ptr g = create("hiding", {"alice", "bob"});
	GTEST_ASSERT_TRUE(g);
	g->handle_message(0, msg("{type: 'move'}"));
	// The transform fails for player 1 alone, with index 6 into a one-item list. Still, no
	// document for player 0 or the observers goes out, and the error goes to the sender, player 0,
	// not to the player whose view failed.
	const std::vector<delivery> out = take_messages(*g);
	GTEST_ASSERT_EQ(out.size(), 1u);
	EXPECT_EQ(out[0].recipients, std::vector<int>{0});
	EXPECT_EQ(out[0].doc["type"], variant("error"));
	EXPECT_EQ(g->doc().write_json(false), "{\"n\":0}");
	EXPECT_EQ(g->state_id(), 0);
	// The copy each player's transform edits is its own.
	g->remove_player("bob");
	// With bob gone the transform runs for players 0 and -1, and neither takes the failing branch.
	// Each document carries its own "seen", and the game's document has none.
	g->handle_message(0, msg("{type: 'move'}"));
	const std::vector<delivery> after = take_messages(*g);
	GTEST_ASSERT_EQ(after.size(), 2u);
	EXPECT_EQ(after[0].doc["state"].write_json(false), "{\"n\":1,\"seen\":0}");
	EXPECT_EQ(after[1].doc["state"].write_json(false), "{\"n\":1,\"seen\":-1}");
	EXPECT_EQ(g->doc().write_json(false), "{\"n\":1}");
}

TEST_F(Game, AFailingCreateMakesNoGame)
{
	// A size is at least 0, so the index is at least 5 and lies beyond the one-item list.
	type_file("unmade", "{handlers: {create: \"[1][size(msg) + 5]\"}}");
	tbs::reload_game_types();
	EXPECT_FALSE(create("unmade", {"alice"}));
}
} // namespace

namespace
{
TEST_F(Game, AReloadLeavesARunningGameItsType)
{
	// Writes the same type file again with another step and reloads, so the name "counter" stays
	// while its rules change.
	const auto counter = [this](int step) {
		type_file("counter",
		          "{functions: \"def step(n) n + " + std::to_string(step) +
		              "\", handlers: {create: \"set(doc, {'n': 0})\", message: \"set(doc.n, step(doc.n))\"}}");
		tbs::reload_game_types();
	};
	counter(1);
	tbs::game_ptr running = create("counter", {"alice"});
	GTEST_ASSERT_TRUE(running);
	// A weak pointer, because a shared one held here would keep the old type alive and spoil the
	// last check.
	const std::weak_ptr<const tbs::game_type> old_type = running->type();
	counter(10);
	EXPECT_NE(tbs::get_game_type("counter"), running->type());

	// The old rules, functions and all, serve the running game to its end;
	// the new ones serve the games made after the reload.
	running->handle_message(0, msg("{type: 'count'}"));
	EXPECT_EQ(running->doc()["n"], variant(1));
	const tbs::game_ptr fresh = create("counter", {"bob"});
	GTEST_ASSERT_TRUE(fresh);
	fresh->handle_message(0, msg("{type: 'count'}"));
	EXPECT_EQ(fresh->doc()["n"], variant(10));
	EXPECT_FALSE(old_type.expired());
	// The running game was the last owner of the old type; a reference left in the registry or
	// elsewhere would keep it from expiring.
	running.reset();
	EXPECT_TRUE(old_type.expired());
}

TEST_F(Game, AGameWithoutHandlersStillTakesMessages)
{
	// Built directly from an empty type, without a create request or the registry.
	const tbs::game_ptr g(new tbs::game(std::make_shared<const tbs::game_type>()));
	g->add_player("alice");
	g->add_player("bob");
	g->handle_message(0, msg("{type: 'request_updates'}"));
	EXPECT_TRUE(take_messages(*g).empty());
	g->handle_message(1, msg("{type: 'anything'}"));
	const std::vector<delivery> out = take_messages(*g);
	GTEST_ASSERT_EQ(out.size(), 3u);
	EXPECT_EQ(out[2].recipients, std::vector<int>{-1});
	// Compares the full text, so a key added to the broadcast breaks this check. There is no
	// "message" key as long as no message has been set.
	EXPECT_EQ(out[2].doc.write_json(false),
	          "{\"id\":" + std::to_string(g->game_id()) +
	              ",\"log\":\"\",\"observer\":1,\"started\":0,\"state\":null,\"state_id\":1,\"type\":\"game\"}");
	// An observer's unreadable message is answered to the observers.
	g->handle_message(-1, msg("{type: null}"));
	const std::vector<delivery> refused = take_messages(*g);
	GTEST_ASSERT_EQ(refused.size(), 1u);
	EXPECT_EQ(refused[0].recipients, std::vector<int>{-1});
	EXPECT_EQ(refused[0].doc["type"], variant("error"));

	g->set_message("Welcome");
	g->handle_message(0, msg("{type: 'start_game'}"));
	EXPECT_TRUE(g->started());
	const std::vector<delivery> started = take_messages(*g);
	GTEST_ASSERT_EQ(started.size(), 3u);
	EXPECT_EQ(started[0].doc["started"], variant(1));
	EXPECT_EQ(started[0].doc["message"], variant("Welcome"));
	g->handle_message(0, msg("{type: 'anything'}"));
	// The text given to set_message went out with one broadcast and is not repeated in the next.
	EXPECT_FALSE(take_messages(*g)[0].doc.has_key("message"));

	// What a host queues itself goes out as it is, after what is queued.
	g->queue_message("{\"type\": \"ping\"}", 1);
	g->send_notify("Hello");
	// Takes the queue directly, since take_messages would parse the contents and lose the exact
	// spacing compared below.
	std::vector<tbs::game::message> queued;
	g->swap_outgoing_messages(queued);
	GTEST_ASSERT_EQ(queued.size(), 2u);
	EXPECT_EQ(queued[0].recipients, std::vector<int>{1});
	EXPECT_EQ(queued[0].contents, "{\"type\": \"ping\"}");
	EXPECT_TRUE(queued[1].recipients.empty());
	EXPECT_EQ(queued[1].contents, "{\n\t\"message\": \"Hello\",\n\t\"type\": \"message\"\n}");
}

TEST_F(Game, ProcessingRunsOnlyOnceStarted)
{
	const tbs::game_ptr g(new tbs::game(std::make_shared<const tbs::game_type>(
	    msg("{handlers: {start: \"set(doc, {'ticks': 0})\", process: \"add(doc, 'ticks', 1)\"}}"))));
	g->add_player("alice");
	// Before the start this does nothing, so the document is still null. After it, the start
	// handler sets ticks to 0 and two calls make it 2.
	g->process();
	EXPECT_TRUE(g->doc().is_null());
	g->handle_message(0, msg("{type: 'start_game'}"));
	take_messages(*g);
	g->process();
	g->process();
	EXPECT_EQ(g->doc()["ticks"], variant(2));
	// Processing changes the state without sending it.
	EXPECT_TRUE(take_messages(*g).empty());
	EXPECT_EQ(g->state_id(), 1);
}

TEST_F(Game, PlayersKeepTheirSides)
{
	const tbs::game_ptr g(new tbs::game(std::make_shared<const tbs::game_type>()));
	for(const char *nick : {"alice", "bob", "carol"}) {
		g->add_player(nick);
	}
	EXPECT_FALSE(g->has_two_players());
	// The plain game class supplies no computer player here, so this adds no seat and no nick.
	g->add_ai_player("robot");
	g->remove_player("bob");
	g->remove_player("nobody");
	EXPECT_TRUE(g->has_two_players());
	std::string seats;
	for(const tbs::game::player &p : g->players()) {
		seats += p.name + ":" + std::to_string(p.side) + " ";
	}
	// A side is fixed when the player joins, while the index follows the present list: without
	// bob, carol is still side 2 but at index 1.
	EXPECT_EQ(seats, "alice:0 carol:2 ");
	EXPECT_EQ(g->get_player_index("carol"), 1);
	EXPECT_EQ(g->get_player_index("bob"), -1);
	EXPECT_TRUE(g->ai_player_nicks().empty());
}

// A computer player that sends the moves it was given, one per call.
class scripted_ai : public tbs::ai_player
{
public:
	scripted_ai(tbs::game &g, int nplayer, std::vector<variant> moves) : ai_player(g, nplayer), moves_(std::move(moves))
	{
	}
	variant play() override
	{
		// Once the moves are used up, each further call returns null and next_ stays put, so the
		// index never runs past the list.
		if(next_ == moves_.size()) {
			return variant();
		}
		return moves_[next_++];
	}

private:
	std::vector<variant> moves_;
	size_t next_ = 0;
};

class game_with_ai : public tbs::game
{
public:
	using tbs::game::game;

protected:
	// The number handed over is the count of players already seated, so after alice the computer
	// is player 1.
	std::shared_ptr<tbs::ai_player> create_ai() override
	{
		return std::make_shared<scripted_ai>(
		    *this, static_cast<int>(players().size()),
		    std::vector<variant>{json::parse("{type: 'hello'}", json::JSON_PARSE_PLAIN),
		                         json::parse("{type: 'bye'}", json::JSON_PARSE_PLAIN)});
	}
};

TEST_F(Game, ComputerPlayersPlayWhenTheGameStarts)
{
	const tbs::game_ptr g(new game_with_ai(std::make_shared<const tbs::game_type>(
	    msg("{handlers: {message: \"set(log_message, str(player) + ' says ' + message.type)\"}}"))));
	g->add_player("alice");
	g->add_ai_player("robot");
	GTEST_ASSERT_EQ(g->players().size(), 2u);
	EXPECT_FALSE(g->players()[1].is_human);
	EXPECT_EQ(g->ai_player_nicks(), std::vector<std::string>{"robot"});
	// The lookup by name does not find a computer player, although it sits at index 1.
	EXPECT_EQ(g->get_player_index("robot"), -1);

	g->handle_message(0, msg("{type: 'start_game'}"));
	EXPECT_EQ(g->write(0)["log"], variant("1 says hello\n1 says bye"));
	// The start and the computer's two moves each raise the id by one.
	EXPECT_EQ(g->state_id(), 3);
	// The state goes to the human and the observers, never to the computer.
	for(const delivery &d : take_messages(*g)) {
		EXPECT_NE(d.recipients, std::vector<int>{1});
	}
	g->remove_player("robot");
	EXPECT_TRUE(g->ai_player_nicks().empty());
}

TEST_F(Game, EventsSeeTheArgumentTheyAreGivenOrTheEnclosingOne)
{
	// The empty and the null log message add no line. "inner" gets x as its argument; "nested" is
	// fired by name alone and sees the x of "inner"; "bare" is fired from the message itself,
	// where x is null but the player is known. The log also shows the order: "inner" finishes
	// together with its "nested" before "bare" runs.
	const tbs::game_ptr g(new tbs::game(std::make_shared<const tbs::game_type>(msg(R"cfg({handlers: {
		message: "[set(log_message, ''), set(log_message, null),
			set(event, {'event': 'inner', 'arg': {'x': 5}}), set(event, 'bare')]",
		inner: "[set(log_message, 'inner x=' + str(x)), set(event, 'nested')]",
		nested: "set(log_message, 'nested x=' + str(x))",
		bare: "set(log_message, 'bare player=' + str(player) + ' x=' + str(x))",
	}})cfg"))));
	EXPECT_TRUE(g->get_value("self").is_null());
	EXPECT_EQ(g->get_value("game"), variant(g.get()));
	g->add_player("alice");
	g->handle_message(0, msg("{type: 'go'}"));
	EXPECT_EQ(g->write(0)["log"], variant("inner x=5\nnested x=5\nbare player=0 x=null"));
	// The player is known just while a message is handled.
	EXPECT_TRUE(g->get_value("player").is_null());
}

// Records when it becomes and stops being the current game.
class watched_game : public tbs::game
{
public:
	// Keeps a reference, so the string must outlive the game; the test declares it before the
	// games for that reason.
	watched_game(std::string &record) : game(std::make_shared<const tbs::game_type>()), record_(record) {}
	void set_as_current_game(bool current) override { record_ += current ? "+" : "-"; }

private:
	std::string &record_;
};

TEST_F(Game, CurrentGameScopesNest)
{
	std::string record;
	const tbs::game_ptr outer(new watched_game(record)), inner(new watched_game(record));
	EXPECT_EQ(tbs::current_game(), nullptr);
	{
		const tbs::current_game_scope a(outer);
		EXPECT_EQ(tbs::current_game(), outer.get());
		{
			const tbs::current_game_scope b(inner);
			EXPECT_EQ(tbs::current_game(), inner.get());
		}
		EXPECT_EQ(tbs::current_game(), outer.get());
	}
	EXPECT_EQ(tbs::current_game(), nullptr);
	// Both games write to one string, which shows the order of the calls. Four signs mean one call
	// on entering and one on leaving each scope: the outer game is not told when the inner one
	// takes over or gives way again.
	EXPECT_EQ(record, "++--");
}
} // namespace
