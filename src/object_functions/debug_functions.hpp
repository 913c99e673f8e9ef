#pragma once
// debug_rect, plot_x, plot_y, debug_chart, begin_script and end_script:
// debugging aids that mark the level for a frame or plot a chart, and the
// start and end of the level's movement scripts.
//
// The rectangles go to the scene host; the movement scripts are the
// level's, and do not start on a view that is no level.

#include <string>

#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_commands.hpp"
#include "values/formula_callable.hpp"

// Runs against any callable, the level included.
class add_debug_rect_command : public game_logic::command_callable
{
public:
	explicit add_debug_rect_command(const rect &area) : area_(area) {}
	void execute(game_logic::formula_callable &target) const override;
	const rect &area() const { return area_; }

private:
	rect area_;
};

// Adds a sample, in the current level's cycle, to the chart of that id.
class add_debug_chart_command : public game_logic::command_callable
{
public:
	add_debug_chart_command(const std::string &id, decimal value) : id_(id), value_(value) {}
	void execute(game_logic::formula_callable &target) const override;

private:
	std::string id_;
	decimal value_;
};

class begin_script_command : public entity_command_callable
{
public:
	explicit begin_script_command(const std::string &id) : id_(id) {}
	void execute(level_view &lvl, entity &obj) const override;

private:
	std::string id_;
};

class end_script_command : public entity_command_callable
{
public:
	void execute(level_view &lvl, entity &obj) const override;
};
