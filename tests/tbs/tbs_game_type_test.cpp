#include "tbs/tbs_game_type.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/asserts.hpp"
#include "tbs/tbs_fixture.hpp"
#include "tbs/tbs_game.hpp"
#include "values/json_parser.hpp"

namespace
{
using GameType = TbsFixture;

// The failure that reading the game types again comes out with; empty when
// it succeeds.
std::string reload_failure()
{
	try {
		tbs::reload_game_types();
	} catch(const json::parse_error &e) {
		return e.error_message();
	} catch(const validation_failure_exception &e) {
		return e.msg;
	}
	return "";
}

// The state document a new game of that type holds after its "create" ran.
variant created_doc(const std::string &type)
{
	const tbs::game_ptr g = tbs::game::create(json::parse("{game_type: '" + type + "'}", json::JSON_PARSE_PLAIN));
	return g ? g->doc() : variant("no game");
}

TEST_F(GameType, EveryCfgFileOfEveryModuleIsAType)
{
	type_file("plain", "{handlers: {create: \"set(doc, 'plain')\"}}");
	ASSERT_TRUE(sys::write_file("data/tbs/notes.txt", "not a type"));
	ASSERT_TRUE(sys::write_file("data/tbs/old.cfg.bak", "not a type either"));
	ASSERT_TRUE(sys::write_file("data/tbs/.cfg", "{handlers: {create: \"set(doc, 'hidden')\"}}"));
	testing::internal::CaptureStderr();
	EXPECT_EQ(reload_failure(), "");
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("LOADED TBS GAME TYPE: plain\n"), std::string::npos) << log;
	EXPECT_NE(log.find("LOADED TBS GAME TYPE: take_away\n"), std::string::npos) << log;

	std::string names;
	for(const auto &entry : tbs::game_types()) {
		names += entry.first + " ";
	}
	EXPECT_EQ(names, "plain take_away ");
	EXPECT_EQ(created_doc("plain"), variant("plain"));
}

TEST_F(GameType, FunctionsServeEveryHandlerOfTheirTypeOnly)
{
	type_file("doubling", R"cfg({
		functions: "def twice(x) x * 2; def quad(x) twice(twice(x))",
		handlers: {create: "set(doc, [twice(1), quad(1)])", start: "", message: null, process: "set(doc, quad(2))"},
	})cfg");
	ASSERT_EQ(reload_failure(), "");
	const tbs::const_game_type_ptr type = tbs::get_game_type("doubling");
	GTEST_ASSERT_TRUE(type);
	EXPECT_TRUE(type->functions);
	// An empty or null handler is no handler.
	EXPECT_EQ(type->handlers.size(), 4u);
	EXPECT_FALSE(type->handler("start"));
	EXPECT_FALSE(type->handler("message"));
	EXPECT_TRUE(type->handler("process"));
	EXPECT_EQ(created_doc("doubling").write_json(false), "[2,4]");

	// A type without "functions" or "handlers" is a type whose games run
	// nothing.
	const tbs::game_type bare(json::parse("{other: 1}", json::JSON_PARSE_PLAIN));
	EXPECT_FALSE(bare.functions);
	EXPECT_TRUE(bare.handlers.empty());

	// Another type does not see them: its handler fails, and so no game is
	// made.
	type_file("borrowing", "{handlers: {create: \"set(doc, twice(1))\"}}");
	ASSERT_EQ(reload_failure(), "");
	EXPECT_TRUE(tbs::get_game_type("borrowing"));
	EXPECT_EQ(created_doc("borrowing"), variant("no game"));
}

// A name that no file defines makes a game of an empty type, which joins
// the registry until the next reload; a name that is not a text makes none.
TEST_F(GameType, AnUnknownNameMakesAGameOfAnEmptyType)
{
	EXPECT_EQ(tbs::game_types().count("no_such_game"), 0u);
	const tbs::game_ptr made = tbs::game::create(json::parse("{game_type: 'no_such_game'}", json::JSON_PARSE_PLAIN));
	GTEST_ASSERT_TRUE(made);
	EXPECT_EQ(tbs::create_game_reply(made.get()),
	          "{ \"type\": \"game_created\", \"game_id\": " + std::to_string(made->game_id()) + " }");
	EXPECT_TRUE(made->doc().is_null()) << "no handler ran";
	const tbs::const_game_type_ptr empty = tbs::get_game_type("no_such_game");
	EXPECT_EQ(made->type(), empty);
	EXPECT_FALSE(empty->functions);
	EXPECT_TRUE(empty->handlers.empty());
	EXPECT_EQ(tbs::game_types().count("no_such_game"), 1u);
	ASSERT_EQ(reload_failure(), "");
	EXPECT_EQ(tbs::game_types().count("no_such_game"), 0u);

	for(const char *request : {"{game_type: 5}", "{}", "[1]", "'take_away'"}) {
		const tbs::game_ptr g = tbs::game::create(json::parse(request, json::JSON_PARSE_PLAIN));
		EXPECT_EQ(tbs::create_game_reply(g.get()), "{ \"type\": \"create_game_failed\" }") << request;
	}
}

// Each faulty file fails the reading of the types with its place, and the
// registry stays as it was until the files read again.
TEST_F(GameType, AFaultyFileLeavesTheRegistryAsItWas)
{
	const struct {
		const char *text;
		const char *failure;
	} cases[] = {
	    {"{handlers: {create: 'set(doc, 1)'", "data/tbs/faulty.cfg"},
	    {"{handlers: {create: \"set(doc, (1 + )\"}}", "data/tbs/faulty.cfg 1"},
	    {"{functions: \"def f(x) (x\", handlers: {}}", "data/tbs/faulty.cfg 1"},
	    {"{handlers: {create: \"set(doc, [1, 2)\"}}", "data/tbs/faulty.cfg 1"},
	};
	const tbs::const_game_type_ptr before = tbs::get_game_type("take_away");
	GTEST_ASSERT_TRUE(before);
	for(const auto &c : cases) {
		type_file("faulty", c.text);
		const std::string failure = reload_failure();
		EXPECT_NE(failure.find(c.failure), std::string::npos) << c.text << "\n" << failure;
		EXPECT_EQ(tbs::get_game_type("take_away"), before) << c.text;
		EXPECT_EQ(tbs::game_types().count("faulty"), 0u) << c.text;
	}
	ASSERT_TRUE(sys::remove_file("data/tbs/faulty.cfg") == 0);
	EXPECT_EQ(reload_failure(), "");
	EXPECT_NE(tbs::get_game_type("take_away"), before);
}
} // namespace
