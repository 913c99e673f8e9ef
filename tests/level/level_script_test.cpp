/*
 * Exercises a level as formulas meet it: reading its values by name and by slot, writing them,
 * running commands on it, and letting movement scripts swap the event handlers of objects. Two
 * fixture levels serve most tests: level_, on which make() puts objects, and wide_, with known
 * boundaries. Small probe commands record or fail when run, so a test sees which of them the level
 * executed. The script tests depend on scope and order, since a script's handlers last only while
 * it runs and ending it puts back what it found.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "level/level.hpp"
#include "level/movement_script.hpp"
#include "objects/object_commands.hpp"
#include "objects/object_cycle_fixture.hpp"
#include "objects/object_events.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/json_parser.hpp"

using object_cycle_fixture::logged_object_ptr;
using object_type_fixture::failure_of;

namespace
{
variant list_of(std::vector<variant> v)
{
	// The variant is built from a pointer to the list, so v is a by-value parameter: it works on a
	// copy and the caller's vector is not handed over.
	return variant(&v);
}

variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

// Records the callable it was executed against.
class probe_command : public game_logic::command_callable
{
public:
	void execute(game_logic::formula_callable &target) const override { targets.push_back(&target); }
	// Mutable because execute is const in the interface, yet has to note its target.
	mutable std::vector<const game_logic::formula_callable *> targets;
};

// Fails the test if it is run at all. ADD_FAILURE does not stop the test, so the remaining list
// entries are still tried.
class object_probe_command : public entity_command_callable
{
public:
	void execute(level_view &, entity &) const override { ADD_FAILURE() << "an object command ran on the level"; }
};

class custom_object_probe_command : public custom_object_command_callable
{
public:
	void execute(level_view &, custom_object &) const override
	{
		ADD_FAILURE() << "a custom object command ran on the level";
	}
};

// Gives a missing handler the text "none", so that one string comparison covers both a replaced
// handler and a removed one.
std::string handler_text(const entity &e, int event)
{
	const game_logic::const_formula_ptr f = e.get_event_handler(event);
	return f ? f->str() : "none";
}
} // namespace

class LevelScriptGl : public ObjectCycleFixture
{
protected:
	test_support::fixture_level wide_{rect(0, 0, 2000, 1000)};
};

TEST_F(LevelScriptGl, SlotsAndNamesAgree)
{
	std::vector<entity_ptr> objects;
	for(int i = 0; i != 10; ++i) {
		objects.push_back(make("ghost", 10 * i, 10));
	}
	// Ten objects are on the level but only three are active, which keeps chars (10) and
	// active_chars (3) from being mistaken for each other.
	level_.set_active_chars(std::vector<entity_ptr>(objects.begin(), objects.begin() + 3));

	const game_logic::formula_callable_definition &def = level::get_formula_definition();
	// The same address twice: the definition is one shared object, not built anew per call.
	EXPECT_EQ(&def, &level::get_formula_definition());
	ASSERT_EQ(def.num_slots(), 15);
	// The position in this table is the slot number, so inserting a name in the middle shifts the
	// later ones; slot 5 below is active_chars.
	const char *names[] = {"cycle",        "player", "in_dialog", "local_player", "num_active",
	                       "active_chars", "chars",  "players",   "in_editor",    "zoom",
	                       "focus",        "gui",    "id",        "dimensions",   "music_volume"};
	for(int slot = 0; slot != 15; ++slot) {
		EXPECT_EQ(def.get_slot(names[slot]), slot) << names[slot];
		EXPECT_EQ(level_.get_value(names[slot]), level_.get_value_by_slot(slot)) << names[slot];
	}
	EXPECT_EQ(level_.get_value("chars").num_elements(), 10);
	EXPECT_EQ(level_.get_value_by_slot(5).num_elements(), 3);
	EXPECT_EQ(level_.get_value("num_active"), variant(3));
	EXPECT_TRUE(level_.get_value("gui").is_null());
	// A name without a slot reads as null, just as gui does here although it has one, so null
	// alone does not show that a name is unknown.
	EXPECT_TRUE(level_.get_value("shader").is_null());
	EXPECT_EQ(level_.get_value("zoom"), variant(decimal::from_int(1)));
	// Slots run from 0 to 14. One past the end is an assertion failure, unlike an unknown name.
	EXPECT_NE(failure_of([&] { level_.get_value_by_slot(15); }).find("BAD SLOT IN GET_VALUE FROM LEVEL 15"),
	          std::string::npos);
}

TEST_F(LevelScriptGl, DimensionsReadAndSet)
{
	// The last two numbers are the rect's 2000 and 1000 as they stand, not the last pixel (1999,
	// 999).
	EXPECT_EQ(wide_.get_value("dimensions").write_json(false), "[0,0,2000,1000]");
	wide_.set_value("dimensions", doc("[0, 0, 3000, 1000]"));
	EXPECT_EQ(wide_.boundaries(), rect(0, 0, 3000, 1000));
	EXPECT_NE(failure_of([&] { wide_.set_value("dimensions", doc("[0, 0, 10]")); }).find("ASSERT EQ FAILED"),
	          std::string::npos);
	// The rejected three-number list must leave the earlier 3000 by 1000 in place, not half of a
	// new rectangle.
	EXPECT_EQ(wide_.boundaries(), rect(0, 0, 3000, 1000));
}

TEST_F(LevelScriptGl, LabelsShadowLevelVariables)
{
	EXPECT_TRUE(level_.get_value("door").is_null());
	level_.set_value("door", variant(5));
	EXPECT_EQ(level_.get_value("door"), variant(5));
	const logged_object_ptr door = make("ghost", 0, 0);
	door->set_label("door");
	level_.add_character(door);
	// The name read as 5 until now; once an object labelled door is on the level, the object is
	// found before the variable.
	EXPECT_EQ(level_.get_value("door"), variant(door.get()));

	// The 3 is no object and is dropped, leaving one element of the two.
	level_.set_value("focus", list_of({variant(door.get()), variant(3)}));
	EXPECT_EQ(level_.get_value("focus").num_elements(), 1);
	level_.set_value("lock_screen", doc("[10, 20]"));
	ASSERT_TRUE(level_.lock_screen());
	EXPECT_EQ(*level_.lock_screen(), point(10, 20));
	// Null takes the lock away; it does not set the point (0, 0).
	level_.set_value("lock_screen", variant());
	EXPECT_FALSE(level_.lock_screen());
}

TEST_F(LevelScriptGl, ExecutesOnlyCommandObjects)
{
	// Object commands and the swallow markers are for objects: the level
	// passes over them.
	const boost::intrusive_ptr<probe_command> cmd(new probe_command);
	const game_logic::map_formula_callable_ptr plain(new game_logic::map_formula_callable);
	// Eight entries, of which only cmd may run. Null, a number and a callable that is no command
	// stand between the commands to show that they do not end the walk through the list.
	std::vector<variant> list{variant(),
	                          variant(new object_probe_command),
	                          variant(cmd.get()),
	                          variant(3),
	                          variant(plain.get()),
	                          variant(new custom_object_probe_command),
	                          variant(new swallow_object_command_callable),
	                          variant(new swallow_mouse_command_callable)};
	const assert_recover_scope recover;
	EXPECT_TRUE(level_.execute_command(variant(&list)));
	ASSERT_EQ(cmd->targets.size(), 1u);
	// The cast gives the address of the base part, which is what the probe stored.
	EXPECT_EQ(cmd->targets.front(), static_cast<game_logic::formula_callable *>(&level_));
}

TEST_F(LevelScriptGl, MovementScriptsReplaceAndRestoreHandlers)
{
	const logged_object_ptr a = make("ghost", 0, 0), b = make("ghost", 40, 0);
	// Object a starts with a handler and b without one, so the end of the script has to restore
	// the one and remove the other.
	a->set_event_handler(OBJECT_EVENT_PROCESS, game_logic::const_formula_ptr(new game_logic::formula(variant("1"))));

	const movement_script dance(doc("{id: 'dance', modification: {target: 'objs', on_process: '2', on_x: '9'}}"));
	const game_logic::map_formula_callable_ptr context(new game_logic::map_formula_callable);
	// The target formula 'objs' is evaluated against this context. The 4 in the list is not an
	// object and must not keep b, which follows it, from being changed.
	context->add("objs", list_of({variant(a.get()), variant(4), variant(b.get())}));
	{
		// Holding this pointer keeps the script running; leaving the block ends it, which is why
		// the braces matter.
		const active_movement_script_ptr running = dance.begin_execution(*context);
		EXPECT_EQ(handler_text(*a, OBJECT_EVENT_PROCESS), "2");
		EXPECT_EQ(handler_text(*b, OBJECT_EVENT_PROCESS), "2");
		{
			const movement_script spin(doc("{id: 'spin', modification: {target: 'objs', on_process: '3'}}"));
			const active_movement_script_ptr inner = spin.begin_execution(*context);
			EXPECT_EQ(handler_text(*a, OBJECT_EVENT_PROCESS), "3");
		}
		// Ending spin brings back the "2" it found, not the "1" from before dance. The handler of
		// a goes 1, 2, 3, 2, 1.
		EXPECT_EQ(handler_text(*a, OBJECT_EVENT_PROCESS), "2");
	}
	EXPECT_EQ(handler_text(*a, OBJECT_EVENT_PROCESS), "1");
	EXPECT_EQ(handler_text(*b, OBJECT_EVENT_PROCESS), "none");
}

TEST_F(LevelScriptGl, LevelRunsItsScriptsAndWritesThem)
{
	const level_ptr lvl(
	    new level("scripted.cfg", doc("{preloads: '', auto_move_camera: [0, 0], script: [{id: 'one', modification: "
	                                  "{target: '[self]', on_process: '5'}}, {id: 'two', modification: [{target: "
	                                  "'[self]', on_create: '6'}, {target: '', on_process: '7'}]}]}")));
	const logged_object_ptr a = make("ghost", 0, 0, true, false);
	a->set_label("a");
	lvl->add_character(a);

	// An unknown id starts nothing and raises no failure.
	lvl->begin_movement_script("missing", *a);
	EXPECT_EQ(lvl->num_active_movement_scripts(), 0u);
	lvl->begin_movement_script("one", *a);
	EXPECT_EQ(handler_text(*a, OBJECT_EVENT_PROCESS), "5");
	lvl->end_movement_script();
	EXPECT_EQ(handler_text(*a, OBJECT_EVENT_PROCESS), "none");
	// No script is running any more, and a further end has to be harmless.
	lvl->end_movement_script();

	const variant scripts = lvl->write()["script"];
	ASSERT_EQ(scripts.num_elements(), 2);
	// The keys come out in sorted order, on_process before target, although the source had target
	// first.
	EXPECT_EQ(scripts[0].write_json(false),
	          "{\"id\":\"one\",\"modification\":{\"on_process\":\"5\",\"target\":\"[self]\"}}");
	// A modification given as a list is written as a list, while the single one above stays a
	// plain map.
	EXPECT_EQ(scripts[1]["modification"].num_elements(), 2);
	EXPECT_EQ(scripts[1]["modification"][1].write_json(false), "{\"on_process\":\"7\",\"target\":\"\"}");
	// What is written reads back the same.
	EXPECT_EQ(movement_script(scripts[1]).write(), scripts[1]);
}
