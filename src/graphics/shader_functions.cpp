/*
 * Gives shader formulas functions of their own: shader_formula() builds a formula with a symbol
 * table that tries shader_table before the inherited functions. The draw, bind and blend functions
 * make no GL call when evaluated; they turn their arguments into a command object, and GL is
 * called when that command is executed against a target. load_texture fetches its texture during
 * evaluation instead, and the "id" of its result is the number bind_texture takes.
 */
#include "graphics/shader_functions.hpp"

#include <GL/glew.h>

#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/module.hpp"
#include "formula/formula.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_symbol_table.hpp"
#include "formula/function_table.hpp"
#include "graphics/shader_commands.hpp"
#include "graphics/texture.hpp"
#include "values/formula_callable.hpp"

namespace gles2
{
namespace
{
using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;

// A texture for scripts, which read its GL name as "id".
class texture_callable : public formula_callable
{
public:
	explicit texture_callable(const graphics::texture &tex) : texture_(tex) {}
	variant get_value(const std::string &key) const override
	{
		return key == "id" ? variant(int(texture_.get_id())) : variant();
	}

private:
	// Held by value, because load_texture builds this object from a temporary that is gone once
	// the call ends.
	graphics::texture texture_;
};

GLenum get_draw_mode(const std::string &name)
{
	static const std::pair<const char *, GLenum> MODES[] = {
	    {"points", GL_POINTS},
	    {"lines", GL_LINES},
	    {"line_strips", GL_LINE_STRIP},
	    {"line_loop", GL_LINE_LOOP},
	    {"triangles", GL_TRIANGLES},
	    {"triangle_strip", GL_TRIANGLE_STRIP},
	    {"triangle_fan", GL_TRIANGLE_FAN},
	};
	for(const auto &mode : MODES) {
		if(name == mode.first) {
			return mode.second;
		}
	}
	ASSERT_MSG(false, "Unexpected mode type: ", name);
	return 0;
}

// A string has to match a factor name exactly; an integer goes through unchanged as a GL value, so
// scripts can also use factors that have no name here.
GLenum get_blend_mode(const variant &value)
{
	static const std::pair<const char *, GLenum> FACTORS[] = {
	    {"zero", GL_ZERO},           {"one", GL_ONE},
	    {"src_color", GL_SRC_COLOR}, {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
	    {"src_alpha", GL_SRC_ALPHA}, {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
	    {"dst_alpha", GL_DST_ALPHA}, {"one_minus_dst_alpha", GL_ONE_MINUS_DST_ALPHA},
	};
	if(value.is_string()) {
		for(const auto &factor : FACTORS) {
			if(value.as_string() == factor.first) {
				return factor.second;
			}
		}
		ASSERT_MSG(false, "Unrecognised blend mode (maybe needs adding): ", value.as_string());
	}
	ASSERT_MSG(value.is_int(), "Expected blend mode to be a string or integer");
	return GLenum(value.as_int());
}

// Takes a mode name or a raw GL number; the number is not compared with the known modes.
GLenum mode_argument(const variant &mode)
{
	if(mode.is_string()) {
		return get_draw_mode(mode.as_string());
	}
	ASSERT_MSG(mode.is_int(), "Unexpected type for mode argument: ", int(mode.type()));
	return GLenum(mode.as_int());
}

variant get_mvp_matrix_function(const function_expression &, const formula_callable &)
{
	game_logic::fail_if_static_context();
	std::vector<variant> empty;
	return variant(&empty);
}

variant draw_arrays_function(const function_expression &f, const formula_callable &variables)
{
	game_logic::fail_if_static_context();
	const GLenum mode = mode_argument(f.args()[0]->evaluate(variables));
	const int first = f.args()[1]->evaluate(variables).as_int();
	const int count = f.args()[2]->evaluate(variables).as_int();
	// Only the numbers are stored here. The vertex range is checked in execute(), against the
	// attribute arrays known at the time of the draw.
	return variant(new draw_arrays_command(mode, first, count));
}

variant draw_elements_function(const function_expression &f, const formula_callable &variables)
{
	game_logic::fail_if_static_context();
	const GLenum mode = mode_argument(f.args()[0]->evaluate(variables));
	const variant list = f.args()[1]->evaluate(variables);
	std::vector<GLushort> indices;
	for(int i = 0; i != list.num_elements(); ++i) {
		// Indexes are kept in 16 bits to match the GL_UNSIGNED_SHORT of the draw call, so they
		// must lie in 0..65535; 65537 would become 1.
		indices.push_back(GLushort(list[i].as_int()));
	}
	return variant(new draw_elements_command(mode, std::move(indices)));
}

variant bind_texture_function(const function_expression &f, const formula_callable &variables)
{
	// The unit is optional and counts from GL_TEXTURE0: without it the texture goes to unit 0, and
	// a 2 selects GL_TEXTURE2.
	const int unit = f.args().size() > 1 ? f.args()[1]->evaluate(variables).as_int() : 0;
	const int id = f.args()[0]->evaluate(variables).as_int();
	return variant(new bind_texture_command(GLuint(id), unit));
}

variant load_texture_function(const function_expression &f, const formula_callable &variables)
{
	const std::string name = f.args()[0]->evaluate(variables).as_string();
	return variant(new texture_callable(graphics::texture::get(module::map_file(name), 0)));
}

// The source factor comes first, then the destination: src_alpha with one_minus_src_alpha gives
// ordinary transparency. Executing the command also switches blending on.
variant blend_mode_function(const function_expression &f, const formula_callable &variables)
{
	const GLenum source = get_blend_mode(f.args()[0]->evaluate(variables));
	const GLenum destination = get_blend_mode(f.args()[1]->evaluate(variables));
	return variant(new blend_mode_command(source, destination));
}

// The two numbers are the least and most arguments, and the functions index args() relying on
// them: bind_texture's 1 and 2 leave its unit optional, while draw_arrays reads exactly three.
const function_table_entry shader_table[] = {
    {"get_mvp_matrix", 0, 0, plain_function<get_mvp_matrix_function>, nullptr},
    {"draw_arrays", 3, 3, plain_function<draw_arrays_function>, nullptr},
    {"draw_elements", 2, 2, plain_function<draw_elements_function>, nullptr},
    {"bind_texture", 1, 2, plain_function<bind_texture_function>, nullptr},
    {"load_texture", 1, 1, plain_function<load_texture_function>, nullptr},
    {"blend_mode", 2, 2, plain_function<blend_mode_function>, nullptr},
};

class shader_symbol_table : public game_logic::function_symbol_table
{
public:
	game_logic::expression_ptr create_function(const std::string &name, const args_list &args,
	                                           const game_logic::formula_callable_definition *def) const override
	{
		// A null node means the table gave no function, and the base class then gets its turn; a
		// shader function therefore wins over an inherited one of the same name.
		if(game_logic::expression_ptr node = game_logic::create_table_function(shader_table, name, args)) {
			return node;
		}
		return function_symbol_table::create_function(name, args, def);
	}
};
} // namespace

game_logic::function_symbol_table &get_shader_symbol_table()
{
	// One table serves all shader formulas. They are given its address, so it has to be static and
	// not a local that ends with the call.
	static shader_symbol_table table;
	return table;
}

game_logic::formula_ptr shader_formula(const variant &text)
{
	return game_logic::formula_ptr(new game_logic::formula(text, &get_shader_symbol_table()));
}
} // namespace gles2
