#pragma once
// Drawing through shader programs: programs whose attribute roles (vertex,
// colour, texture coordinates) resolve to locations once, the four built-in
// programs with their scripted shader programs, the active shader program
// with the stacks a shader_scope pushes and pops, and a small colour and
// matrix state for drawing code.
//
// init_default_shaders is the only way into the shader layer; until it runs
// every getter here gives null. Main (GL) thread only.

#include <cstdint>
#include <string>

#include "graphics/program.hpp"
#include "graphics/shader.hpp"
#include "graphics/shader_program.hpp"
#include "values/variant.hpp"

namespace gles2
{
class fixed_program : public program
{
public:
	fixed_program();
	fixed_program(const std::string &name, const shader &vs, const shader &fs);
	~fixed_program() override;

	// The arrays of the resolved roles; an unresolved role passes -1 to GL.
	void vertex_array(int count, unsigned int type, unsigned char normalised, int stride, const void *pointer) override;
	void texture_array(int count, unsigned int type, unsigned char normalised, int stride,
	                   const void *pointer) override;
	void color_array(int count, unsigned int type, unsigned char normalised, int stride, const void *pointer) override;
	// Stores the mapping and resolves the roles it names, reporting them on
	// standard error ("shader program: <name>(<id>), vtx_coord: <n>...").
	void set_fixed_attributes(const variant &mapping) override;

	int vtx_coord() const { return vtx_coord_; }
	int tex_coord0() const { return tex_coord0_; }
	int tex_coord1() const { return tex_coord1_; }
	int col_coord() const { return col_coord_; }

private:
	int vtx_coord_ = -1, tex_coord0_ = -1, tex_coord1_ = -1, col_coord_ = -1;
};

// Relinks a registered program in place (it keeps its class) or registers a
// new fixed program; then resolves the mapping, whatever it is.
void add_fixed_program(const std::string &name, const shader &vs, const shader &fs, const variant &mapping);

// Builds the four built-in programs and their shader programs, loads
// "data/shaders.cfg" when it exists and makes tex_shader's program active.
void init_default_shaders();

shader_program_ptr get_tex_shader();
shader_program_ptr get_texcol_shader();
shader_program_ptr get_simple_shader();
shader_program_ptr get_simple_col_shader();
shader_program_ptr active_shader();

// Draws within a scope use the given shader program (null: the active one):
// entering saves the blend state and, for another program, makes it active
// and prepares it for drawing; leaving restores the blend state, disables
// the attribute arrays of the active program and makes the earlier program
// active again.
class shader_scope
{
public:
	explicit shader_scope(const shader_program_ptr &shader);
	~shader_scope();
	shader_scope(const shader_scope &) = delete;
	shader_scope &operator=(const shader_scope &) = delete;

private:
	void leave();
	bool pushed_;
};

void set_color(float r, float g, float b, float a);
// Each component divided by 255.
void set_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// The four components of the current colour.
const float *get_color();
float get_alpha();
// GL's current point size.
float get_point_size();
// Projection times model-view, from GL's current matrices (16 floats,
// column-major).
const float *get_mvp_matrix();
} // namespace gles2
