#pragma once
// The bases of the commands that object event handlers return, and the one
// operation that runs a handler's value on the object that handled the
// event: lists element by element, commands against the object and the
// current level, the swallow markers as flags.

#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

#include <string>

class custom_object;

// The commands that act on a game object are callables of their own, not
// game_logic::command_callable: only an object runs them (through
// execute_object_command), and a level or any other callable that meets one
// in a value ignores it. Each answers null for every name and reports no
// inputs, like every command.

// A command for any object, run against the current level; while no level
// is current it fails an assertion.
class entity_command_callable : public game_logic::formula_callable
{
public:
	virtual void execute(level_view &lvl, entity &target) const = 0;
	variant get_value(const std::string &key) const override;
};

// A command for a custom object; run for any other object, or while no
// level is current, it fails an assertion.
class custom_object_command_callable : public game_logic::formula_callable
{
public:
	virtual void execute(level_view &lvl, custom_object &target) const = 0;
	variant get_value(const std::string &key) const override;
};

// What swallow_event() and swallow_mouse_event() return: markers the event
// dispatch looks for, doing nothing themselves.
class swallow_object_command_callable : public game_logic::formula_callable
{
public:
	variant get_value(const std::string &key) const override;
};

class swallow_mouse_command_callable : public game_logic::formula_callable
{
public:
	variant get_value(const std::string &key) const override;
};

// Runs a command value on obj: a list runs every element in order, nested
// lists depth first; an object command runs against obj and the current
// level; any other command against obj; a swallow_mouse_event marker sets
// *mouse_swallowed; any other value does nothing. False when the value held
// a swallow_event marker anywhere (the remaining commands still run), which
// tells the event dispatch to skip the type's handler after the object's
// own one.
bool execute_object_command(entity &obj, const variant &command, bool *mouse_swallowed);
