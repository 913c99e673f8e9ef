/*
 * Keeps the active shader program, the scope stacks, the current colour and the matrices in one
 * layer_state, reached through state(). init_default_shaders turns each row of the built-in table
 * into a registered program with a shader program on top, then sets the active one. After that a
 * shader_scope saves the blend state, switches shader programs if asked and undoes both when it
 * ends, so scopes must nest strictly. Drawing code sets and reads the colour here, while
 * get_mvp_matrix fetches GL's own matrices at each call.
 */
#include "graphics/gles2.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <stack>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/reference_counted_object.hpp"
#include "values/json_parser.hpp"

namespace gles2
{
namespace
{
// One row of the table below. The last two fields are JSON text: attributes maps roles such as
// "vertex" to GLSL attribute names, and shader names its program and holds the "create" and "draw"
// formulas.
struct builtin_program {
	const char *name;
	const char *vertex_name;
	const char *vertex_source;
	const char *fragment_name;
	const char *fragment_source;
	const char *attributes;
	const char *shader;
};

// In the order they are built; tex_shader's becomes the active one.
const builtin_program BUILTIN_PROGRAMS[] = {
    {"simple_shader", "simple_vertex_shader",
     "uniform mat4 mvp_matrix;\n"
     "uniform float u_point_size;\n"
     "attribute vec4 a_position;\n"
     "void main()\n"
     "{\n"
     "\tgl_PointSize = u_point_size;\n"
     "\tgl_Position = mvp_matrix * a_position;\n"
     "}\n",
     "simple_fragment_shader",
     "uniform vec4 u_color;\n"
     "void main()\n"
     "{\n"
     "\tgl_FragColor = u_color;\n"
     "}\n",
     R"({"attributes": {"vertex": "a_position",}})",
     R"({"shader": {"program": "simple_shader", "create": "",
	"draw": "[set(uniforms.mvp_matrix, mvp_matrix), set(uniforms.u_color,color), set(uniforms.u_point_size, point_size)]"}})"},
    {"simple_col_shader", "simple_col_vertex_shader",
     "uniform mat4 mvp_matrix;\n"
     "uniform float u_point_size;\n"
     "attribute vec4 a_position;\n"
     "attribute vec4 a_color;\n"
     "varying vec4 v_color;\n"
     "void main()\n"
     "{\n"
     "\tv_color = a_color;\n"
     "\tgl_PointSize = u_point_size;\n"
     "\tgl_Position = mvp_matrix * a_position;\n"
     "}\n",
     "simple_col_fragment_shader",
     "varying vec4 v_color;\n"
     "void main()\n"
     "{\n"
     "\tgl_FragColor = v_color;\n"
     "}\n",
     R"({"attributes": {"vertex": "a_position", "color": "a_color",}})",
     R"({"shader": {"program": "simple_col_shader", "create": "",
	"draw": "[set(uniforms.mvp_matrix, mvp_matrix),set(uniforms.u_point_size,point_size)]"}})"},
    {"tex_shader", "tex_vertex_shader",
     "uniform mat4 mvp_matrix;\n"
     "attribute vec4 a_position;\n"
     "attribute vec2 a_texcoord;\n"
     "varying vec2 v_texcoord;\n"
     "void main()\n"
     "{\n"
     "\tv_texcoord = a_texcoord;\n"
     "\tgl_Position = mvp_matrix * a_position;\n"
     "}\n",
     "tex_fragment_shader",
     "uniform sampler2D u_tex_map;\n"
     "uniform vec4 u_color;\n"
     "varying vec2 v_texcoord;\n"
     "void main()\n"
     "{\n"
     "\tgl_FragColor = texture2D(u_tex_map, v_texcoord) * u_color;\n"
     "}\n",
     R"({"attributes": {"vertex": "a_position", "texcoord": "a_texcoord",}})",
     R"({"shader": {"program": "tex_shader", "create": "[set(uniforms.u_tex_map, 0)]",
	"draw": "[set(uniforms.mvp_matrix,mvp_matrix),set(uniforms.u_color,color)]"}})"},
    {"texcol_shader", "texcol_vertex_shader",
     "uniform mat4 mvp_matrix;\n"
     "attribute vec4 a_position;\n"
     "attribute vec4 a_color;\n"
     "attribute vec2 a_texcoord;\n"
     "varying vec2 v_texcoord;\n"
     "varying vec4 v_color;\n"
     "void main()\n"
     "{\n"
     "\tv_color = a_color;\n"
     "\tv_texcoord = a_texcoord;\n"
     "\tgl_Position = mvp_matrix * a_position;\n"
     "}\n",
     "texcol_fragment_shader",
     "uniform sampler2D u_tex_map;\n"
     "varying vec4 v_color;\n"
     "varying vec2 v_texcoord;\n"
     "void main()\n"
     "{\n"
     "\tgl_FragColor = texture2D(u_tex_map, v_texcoord) * v_color;\n"
     "}\n",
     R"({"attributes": {"vertex": "a_position", "texcoord": "a_texcoord", "color": "a_color",}})",
     R"({"shader": {"program": "texcol_shader", "create": "[set(uniforms.u_tex_map, 0)]",
	"draw": "[set(uniforms.mvp_matrix,mvp_matrix),set(attributes.a_color,color)]"}})"},
};

