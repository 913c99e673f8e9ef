/*
 * Runs the value an event handler returned against the object that handled the event.
 * execute_object_command() walks lists recursively, sorts each callable into a kind by its class,
 * then runs it or treats it as a marker. Kinds come from a small cache shared by all calls, and
 * the result passed up through nested lists tells whether a swallow_event marker was met.
 */
#include "objects/object_commands.hpp"

#include <typeinfo>
#include <utility>

#include "core/asserts.hpp"
#include "values/variant.hpp"

namespace
{
// Looked up only when an object command is about to run, so other values can be executed while no
// level is current.
level_view &level_for_commands()
{
	level_view *lvl = current_level();
	ASSERT_MSG(lvl, "Tried to query current level when there is none");
	return *lvl;
}
} // namespace

variant entity_command_callable::get_value(const std::string &) const
{
	return variant();
}

variant custom_object_command_callable::get_value(const std::string &) const
{
	return variant();
}

variant swallow_object_command_callable::get_value(const std::string &) const
{
	return variant();
}

variant swallow_mouse_command_callable::get_value(const std::string &) const
{
	return variant();
}

namespace
{
enum command_kind { ENTITY_COMMAND, CUSTOM_OBJECT_COMMAND, SWALLOW_EVENT, SWALLOW_MOUSE, PLAIN_COMMAND, NO_COMMAND };

// The casts match derived classes too, so a concrete command gets the kind of its base.
command_kind kind_of(const game_logic::formula_callable &c)
{
	if(dynamic_cast<const entity_command_callable *>(&c)) {
		return ENTITY_COMMAND;
	}
	if(dynamic_cast<const custom_object_command_callable *>(&c)) {
		return CUSTOM_OBJECT_COMMAND;
	}
	if(dynamic_cast<const swallow_object_command_callable *>(&c)) {
		return SWALLOW_EVENT;
	}
	if(dynamic_cast<const swallow_mouse_command_callable *>(&c)) {
		return SWALLOW_MOUSE;
	}
	return dynamic_cast<const game_logic::command_callable *>(&c) ? PLAIN_COMMAND : NO_COMMAND;
}

// Handlers return the same few command classes over and over: the kinds
// of the classes met last are remembered by their type, which is cheaper
// to compare than a chain of casts. Game thread only.
command_kind cached_kind_of(const game_logic::formula_callable &c)
{
	struct cached {
		const std::type_info *type;
		command_kind kind;
	};
	// Slots start with a null type, which no typeid address equals, so unfilled ones never match.
	static cached cache[16] = {};
	static unsigned next = 0;
	const std::type_info *type = &typeid(c);
	for(const cached &e : cache) {
		if(e.type == type) {
			return e.kind;
		}
	}
	const command_kind kind = kind_of(c);
	// Slots are overwritten in turn: the 17th new type replaces the 1st, which is classified again
	// when it comes back.
	cache[next++ % 16] = cached{type, kind};
	return kind;
}
} // namespace

bool execute_object_command(entity &obj, const variant &command, bool *mouse_swallowed)
{
	if(command.is_list()) {
		bool result = true;
		for(auto r = command.element_range(); r.first != r.second; ++r.first) {
			// No early return: [a, swallow_event marker, b] runs both a and b and gives false.
			if(!execute_object_command(obj, *r.first, mouse_swallowed)) {
				result = false;
			}
		}
		return result;
	}
	const game_logic::formula_callable *const target = command.is_callable() ? command.as_callable() : nullptr;
	if(target == nullptr) {
		return true;
	}
	const game_logic::formula_callable &callable = *target;
	switch(cached_kind_of(callable)) {
	case ENTITY_COMMAND:
		static_cast<const entity_command_callable &>(callable).execute(level_for_commands(), obj);
		break;
	case CUSTOM_OBJECT_COMMAND: {
		custom_object *target = obj.as_custom_object();
		ASSERT_MSG(target, "a custom object command was executed on an object that is not a custom object: ",
		           obj.debug_description());
		static_cast<const custom_object_command_callable &>(callable).execute(level_for_commands(), *target);
		break;
	}
	case SWALLOW_EVENT:
		return false;
	case SWALLOW_MOUSE:
		// The flag is only set here, not cleared, so the caller initialises it; null means the
		// caller does not want it.
		if(mouse_swallowed) {
			*mouse_swallowed = true;
		}
		break;
	case PLAIN_COMMAND:
		static_cast<const game_logic::command_callable &>(callable).execute(obj);
		break;
	case NO_COMMAND:
		break;
	}
	return true;
}
