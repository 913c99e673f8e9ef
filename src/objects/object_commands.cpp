#include "objects/object_commands.hpp"

#include "core/asserts.hpp"

void entity_command_callable::execute(game_logic::formula_callable &target) const
{
	entity *e = dynamic_cast<entity *>(&target);
	ASSERT_MSG(e, "an object command was executed on something that is not an object");
	level_view *lvl = current_level();
	ASSERT_MSG(lvl, "an object command was executed while no level is current");
	execute(*lvl, *e);
}
