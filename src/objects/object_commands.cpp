#include "objects/object_commands.hpp"

#include "core/asserts.hpp"
#include "values/variant.hpp"

namespace
{
level_view &level_for_commands()
{
	level_view *lvl = current_level();
	ASSERT_MSG(lvl, "Tried to query current level when there is none");
	return *lvl;
}
} // namespace

void entity_command_callable::execute(game_logic::formula_callable &target) const
{
	entity *e = dynamic_cast<entity *>(&target);
	ASSERT_MSG(e, "an object command was executed on something that is not an object");
	execute(level_for_commands(), *e);
}

void custom_object_command_callable::execute(game_logic::formula_callable &target) const
{
	entity *e = dynamic_cast<entity *>(&target);
	custom_object *obj = e ? e->as_custom_object() : nullptr;
	ASSERT_MSG(obj, "a custom object command was executed on something that is not a custom object");
	execute(level_for_commands(), *obj);
}

bool execute_object_command(entity &obj, const variant &command, bool *mouse_swallowed)
{
	if(command.is_list()) {
		bool result = true;
		for(auto r = command.element_range(); r.first != r.second; ++r.first) {
			if(!execute_object_command(obj, *r.first, mouse_swallowed)) {
				result = false;
			}
		}
		return result;
	}
	if(!command.is_callable()) {
		return true;
	}
	const game_logic::formula_callable *callable = command.as_callable();
	if(const auto *cmd = dynamic_cast<const entity_command_callable *>(callable)) {
		cmd->execute(level_for_commands(), obj);
	} else if(const auto *cmd = dynamic_cast<const custom_object_command_callable *>(callable)) {
		custom_object *target = obj.as_custom_object();
		ASSERT_MSG(target, "a custom object command was executed on an object that is not a custom object: ",
		           obj.debug_description());
		cmd->execute(level_for_commands(), *target);
	} else if(dynamic_cast<const swallow_object_command_callable *>(callable)) {
		return false;
	} else if(dynamic_cast<const swallow_mouse_command_callable *>(callable)) {
		if(mouse_swallowed) {
			*mouse_swallowed = true;
		}
	} else if(const auto *cmd = dynamic_cast<const game_logic::command_callable *>(callable)) {
		cmd->execute(obj);
	}
	return true;
}
