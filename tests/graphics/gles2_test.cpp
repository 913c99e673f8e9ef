/*
 * Runs the shader layer against a real GL context and compares its own bookkeeping with what GL
 * reports. Each test starts from freshly initialised default shaders, with the texture shader
 * active, and ends with no GL program bound. Programs live in a registry looked up by name that
 * outlasts a test, so initialising again relinks the registered objects. The tests go from
 * registration and attribute roles through scopes, colours and matrices to a definition file, and
 * end by drawing with the four built-in programs and reading the pixels back.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../values/value_test_support.hpp"
#include "gl_window.hpp"
#include "graphics/gles2.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/texture.hpp"
#include "image_dir.hpp"
#include "values/json_parser.hpp"

namespace
{
using gles2::program;
using gles2::program_ptr;
using gles2::shader_program;
using gles2::shader_program_ptr;
using test_support::failure_of;
using value_test::failure_body;

class Gles2Gl : public testing::Test
{
protected:
	// The window comes first because compiling shaders needs a current GL context. The log of this
	// initialisation is kept for the test that checks its text.
	void SetUp() override
	{
		gl_window::ensure();
		testing::internal::CaptureStderr();
		gles2::init_default_shaders();
		init_log_ = testing::internal::GetCapturedStderr();
	}
	// Program 0 gives drawing back to the fixed pipeline, which other suites in the same process
	// may rely on.
	void TearDown() override { glUseProgram(0); }

	// Asks GL itself, so a test can tell when the layer's active shader and the program really
	// bound drift apart.
	static GLint current_program()
	{
		GLint id = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &id);
		return id;
	}

	std::string init_log_;
};

TEST_F(Gles2Gl, BuiltInPrograms)
{
	EXPECT_EQ(gles2::active_shader(), gles2::get_tex_shader());
	for(const char *name : {"simple_shader", "simple_col_shader", "tex_shader", "texcol_shader"}) {
		const program_ptr p = program::find_program(name);
		// A name that is not registered fails here too, since dynamic_cast of a null pointer gives
		// null.
		EXPECT_NE(dynamic_cast<gles2::fixed_program *>(p.get()), nullptr) << name;
	}
	EXPECT_EQ(gles2::get_simple_shader()->shader(), program::find_program("simple_shader"));
	EXPECT_EQ(gles2::get_texcol_shader()->name(), "texcol_shader");
	EXPECT_EQ(gles2::get_simple_col_shader()->shader()->attribute_mapping(),
	          json::parse("{vertex: 'a_position', color: 'a_color'}"));

	const auto *tex = static_cast<const gles2::fixed_program *>(program::find_program("tex_shader").get());
	// The expected line is built from the program's present locations. The newline straight after
	// tex_coord0 also shows that no colour location was logged.
	const std::string tex_line = "shader program: tex_shader(" + std::to_string(tex->get()) +
	                             "), vtx_coord: " + std::to_string(tex->vtx_coord()) +
	                             ", tex_coord0: " + std::to_string(tex->tex_coord0()) + "\n";
	EXPECT_NE(init_log_.find(tex_line), std::string::npos) << init_log_;
	EXPECT_NE(init_log_.find("shader program: simple_col_shader("), std::string::npos);
	EXPECT_GE(tex->vtx_coord(), 0);
	EXPECT_GE(tex->tex_coord0(), 0);
	// The texture shader maps no colour attribute, and -1 is the location of a role that was never
	// mapped.
	EXPECT_EQ(tex->col_coord(), -1);

	// Again: the same registered objects, relinked, and new shader programs.
	const program_ptr before = program::find_program("tex_shader");
	// Holding the old pointer keeps that object alive, so a new one cannot get the same address
	// and pass for it.
	const shader_program_ptr old_shader = gles2::get_tex_shader();
	testing::internal::CaptureStderr();
	gles2::init_default_shaders();
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(program::find_program("tex_shader"), before);
	EXPECT_NE(gles2::get_tex_shader(), old_shader);
	EXPECT_EQ(gles2::active_shader(), gles2::get_tex_shader());
}

TEST_F(Gles2Gl, AttributeRoles)
{
	// Both colour attributes feed the varying: a linker may drop an unused attribute, which would
	// then have no location to compare.
	const std::string vertex =
	    "attribute vec4 a_position;\nattribute vec4 a_color;\nattribute vec4 a_other;\n"
	    "varying vec4 v;\nvoid main()\n{\n\tv = a_color + a_other;\n\tgl_Position = a_position;\n}\n";
	gles2::shader vs, fs;
	vs.init(gles2::VERTEX_SHADER, "roles_vs", vertex);
	fs.init(gles2::FRAGMENT_SHADER, "roles_fs", "varying vec4 v;\nvoid main()\n{\n\tgl_FragColor = v;\n}\n");
	testing::internal::CaptureStderr();
	// Two spellings of one role in a single mapping: both locations are logged, a_color's first,
	// and the one assigned last stays.
	gles2::add_fixed_program("roles", vs, fs,
	                         json::parse("{vertex: 'a_position', color: 'a_color', colour: 'a_other'}"));
	const std::string log = testing::internal::GetCapturedStderr();
	const auto *roles = static_cast<const gles2::fixed_program *>(program::find_program("roles").get());
	EXPECT_EQ(roles->col_coord(), roles->get_attribute("a_other")) << "colour wins over color";
	EXPECT_NE(log.find(", col_coord: " + std::to_string(roles->get_attribute("a_color")) +
	                   ", col_coord: " + std::to_string(roles->get_attribute("a_other"))),
	          std::string::npos)
	    << log;

	testing::internal::CaptureStderr();
	gles2::add_fixed_program("roles", vs, fs, json::parse("{vertex: 'a_position'}"));
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(program::find_program("roles").get(), roles) << "relinked in place";
	EXPECT_EQ(roles->col_coord(), roles->get_attribute("a_other")) << "a role the mapping lacks keeps its location";

	testing::internal::CaptureStderr();
	gles2::add_fixed_program("no_colour", vs, fs, json::parse("{vertex: 'a_position'}"));
	testing::internal::GetCapturedStderr();
	const program_ptr no_colour = program::find_program("no_colour");
	static const float DATA[16] = {};
	// GL keeps an error until it is read, so an older one is cleared before the call under test.
	glGetError();
	// As an unsigned index, -1 is far above the highest attribute GL accepts, hence
	// GL_INVALID_VALUE.
	no_colour->color_array(4, GL_FLOAT, GL_FALSE, 0, DATA);
	EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE)) << "location -1 goes to GL";
	no_colour->disable_vertex_attrib_arrays();
	// Drops any error still pending, so that it does not show up in a later check.
	glGetError();

	EXPECT_NE(failure_body(failure_of([&] {
		          testing::internal::CaptureStderr();
		          // Only one stderr capture can be open at a time, so it is closed on both paths;
		          // the rethrow then hands the failure on to failure_of.
		          try {
			          gles2::add_fixed_program("bad_roles", vs, fs, json::parse("{vertex: 'a_missing'}"));
		          } catch(...) {
			          testing::internal::GetCapturedStderr();
			          throw;
		          }
		          testing::internal::GetCapturedStderr();
	          })).find("Attribute \"a_missing\" not found in list."),
	          std::string::npos);
}

TEST_F(Gles2Gl, ScopesSwitchAndRestore)
{
	const shader_program_ptr tex = gles2::get_tex_shader(), simple = gles2::get_simple_shader();
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	{
		// A null shader leaves the active one in place, and the scope then only saves and restores
		// the blend state.
		const gles2::shader_scope keep(nullptr);
		glBlendFunc(GL_ONE, GL_ONE);
		EXPECT_EQ(gles2::active_shader(), tex);
	}
	GLint source = 0;
	glGetIntegerv(GL_BLEND_SRC, &source);
	EXPECT_EQ(source, GL_SRC_ALPHA) << "blend state restored";
	EXPECT_EQ(current_program(), GLint(tex->shader()->get()));
	{
		const gles2::shader_scope outer(simple);
		EXPECT_EQ(gles2::active_shader(), simple);
		EXPECT_EQ(current_program(), GLint(simple->shader()->get()));
		// Changed inside the outer scope but before the inner one: the inner scope must bring back
		// "disabled", the outer one "enabled".
		glDisable(GL_BLEND);
		{
			// Already active: only the blend state is saved, and nothing popped.
			const gles2::shader_scope inner(simple);
		}
		EXPECT_EQ(gles2::active_shader(), simple) << "the inner scope left the outer one's entry alone";
		EXPECT_FALSE(glIsEnabled(GL_BLEND));
	}
	EXPECT_EQ(gles2::active_shader(), tex);
	EXPECT_EQ(current_program(), GLint(tex->shader()->get()));
	EXPECT_TRUE(glIsEnabled(GL_BLEND));

	// The draw formulas run on entering; a GL error they raise is reported
	// and the scope leaves nothing pushed.
	const shader_program_ptr counting(
	    new shader_program(json::parse("{program: 'simple_shader', draw: 'add(vars.draws, 1)', vars: {draws: 0}}")));
	{
		const gles2::shader_scope scope(counting);
		// The variable starts at 0, so 1 means the formula ran exactly once on entry.
		EXPECT_EQ(counting->get_value("vars").get_member("draws"), variant(1));
	}
	const shader_program_ptr failing(
	    new shader_program(json::parse("{program: 'simple_shader', draw: 'bind_texture(1, 100000)', zorder: 3}")));
	// The exception leaves the scope's constructor, so its destructor never runs: the constructor
	// itself has to undo the switch. 0x500 is GL_INVALID_ENUM.
	const std::string failure = failure_body(failure_of([&] { const gles2::shader_scope scope(failing); }));
	EXPECT_EQ(failure, "Error in shader code: simple_shader : 0x500\n");
	EXPECT_EQ(gles2::active_shader(), tex);
	EXPECT_EQ(current_program(), GLint(tex->shader()->get()));
	// The selected texture unit is global GL state, and later tests bind their textures expecting
	// unit 0.
	glActiveTexture(GL_TEXTURE0);
}

TEST_F(Gles2Gl, ColourAndMatrices)
{
	// The casts choose the byte overload, which divides by 255: 128 becomes about 0.502. The float
	// overload further down takes its values as they are.
	gles2::set_color(uint8_t(255), uint8_t(0), uint8_t(128), uint8_t(255));
	const float *c = gles2::get_color();
	EXPECT_EQ(c[0], 1.0f);
	EXPECT_EQ(c[1], 0.0f);
	EXPECT_EQ(c[2], 128 / 255.0f);
	EXPECT_EQ(gles2::get_alpha(), 1.0f);
	gles2::set_color(0.5f, 0.25f, 0.0f, 0.75f);
	EXPECT_EQ(gles2::get_alpha(), 0.75f);
	EXPECT_EQ(gles2::get_point_size(), 1.0f);

	// Both matrices are pushed, so the changes below vanish with the pops at the end.
	glMatrixMode(GL_PROJECTION);
	glPushMatrix();
	glLoadIdentity();
	glMatrixMode(GL_MODELVIEW);
	glPushMatrix();
	glLoadIdentity();
	// The two calls supply the start and end of one range, which is valid only because the
	// function returns the same buffer each time.
	const std::vector<float> identity(gles2::get_mvp_matrix(), gles2::get_mvp_matrix() + 16);
	EXPECT_EQ(identity, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
	glTranslatef(3, 0, 0);
	glMatrixMode(GL_PROJECTION);
	glScalef(2, 1, 1);
	// Projection times modelview in column-major order: element 12 is the x translation, 3 scaled
	// by 2. The opposite product would leave it at 3.
	EXPECT_EQ(gles2::get_mvp_matrix()[12], 6.0f);
	EXPECT_EQ(gles2::get_mvp_matrix()[0], 2.0f);
	// The projection matrix is still the selected one here, so it is popped first; the test ends
	// in modelview mode.
	glPopMatrix();
	glMatrixMode(GL_MODELVIEW);
	glPopMatrix();
}

TEST_F(Gles2Gl, DefinitionFileAtStartUp)
{
	// Makes the scratch folder the working directory, which is where initialisation finds
	// data/shaders.cfg by its relative path.
	const scoped_image_dir dir;
	std::filesystem::create_directories(dir.root() + "/data");
	// The stream is a temporary, closed at the end of the statement, so the file is complete
	// before it is read.
	std::ofstream(dir.root() + "/data/shaders.cfg")
	    << R"({shaders: {vertex: {v: "attribute vec4 a_position; void main() { gl_Position = a_position; }"},
		fragment: {f: "void main() { gl_FragColor = vec4(1.0); }"}}, programs: [{name: "extra", vertex: "v", fragment: "f"}]})";
	testing::internal::CaptureStderr();
	gles2::init_default_shaders();
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("Loaded shader program: \"extra\"("), std::string::npos) << log;
	// A program writes out the name of its fragment shader, not the source.
	EXPECT_EQ(program::find_program("extra")->write()["fragment"], variant("f"));
}

// Each built-in program draws into its own place on a black frame.
TEST_F(Gles2Gl, BuiltInsDrawTheFixtureImage)
{
	const scoped_image_dir dir;
	const graphics::texture image(graphics::load_surface_uncached("palette_4x2.png"));
	gl_window::clear_frame();
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	// As floats, 2 / W is 0.00625, where integers would give 0. The matrix is column-major: x
	// becomes x * 2 / W - 1 and y becomes 1 - y * 2 / H, so pixel (0, 0) lands on (-1, 1). The six
	// decimals of to_string shift these quads by far less than a pixel.
	const float W = gl_window::WIDTH, H = gl_window::HEIGHT;
	// Window pixels (top-left origin) to clip space.
	const variant pixels_to_clip = json::parse("[" + std::to_string(2 / W) + ", 0, 0, 0, 0, " + std::to_string(-2 / H) +
	                                           ", 0, 0, 0, 0, 1, 0, -1, 1, 0, 1]");
	// Corners in triangle strip order: top left, top right, bottom left, bottom right. At 16 x 8
	// pixels, each texel of the 4 x 2 image covers a 4 x 4 block.
	auto quad = [](float x, float y) { return std::vector<float>{x, y, x + 16, y, x, y + 8, x + 16, y + 8}; };
	static const float UV[8] = {0, 0, 1, 0, 0, 1, 1, 1};
	static const float GREEN[16] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
	auto draw = [&](const shader_program_ptr &shader, float x, float y, const std::function<void(program &)> &setup) {
		// The scope comes before the uniforms, since they go to the program in use. Each program
		// has its own uniforms, so the matrix is set on every draw.
		const gles2::shader_scope scope(shader);
		const program_ptr p = shader->shader();
		p->set_uniform("mvp_matrix", pixels_to_clip);
		// GL reads client arrays only at glDrawArrays, so the corners have to live until then; UV
		// and GREEN are static.
		const std::vector<float> corners = quad(x, y);
		p->vertex_array(2, GL_FLOAT, GL_FALSE, 0, corners.data());
		setup(*p);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
	};
	testing::internal::CaptureStderr();
	draw(gles2::get_simple_shader(), 40, 10, [](program &p) {
		p.set_uniform("u_color", json::parse("[0, 0, 1, 1]"));
		p.set_uniform("u_point_size", variant(1));
	});
	draw(gles2::get_simple_col_shader(), 70, 10, [](program &p) { p.color_array(4, GL_FLOAT, GL_FALSE, 0, GREEN); });
	draw(gles2::get_tex_shader(), 10, 10, [&](program &p) {
		glBindTexture(GL_TEXTURE_2D, image.get_id());
		p.set_uniform("u_color", json::parse("[1, 1, 1, 1]"));
		p.texture_array(2, GL_FLOAT, GL_FALSE, 0, UV);
	});
	draw(gles2::get_texcol_shader(), 10, 30, [&](program &p) {
		glBindTexture(GL_TEXTURE_2D, image.get_id());
		// One constant colour for all four vertices. Red times the texel keeps red texels and
		// turns green and blue ones black.
		p.set_attribute("a_color", json::parse("[1, 0, 0, 1]"));
		p.texture_array(2, GL_FLOAT, GL_FALSE, 0, UV);
	});
	testing::internal::GetCapturedStderr();
	const std::vector<uint32_t> screen = gl_window::read_screen();

	// The red byte is the lowest in the word, so opaque red is 0xff0000ff.
	const uint32_t BLACK = 0xff000000, RED = 0xff0000ff, GREEN_PIXEL = 0xff00ff00, BLUE = 0xffff0000;
	// The image: transparent, red, green, blue / blue, green, red, transparent.
	const uint32_t texels[2][4] = {{BLACK, RED, GREEN_PIXEL, BLUE}, {BLUE, GREEN_PIXEL, RED, BLACK}};
	int wrong = 0;
	// This corner holds all four quads, which end at x = 86 and y = 38, along with the black
	// around them.
	for(int y = 0; y != 50; ++y) {
		for(int x = 0; x != 100; ++x) {
			uint32_t expected = BLACK;
			if(y >= 10 && y < 18 && x >= 10 && x < 26) {
				// Pixel (17, 15) gives row 5 / 4 = 1 and column 7 / 4 = 1, the green texel of the
				// second row.
				expected = texels[(y - 10) / 4][(x - 10) / 4];
			} else if(y >= 30 && y < 38 && x >= 10 && x < 26) {
				expected = texels[(y - 30) / 4][(x - 10) / 4] == RED ? RED : BLACK;
			} else if(y >= 10 && y < 18 && x >= 40 && x < 56) {
				expected = BLUE;
			} else if(y >= 10 && y < 18 && x >= 70 && x < 86) {
				expected = GREEN_PIXEL;
			}
			const uint32_t got = screen[x + y * gl_window::WIDTH];
			// Every mismatch is counted, but only the first five are printed.
			if(got != expected && ++wrong < 6) {
				ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", not " << expected;
			}
		}
	}
	EXPECT_EQ(wrong, 0);
}
} // namespace
