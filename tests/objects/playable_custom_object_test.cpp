/*
 * Drives a playable object with simulated keys and checks the events, script fields, control lock
 * and saved state that come of it. Key states are written straight into SDL's array, read by the
 * controls and then seen by the object when the level runs a cycle, in that order. Key states,
 * controls and the forced difficulty are shared by the whole program, so each test starts and ends
 * by resetting what it touches there.
 */
#include "objects/playable_custom_object.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/preferences.hpp"
#include "formula/formula_variable_storage.hpp"
#include "input/controls.hpp"
#include "objects/object_cycle_fixture.hpp"
#include "values/difficulty.hpp"
#include "values/json_parser.hpp"

using object_type_fixture::failure_of;

namespace
{
class PlayableCustomObjectGl : public ObjectCycleFixture
{
protected:
	void SetUp() override
	{
		ObjectCycleFixture::SetUp();
		// Each handler adds a word to the list "log", so the list gives both the number and the
		// order of the events. Of the controls only jump has a handler for its end here.
		file("data/objects/hero.cfg",
		     "{id: 'hero', vars: {log: []}, "
		     "on_ctrl_jump: \"add(log, ['jump'])\", on_end_ctrl_jump: \"add(log, ['end_jump'])\", "
		     "on_ctrl_left: \"add(log, ['left'])\", on_ctrl_right: \"add(log, ['right'])\", "
		     "animation: [{id: 'normal', " +
		         std::string(object_cycle_fixture::CELL) + "}]}");
		// The array belongs to SDL and is not to be freed; writing to it stands in for pressing
		// keys.
		keys_ = SDL_GetKeyState(&key_count_);
		std::memset(keys_, 0, key_count_);
		testing::internal::CaptureStderr();
		controls::new_level(0, 1, 0);
		testing::internal::GetCapturedStderr();
		// cycle() expects keys to act in the very cycle in which they are read, which calls for no
		// delay.
		controls::set_delay(0);
	}
	void TearDown() override
	{
		// A key left down would still be held in the next test.
		std::memset(keys_, 0, key_count_);
		preferences::set_force_difficulty(INT_MIN);
		ObjectCycleFixture::TearDown();
	}

	boost::intrusive_ptr<playable_custom_object> make_player()
	{
		// A local object is enough, as it is just the pattern that the player is copied from.
		const custom_object plain("hero", 100, 100, true);
		boost::intrusive_ptr<playable_custom_object> p(new playable_custom_object(plain));
		level_.add_character(p);
		return p;
	}

	// One cycle with these controls held (released otherwise).
	void cycle(std::initializer_list<controls::CONTROL_ITEM> held)
	{
		// Releases whatever the previous cycle held, so that the list alone decides what is down.
		std::memset(keys_, 0, key_count_);
		for(controls::CONTROL_ITEM c : held) {
			keys_[controls::get_keycode(c)] = 1;
		}
		// Must come before run(), or the object would act on the controls of the cycle before.
		controls::read_local_controls();
		run();
	}

	static std::vector<std::string> log_of(const custom_object &obj)
	{
		return obj.vars()->get_value("log").as_list_string();
	}