// Row numbers in BUILTIN_PROGRAMS and indices into layer_state::builtins, so reordering the table
// means changing these too.
constexpr int SIMPLE = 0, SIMPLE_COL = 1, TEX = 2, TEXCOL = 3;

struct blend_state {
	GLint source, destination;
	bool enabled;
};

// Each shader_scope adds an entry to blends, but only one that switches programs adds to shaders,
// whose top is the program to return to, not the active one.
struct layer_state {
	shader_program_ptr builtins[4];
	shader_program_ptr active;
	std::stack<shader_program_ptr> shaders;
	std::stack<blend_state> blends;
	float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
	GLfloat modelview[16], projection[16];
};

void set_identity(GLfloat *m)
{
	for(int i = 0; i != 16; ++i) {
		// Steps of 5 hit the diagonal of a 4 by 4 matrix: elements 0, 5, 10 and 15 become 1.
		m[i] = i % 5 == 0 ? 1.0f : 0.0f;
	}
}

layer_state &state()
{
	static layer_state s = [] {
		layer_state made;
		set_identity(made.modelview);
		set_identity(made.projection);
		return made;
	}();
	return s;
}
} // namespace

fixed_program::fixed_program() {}

fixed_program::fixed_program(const std::string &name, const shader &vs, const shader &fs) : program(name, vs, fs) {}

fixed_program::~fixed_program() {}

void fixed_program::vertex_array(int count, unsigned int type, unsigned char normalised, int stride,
                                 const void *pointer)
{
	vertex_attrib_array(vtx_coord_, count, type, normalised, stride, pointer);
}

void fixed_program::texture_array(int count, unsigned int type, unsigned char normalised, int stride,
                                  const void *pointer)
{
	vertex_attrib_array(tex_coord0_, count, type, normalised, stride, pointer);
}

void fixed_program::color_array(int count, unsigned int type, unsigned char normalised, int stride, const void *pointer)
{
	vertex_attrib_array(col_coord_, count, type, normalised, stride, pointer);
}

void fixed_program::set_fixed_attributes(const variant &mapping)
{
	program::set_fixed_attributes(mapping);
	std::cerr << "shader program: " << name() << "(" << get() << ")";
	// Later keys of a role win ("colour" over "color", "texcoord0" over "texcoord").
	const struct {
		const char *key;
		int fixed_program::*location;
		const char *label;
	} ROLES[] = {
	    {"vertex", &fixed_program::vtx_coord_, "vtx_coord"},
	    {"color", &fixed_program::col_coord_, "col_coord"},
	    {"colour", &fixed_program::col_coord_, "col_coord"},
	    {"texcoord", &fixed_program::tex_coord0_, "tex_coord0"},
	    {"texcoord0", &fixed_program::tex_coord0_, "tex_coord0"},
	    {"texcoord1", &fixed_program::tex_coord1_, "tex_coord1"},
	};
	for(const auto &role : ROLES) {
		// A role missing from the mapping keeps its earlier location, -1 or the result of a
		// previous call, and is not reported.
		if(mapping.has_key(role.key)) {
			this->*role.location = get_attribute(mapping[role.key].as_string());
			std::cerr << ", " << role.label << ": " << this->*role.location;
		}
	}
	std::cerr << std::endl;
}

void add_fixed_program(const std::string &name, const shader &vs, const shader &fs, const variant &mapping)
{
	// A reference to the registry's own slot, null for a new name, so that the reset below
	// registers the program.
	program_ptr &entry = program::get_programs()[name];
	if(entry) {
		entry->init(name, vs, fs);
	} else {
		entry.reset(new fixed_program(name, vs, fs));
	}
	// Attribute locations belong to a linked program, so they are resolved again after each
	// relink.
	entry->set_fixed_attributes(mapping);
}

