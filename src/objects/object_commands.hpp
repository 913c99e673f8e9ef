#pragma once
// The bases of the commands that object event handlers return. The object
// that handled the event executes them against itself and its level.

#include "objects/entity.hpp"
#include "values/formula_callable.hpp"

class custom_object;

// A command for any object. Executed on a target that is not an entity, or
// while no level is current, it fails an assertion.
class entity_command_callable : public game_logic::command_callable
{
public:
	void execute(game_logic::formula_callable &target) const override;
	virtual void execute(level_view &lvl, entity &target) const = 0;
};

// A command for a custom object; the object executes it through this form.
class custom_object_command_callable : public game_logic::command_callable
{
public:
	virtual void execute(level_view &lvl, custom_object &target) const = 0;
};

// What swallow_event() and swallow_mouse_event() return: markers the event
// dispatch looks for, doing nothing themselves.
class swallow_object_command_callable : public game_logic::command_callable
{
public:
	void execute(game_logic::formula_callable &) const override {}
};

class swallow_mouse_command_callable : public game_logic::command_callable
{
public:
	void execute(game_logic::formula_callable &) const override {}
};
