#pragma once
// The functions of shader formulas and their symbol table.

#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace game_logic
{
class function_symbol_table;
}

namespace gles2
{
// The function table of shader formulas: draw_arrays, draw_elements,
// bind_texture, load_texture, blend_mode and get_mvp_matrix.
game_logic::function_symbol_table &get_shader_symbol_table();

// A formula parsed with the shader function table.
game_logic::formula_ptr shader_formula(const variant &text);
} // namespace gles2