// A repeated call relinks the registered programs, replaces the four shader programs and makes
// tex_shader's active, but leaves the scope stacks alone, so it belongs outside any scope.
void init_default_shaders()
{
	layer_state &s = state();
	for(int i = 0; i != 4; ++i) {
		const builtin_program &b = BUILTIN_PROGRAMS[i];
		shader vs, fs;
		vs.init(GL_VERTEX_SHADER, b.vertex_name, b.vertex_source);
		fs.init(GL_FRAGMENT_SHADER, b.fragment_name, b.fragment_source);
		// Registered before the shader program is configured, because the shader text refers to
		// this program by name.
		add_fixed_program(b.name, vs, fs, json::parse(b.attributes)["attributes"]);
		s.builtins[i].reset(new shader_program());
		s.builtins[i]->configure(json::parse(b.shader)["shader"], nullptr);
		s.builtins[i]->init(nullptr);
	}
	set_identity(s.modelview);
	set_identity(s.projection);
	set_color(1.0f, 1.0f, 1.0f, 1.0f);
	glActiveTexture(GL_TEXTURE0);
	const std::string definitions = module::map_file("data/shaders.cfg");
	if(sys::file_exists(definitions)) {
		program::load_shaders(sys::read_file(definitions));
	}
	// Set last: on a first run shader_scope's assertion fails until here, so nothing in the
	// loading above may open a scope.
	s.active = s.builtins[TEX];
}

shader_program_ptr get_tex_shader()
{
	return state().builtins[TEX];
}
shader_program_ptr get_texcol_shader()
{
	return state().builtins[TEXCOL];
}
shader_program_ptr get_simple_shader()
{
	return state().builtins[SIMPLE];
}
shader_program_ptr get_simple_col_shader()
{
	return state().builtins[SIMPLE_COL];
}
shader_program_ptr active_shader()
{
	return state().active;
}

shader_scope::shader_scope(const shader_program_ptr &shader) : pushed_(false)
{
	layer_state &s = state();
	ASSERT_MSG(s.active, "shader_scope before init_default_shaders");
	// Drops an error left by earlier calls, so that the check after prepare_draw does not blame
	// this shader for it.
	glGetError();
	blend_state blend;
	glGetIntegerv(GL_BLEND_SRC, &blend.source);
	glGetIntegerv(GL_BLEND_DST, &blend.destination);
	blend.enabled = glIsEnabled(GL_BLEND) == GL_TRUE;
	// Saved before the early return, because leave pops a blend state for every scope, switched or
	// not.
	s.blends.push(blend);
	if(!shader || shader == s.active) {
		return;
	}
	s.shaders.push(s.active);
	s.active = shader;
	// Set before prepare_draw can throw, so that leave in the catch block also restores the
	// previous program.
	pushed_ = true;
	try {
		shader->prepare_draw();
		const GLenum error = glGetError();
		if(error != GL_NO_ERROR) {
			char code[16];
			// Hexadecimal, as GL's headers list the codes: 1282 appears as 0x502.
			std::snprintf(code, sizeof(code), "%x", error);
			ASSERT_MSG(false, "Error in shader code: ", shader->name(), " : 0x", code);
		}
	} catch(...) {
		// No destructor will run: undo what was pushed.
		leave();
		throw;
	}
}

shader_scope::~shader_scope()
{
	leave();
}

// Must run exactly once per scope, from the destructor or from the constructor's catch block,
// since each call pops the blend stack.
void shader_scope::leave()
{
	layer_state &s = state();
	const blend_state blend = s.blends.top();
	s.blends.pop();
	blend.enabled ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
	glBlendFunc(blend.source, blend.destination);
	// Comes before s.active changes, as the arrays to disable belong to the program this scope
	// drew with.
	if(const program_ptr p = s.active->shader()) {
		p->disable_vertex_attrib_arrays();
	}
	// Only what this scope pushed is popped: a scope that kept the active
	// shader program leaves the stack of the scopes around it alone.
	if(pushed_) {
		if(s.shaders.empty()) {
			s.active = s.builtins[TEX];
		} else {
			s.active = s.shaders.top();
			s.shaders.pop();
		}
	}
	// Rebinds only the GL program; the outer shader program's prepare_draw is not run again.
	glUseProgram(s.active->shader()->get());
}

void set_color(float r, float g, float b, float a)
{
	float *c = state().color;
	c[0] = r;
	c[1] = g;
	c[2] = b;
	c[3] = a;
}

void set_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
	set_color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

// Points at the live colour, so a later set_color shows through a pointer kept from here.
const float *get_color()
{
	return state().color;
}

float get_alpha()
{
	return state().color[3];
}

float get_point_size()
{
	GLfloat size = 0;
	glGetFloatv(GL_POINT_SIZE, &size);
	return size;
}

// Returns one static buffer that the next call overwrites, so a caller that needs the matrix for
// longer must copy it.
const float *get_mvp_matrix()
{
	static GLfloat result[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	layer_state &s = state();
	glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
	glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
	for(int c = 0; c != 4; ++c) {
		for(int r = 0; r != 4; ++r) {
			GLfloat sum = 0;
			for(int k = 0; k != 4; ++k) {
				// Row r of column c sits at 4 * c + r. For c = 3 and r = 1, result[13] sums
				// projection[1], [5], [9] and [13] times modelview[12], [13], [14] and [15].
				sum += s.projection[4 * k + r] * s.modelview[4 * c + k];
			}
			result[4 * c + r] = sum;
		}
	}
	return result;
}
} // namespace gles2
