#include "graphics/shader_commands.hpp"

#include <GL/glew.h>

#include <algorithm>

#include "core/asserts.hpp"
#include "graphics/attribute_arrays.hpp"

namespace gles2
{
namespace
{
// Draws never read past the attribute arrays whose size is known.
void check_vertex_range(const char *what, long long last)
{
	const int limit = known_vertex_limit();
	ASSERT_MSG(limit < 0 || last <= limit, what, " reads vertex ", last - 1, " but the attribute arrays hold ", limit,
	           " vertices");
}
} // namespace

// A list runs element by element through the target's own operation (so
// nested lists too); a command runs against the target; anything else is
// ignored. False when any element gave false.
bool execute_shader_commands(game_logic::formula_callable &target, const variant &command)
{
	if(command.is_list()) {
		bool result = true;
		for(int i = 0; i != command.num_elements(); ++i) {
			if(!command[i].is_null() && !target.execute_command(command[i])) {
				result = false;
			}
		}
		return result;
	}
	if(command.is_callable()) {
		if(const auto *cmd = dynamic_cast<const game_logic::command_callable *>(command.as_callable())) {
			cmd->execute(target);
		}
	}
	return true;
}

void draw_arrays_command::execute(game_logic::formula_callable &) const
{
	check_vertex_range("draw_arrays", (long long)first_ + count_);
	glDrawArrays(mode_, first_, count_);
}

void draw_elements_command::execute(game_logic::formula_callable &) const
{
	if(!indices_.empty()) {
		check_vertex_range("draw_elements", (long long)*std::max_element(indices_.begin(), indices_.end()) + 1);
	}
	glDrawElements(mode_, GLsizei(indices_.size()), GL_UNSIGNED_SHORT, indices_.data());
}

void bind_texture_command::execute(game_logic::formula_callable &) const
{
	glActiveTexture(GL_TEXTURE0 + unit_);
	glBindTexture(GL_TEXTURE_2D, id_);
}

void blend_mode_command::execute(game_logic::formula_callable &) const
{
	glEnable(GL_BLEND);
	glBlendFunc(source_, destination_);
}
} // namespace gles2
