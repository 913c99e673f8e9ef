#pragma once
// The commands that shader formulas return: draw calls, texture binds and
// blend modes, executed against a program or shader program. Draws never
// read past the attribute arrays whose size is known.

#include <utility>
#include <vector>

#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gles2
{
// A list runs element by element through the target's own operation (so
// nested lists too); a command runs against the target; anything else is
// ignored. False when any element gave false.
bool execute_shader_commands(game_logic::formula_callable &target, const variant &command);

class draw_arrays_command : public game_logic::command_callable
{
public:
	draw_arrays_command(unsigned int mode, int first, int count) : mode_(mode), first_(first), count_(count) {}
	void execute(game_logic::formula_callable &) const override;

private:
	unsigned int mode_;
	int first_, count_;
};

class draw_elements_command : public game_logic::command_callable
{
public:
	draw_elements_command(unsigned int mode, std::vector<unsigned short> &&indices)
	    : mode_(mode), indices_(std::move(indices))
	{
	}
	void execute(game_logic::formula_callable &) const override;

private:
	unsigned int mode_;
	std::vector<unsigned short> indices_;
};

class bind_texture_command : public game_logic::command_callable
{
public:
	bind_texture_command(unsigned int id, int unit) : id_(id), unit_(unit) {}
	void execute(game_logic::formula_callable &) const override;

private:
	unsigned int id_;
	int unit_;
};

class blend_mode_command : public game_logic::command_callable
{
public:
	blend_mode_command(unsigned int source, unsigned int destination) : source_(source), destination_(destination) {}
	void execute(game_logic::formula_callable &) const override;

private:
	unsigned int source_, destination_;
};
} // namespace gles2