	Uint8 *keys_ = nullptr;
	int key_count_ = 0;
};

TEST_F(PlayableCustomObjectGl, ControlChangesRaiseTheirEvents)
{
	const auto p = make_player();
	cycle({controls::CONTROL_JUMP});
	EXPECT_EQ(log_of(*p), std::vector<std::string>{"jump"});
	EXPECT_EQ(p->get_value("ctrl_jump"), variant(1));
	// Jump stays down for two more cycles: the event belongs to the change, so the log doesn't
	// grow.
	cycle({controls::CONTROL_JUMP});
	cycle({controls::CONTROL_JUMP});
	EXPECT_EQ(log_of(*p), std::vector<std::string>{"jump"});
	cycle({});
	EXPECT_EQ(log_of(*p), (std::vector<std::string>{"jump", "end_jump"}));
	EXPECT_EQ(p->get_value("ctrl_jump"), variant(0));

	// Left and right together are neither.
	cycle({controls::CONTROL_LEFT, controls::CONTROL_RIGHT});
	// The size is still 2, so neither handler ran although both keys went down.
	EXPECT_EQ(log_of(*p).size(), 2u);
	EXPECT_EQ(p->get_value("ctrl_left"), variant(0));
	cycle({controls::CONTROL_DOWN});
	EXPECT_EQ(p->vertical_control(), 1);
	EXPECT_EQ(p->is_human()->current_level(), level_.id());
}

TEST_F(PlayableCustomObjectGl, ScriptFields)
{
	const auto p = make_player();
	p->set_value("can_interact", variant(3));
	EXPECT_EQ(p->get_value("can_interact"), variant(3));
	// Set to 3, the value drops by one each cycle and stops at 0; the second 0 shows that it
	// doesn't go negative.
	for(int expected : {2, 1, 0, 0}) {
		cycle({});
		EXPECT_EQ(p->get_value("can_interact"), variant(expected));
	}

	// The name after "difficulty_" is looked up in this table, so the field gives 3 whatever the
	// object's own difficulty is.
	difficulty_table().insert("hard", 3);
	p->set_value("difficulty", variant(2));
	EXPECT_EQ(p->get_value("difficulty_hard"), variant(3));
	// An unknown name is null, not the end of the game.
	EXPECT_TRUE(p->get_value("difficulty_nonesuch").is_null());
	preferences::set_force_difficulty(5);
	// The forced value hides the object's own when read, but the node keeps the 2 that was set, so
	// forcing a difficulty doesn't get into saved games.
	EXPECT_EQ(p->get_value("difficulty"), variant(5));
	EXPECT_EQ(p->write()["difficulty"], variant(2));
	EXPECT_EQ(p->get_value("player"), variant(1));
	EXPECT_TRUE(p->get_value("ctrl_keys").is_list());
	EXPECT_EQ(p->get_value("ctrl_mice")[size_t(0)].num_elements(), 2);
}

TEST_F(PlayableCustomObjectGl, ControlLock)
{
	const auto p = make_player();
	p->set_value("control_lock", json::parse("['ctrl_left', 'ctrl_jump']", json::JSON_PARSE_PLAIN));
	// The lock works when controls are read, so a read must follow each change of it. No key is
	// down here: left and jump are on because of the list alone.
	controls::read_local_controls();
	// One entry for each control, as the call below fills the whole array.
	bool bits[controls::NUM_CONTROLS];
	controls::get_control_status(controls::num_local_cycles(), 0, bits);
	for(int n = 0; n != controls::NUM_CONTROLS; ++n) {
		EXPECT_EQ(bits[n], n == controls::CONTROL_LEFT || n == controls::CONTROL_JUMP) << n;
	}
	// Null takes the lock away: the key for up counts again, and jump, which was on through the
	// list, is off.
	p->set_value("control_lock", variant());
	keys_[controls::get_keycode(controls::CONTROL_UP)] = 1;
	controls::read_local_controls();
	controls::get_control_status(controls::num_local_cycles(), 0, bits);
	EXPECT_TRUE(bits[controls::CONTROL_UP]);
	EXPECT_FALSE(bits[controls::CONTROL_JUMP]);

	// One case for each check in turn: the value is no list, a member is no string, and a string
	// lacks the "ctrl_" prefix.
	const struct {
		const char *value, *message;
	} bad[] = {
	    {"5", "BAD VALUE WHEN SETTING control_lock KEY. A LIST OR NULL IS REQUIRED: 5"},
	    {"[1]", "MEMBER OF control_lock LIST NOT A STRING"},
	    {"['jump']",
	     "ILLEGAL STRING SET FOR control_lock: 'jump' LEGAL KEYS ARE ctrl_(up|down|left|right|attack|jump)"},
	};
	for(const auto &c : bad) {
		const std::string msg =
		    failure_of([&] { p->set_value("control_lock", json::parse(c.value, json::JSON_PARSE_PLAIN)); });
		EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
	}
}

TEST_F(PlayableCustomObjectGl, NodeAndCheckpoint)
{
	const auto p = make_player();
	p->set_value("underwater_controls", variant(1));
	p->is_human()->object_destroyed("a.cfg", 4);
	const variant node = p->write();
	EXPECT_EQ(node["is_human"], variant(1));
	EXPECT_EQ(node["underwater_controls"], variant(1));
	// No difficulty was set on this player, so none is written; ScriptFields has the case where
	// one was.
	EXPECT_FALSE(node.has_key("difficulty"));

	const entity_ptr back = entity::create_from_variant(node);
	ASSERT_TRUE(back->is_human());
	EXPECT_EQ(back->is_human()->objects_destroyed("a.cfg"), std::vector<int>{4});
	// The player data refers back to its object. After a copy or a load it must point to the new
	// object, or changes would go to the old one.
	EXPECT_EQ(&back->is_human()->get_entity(), back.get());
	EXPECT_EQ(back->get_value("underwater_controls"), variant(1));
	// The string 'yes' does not count as true here, so a plain object results.
	EXPECT_FALSE(entity::create_from_variant(json::parse("{type: 'hero', is_human: 'yes'}", json::JSON_PARSE_PLAIN))
	                 ->is_human());

	p->set_pos(300, 100);
	p->save_checkpoint();
	// Moved after saving: the checkpoint still has 300, so it is a copy and not the player itself.
	p->set_pos(10, 10);
	ASSERT_TRUE(p->saved_checkpoint());
	EXPECT_EQ(p->saved_checkpoint()->x(), 300);
	ASSERT_TRUE(p->saved_checkpoint()->is_human());
	EXPECT_EQ(&p->saved_checkpoint()->is_human()->get_entity(), p->saved_checkpoint().get());
	// Even an empty screen rectangle leaves the player active.
	EXPECT_TRUE(p->is_active(rect()));
}
} // namespace
