#include "multiplayer/tbs_game.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "multiplayer/tbs_fixture.hpp"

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

const take_away_step TAKE_AWAY[] = {
    {0, "{type: 'take', count: 1}", BROADCAST, "", {7, 0, -1, 1, {0, 0}, {"The game has not started.", nullptr}}},
    {1, "{type: 'start_game'}", ERROR_REPLY, "Only the creator of the game can start it.", {}},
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
	take_messages(*g);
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
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.type);
		g->handle_message(1, msg(std::string("{type: '") + c.type + "'}"));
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
	EXPECT_EQ(g->doc()["n"], variant(2));
	EXPECT_EQ(g->state_id(), 3);
	EXPECT_EQ(g->write(0)["log"], variant("counted\ncounted"));

	// Processing has nobody to answer: it is only undone.
	take_messages(*g);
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
	const std::vector<delivery> out = take_messages(*g);
	GTEST_ASSERT_EQ(out.size(), 1u);
	EXPECT_EQ(out[0].recipients, std::vector<int>{0});
	EXPECT_EQ(out[0].doc["type"], variant("error"));
	EXPECT_EQ(g->doc().write_json(false), "{\"n\":0}");
	EXPECT_EQ(g->state_id(), 0);
	// The copy each player's transform edits is its own.
	g->remove_player("bob");
	g->handle_message(0, msg("{type: 'move'}"));
	const std::vector<delivery> after = take_messages(*g);
	GTEST_ASSERT_EQ(after.size(), 2u);
	EXPECT_EQ(after[0].doc["state"].write_json(false), "{\"n\":1,\"seen\":0}");
	EXPECT_EQ(after[1].doc["state"].write_json(false), "{\"n\":1,\"seen\":-1}");
	EXPECT_EQ(g->doc().write_json(false), "{\"n\":1}");
}

TEST_F(Game, AFailingCreateMakesNoGame)
{
	type_file("unmade", "{handlers: {create: \"[1][size(msg) + 5]\"}}");
	tbs::reload_game_types();
	EXPECT_FALSE(create("unmade", {"alice"}));
}
} // namespace
