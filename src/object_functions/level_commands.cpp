/*
 * Finds the level_commands interface of an object known only as a level view or a script value, by
 * casting at run time.
 */
#include "object_functions/level_commands.hpp"

#include "core/asserts.hpp"
#include "values/formula_callable.hpp"

level_commands::~level_commands() {}

level_commands &level_commands::of(level_view &lvl)
{
	level_commands *commands = dynamic_cast<level_commands *>(&lvl);
	ASSERT_MSG(commands, "an object command that changes the level was run on a level view that is no level");
	return *commands;
}

level_commands *level_commands::find(level_view &lvl)
{
	return dynamic_cast<level_commands *>(&lvl);
}

level_commands *level_commands::of(const game_logic::formula_callable *script_value)
{
	// The cast drops const so that callers can change the level; a null script_value gives null.
	return dynamic_cast<level_commands *>(const_cast<game_logic::formula_callable *>(script_value));
}
