#pragma once
// The general object functions: time, translate, performance, report,
// execute and eval, with the commands of report and execute.
//
// report() and performance() need the statistics and the game loop, which
// live above this folder; they reach them through the scene host.

#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_commands.hpp"
#include "values/variant.hpp"

#include <utility>

// Runs a command value on another object, as if that object's own handler
// had returned it; what that execution answers is dropped, so a swallow
// marker inside does not reach the object that ran this command.
class execute_on_command : public entity_command_callable
{
public:
	execute_on_command(entity_ptr target, const variant &command) : target_(std::move(target)), command_(command) {}
	void execute(level_view &lvl, entity &obj) const override;

private:
	entity_ptr target_;
	variant command_;
};

// Appends a value to the statistics records of the current level.
class report_command : public entity_command_callable
{
public:
	explicit report_command(const variant &value) : value_(value) {}
	void execute(level_view &lvl, entity &obj) const override;

private:
	variant value_;
};
