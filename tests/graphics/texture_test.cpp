/*
 * Follows pixels from an SDL surface into a GL texture and back. The first tests run without a
 * window and check the colour helpers, the conversion of surface layouts and the empty texture.
 * The GL tests open the shared window first, build textures from generated surfaces, force an
 * upload with get_id() and compare what GL stores with the source words. Names and uploads are
 * state shared by the whole process, so several tests first bring the pool of names to a known
 * level. Tests that switch a preference or the video mode switch it back before they end.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "gl_window.hpp"
#include "graphics/surface.hpp"
#include "graphics/texture.hpp"
#include "test_surfaces.hpp"

namespace
{
using graphics::surface;
using graphics::texture;
using test_surfaces::bytes_at;

// An RGBA word from its bytes in memory order.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
	// Red takes the lowest byte, so rgba(1, 2, 3, 4) is 0x04030201, which a little-endian machine
	// stores as 1, 2, 3, 4.
	return r | g << 8 | b << 16 | a << 24;
}

// A surface in any 32-bit or 24-bit layout, each pixel given as r, g, b, a.
surface make_layout(int w, int h, int bpp, uint32_t rm, uint32_t gm, uint32_t bm, uint32_t am,
                    const std::vector<std::vector<int>> &pixels)
{
	surface s(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bpp, rm, gm, bm, am));
	for(int i = 0; i != w * h; ++i) {
		const auto &p = pixels[i];
		const uint32_t v = SDL_MapRGBA(s->format, p[0], p[1], p[2], p[3]);
		// The row offset uses the pitch, not w * bytes per pixel, because SDL may pad rows; the
		// column offset is in whole pixels of 3 or 4 bytes.
		uint8_t *at = static_cast<uint8_t *>(s->pixels) + (i / w) * s->pitch + (i % w) * (bpp / 8);
		for(int byte = 0; byte != bpp / 8; ++byte) {
			// Writing byte by byte, lowest first, serves both depths. A 32-bit store would spill
			// over the next pixel of a 24-bit surface.
			at[byte] = uint8_t(v >> (8 * byte));
		}
	}
	return s;
}

TEST(Texture, MapColorTo16bpp)
{
	// Each colour channel goes to the nearest multiple of 17, the 16 levels that 4 bits can hold:
	// 8 falls to 0 and 9 rises to 17, 25 falls to 17 and 26 rises to 34. The alphas used here, 0
	// and 255, are levels already.
	EXPECT_EQ(texture::map_color_to_16bpp(rgba(0, 8, 9, 255)), rgba(0, 0, 17, 255));
	EXPECT_EQ(texture::map_color_to_16bpp(rgba(16, 25, 26, 0)), rgba(17, 17, 34, 0));
}

// Two exact colours act as keys. The first, (111, 109, 81), is cleared under both option values,
// the second, (249, 48, 61), only under option 0. A colour one step off keeps its alpha, and so
// does a kept pixel that was already translucent (17 stays 17).
TEST(Texture, ClearTransparentColors)
{
	struct row {
		std::vector<int> pixel;
		int options;
		int alpha;
	};
	const row rows[] = {
	    {{111, 109, 81, 255}, 0, 0},  {{111, 109, 81, 255}, 1, 0},   {{249, 48, 61, 255}, 0, 0},
	    {{249, 48, 61, 255}, 1, 255}, {{111, 109, 80, 255}, 0, 255}, {{249, 48, 61, 17}, 1, 17},
	};
	for(const row &r : rows) {
		// Three wide, so the last pixel of each row sits past a packed row's end
		// when the pitch is ignored.
		const surface s =
		    test_surfaces::make(3, 2, [&](int, int) { return rgba(r.pixel[0], r.pixel[1], r.pixel[2], r.pixel[3]); });
		graphics::clear_transparent_colors(s, r.options);
		EXPECT_EQ(bytes_at(s, 2, 1)[3], r.alpha) << r.pixel[0] << "," << r.pixel[1] << " options " << r.options;
	}
}

TEST(Texture, CreateTextureSurfaceConvertsEveryLayout)
{
	// All alphas are 255, since the layouts without an alpha mask cannot store one and must still
	// come out opaque.
	const std::vector<std::vector<int>> pixels = {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255},
	                                              {1, 2, 3, 255},    {4, 5, 6, 255},    {7, 8, 9, 255}};
	struct layout {
		const char *name;
		int bpp;
		uint32_t rm, gm, bm, am;
	};
	// 3 x 2 pixels: a 24-bit row takes 9 bytes, padded to a pitch of 12.
	const layout layouts[] = {
	    {"rgb24", 24, 0xff, 0xff00, 0xff0000, 0},
	    {"bgr24", 24, 0xff0000, 0xff00, 0xff, 0},
	    {"argb in memory", 32, 0xff00, 0xff0000, 0xff000000, 0xff},
	    {"bgra", 32, 0xff0000, 0xff00, 0xff, 0xff000000},
	    {"rgbx", 32, 0xff, 0xff00, 0xff0000, 0},
	    {"rgba", 32, 0xff, 0xff00, 0xff0000, 0xff000000},
	};
	for(const layout &l : layouts) {
		const surface src = make_layout(3, 2, l.bpp, l.rm, l.gm, l.bm, l.am, pixels);
		// The target is larger than the 3 x 2 source, so column 3 and rows 2 and 3 are padding,
		// which has to be transparent black.
		const surface img = graphics::create_texture_surface({src}, 4, 4);
		GTEST_ASSERT_EQ(img->w, 4);
		EXPECT_EQ(img->format->Rmask, 0xffu);
		for(int i = 0; i != 6; ++i) {
			EXPECT_EQ(bytes_at(img, i % 3, i / 3), pixels[i]) << l.name << " pixel " << i;
		}
		EXPECT_EQ(bytes_at(img, 3, 0), (std::vector<int>{0, 0, 0, 0})) << l.name;
		EXPECT_EQ(bytes_at(img, 0, 3), (std::vector<int>{0, 0, 0, 0})) << l.name;
		// The list passed in held a copy of src only for the length of the call. A count above 1
		// would mean that the result still holds on to its source.
		EXPECT_EQ(src.use_count(), 1) << l.name;
	}
}

TEST(Texture, CreateTextureSurfaceBlendsLaterSurfaces)
{
	// Pixel 0 is opaque red and pixel 1 fully clear, so one image shows both the covering by a
	// later surface and the plain copy of the first.
	const surface base =
	    test_surfaces::make(2, 1, [](int x, int) { return x ? rgba(0, 0, 0, 0) : rgba(200, 0, 0, 255); });
	const surface over = test_surfaces::make(1, 1, [](int, int) { return rgba(0, 0, 255, 255); });
	const surface img = graphics::create_texture_surface({base, over}, 2, 1);
	EXPECT_EQ(bytes_at(img, 0, 0), (std::vector<int>{0, 0, 255, 255}));
	// The first surface is copied whole, its transparent pixel included.
	EXPECT_EQ(bytes_at(img, 1, 0)[3], 0);
}

TEST(Texture, EmptyTextures)
{
	const texture empty;
	EXPECT_FALSE(empty.valid());
	EXPECT_EQ(empty.get_id(), 0u);
	EXPECT_EQ(empty.width(), 0);
	EXPECT_EQ(empty.color_at(0, 0), nullptr);
	// With no image there is no padding to scale for, so coordinates pass through unchanged.
	EXPECT_EQ(empty.translate_coord_x(0.5f), 0.5f);
}

// ---- Tests with a GL context ----

surface pattern(int w, int h)
{
	// Red follows x and green follows y, so a swapped axis or a shifted row shows up in a
	// comparison. Both wrap at 256: column 99 gives 990 & 0xff = 222.
	return test_surfaces::make(w, h, [](int x, int y) { return rgba((x * 10) & 0xff, (y * 10) & 0xff, 200, 255); });
}

std::vector<uint32_t> words_of(const surface &s)
{
	// Collects the words row by row without any pitch padding, the order in which the tests
	// compare them with read_texture.
	std::vector<uint32_t> words;
	for(int y = 0; y != s->h; ++y) {
		for(int x = 0; x != s->w; ++x) {
			words.push_back(test_surfaces::word_at(s, x, y));
		}
	}
	return words;
}

int level_width(unsigned int name)
{
	// Asks GL for the stored width, which includes padding or scaling that texture::width() does
	// not report. It leaves this texture bound.
	GLint w = 0;
	glBindTexture(GL_TEXTURE_2D, name);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
	return w;
}

TEST(TextureGl, UploadsTheImageWithColourKeysCleared)
{
	gl_window::ensure();
	const surface s = test_surfaces::make(
	    3, 2, [](int x, int y) { return x == 1 && y == 1 ? rgba(111, 109, 81, 255) : rgba(x * 50, y * 50, 7, 255); });
	const texture t(s);
	// The alpha map and color_at are read before get_id(), because the upload that get_id() starts
	// drops the pixels.
	EXPECT_TRUE(t.is_alpha(1, 1));
	EXPECT_FALSE(t.is_alpha(0, 0));
	EXPECT_TRUE(t.is_alpha(3, 0)); // outside the image
	GTEST_ASSERT_NE(t.color_at(2, 1), nullptr);
	EXPECT_EQ(t.color_at(2, 1)[0], 100);
	const unsigned int name = t.get_id();
	EXPECT_NE(name, 0u);
	EXPECT_EQ(t.color_at(2, 1), nullptr) << "pixels are dropped after upload";
	std::vector<uint32_t> expected = words_of(s);
	// Pixel (1, 1) of a 3-wide image is word 1 + 1 * 3 = 4. Only its alpha goes to 0; the colour
	// stays.
	expected[4] = rgba(111, 109, 81, 0);
	EXPECT_EQ(gl_window::read_texture(name, 3, 2), expected);
	EXPECT_EQ(t.get_id(), name);
}

TEST(TextureGl, PowerOfTwoPadding)
{
	gl_window::ensure();
	preferences::set_power_of_two_textures_only(true);
	const texture t(pattern(100, 50));
	const texture one(pattern(1, 1));
	// Turned off before either texture is uploaded, yet the stored width below is 128: the padding
	// is settled when the texture is constructed.
	preferences::set_power_of_two_textures_only(false);
	// 100 is padded to 128 and 50 to 64, and both 100 / 128 and 50 / 64 are 0.78125.
	EXPECT_EQ(t.translate_coord_x(1.0f), 0.78125f);
	EXPECT_EQ(t.translate_coord_y(1.0f), 0.78125f);
	EXPECT_EQ(t.width(), 100);
	EXPECT_EQ(level_width(t.get_id()), 128);
	EXPECT_EQ(level_width(one.get_id()), 1);
	t.set_as_current_texture();
	// get_coord_x is static and works on the current texture, so t has to be made current first:
	// 0.5 * 100 / 128 = 0.390625.
	EXPECT_EQ(texture::get_coord_x(0.5f), 0.390625f);
	// The padding is transparent black and outside the alpha map.
	const std::vector<uint32_t> image = gl_window::read_texture(t.get_id(), 128, 64);
	EXPECT_EQ(image[100], 0u);
	EXPECT_EQ(image[127 + 63 * 128], 0u);
	EXPECT_EQ(image[99 + 49 * 128], rgba(990 & 0xff, 490 & 0xff, 200, 255));

	const texture npot(pattern(100, 50));
	EXPECT_EQ(npot.translate_coord_x(1.0f), 1.0f);
	EXPECT_EQ(level_width(npot.get_id()), 100);
}

// The driver's answer on texture sizes is asked once, but only of a GL
// context: a first texture made on a worker thread, which has none, must
// not leave every later one padded to powers of two. In a fresh process, so
// that the worker's texture is the first.
TEST(TextureFirstUploadGl, AWorkersFirstTextureLeavesLaterOnesTheirSize)
{
	// The threadsafe style runs the test program anew for the child process, which is what makes
	// the worker's texture the first one there.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The child reports through its exit code, as a failed EXPECT inside it would not reach the
	// parent: 0 if the later texture is stored 3 wide, 1 if it was padded.
	EXPECT_EXIT(
	    {
		    gl_window::ensure();
		    std::thread worker([] { const texture early(pattern(3, 3)); });
		    worker.join();
		    const texture later(pattern(3, 3));
		    std::exit(level_width(later.get_id()) == 3 ? 0 : 1);
	    },
	    testing::ExitedWithCode(0), "");
}

TEST(TextureGl, CopiesShareOneName)
{
	gl_window::ensure();
	// On the heap so that the original can be destroyed while its copies live. The copies are made
	// before a name exists, so they must see a name given later through the original.
	texture *a = new texture(pattern(4, 4));
	const texture b(*a);
	texture c;
	c = *a;
	const unsigned int name = a->get_id();
	EXPECT_EQ(b.get_id(), name);
	EXPECT_EQ(c.get_id(), name);
	delete a;
	EXPECT_TRUE(b.valid());
	EXPECT_EQ(gl_window::read_texture(b.get_id(), 4, 4), words_of(pattern(4, 4)));
}

TEST(TextureGl, FreedNamesComeBackLastInFirstOut)
{
	gl_window::ensure();
	texture *first = new texture(pattern(2, 2));
	texture *second = new texture(pattern(2, 2));
	const unsigned int n1 = first->get_id(), n2 = second->get_id();
	delete first;
	delete second;
	// Names are handed out by get_id(), not by construction, so the order of the two calls below
	// decides who gets which. n2 was freed last and is taken first.
	const texture a(pattern(2, 2)), b(pattern(2, 2));
	EXPECT_EQ(a.get_id(), n2);
	EXPECT_EQ(b.get_id(), n1);
}

// Names every available name; returns the textures holding them.
std::vector<texture> drain_names()
{
	// The textures have to stay alive: a destroyed one gives its name back, and the loop would
	// never reach zero.
	std::vector<texture> held;
	while(texture::names_available() > 0) {
		held.emplace_back(pattern(1, 1));
		held.back().get_id();
	}
	return held;
}

TEST(TextureGl, NewBatchOfNamesOnlyOnTheMainThread)
{
	gl_window::ensure();
	std::vector<texture> held = drain_names();
	const texture worker_made(pattern(2, 2));
	bool thrown = false;
	std::thread worker([&] {
		// Caught inside the thread, since an exception that leaves a thread's function ends the
		// process.
		try {
			worker_made.get_id();
		} catch(const texture::worker_thread_error &) {
			thrown = true;
		}
	});
	worker.join();
	EXPECT_TRUE(thrown);
	// The main thread generates the next batch and names the same texture.
	std::set<unsigned int> names;
	for(const texture &t : held) {
		names.insert(t.get_id());
	}
	const unsigned int name = worker_made.get_id();
	EXPECT_NE(name, 0u);
	EXPECT_EQ(names.count(name), 0u);
	// The pool was empty and one name has just been taken, so a batch holds 128 names.
	EXPECT_EQ(texture::names_available(), 127);
	EXPECT_EQ(gl_window::read_texture(name, 2, 2), words_of(pattern(2, 2)));
}

TEST(TextureGl, WorkerTexturesUploadOnTheMainThread)
{
	gl_window::ensure();
	if(texture::names_available() < 4) {
		texture(pattern(1, 1)).get_id(); // a fresh batch for the workers
	}
	texture from_worker;
	unsigned int name = 0;
	std::thread worker([&] {
		from_worker = texture(pattern(5, 3));
		name = from_worker.get_id();
	});
	worker.join();
	EXPECT_NE(name, 0u);
	// The worker got a name but has no GL context, so its upload waits until the main thread makes
	// this call.
	graphics::build_textures_from_worker_threads();
	EXPECT_EQ(from_worker.get_id(), name);
	EXPECT_EQ(gl_window::read_texture(name, 5, 3), words_of(pattern(5, 3)));
	EXPECT_EQ(from_worker.color_at(0, 0), nullptr);

	std::string message;
	std::thread other([&] {
		assert_recover_scope scope;
		try {
			graphics::build_textures_from_worker_threads();
		} catch(const validation_failure_exception &e) {
			message = e.msg;
		}
	});
	other.join();
	EXPECT_NE(message.find("ASSERTION FAILED: CALLED build_textures_from_worker_threads from thread other than "
	                       "the main one"),
	          std::string::npos);
}

TEST(TextureGl, TexturesSurviveAVideoModeChange)
{
	gl_window::ensure();
	const texture t(pattern(6, 5));
	const unsigned int name = t.get_id();
	// Not uploaded when the mode changes, so its pixels must still come from its surface
	// afterwards.
	const texture never_named(pattern(3, 3));
	// set_video_mode reads every texture back and uploads it into the new context.
	GTEST_ASSERT_TRUE(gl_window::set_mode(gl_window::WIDTH + 40, gl_window::HEIGHT));
	EXPECT_EQ(t.get_id(), name);
	EXPECT_EQ(gl_window::read_texture(name, 6, 5), words_of(pattern(6, 5)));
	EXPECT_EQ(gl_window::read_texture(never_named.get_id(), 3, 3), words_of(pattern(3, 3)));
	GTEST_ASSERT_TRUE(gl_window::set_mode(gl_window::WIDTH, gl_window::HEIGHT));
}

TEST(TextureGl, SixteenBitFormats)
{
	gl_window::ensure();
	preferences::set_use_16bpp_textures(true);
	// One half-transparent pixel: 4 bits a channel.
	const texture soft(
	    test_surfaces::make(2, 1, [](int x, int) { return x ? rgba(100, 200, 30, 128) : rgba(0, 8, 9, 255); }));
	// Only opaque and clear pixels: 5-5-5-1 with balanced rounding.
	const texture hard(
	    test_surfaces::make(2, 1, [](int x, int) { return x ? rgba(250, 4, 4, 255) : rgba(0, 0, 0, 0); }));
	// Both uploads happen while the preference is on; the images are read back after it is off.
	const unsigned int soft_name = soft.get_id(), hard_name = hard.get_id();
	preferences::set_use_16bpp_textures(false);
	const std::vector<uint32_t> soft_image = gl_window::read_texture(soft_name, 2, 1);
	EXPECT_EQ(soft_image[0], texture::map_color_to_16bpp(rgba(0, 8, 9, 255)));
	EXPECT_EQ(soft_image[1], texture::map_color_to_16bpp(rgba(100, 200, 30, 128)));
	const std::vector<uint32_t> hard_image = gl_window::read_texture(hard_name, 2, 1);
	// A 5-bit step is about 8, so 4 lies halfway: green goes up to 8 and blue down to 0, while 250
	// reaches 255.
	EXPECT_EQ(hard_image[1], rgba(255, 8, 0, 255));
	EXPECT_EQ(hard_image[0] >> 24, 0u);
}

TEST(TextureGl, PrettyScalingUploadsTwiceThePixels)
{
	gl_window::ensure();
	preferences::set_use_pretty_scaling(true);
	const texture t(pattern(5, 4));
	// The upload has to run before the preference is reset. width() keeps the logical 5 while GL
	// stores 10.
	const unsigned int name = t.get_id();
	preferences::set_use_pretty_scaling(false);
	EXPECT_EQ(t.width(), 5);
	EXPECT_EQ(level_width(name), 10);
}

TEST(TextureGl, CompilingLevelsKeepsThePixels)
{
	gl_window::ensure();
	preferences::set_compiling_levels(true);
	const texture t(pattern(3, 3));
	t.get_id();
	preferences::set_compiling_levels(false);
	// Outside this mode the upload drops the pixels and color_at returns null even inside the
	// image.
	GTEST_ASSERT_NE(t.color_at(2, 1), nullptr);
	EXPECT_EQ(t.color_at(2, 1)[1], 10);
	EXPECT_EQ(t.color_at(3, 0), nullptr);
}

TEST(TextureGl, CurrentTextureBinding)
{
	gl_window::ensure();
	const texture a(pattern(2, 2)), b(pattern(2, 2));
	a.set_as_current_texture();
	GLint bound = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ(GLuint(bound), a.get_id());
	b.get_id(); // an upload binds b behind the record's back
	// a was the last texture made current, but b is bound by now. Skipping the bind because a is
	// already on record would leave b in place.
	a.set_as_current_texture();
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ(GLuint(bound), a.get_id());
}

TEST(TextureGl, WorkersBuildCopyAndDropTexturesConcurrently)
{
	gl_window::ensure();
	if(texture::names_available() < 64) {
		// Emptying the pool forces the next get_id() to generate a batch, here on the main thread,
		// as the workers may not. The drained names return when this vector goes out of scope.
		std::vector<texture> batch = drain_names();
		texture(pattern(1, 1)).get_id();
	}
	const surface shared = pattern(8, 8);
	const texture main_texture(shared);
	std::atomic<int> named{0};
	std::vector<std::thread> workers;
	for(int w = 0; w != 4; ++w) {
		workers.emplace_back([&] {
			for(int i = 0; i != 50; ++i) {
				texture t(shared);
				texture copy = t;
				const texture main_copy = main_texture;
				if(i % 10 == 0 && copy.get_id() != 0) {
					++named;
				}
			}
		});
	}
	for(int i = 0; i != 200; ++i) {
		const texture copy = main_texture;
		copy.get_id();
	}
	for(std::thread &t : workers) {
		t.join();
	}
	graphics::build_textures_from_worker_threads();
	// Each worker names a copy at i = 0, 10, 20, 30 and 40, so four workers make 20.
	EXPECT_EQ(named.load(), 20);
	// With the workers joined and the waiting uploads done, no texture or queue may still hold the
	// surface.
	EXPECT_EQ(shared.use_count(), 1);
}
} // namespace
