/*
 * Runs command values on a scripted entity through execute_object_command and checks three
 * outcomes: the returned bool, the mouse flag and the order in which the commands ran. The fixture
 * makes its own level the current one for the length of a test, because running a command looks
 * the level up there. The later tests cover a missing level, a receiver that ignores the markers
 * and a command given the wrong kind of object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "objects/object_commands.hpp"
#include "support/fixture_level.hpp"
#include "support/script_entity.hpp"
#include "values/formula_callable_utils.hpp"

namespace
{
using test_support::logged;
using test_support::script_entity;
using test_support::script_entity_ptr;

// Taken by value because the variant constructor wants a pointer to a vector, which a braced list
// at the call cannot supply.
variant list(std::vector<variant> v)
{
	return variant(&v);
}

variant swallow()
{
	return variant(new swallow_object_command_callable);
}

variant swallow_mouse()
{
	return variant(new swallow_mouse_command_callable);
}

class ObjectCommands : public testing::Test
{
protected:
	void SetUp() override { current_level_slot() = static_cast<level_view *>(&level_); }
	// level_ dies with the fixture, so the slot must not keep pointing at it.
	void TearDown() override { current_level_slot() = nullptr; }

	test_support::fixture_level level_{rect(0, 0, 64, 64)};
	script_entity_ptr obj_{new script_entity};
};

TEST_F(ObjectCommands, ValuesAndTheirEffects)
{
	const struct {
		const char *name;
		variant value;
		bool result, mouse;
		std::vector<std::string> log;
	} cases[] = {
	    {"nested lists run depth first",
	     list({logged("a"), list({logged("b"), logged("c")}), logged("d")}),
	     true,
	     false,
	     {"a", "b", "c", "d"}},
	    {"a swallow marker gives false and the rest still runs",
	     list({logged("a"), list({swallow()}), logged("b")}),
	     false,
	     false,
	     {"a", "b"}},
	    {"the mouse marker sets the flag only", list({swallow_mouse(), logged("a")}), true, true, {"a"}},
	    {"null", variant(), true, false, {}},
	    {"plain values are ignored",
	     list({variant(5), variant("text"), variant(new game_logic::map_formula_callable)}),
	     true,
	     false,
	     {}},
	    {"an empty list", list({}), true, false, {}},
	};
	for(const auto &c : cases) {
		// One entity serves the whole table; a log entry or flag left by one case would be blamed
		// on the next.
		obj_->log.clear();
		obj_->mouse_swallowed = false;
		EXPECT_EQ(execute_object_command(*obj_, c.value, &obj_->mouse_swallowed), c.result) << c.name;
		EXPECT_EQ(obj_->mouse_swallowed, c.mouse) << c.name;
		EXPECT_EQ(obj_->log, c.log) << c.name;
	}
}

TEST_F(ObjectCommands, ObjectCommandsNeedACurrentLevel)
{
	current_level_slot() = nullptr;
	// Has to be in place before the call: the handler below relies on the failed check arriving as
	// an exception.
	assert_recover_scope recover;
	try {
		execute_object_command(*obj_, logged("a"), nullptr);
		ADD_FAILURE() << "no failure";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(e.msg.find("Tried to query current level when there is none"), std::string::npos) << e.msg;
	}
}

TEST_F(ObjectCommands, ALevelIgnoresTheMarkers)
{
	// A level runs only plain commands; markers do nothing there.
	boost::intrusive_ptr<game_logic::map_formula_callable> lvl(new game_logic::map_formula_callable);
	// The receiver is a plain map_formula_callable. Its execute_command answers true for a list
	// with the swallow marker, where execute_object_command answers false.
	EXPECT_TRUE(lvl->execute_command(list({swallow(), swallow_mouse()})));
}

// A custom object command meeting an object that is no custom object
// fails instead of running on the wrong kind.
class custom_command : public custom_object_command_callable
{
public:
	void execute(level_view &, custom_object &) const override { ADD_FAILURE() << "ran"; }
};

TEST_F(ObjectCommands, CustomObjectCommandsNeedACustomObject)
{
	assert_recover_scope recover;
	EXPECT_THROW(execute_object_command(*obj_, variant(new custom_command), nullptr), validation_failure_exception);
}
} // namespace
