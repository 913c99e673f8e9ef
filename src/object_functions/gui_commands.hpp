#pragma once
// The drawing functions of heads-up display on_draw formulas. They draw
// nothing themselves: each returns a command that the display executes every
// time it draws, so a held result can be replayed on later frames. Commands
// that blit prepare their vertices when the function runs.

#include <string>

#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_symbol_table.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

class gui_algorithm;

class gui_command : public game_logic::formula_callable
{
public:
	// A command shows no fields.
	variant get_value(const std::string &key) const override;
	virtual void execute(const gui_algorithm &hud) const = 0;
};

// Resolves "draw_animation", "draw_animation_area", "draw_number",
// "draw_text", "color", "draw_line" and "draw_circle" for one display's
// on_draw; every other name falls through to the built-in functions.
class gui_command_function_symbol_table : public game_logic::function_symbol_table
{
public:
	// The display must outlive the formulas compiled with this table.
	explicit gui_command_function_symbol_table(const gui_algorithm *hud) : hud_(hud) {}

	game_logic::expression_ptr create_function(const std::string &name, const game_logic::args_list &args,
	                                           const game_logic::formula_callable_definition *def) const override;

private:
	const gui_algorithm *hud_;
};
