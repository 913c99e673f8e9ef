#pragma once
// set_widgets, clear_widgets and get_widget: an object's own widgets from
// scripts, and the two commands that replace or empty its widget list.

#include <utility>
#include <vector>

#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_commands.hpp"
#include "values/variant.hpp"

// Gives an object (the target, or the object executing the command when
// there is none) a new widget list: dialog objects as they are, anything
// else through the widget factory, whose widget handlers run against the
// object. Values the factory makes nothing of are left out; the list is
// sorted by zorder, equal zorders in the order given.
class set_widgets_command : public entity_command_callable
{
public:
	set_widgets_command(entity_ptr target, std::vector<variant> widgets)
	    : target_(std::move(target)), widgets_(std::move(widgets))
	{
	}
	void execute(level_view &lvl, entity &obj) const override;

private:
	entity_ptr target_;
	std::vector<variant> widgets_;
};

// Empties the widget list of the target, or of the executing object.
class clear_widgets_command : public entity_command_callable
{
public:
	explicit clear_widgets_command(entity_ptr target) : target_(std::move(target)) {}
	void execute(level_view &lvl, entity &obj) const override;

private:
	entity_ptr target_;
};
