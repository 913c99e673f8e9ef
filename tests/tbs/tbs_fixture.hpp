#pragma once
// A game folder for the turn-based tests: a scratch working directory (the
// core module, where tests write game type files of their own) below the
// module "tbs_games" of tests/data/tbs, which holds the take-away game. The
// game type registry is read afresh for every test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "support/system_tools.hpp"
#include "tbs/tbs_game.hpp"
#include "tbs/tbs_game_type.hpp"
#include "values/json_parser.hpp"

class TbsFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		GTEST_ASSERT_TRUE(dir_.entered());
		module::module_record games;
		games.name = "tbs_games";
		games.abbreviation = "tbs_games";
		games.base_path[0] = std::string(TARNWICK_TEST_DATA) + "/tbs/";
		games.base_path[1] = "user/tbs_games/";
		module::loaded_modules().assign(1, module::core_module());
		module::loaded_modules().insert(module::loaded_modules().begin(), games);
		tbs::reload_game_types();
	}
	void TearDown() override { module::loaded_modules().assign(1, module::core_module()); }

	// A game type file of the scratch module: "data/tbs/<name>.cfg".
	void type_file(const std::string &name, const std::string &text)
	{
		ASSERT_TRUE(sys::write_file("data/tbs/" + name + ".cfg", text));
	}

	// A game made by a "create_game" request for that type, with the users
	// seated in order (player 0 first).
	static tbs::game_ptr create(const std::string &type, const std::vector<std::string> &users,
	                            const std::string &extra = "")
	{
		std::string list;
		for(const std::string &user : users) {
			list += (list.empty() ? "" : ", ") +
			        ("{user: '" + user + "', session_id: " + std::to_string(list.size() + 1) + "}");
		}
		const tbs::game_ptr g = tbs::game::create(
		    json::parse("{type: 'create_game', game_type: '" + type + "', users: [" + list + "]" + extra + "}",
		                json::JSON_PARSE_PLAIN));
		if(g) {
			for(const std::string &user : users) {
				g->add_player(user);
			}
		}
		return g;
	}

	// The messages the game queued since the last call, each document read
	// back from its text.
	struct delivery {
		std::vector<int> recipients;
		variant doc;
	};
	static std::vector<delivery> take_messages(tbs::game &g)
	{
		std::vector<tbs::game::message> queued;
		g.swap_outgoing_messages(queued);
		std::vector<delivery> out;
		for(const tbs::game::message &m : queued) {
			out.push_back(delivery{m.recipients, json::parse(m.contents, json::JSON_PARSE_PLAIN)});
		}
		return out;
	}
	static variant msg(const std::string &text) { return json::parse(text, json::JSON_PARSE_PLAIN); }

private:
	test_support::scratch_working_dir dir_;
};
