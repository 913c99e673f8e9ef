/*
 * Runs formulas over small surfaces and checks the resulting pixel words, then the caches above
 * them: formula results, GL textures, shaders and programs. Standard error is captured because a
 * formula pass prints a timer line, so the log tells a fresh pass from a cached result. The
 * formula cache outlives a single test, so its size is compared with a count taken earlier in the
 * same test. The GL tests call gl_window::ensure before they make any GL object.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../values/value_test_support.hpp"
#include "core/asserts.hpp"
#include "core/file_watcher.hpp"
#include "core/test_registry.hpp"
#include "gl_window.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/surface_formula.hpp"
#include "graphics/texture.hpp"
#include "image_dir.hpp"
#include "test_surfaces.hpp"
#include "testing/unit_test.hpp"

namespace
{
using graphics::surface;
using test_support::failure_of;
using value_test::failure_body;

// RGBA words: red in the lowest byte.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
	// Nothing is masked, so each part must be within 0 to 255 or it would spill into the next
	// byte. For example rgba(10, 20, 30, 40) is 0x281e140a.
	return r | g << 8 | b << 16 | a << 24;
}

// The result word of a formula applied to one pixel.
uint32_t transform(const std::string &formula, uint32_t word)
{
	const surface src = test_surfaces::make(1, 1, std::vector<uint32_t>{word});
	testing::internal::CaptureStderr();
	const surface out = graphics::get_surface_formula(src, formula);
	testing::internal::GetCapturedStderr();
	return test_surfaces::word_at(out, 0, 0);
}

TEST(SurfaceFormula, PixelResults)
{
	const uint32_t red = rgba(255, 0, 0, 255), some = rgba(10, 20, 30, 40);
	// A bare number becomes the whole word, alpha included, so "r + g * 256" gives 10 + 5120 =
	// 5130. Inside rgba an argument loses its fraction and keeps its low byte: 1.9 gives 1, 256
	// gives 0, 300 gives 44 and -1 gives 255. A true comparison counts as 1 and null as 0. x and y
	// are 0 because the surface has a single pixel.
	const struct {
		const char *formula;
		uint32_t in, out;
	} cases[] = {
	    {"0", red, 0},
	    {"rgba(b,r,g,a)", red, rgba(0, 255, 0, 255)},
	    {"rgba(blue, red, green, alpha)", some, rgba(30, 10, 20, 40)},
	    {"rgba(1.9, 0, 0, 255)", some, rgba(1, 0, 0, 255)},
	    {"rgba(256, 0, 0, 255)", some, rgba(0, 0, 0, 255)},
	    {"rgba(300, -1, 0, 255)", some, rgba(44, 255, 0, 255)},
	    {"rgba(1 = 1, null, 0, 255)", some, rgba(1, 0, 0, 255)},
	    {"2.5", some, 2},
	    {"x", some, 0},
	    {"y + 0", some, 0},
	    // Arguments past the fourth are never evaluated.
	    {"rgba(r, g, b, a, 1 / (r - r))", some, some},
	    {"r + g * 256", some, 10 + 20 * 256},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(transform(c.formula, c.in), c.out) << c.formula;
	}
}

TEST(SurfaceFormula, KeyColourIsLeftWhateverItsAlpha)
{
	// The key pixels differ in alpha alone, and near_key is one step of blue away. None of the
	// three words is 0, so a pixel changed by the formula "0" can be told from one left alone.
	const uint32_t key_opaque = rgba(111, 109, 81, 255), key_clear = rgba(111, 109, 81, 0);
	const uint32_t near_key = rgba(111, 109, 80, 255);
	const surface src = test_surfaces::make(3, 1, std::vector<uint32_t>{key_opaque, key_clear, near_key});
	testing::internal::CaptureStderr();
	const surface out = graphics::get_surface_formula(src, "0");
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(test_surfaces::word_at(out, 0, 0), key_opaque);
	EXPECT_EQ(test_surfaces::word_at(out, 1, 0), key_clear);
	EXPECT_EQ(test_surfaces::word_at(out, 2, 0), 0u);
}

TEST(SurfaceFormula, CacheBySourceObjectAndText)
{
	const surface src = test_surfaces::make(2, 2, [](int x, int y) { return rgba(x * 100, y * 100, 7, 255); });
	const std::vector<int> before = test_surfaces::bytes_at(src, 1, 1);
	const size_t entries = graphics::surface_formula_cache_size();

	testing::internal::CaptureStderr();
	EXPECT_EQ(graphics::get_surface_formula(src, "").get(), src.get());
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "an empty text makes no pass";
	EXPECT_EQ(graphics::surface_formula_cache_size(), entries);

	testing::internal::CaptureStderr();
	const surface first = graphics::get_surface_formula(src, "rgba(g,r,b,a)");
	const std::string first_log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(first_log.find("TIMER: run_formula: "), 0u);
	EXPECT_NE(first.get(), src.get());
	EXPECT_EQ(test_surfaces::bytes_at(src, 1, 1), before) << "the source is never changed";
	EXPECT_EQ(test_surfaces::bytes_at(first, 1, 0), (std::vector<int>{0, 100, 7, 255}));

	testing::internal::CaptureStderr();
	const surface again = graphics::get_surface_formula(src, "rgba(g,r,b,a)");
	// A silent log shows that the second request ran no pass and was answered from the cache.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(again.get(), first.get());

	// The same pixels in another surface object are another key.
	const surface twin = test_surfaces::make(2, 2, [](int x, int y) { return rgba(x * 100, y * 100, 7, 255); });
	testing::internal::CaptureStderr();
	const surface other = graphics::get_surface_formula(twin, "rgba(g,r,b,a)");
	EXPECT_NE(testing::internal::GetCapturedStderr(), "");
	EXPECT_NE(other.get(), first.get());
	// One entry for src and one for twin; the empty text and the repeated request added none.
	EXPECT_EQ(graphics::surface_formula_cache_size(), entries + 2);

	graphics::forget_surface_formulas(src);
	EXPECT_EQ(graphics::surface_formula_cache_size(), entries + 1);
	// first and again are the two handles left; a third would mean that the cache still held the
	// surface.
	EXPECT_EQ(first.use_count(), 2) << "only the handles here hold the dropped result";
	graphics::forget_surface_formulas(twin);
	EXPECT_EQ(graphics::surface_formula_cache_size(), entries);
}

TEST(SurfaceFormula, FailuresCacheNothing)
{
	const surface src = test_surfaces::make(2, 1, std::vector<uint32_t>{rgba(1, 2, 3, 4), rgba(5, 6, 7, 8)});
	const size_t entries = graphics::surface_formula_cache_size();
	const struct {
		const char *formula;
		const char *message;
	} cases[] = {
	    {"rgba(r, g", "ERROR WHILE PARSING FORMULA"},
	    {"rgba(r, g, b)", "incorrect number of arguments to function 'rgba'"},
	    {"'text'", "expected int but found string"},
	    {"rgba(r, g, b, [a])", "expected int but found list"},
	};
	for(const auto &c : cases) {
		testing::internal::CaptureStderr();
		const std::string failure = failure_of([&] { graphics::get_surface_formula(src, c.formula); }, "(no failure)");
		const std::string log = testing::internal::GetCapturedStderr();
		EXPECT_NE(failure, "(no failure)") << c.formula;
		EXPECT_NE(failure.find(c.message), std::string::npos) << c.formula << ": " << failure;
		EXPECT_NE(log.find("TIMER: run_formula: "), std::string::npos) << c.formula << ": the timer line is printed";
	}
	EXPECT_EQ(graphics::surface_formula_cache_size(), entries);
	EXPECT_EQ(test_surfaces::word_at(src, 0, 0), rgba(1, 2, 3, 4));
}

TEST(SurfaceFormula, RunFormulaNeedsThirtyTwoBits)
{
	// With 24 bits a pixel takes three bytes, so it cannot be read or written as one 32-bit word.
	const surface rgb(SDL_CreateRGBSurface(SDL_SWSURFACE, 3, 1, 24, 0xff, 0xff00, 0xff0000, 0));
	testing::internal::CaptureStderr();
	const std::string failure = failure_of([&] { graphics::run_formula(rgb, "0"); });
	testing::internal::GetCapturedStderr();
	EXPECT_NE(failure_body(failure).find("run_formula needs a 32-bit surface"), std::string::npos) << failure;
}

TEST(SurfaceFormula, BenchmarksRun)
{
	const scoped_image_dir dir;
	dir.copy_image("rgba_5x3.png", "images/characters/tarnwick-spritesheet1.png");
	for(const char *name : {"surface_formula", "pixel_table"}) {
		const auto it = test::get_benchmark_registry().find(name);
		GTEST_ASSERT_TRUE(it != test::get_benchmark_registry().end()) << name;
		testing::internal::CaptureStderr();
		it->second(2);
		const std::string log = testing::internal::GetCapturedStderr();
		if(std::string(name) == "surface_formula") {
			// The first and the last match differ only when the line occurs at least twice. With
			// one match or none the two positions are equal and the check fails.
			EXPECT_NE(log.find("TIMER: run_formula: "), log.rfind("TIMER: run_formula: ")) << "two passes";
		}
	}
}

// Through the texture cache: one texture per (path, formula), the plain one
// for an empty formula, and a reload drops the image's transformations.
TEST(SurfaceFormulaGl, TextureCacheByFormula)
{
	gl_window::ensure();
	const scoped_image_dir dir;
	dir.copy_image("rgba_5x3.png", "images/f.png");
	testing::internal::CaptureStderr();
	const graphics::texture plain = graphics::texture::get("f.png", 0);
	const graphics::texture empty = graphics::texture::get("f.png", std::string());
	const graphics::texture zero = graphics::texture::get("f.png", "0");
	const graphics::texture zero_again = graphics::texture::get("f.png", "0");
	const graphics::texture swapped = graphics::texture::get("f.png", "rgba(b,g,r,a)");
	const std::string log = testing::internal::GetCapturedStderr();
	// plain and empty must share one image, and the two "0" requests another one, distinct from
	// both plain and swapped.
	EXPECT_TRUE(empty.same_image(plain));
	EXPECT_TRUE(zero.same_image(zero_again));
	EXPECT_FALSE(zero.same_image(plain));
	EXPECT_FALSE(zero.same_image(swapped));
	EXPECT_NE(log.find("LOADTEXTURE: f.png -> "), std::string::npos);

	const std::vector<uint32_t> zero_pixels = gl_window::read_texture(zero.get_id(), zero.width(), zero.height());
	for(uint32_t word : zero_pixels) {
		// The formula leaves pixels in the key colour alone and clears the others. The mask drops
		// the alpha byte, so a key pixel passes with any alpha.
		EXPECT_TRUE(word == 0 || (word & 0xffffff) == rgba(111, 109, 81, 0)) << std::hex << word;
	}

	// A reload replaces the image's transformations instead of adding to them.
	graphics::texture::reload_modified_textures(); // registers the watch
	// Counted while both formulas are cached for the old image. Each entry dropped by the reload
	// must be matched by a new one for the final count to agree.
	const size_t entries = graphics::surface_formula_cache_size();
	// The new image is 4 pixels wide, unlike the old one, so the width tells when the reload has
	// happened.
	dir.copy_image("palette_4x2.png", "images/f.png");
	testing::internal::CaptureStderr();
	// The change may be reported with a delay, so the test polls. If no reload comes, the deadline
	// ends the loop and the width checks fail instead of the test hanging.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while(zero.width() != 4 && std::chrono::steady_clock::now() < deadline) {
		sys::dispatch_file_changes();
		graphics::texture::reload_modified_textures();
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(zero.width(), 4);
	EXPECT_EQ(swapped.width(), 4);
	EXPECT_EQ(graphics::surface_formula_cache_size(), entries);
}
} // namespace

namespace
{
void write_shader(const scoped_image_dir &dir, const std::string &name, const std::string &text)
{
	// Folders that already exist are no error here, so the function can be called once per file.
	// The temporary stream closes at the end of its statement, which puts the text on disk before
	// a shader is loaded.
	std::filesystem::create_directories(dir.root() + "/data/shaders");
	std::ofstream(dir.root() + "/data/shaders/" + name) << text;
}

GLint shader_type(GLuint shader)
{
	GLint type = 0;
	glGetShaderiv(shader, GL_SHADER_TYPE, &type);
	return type;
}

TEST(SurfaceFormulaGl, ProgramAndShaderCaches)
{
	gl_window::ensure();
	const scoped_image_dir dir;
	write_shader(dir, "plain.vert", "void main()\n{\n\tgl_Position = gl_Vertex;\n}\n");
	// red.frag only declares tint, so it links only together with a file that defines it.
	// tint.glsl has the same text as tint.frag and is used below in both stages.
	write_shader(dir, "red.frag", "vec4 tint();\nvoid main()\n{\n\tgl_FragColor = tint();\n}\n");
	write_shader(dir, "tint.frag", "vec4 tint()\n{\n\treturn vec4(1.0, 0.0, 0.0, 1.0);\n}\n");
	write_shader(dir, "tint.glsl", "vec4 tint()\n{\n\treturn vec4(1.0, 0.0, 0.0, 1.0);\n}\n");
	write_shader(dir, "lone.frag", "void main()\n{\n\tgl_FragColor = vec4(1.0);\n}\n");

	EXPECT_EQ(graphics::get_program({}, {}), 0u);
	const GLuint solo = graphics::get_program({}, {"lone.frag"});
	EXPECT_NE(solo, 0u);
	EXPECT_TRUE(glIsProgram(solo));

	const GLuint vf = graphics::get_program({"plain.vert"}, {"red.frag", "tint.frag"});
	EXPECT_EQ(graphics::get_program({"plain.vert"}, {"red.frag", "tint.frag"}), vf);
	// Starting at -1 keeps a query that writes nothing from passing as 0. Building programs must
	// leave none of them in use.
	GLint current = -1;
	glGetIntegerv(GL_CURRENT_PROGRAM, &current);
	EXPECT_EQ(current, 0);
	// Another order is another key, linked from the shader objects already made.
	const GLuint fv = graphics::get_program({"plain.vert"}, {"tint.frag", "red.frag"});
	EXPECT_NE(fv, vf);
	EXPECT_EQ(graphics::get_shader("red.frag", GL_FRAGMENT_SHADER),
	          graphics::get_shader("red.frag", GL_FRAGMENT_SHADER));

	// One file in both lists: one object of each type.
	EXPECT_NE(graphics::get_program({"plain.vert", "tint.glsl"}, {"red.frag", "tint.glsl"}), 0u);
	// The type has to be part of the key, because a GL shader object gets its one type when it is
	// created.
	const GLuint as_vertex = graphics::get_shader("tint.glsl", GL_VERTEX_SHADER);
	const GLuint as_fragment = graphics::get_shader("tint.glsl", GL_FRAGMENT_SHADER);
	EXPECT_NE(as_vertex, as_fragment);
	EXPECT_EQ(shader_type(as_vertex), GL_VERTEX_SHADER);
	EXPECT_EQ(shader_type(as_fragment), GL_FRAGMENT_SHADER);
}

TEST(SurfaceFormulaGl, CompileAndLinkErrors)
{
	gl_window::ensure();
	const scoped_image_dir dir;
	// This file fails to compile, on an undeclared name. needs_tint.frag does compile, since tint
	// is declared, and fails only at link time because no shader defines it.
	write_shader(dir, "broken.frag", "void main()\n{\n\tgl_FragColor = nonsense;\n}\n");
	write_shader(dir, "needs_tint.frag", "vec4 tint();\nvoid main()\n{\n\tgl_FragColor = tint();\n}\n");

	const std::string compile = failure_body(failure_of([] { graphics::get_program({}, {"broken.frag"}); }));
	EXPECT_EQ(compile.find("COMPILE ERROR IN SHADER broken.frag: "), 0u) << compile;
	EXPECT_NE(compile.find("nonsense"), std::string::npos) << "GL's log follows: " << compile;
	// The failed shader keeps its object and is not compiled again.
	EXPECT_EQ(failure_of([] { graphics::get_shader("broken.frag", GL_FRAGMENT_SHADER); }), "");

	// Both rounds must report the error: a failed program kept in the cache would make the second
	// round silent.
	for(int attempt = 0; attempt != 2; ++attempt) {
		const std::string link = failure_body(failure_of([] { graphics::get_program({}, {"needs_tint.frag"}); }));
		EXPECT_EQ(link.find("LINK ERROR IN SHADER PROGRAM: "), 0u) << "not cached, so linked again: " << link;
	}

	// A name reaching outside the shader folder is not read.
	std::ofstream(dir.root() + "/data/outside.frag") << "void main()\n{\n}\n";
	testing::internal::CaptureStderr();
	// The file does exist, so the message comes from the check of the name and not from a failed
	// read. The failure text itself is ignored.
	failure_of([] { graphics::get_shader("../outside.frag", GL_FRAGMENT_SHADER); });
	EXPECT_NE(testing::internal::GetCapturedStderr().find("SHADER FILE NAME OUTSIDE data/shaders/: ../outside.frag"),
	          std::string::npos);
}
} // namespace
