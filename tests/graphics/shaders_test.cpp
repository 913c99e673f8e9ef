/*
 * Exercises shader compiling, linking, uniforms, attributes, script commands and JSON definitions
 * against a real GL context. The fixture makes the window and empties the program registry before
 * each test, then unbinds the current program afterwards. Most checks set something through a
 * program and read it back from GL itself, so they cover GL's state and not just the wrapper's
 * tables. Failures show up in two ways, as a raised failure or as an assertion that is only
 * logged; run() collects both. Which program is current is shared GL state, and several results
 * depend on it.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../values/value_test_support.hpp"
#include "formula/array_callable.hpp"
#include "formula/formula.hpp"
#include "gl_window.hpp"
#include "graphics/shaders.hpp"
#include "image_dir.hpp"
#include "values/json_parser.hpp"

namespace
{
using gles2::program;
using gles2::program_ptr;
using gles2::shader;
using gles2::shader_program;
using test_support::failure_of;
using value_test::failure_body;

// Declares one attribute and no uniforms, which the table checks after a relink rely on.
const char *const PLAIN_VERTEX = "attribute vec4 a_position;\nvoid main()\n{\n\tgl_Position = a_position;\n}\n";
const char *const WHITE_FRAGMENT = "void main()\n{\n\tgl_FragColor = vec4(1.0);\n}\n";

// Uniforms of many kinds, every one used so that the linker keeps it.
const char *const UNIFORM_VERTEX = R"(uniform vec3 u_vec3;
uniform int u_int;
uniform float u_float;
uniform vec2 u_offsets[3];
uniform samplerCube u_cube;
uniform mat4 u_mat;
uniform bool u_flag;
uniform ivec2 u_ivec2;
attribute vec4 a_position;
attribute vec2 a_uv;
attribute vec4 a_color;
varying vec4 v;
void main()
{
	v = vec4(u_vec3, u_float) + vec4(u_offsets[0], u_offsets[1]) + vec4(u_offsets[2], 0.0, 0.0);
	v += textureCube(u_cube, u_vec3) + vec4(float(u_int)) + vec4(a_uv, 0.0, 0.0) + a_color;
	v += vec4(vec2(u_ivec2), 0.0, 0.0) + (u_flag ? vec4(1.0) : vec4(0.0));
	gl_Position = u_mat * a_position;
}
)";
const char *const VARYING_FRAGMENT = "varying vec4 v;\nvoid main()\n{\n\tgl_FragColor = v;\n}\n";

// Compilation happens inside init, so a bad source fails here, before any program exists.
shader make_shader(unsigned type, const std::string &name, const std::string &code)
{
	shader s;
	s.init(type, name, code);
	return s;
}

// The shaders are named after the program with "_vs" and "_fs" added; ScriptFace expects "face_vs"
// back from write().
program_ptr make_program(const std::string &name, const std::string &vertex, const std::string &fragment)
{
	return program_ptr(new program(name, make_shader(gles2::VERTEX_SHADER, name + "_vs", vertex),
	                               make_shader(gles2::FRAGMENT_SHADER, name + "_fs", fragment)));
}

// The warning or assertion text of a call, and what it wrote to stderr.
struct outcome {
	std::string failure, log;
};

// Calls fn and returns its failure text, or "(no failure)" when it raises nothing, together with
// all it wrote to stderr. GoogleTest allows one stderr capture at a time, so fn must not start a
// capture or call run() itself.
template <typename Fn> outcome run(Fn fn)
{
	testing::internal::CaptureStderr();
	outcome o;
	o.failure = failure_body(failure_of(fn, "(no failure)"));
	o.log = testing::internal::GetCapturedStderr();
	return o;
}

// Reads a uniform straight from the GL program object, which works whether or not that program is
// current. The name must belong to an active uniform.
std::vector<float> uniform_floats(const program &p, const std::string &name, int n)
{
	// GL writes as many floats as the uniform's type has, up to 16 for a mat4, whatever n is, so
	// the buffer has room for the largest. A component GL leaves unwritten shows up as -99.
	std::vector<float> out(16, -99.0f);
	glGetUniformfv(p.get(), glGetUniformLocation(p.get(), name.c_str()), out.data());
	out.resize(n);
	return out;
}

variant numbers(const std::vector<double> &values)
{
	std::vector<variant> list;
	for(double v : values) {
		list.push_back(variant(decimal(v)));
	}
	return variant(&list);
}

// Needs a working GL context. Tests share that context, so state a test changes in GL, such as
// blending, can outlast it.
class ShadersGl : public testing::Test
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		// Programs are registered by name for the whole process; without this a test could find
		// one left by an earlier test.
		program::clear_programs();
	}
	void TearDown() override { glUseProgram(0); }
};

TEST_F(ShadersGl, CompileAndLinkFailures)
{
	// The identifier nonsense is undeclared, so compilation fails. The raised text names the
	// shader, while GL's own explanation goes only to the log.
	const outcome compile = run([] { make_shader(gles2::FRAGMENT_SHADER, "broken", "void main() { nonsense; }"); });
	EXPECT_EQ(compile.failure, "Error compiling shader for broken\n");
	EXPECT_NE(compile.log.find("Error compiling shader: "), std::string::npos) << compile.log;
	EXPECT_NE(compile.log.find("nonsense"), std::string::npos) << "GL's log: " << compile.log;

	// The fragment shader declares missing() but never defines it. That compiles, and the error
	// appears only when the linker looks for the body.
	const outcome link = run([] {
		make_program("unlinked", PLAIN_VERTEX, "vec4 missing();\nvoid main()\n{\n\tgl_FragColor = missing();\n}\n");
	});
	EXPECT_EQ(link.failure, "Error linking program: unlinked\n");
	EXPECT_NE(link.log.find("Error linking object: "), std::string::npos) << link.log;
}

TEST_F(ShadersGl, TablesAndLookups)
{
	const program_ptr p = make_program("tables", UNIFORM_VERTEX, VARYING_FRAGMENT);
	EXPECT_NE(p->get(), 0u);
	// GL lists an array uniform once, under the name of its first element, with the array length
	// as its element count.
	EXPECT_EQ(p->uniforms().count("u_offsets[0]"), 1u);
	EXPECT_EQ(p->uniforms().at("u_offsets[0]").num_elements, 3);
	EXPECT_EQ(p->uniforms().at("u_vec3").type, unsigned(GL_FLOAT_VEC3));
	EXPECT_EQ(p->attributes().at("a_uv").type, unsigned(GL_FLOAT_VEC2));
	EXPECT_GE(p->get_attribute("a_position"), 0);
	// An unknown uniform gives -1 here, while the same question about an attribute is a failure.
	EXPECT_EQ(p->get_uniform("nothing"), -1);
	EXPECT_EQ(run([&] { p->get_attribute("nothing"); }).failure, "Attribute \"nothing\" not found in list.\n");
	EXPECT_EQ(run([&] { p->get_uniform_value("nothing"); }).failure, "No uniform found with name: nothing\n");
	EXPECT_EQ(run([&] { p->get_attribute_value("nothing"); }).failure, "No attribute found with name: nothing\n");

	// Relinking with other shaders drops the old tables and values.
	glUseProgram(p->get());
	// p was made current just above, so this value is applied at once and is also stored; the
	// relink below has to forget it.
	p->set_uniform("u_float", variant(2));
	p->init("tables", make_shader(gles2::VERTEX_SHADER, "plain", PLAIN_VERTEX),
	        make_shader(gles2::FRAGMENT_SHADER, "white", WHITE_FRAGMENT));
	EXPECT_EQ(p->get_uniform("u_float"), -1);
	EXPECT_EQ(p->uniforms().size(), 0u);
	EXPECT_EQ(p->attributes().size(), 1u);
	// A known attribute that has had no value reads as null; only an unknown name fails.
	EXPECT_TRUE(p->get_attribute_value("a_position").is_null());
}

TEST_F(ShadersGl, UniformValues)
{
	const program_ptr p = make_program("uniforms", UNIFORM_VERTEX, VARYING_FRAGMENT);
	glUseProgram(p->get());
	// The rows run in order on one program, and expected is what GL holds after the row. A refused
	// row therefore repeats the values of the last accepted one: u_vec3 takes {1, 2, 3}, refuses
	// four numbers, and still reads {1, 2, 3}. Moving or removing a row can change what later rows
	// should expect.
	const struct {
		const char *name;
		variant value;
		std::vector<float> expected;
		const char *warning;
	} cases[] = {
	    {"u_float", variant(3), {3.0f}, nullptr},
	    {"u_vec3", numbers({1, 2, 3}), {1, 2, 3}, nullptr},
	    {"u_vec3", numbers({4, 5, 6, 7}), {1, 2, 3}, "Must be three(3) elements in vector."},
	    {"u_vec3", variant(), {1, 2, 3}, "Must be three(3) elements in vector."},
	    // An array uniform gets as many elements as the value holds.
	    {"u_offsets[0]", numbers({1, 2}), {1, 2}, nullptr},
	    {"u_offsets[0]", numbers({1, 2, 3, 4, 5, 6, 7, 8}), {1, 2}, "Must be two(2) elements in vector."},
	    {"u_offsets[0]", numbers({1, 2, 3}), {1, 2}, "Must be two(2) elements in vector."},
	    {"u_mat",
	     numbers({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}),
	     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1},
	     nullptr},
	    {"u_mat", numbers({1, 2}), {1, 0}, "Must be sixteen(16) elements in matrix."},
	};
	for(const auto &c : cases) {
		const outcome o = run([&] { p->set_uniform(c.name, c.value); });
		// A value of the wrong length does not raise a failure; it is only logged as an assertion,
		// and the call returns normally.
		EXPECT_EQ(o.failure, "(no failure)") << c.name;
		if(c.warning) {
			EXPECT_NE(o.log.find(std::string("ASSERTION FAILED: ") + c.warning), std::string::npos) << o.log;
		} else {
			EXPECT_EQ(o.log, "") << c.name;
		}
		// Only as many components as expected holds are compared. The refused u_mat row checks
		// two, the 1 and 0 that start the matrix set before it.
		EXPECT_EQ(uniform_floats(*p, c.name, int(c.expected.size())), c.expected) << c.name;
		EXPECT_EQ(p->get_uniform_value(c.name), c.value) << "the value is kept even when GL refuses it";
	}
	// Two elements of the array of three: the third stays as it was.
	p->set_uniform("u_offsets[0]", numbers({9, 8, 7, 6}));
	// Four numbers fill two vec2 elements: (9, 8) goes to element 0 and (7, 6) to element 1.
	// Element 2 still has the zeros that linking gave it, because the eight-number row above was
	// refused whole.
	EXPECT_EQ(uniform_floats(*p, "u_offsets[1]", 2), (std::vector<float>{7, 6}));
	EXPECT_EQ(uniform_floats(*p, "u_offsets[2]", 2), (std::vector<float>{0, 0}));

	// Two slots, because GL writes both components when an ivec2 is read.
	GLint ints[2] = {};
	// The fraction is dropped toward zero, so -2.7 becomes -2; rounding down would give -3.
	p->set_uniform("u_int", variant(decimal(-2.7)));
	glGetUniformiv(p->get(), p->get_uniform("u_int"), ints);
	EXPECT_EQ(ints[0], -2);
	p->set_uniform("u_ivec2", numbers({3, -4}));
	glGetUniformiv(p->get(), p->get_uniform("u_ivec2"), ints);
	EXPECT_EQ(ints[0], 3);
	EXPECT_EQ(ints[1], -4);
	p->set_uniform("u_flag", variant(true));
	glGetUniformiv(p->get(), p->get_uniform("u_flag"), ints);
	EXPECT_EQ(ints[0], 1);

	// u_cube is a samplerCube, a kind set_uniform does not handle. The number in the log is GL's
	// code for that type.
	const outcome cube = run([&] { p->set_uniform("u_cube", variant(0)); });
	EXPECT_NE(cube.log.find("ASSERTION FAILED: Unhandled uniform type: 35680"), std::string::npos) << cube.log;
	// Setting an unknown uniform is only logged, although get_uniform_value raises a failure for
	// an unknown name.
	const outcome missing = run([&] { p->set_uniform("u_nothing", variant(1)); });
	EXPECT_NE(missing.log.find("ASSERTION FAILED: No uniform found with name: u_nothing"), std::string::npos);
	EXPECT_EQ(missing.failure, "(no failure)");
	// A value that cannot be turned into a number does raise a failure, unlike a list of the wrong
	// length.
	EXPECT_NE(run([&] { p->set_uniform("u_float", variant("x")); }).failure.find("type error"), std::string::npos);
}

// GL's plain uniform calls write to whichever program is current. A value set while another
// program is current must therefore wait until its own program is in use.
TEST_F(ShadersGl, DeferredUniforms)
{
	const program_ptr p = make_program("deferred", UNIFORM_VERTEX, VARYING_FRAGMENT);
	const program_ptr other = make_program("other", PLAIN_VERTEX, WHITE_FRAGMENT);
	glUseProgram(other->get());
	p->set_uniform("u_float", variant(5));
	p->set_uniform("u_float", variant(6));
	// Zero is the value a uniform has after linking, so neither 5 nor 6 has reached GL yet.
	EXPECT_EQ(uniform_floats(*p, "u_float", 1), (std::vector<float>{0})) << "not current: queued";
	glUseProgram(p->get());
	// p has to be current before this call. Two values were queued for the same uniform, and the
	// later one, 6, is what remains.
	p->set_deferred_uniforms();
	EXPECT_EQ(uniform_floats(*p, "u_float", 1), (std::vector<float>{6}));
	p->set_uniform("u_float", variant(7));
	EXPECT_EQ(uniform_floats(*p, "u_float", 1), (std::vector<float>{7})) << "current: applied at once";
}

TEST_F(ShadersGl, AttributeValues)
{
	const program_ptr p = make_program("attributes", UNIFORM_VERTEX, VARYING_FRAGMENT);
	glUseProgram(p->get());
	const int color = p->get_attribute("a_color"), uv = p->get_attribute("a_uv");
	// GL keeps the enabled flag by attribute location and not by program, so the location alone is
	// enough to ask.
	auto enabled = [](int location) {
		GLint on = 0;
		glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
		return on != 0;
	};
	// GL returns four components for an attribute's constant value, whatever size the shader
	// declares, so the buffer needs four.
	auto current = [](int location) {
		std::vector<float> v(4);
		glGetVertexAttribfv(location, GL_CURRENT_VERTEX_ATTRIB, v.data());
		return v;
	};
	// GL is given a pointer to these floats, not a copy, so they must outlive the call that passes
	// them.
	static const float DATA[8] = {};
	p->vertex_attrib_array(color, 4, GL_FLOAT, GL_FALSE, 0, DATA);
	p->set_attribute("a_color", numbers({0.5, 0.25, 1, 1}));
	EXPECT_FALSE(enabled(color)) << "a constant vec4 disables the array";
	EXPECT_EQ(current(color), (std::vector<float>{0.5f, 0.25f, 1, 1}));
	p->vertex_attrib_array(uv, 2, GL_FLOAT, GL_FALSE, 0, DATA);
	p->set_attribute("a_uv", numbers({3, 4}));
	EXPECT_TRUE(enabled(uv)) << "a vec2 constant leaves the array on";
	EXPECT_EQ(p->get_attribute_value("a_uv"), numbers({3, 4}));
	p->set_attribute("a_uv", variant(decimal(0.5)));
	EXPECT_EQ(current(uv)[0], 0.5f) << "a plain number is a one-component constant";

	// A typed array is GL's data until the arrays are disabled.
	game_logic::float_array_callable_ptr floats(new game_logic::float_array_callable(std::vector<float>(6, 0.5f), 2));
	// Giving the attribute a typed array enables the array and points GL at the callable's own
	// floats.
	p->set_attribute("a_uv", variant(floats.get()));
	EXPECT_TRUE(enabled(uv));
	// The three shares are the local pointer, the enabled array and the stored last value.
	// Disabling the arrays drops one, which leaves 2.
	EXPECT_EQ(floats->refcount(), 3) << "held while enabled, and as the last value";
	GLvoid *pointer = nullptr;
	glGetVertexAttribPointerv(uv, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
	// GL reads directly from the callable's vector, which is why the callable must stay alive
	// while the array is enabled.
	EXPECT_EQ(pointer, floats->values().data());
	// Six floats at two per vertex make three vertices, the most a draw may read from this array.
	EXPECT_EQ(gles2::known_vertex_limit(), 3);
	p->disable_vertex_attrib_arrays();
	EXPECT_FALSE(enabled(uv));
	EXPECT_EQ(floats->refcount(), 2) << "released with the array";
	EXPECT_TRUE(p->enabled_attribute_arrays().empty());

	// A program can be wrapped in a variant like an array can, but it holds no vertex data, so it
	// is refused by type.
	EXPECT_EQ(run([&] { p->set_attribute("a_uv", variant(p.get())); }).failure,
	          "Couldn't convert to float_array or short_array type: a_uv\n");
	EXPECT_EQ(run([&] {
		          p->set_attribute("a_uv", numbers({1, 2, 3, 4, 5}));
	          }).failure,
	          "Unrecognised attribute type: 6 : a_uv : 1,5\n");
	// The text after "prog: " is not pinned, so the check is that the message starts with this, at
	// position 0.
	EXPECT_EQ(run([&] { p->set_attribute("a_nothing", variant(1)); })
	              .failure.find("No attribute found with name: "
	                            "a_nothing, prog: "),
	          0u);
	// Five floats at five per vertex form one whole vertex, so the component count is the only
	// thing wrong. GL accepts 1 to 4.
	game_logic::float_array_callable_ptr wide(new game_logic::float_array_callable(std::vector<float>(5, 0.0f), 5));
	EXPECT_NE(run([&] { p->set_attribute("a_uv", variant(wide.get())); }).failure.find("1 to 4 values per vertex"),
	          std::string::npos);

	// An integer vertex input needs GLSL 1.30, hence the version line that the other shaders do
	// without.
	const program_ptr ints = make_program("ints",
	                                      "#version 130\nin int a_int;\nvoid main()\n{\n\tgl_Position = "
	                                      "vec4(float(a_int));\n}\n",
	                                      WHITE_FRAGMENT);
	// A non-float attribute is refused with a log entry only, and the value is not stored. This
	// differs from uniforms, whose refused values are kept.
	const outcome refused = run([&] { ints->set_attribute("a_int", numbers({1, 2})); });
	EXPECT_NE(refused.log.find("Attribute type must be float not: 5124"), std::string::npos) << refused.log;
	EXPECT_TRUE(ints->get_attribute_value("a_int").is_null());
}

TEST_F(ShadersGl, ScriptFace)
{
	const program_ptr p = make_program("face", PLAIN_VERTEX, WHITE_FRAGMENT);
	// Scripts can neither read nor change the name: the read gives null and the write below has no
	// effect.
	EXPECT_TRUE(p->get_value("name").is_null());
	p->set_value("name", variant("other"));
	EXPECT_EQ(p->name(), "face");
	// No attribute mapping has been set, so "attributes" is absent here; it appears for the
	// registered program further down.
	EXPECT_EQ(p->write().get_keys(), json::parse(R"(["fragment", "program", "vertex"])"));
	EXPECT_EQ(p->write()["vertex"], variant("face_vs"));

	// A list of a command, null and a list of two commands: three commands in order.
	const game_logic::formula_ptr f = p->create_formula(variant(
	    "[blend_mode('zero', 'one'), null, [blend_mode('one', 'zero'), blend_mode('src_alpha', 'dst_alpha')]]"));
	// Each blend_mode overwrites the one before, so GL ends with the last pair. If null or the
	// nested list stopped the walk, an earlier pair would be left.
	EXPECT_TRUE(p->execute_command(f->execute(*p)));
	GLint source = 0, destination = 0;
	glGetIntegerv(GL_BLEND_SRC, &source);
	glGetIntegerv(GL_BLEND_DST, &destination);
	EXPECT_EQ(source, GL_SRC_ALPHA);
	EXPECT_EQ(destination, GL_DST_ALPHA);
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
	// A plain number is not a command, yet execute_command still returns true for it.
	EXPECT_TRUE(p->execute_command(variant(5)));

	// The registry: re-adding relinks in place; a null mapping keeps the old one.
	program::add_program("registered", make_shader(gles2::VERTEX_SHADER, "v", PLAIN_VERTEX),
	                     make_shader(gles2::FRAGMENT_SHADER, "f", WHITE_FRAGMENT),
	                     json::parse("{vertex: 'a_position'}"));
	const program_ptr registered = program::find_program("registered");
	// Relinking creates a new GL object inside the same program, so pointers held by callers stay
	// valid while a remembered GL number goes stale.
	const unsigned old_object = registered->get();
	program::add_program("registered", make_shader(gles2::VERTEX_SHADER, "v2", PLAIN_VERTEX),
	                     make_shader(gles2::FRAGMENT_SHADER, "f2", WHITE_FRAGMENT), variant());
	EXPECT_EQ(program::find_program("registered"), registered);
	EXPECT_NE(registered->get(), old_object);
	EXPECT_EQ(registered->write()["vertex"], variant("v2"));
	EXPECT_EQ(registered->attribute_mapping(), json::parse("{vertex: 'a_position'}"));
	EXPECT_EQ(registered->write()["attributes"], json::parse("{vertex: 'a_position'}"));
	EXPECT_EQ(run([] { program::find_program("nowhere"); }).failure, "Shader program \"nowhere\" not found.\n");

	// The mapping is looked up first, so the call fails on the missing 'vertex' entry before the
	// null pointer matters.
	EXPECT_EQ(run([&] { p->vertex_array(2, GL_FLOAT, GL_FALSE, 0, nullptr); }).failure,
	          "No attribute mapping found for: 'vertex', program: face\n");
	// A mapping value must be an attribute name. The number is accepted when stored and fails only
	// when texture_array uses it.
	p->set_fixed_attributes(json::parse("{texcoord: 5}"));
	EXPECT_EQ(run([&] { p->texture_array(2, GL_FLOAT, GL_FALSE, 0, nullptr); }).failure,
	          "Expected texcoord attribute to be string.\n");

	gles2::set_shader_error("");
	EXPECT_EQ(gles2::get_shader_error(), "UNKNOWN SHADER ERROR");
	EXPECT_EQ(gles2::get_shader_error(), "");
}

// Draws a full-window quad through a script's draw formula and reads the
// middle pixel; the vertex array holds four vertices.
TEST_F(ShadersGl, ScriptFunctions)
{
	// The vertex shader passes positions through unchanged and the fragment shader writes white,
	// so a covered pixel reads back as white.
	const program_ptr p = make_program("script", PLAIN_VERTEX, WHITE_FRAGMENT);
	glUseProgram(p->get());
	// Four vertices of two floats, at the corners of clip space, so a filled quad covers the
	// window.
	game_logic::float_array_callable_ptr quad(
	    new game_logic::float_array_callable(std::vector<float>{-1, -1, 1, -1, 1, 1, -1, 1}, 2));
	p->set_attribute("a_position", variant(quad.get()));
	// Clears to black, runs one formula's command and reports the middle pixel, or the failure
	// text if one was raised. "black" stands for every colour other than pure white.
	auto draw = [&](const std::string &text) {
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		const outcome o = run([&] { p->execute_command(p->create_formula(variant(text))->execute(*p)); });
		const std::vector<uint32_t> screen = gl_window::read_screen();
		// Pixels are stored row by row, so the index is x plus y times the width.
		const uint32_t middle = screen[gl_window::WIDTH / 2 + gl_window::HEIGHT / 2 * gl_window::WIDTH];
		return o.failure == "(no failure)" ? (middle == 0xffffffff ? "white" : "black") : o.failure;
	};
	// Blending left on by an earlier test would mix the white output with the black background and
	// could change the pixel read back.
	glDisable(GL_BLEND);
	EXPECT_EQ(draw("draw_arrays('triangle_fan', 0, 4)"), "white");
	// The first vertex, 0.9, is cut to 0. Rounded to 1, the draw would need vertices 1 to 4 and
	// fail.
	EXPECT_EQ(draw("draw_arrays(6, 0.9, 4)"), "white") << "mode 6, first 0";
	// Points touch only the corners, which shows that the middle turns white through filling
	// alone.
	EXPECT_EQ(draw("draw_arrays('points', 0, 4)"), "black");
	// Two triangles that share the diagonal from vertex 0 to vertex 2 cover the same quad.
	EXPECT_EQ(draw("draw_elements('triangles', [0, 1, 2, 2, 3, 0])"), "white");
	// Indices are reduced to 16 bits, and 65536 modulo 65536 is 0, so these are the same two
	// triangles. The range check has to look at the reduced index.
	EXPECT_EQ(draw("draw_elements('triangles', [65536, 1, 2, 2, 3, 65536])"), "white") << "65536 is index 0";
	EXPECT_EQ(draw("draw_arrays('line_strip', 0, 2)"), "Unexpected mode type: line_strip\n");
	EXPECT_EQ(draw("draw_arrays(null, 0, 2)"), "Unexpected type for mode argument: 0\n");
	// Never past the end of the arrays.
	EXPECT_EQ(draw("draw_arrays('triangle_fan', 1, 4)"),
	          "draw_arrays reads vertex 4 but the attribute arrays hold 4 vertices\n");
	// Four vertices are numbered 0 to 3. The draw before this asks for 1 to 4 and this list names
	// 4 itself, so both are one past the end.
	EXPECT_EQ(draw("draw_elements('triangles', [0, 1, 4])"),
	          "draw_elements reads vertex 4 but the attribute arrays hold 4 vertices\n");
	// A script write that moves the values is followed.
	quad->set_value("floats", numbers({0, 0, -1, -1, 1, -1, 1, 1, -1, 1}));
	// This draw failed above. The list now has ten floats, five vertices, and vertices 1 to 4 are
	// the old quad. The larger list can move in memory, so GL has to be given the new address
	// before drawing.
	EXPECT_EQ(draw("draw_arrays('triangle_fan', 1, 4)"), "white");
	p->disable_vertex_attrib_arrays();

	auto state = [&](const std::string &text, GLenum query) {
		p->execute_command(p->create_formula(variant(text))->execute(*p));
		GLint value = 0;
		glGetIntegerv(query, &value);
		return value;
	};
	EXPECT_EQ(state("bind_texture(7, 2)", GL_ACTIVE_TEXTURE), GL_TEXTURE0 + 2);
	// GL reports the binding of the active texture unit, and bind_texture leaves the unit it used
	// active, so this reads unit 2.
	EXPECT_EQ(state("bind_texture(7, 2)", GL_TEXTURE_BINDING_2D), 7);
	// Without a second argument the texture goes to unit 0, whichever unit was active before.
	EXPECT_EQ(state("bind_texture(9)", GL_ACTIVE_TEXTURE), GL_TEXTURE0);
	// Names and numbers can be mixed, and a number reaches GL as given.
	EXPECT_EQ(state("blend_mode('one', 774)", GL_BLEND_DST), 774);
	EXPECT_EQ(state("blend_mode('src_alpha', 'one_minus_src_alpha')", GL_BLEND_SRC), GL_SRC_ALPHA);
	// No execute_command is called here: the factor is already checked while the formula builds
	// the command.
	EXPECT_EQ(run([&] { p->create_formula(variant("blend_mode('dst_color', 'one')"))->execute(*p); }).failure,
	          "Unrecognised blend mode (maybe needs adding): dst_color\n");
	EXPECT_EQ(run([&] { p->create_formula(variant("blend_mode(1.5, 'one')"))->execute(*p); }).failure,
	          "Expected blend mode to be a string or integer\n");
	EXPECT_EQ(p->create_formula(variant("get_mvp_matrix()"))->execute(*p), json::parse("[]"));
	// The shader functions add to the general formula functions and do not replace them.
	EXPECT_EQ(p->create_formula(variant("map([1, 2], value * 2)"))->execute(*p), json::parse("[2, 4]"));
	// The argument count is checked when the formula is created, so nothing needs to be executed.
	EXPECT_NE(run([&] {
		          p->create_formula(variant("draw_arrays('points', 0)"));
	          }).failure.find("incorrect number of arguments to function 'draw_arrays'"),
	          std::string::npos);

	const scoped_image_dir dir;
	testing::internal::CaptureStderr();
	const variant a = p->create_formula(variant("load_texture('rgb_3x2.png')"))->execute(*p);
	const variant b = p->create_formula(variant("load_texture('rgb_3x2.png')"))->execute(*p);
	testing::internal::GetCapturedStderr();
	// Each load returns its own script object, but both refer to one GL texture, as the equal ids
	// show.
	EXPECT_NE(a.as_callable(), b.as_callable());
	EXPECT_EQ(a.get_member("id"), b.get_member("id"));
	EXPECT_GT(a.get_member("id").as_int(), 0);
	EXPECT_TRUE(a.get_member("name").is_null());
}

TEST_F(ShadersGl, DefinitionDocuments)
{
	const scoped_image_dir dir;
	std::filesystem::create_directories(dir.root() + "/data/shaders");
	// The stream is a temporary, so the file is flushed and closed at the end of this statement,
	// before load_shaders reads it.
	std::ofstream(dir.root() + "/data/shaders/plain.vert") << PLAIN_VERTEX;
	const std::string document =
	    std::string(
	        R"({shaders: {vertex: {inline: "attribute vec4 a_position; void  main() { gl_Position = a_position; }",
		from_file: "shaders/plain.vert"}, fragment: {white: ")") +
	    "void main() { gl_FragColor = vec4(1.0); }" +
	    R"("}}, programs: [{name: "one", vertex: "inline", fragment: "white", attributes: {vertex: "a_position"}},
		{name: "two", vertex: "from_file", fragment: "white"}]})";
	const outcome loaded = run([&] { program::load_shaders(document); });
	EXPECT_EQ(loaded.failure, "(no failure)");
	const program_ptr one = program::find_program("one"), two = program::find_program("two");
	// The log line contains the GL object number, which varies between runs, so the expected text
	// is built from the program.
	EXPECT_NE(loaded.log.find("Loaded shader program: \"one\"(" + std::to_string(one->get()) +
	                          ") from file. (inline, white)."),
	          std::string::npos)
	    << loaded.log;
	EXPECT_EQ(two->write()["vertex"], variant("from_file"));
	EXPECT_GE(two->get_attribute("a_position"), 0) << "read from data/shaders/plain.vert";

	// Loading again relinks in place; no "attributes" leaves the mapping.
	run([&] {
		program::load_shaders(
		    R"({shaders: {vertex: {v: "attribute vec4 a_position; void main() { gl_Position = a_position; }"},
			fragment: {f: "void main() { gl_FragColor = vec4(0.5); }"}}, programs: [{name: "one", vertex: "v", fragment: "f"}]})");
	});
	EXPECT_EQ(program::find_program("one"), one);
	EXPECT_EQ(one->write()["vertex"], variant("v"));
	EXPECT_EQ(one->attribute_mapping(), json::parse("{vertex: 'a_position'}"));

	// Each row gets one step further than the last: wrong outer type, no programs, an incomplete
	// program, an unknown vertex shader, then an unknown fragment shader.
	const struct {
		const char *document;
		const char *failure;
	} bad[] = {
	    {"[]", "shaders.cfg must be a map with \"shaders\" and \"programs\" attributes.\n"},
	    {"{shaders: {}}", "shaders.cfg must be a map with \"shaders\" and \"programs\" attributes.\n"},
	    {"{shaders: {}, programs: [{name: 'x', vertex: 'v'}]}",
	     "Program's must contain \"vertex\", \"fragment\" and \"name\" attributes.\n"},
	    {"{shaders: {vertex: {}}, programs: [{name: 'x', vertex: 'v', fragment: 'f'}]}",
	     "No key \"v\" found under \"vertex\" attribute.\n"},
	    {"{shaders: {vertex: {v: 'void main() {}'}}, programs: [{name: 'x', vertex: 'v', fragment: 'f'}]}",
	     "No key \"f\" found under \"fragment\" attribute.\n"},
	};
	for(const auto &c : bad) {
		EXPECT_EQ(run([&] { program::load_shaders(c.document); }).failure, c.failure) << c.document;
	}
}

// The smallest object that can serve as a parent. It answers null to every name, because the tests
// only compare its address.
class parent_callable : public game_logic::formula_callable
{
public:
	variant get_value(const std::string &) const override { return variant(); }
};

TEST_F(ShadersGl, ShaderPrograms)
{
	// Documents refer to a program by its registered name, so this must come before any
	// shader_program is built.
	program::add_program("scripted", make_shader(gles2::VERTEX_SHADER, "v", PLAIN_VERTEX),
	                     make_shader(gles2::FRAGMENT_SHADER, "f", WHITE_FRAGMENT), variant());
	// The lists under create and draw hold names, and each name is a key in the same document
	// whose text is the formula. The trace string records the order in which the create formulas
	// run.
	const variant document = json::parse(R"doc({program: "scripted", zorder: 2.9,
		create: ["a", "b"], a: "set(vars.trace, vars.trace + 'a')", b: "set(vars.trace, vars.trace + 'b')",
		draw: ["d"], d: "add(vars.draws, 1)", vars: {trace: "", draws: 0}})doc");
	// Parents are shared objects: reading "parent" takes a share.
	const boost::intrusive_ptr<parent_callable> parent_ptr(new parent_callable);
	parent_callable &parent = *parent_ptr;
	GLint before = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &before);
	// Construction with a parent already runs the create formulas, so trace is "ab" before any
	// explicit init.
	const gles2::shader_program_ptr sp(new shader_program(document, &parent));
	GLint after = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &after);
	EXPECT_EQ(after, before) << "init restores the current program";
	// This refers to the live variables and is no snapshot; the checks further down see later
	// changes through it.
	const variant vars = sp->get_value("vars");
	EXPECT_EQ(vars.get_member("trace"), variant("ab"));
	EXPECT_EQ(sp->zorder(), 2);
	sp->init(&parent);
	EXPECT_EQ(vars.get_member("trace"), variant("abab")) << "create formulas run again";
	sp->prepare_draw();
	sp->prepare_draw();
	EXPECT_EQ(vars.get_member("draws"), variant(2));
	// Unlike init, prepare_draw does not restore the previous program, so the draw that follows
	// can use this one.
	glGetIntegerv(GL_CURRENT_PROGRAM, &after);
	EXPECT_EQ(GLuint(after), sp->shader()->get()) << "the program stays current after preparing";

	EXPECT_EQ(sp->get_value("object").as_callable(), &parent);
	EXPECT_EQ(sp->get_value("parent").as_callable(), &parent);
	EXPECT_TRUE(sp->get_value("program").is_null());
	// The write is ignored: zorder keeps 2, the 2.9 of the document with its fraction dropped.
	sp->set_value("zorder", variant(7));
	EXPECT_EQ(sp->zorder(), 2);

	const variant written = sp->write();
	EXPECT_EQ(written["create"], json::parse("['a', 'b']"));
	EXPECT_EQ(written["a"], variant("set(vars.trace, vars.trace + 'a')"));
	EXPECT_EQ(written["draw"], variant("d")) << "one name stays a single string";
	EXPECT_EQ(written["zorder"], variant(2));
	EXPECT_EQ(written["vars"], json::parse("{trace: 'abab', draws: 2}"));

	// Configuring again adds to the formulas; clear drops them.
	sp->configure(json::parse(R"doc({program: "scripted", draw: "add(vars.draws, 10)"})doc"), &parent);
	sp->prepare_draw();
	// The old and the new draw formula both run on the same variables: 2 + 1 + 10 = 13.
	EXPECT_EQ(vars.get_member("draws"), variant(13));
	// The second document has no zorder, so it falls back to -1 and does not keep 2.
	EXPECT_EQ(sp->zorder(), -1);
	EXPECT_EQ(run([&] { sp->write(); }).failure, "commands and formulas not same size\n");
	sp->clear();
	EXPECT_EQ(run([&] { sp->shader(); }).failure, "null shader program\n");
	EXPECT_EQ(run([&] { sp->init(&parent); }).failure, "Configure not run, before calling init\n");

	// No parent is given, and asking for one is then a failure, not a null result.
	const shader_program bare("scripted");
	EXPECT_EQ(run([&] { bare.get_value("parent"); }).failure, "Tried to request parent, when value is null\n");
	EXPECT_FALSE(json::parse("{}").has_key("zorder"));
	// Parts that were never set are left out of the written document, except vars, which is
	// written as an empty map.
	const variant plain = shader_program(json::parse(R"({program: "scripted"})")).write();
	EXPECT_FALSE(plain.has_key("zorder"));
	EXPECT_FALSE(plain.has_key("draw"));
	EXPECT_EQ(plain["vars"], json::parse("{}"));

	const struct {
		const char *document;
		const char *failure;
	} bad[] = {
	    {"[]", "shader attribute must be a map.\n"},
	    {"{program: 'scripted', create: 5}", "create must be string or list\n"},
	    {"{program: 'scripted', draw: {}}", "draw must be string or list\n"},
	    {"{program: 'scripted', create: ['missing']}", "No attribute found with name: missing\n"},
	    {"{program: 'unknown'}", "Shader program \"unknown\" not found.\n"},
	};
	for(const auto &c : bad) {
		// The object is built inside the lambda because the constructor itself raises the failure.
		EXPECT_EQ(run([&] { shader_program sp2(json::parse(c.document)); }).failure, c.failure) << c.document;
	}
}
} // namespace
