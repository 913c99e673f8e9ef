#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/png_writer.hpp"
#include "graphics/gl_window.hpp"
#include "support/system_tools.hpp"

namespace
{
// What an independent reader finds in the file: "IHDR", "PLTE", "tRNS",
// "ZLIB", "FILTERS" and "PIXELS" lines of tests/data/png_dump.py.
std::map<std::string, std::string> describe(const std::string &path)
{
	std::istringstream out(
	    test_support::command_output("/usr/bin/python3 " TARNWICK_TEST_DATA "/png_dump.py " + path + " 2>&1"));
	std::map<std::string, std::string> fields;
	for(std::string line; std::getline(out, line);) {
		const auto space = line.find(' ');
		fields[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
	}
	return fields;
}

std::string hex(const std::vector<unsigned char> &bytes)
{
	static const char digits[] = "0123456789abcdef";
	std::string text;
	for(unsigned char b : bytes) {
		text += digits[b >> 4];
		text += digits[b & 15];
	}
	return text;
}

typedef std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface_ptr;

surface_ptr make_surface(int w, int h, int depth, Uint32 r, Uint32 g, Uint32 b, Uint32 a)
{
	return surface_ptr(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, depth, r, g, b, a), SDL_FreeSurface);
}

// Fills every pixel with a different value, so that rows, pitch and channel
// order all show.
void fill_pattern(SDL_Surface *s)
{
	for(int y = 0; y != s->h; ++y) {
		for(int x = 0; x != s->w; ++x) {
			auto *p = static_cast<Uint8 *>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
			const Uint32 value = 0x9E3779B9u * (y * s->w + x + 1);
			std::memcpy(p, &value, s->format->BytesPerPixel);
		}
	}
}

// The R, G, B (, A) bytes SDL itself reads from the surface's pixels.
std::string expected_bytes(SDL_Surface *s, bool alpha)
{
	std::vector<unsigned char> bytes;
	for(int y = 0; y != s->h; ++y) {
		for(int x = 0; x != s->w; ++x) {
			auto *p = static_cast<Uint8 *>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
			Uint32 pixel = 0;
			std::memcpy(&pixel, p, s->format->BytesPerPixel);
			Uint8 r, g, b, a;
			SDL_GetRGBA(pixel, s->format, &r, &g, &b, &a);
			bytes.insert(bytes.end(), {r, g, b});
			if(alpha) {
				bytes.push_back(a);
			}
		}
	}
	return hex(bytes);
}

class PngWriter : public testing::Test
{
protected:
	void SetUp() override
	{
		path_ = testing::TempDir() + "tarnwick_png_" + std::to_string(getpid()) + "_" +
		        testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
	}
	void TearDown() override { std::remove(path_.c_str()); }
	std::string path_;
};

struct layout_case {
	const char *name;
	int depth;
	Uint32 r, g, b, a;
	// IHDR colour type written: 2 RGB, 6 RGB with alpha.
	int color_type;
};

TEST_F(PngWriter, DirectAndConvertedLayoutsReadBackPixelExact)
{
	const layout_case cases[] = {
	    {"RGB bytes", 24, 0xFF, 0xFF00, 0xFF0000, 0, 2},
	    {"RGBA bytes", 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 6},
	    {"RGBX, no alpha mask", 32, 0xFF, 0xFF00, 0xFF0000, 0, 2},
	    {"BGR bytes", 24, 0xFF0000, 0xFF00, 0xFF, 0, 2},
	    {"ARGB 8888", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 6},
	    {"RGB 565", 16, 0xF800, 0x07E0, 0x001F, 0, 2},
	    {"ARGB 4444", 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 6},
	};
	for(const layout_case &c : cases) {
		SCOPED_TRACE(c.name);
		// Five pixels wide: three-byte rows are padded, so the pitch shows.
		auto s = make_surface(5, 3, c.depth, c.r, c.g, c.b, c.a);
		fill_pattern(s.get());
		GTEST_ASSERT_EQ(save_png_file(path_, s.get(), 5), 0);
		const auto png = describe(path_);
		EXPECT_EQ(png.at("IHDR"), "5 3 8 " + std::to_string(c.color_type));
		const bool alpha = c.color_type == 6;
		EXPECT_EQ(png.at("PIXELS"), std::string(alpha ? "RGBA " : "RGB ") + expected_bytes(s.get(), alpha));
	}
}

TEST_F(PngWriter, NarrowChannelsWidenToTheFullByteRange)
{
	for(const auto &c : {layout_case{"RGB 565", 16, 0xF800, 0x07E0, 0x001F, 0, 2},
	                     layout_case{"ARGB 4444", 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 6}}) {
		SCOPED_TRACE(c.name);
		auto s = make_surface(2, 1, c.depth, c.r, c.g, c.b, c.a);
		static_cast<Uint16 *>(s->pixels)[0] = 0xFFFF;
		static_cast<Uint16 *>(s->pixels)[1] = 0;
		GTEST_ASSERT_EQ(save_png_file(path_, s.get(), 5), 0);
		EXPECT_EQ(describe(path_).at("PIXELS"), c.a ? "RGBA ffffffff00000000" : "RGB ffffff000000");
	}
}

TEST_F(PngWriter, ConversionKeepsTheSurfacesAlphaSettingsAndKeyedPixels)
{
	auto s = make_surface(4, 2, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
	fill_pattern(s.get());
	SDL_SetAlpha(s.get(), SDL_SRCALPHA, 128);
	SDL_SetColorKey(s.get(), SDL_SRCCOLORKEY, *static_cast<Uint16 *>(s->pixels));
	const Uint32 flags = s->flags;
	GTEST_ASSERT_EQ(save_png_file(path_, s.get(), -1), 0);
	EXPECT_EQ(s->flags & (SDL_SRCALPHA | SDL_SRCCOLORKEY), flags & (SDL_SRCALPHA | SDL_SRCCOLORKEY));
	EXPECT_EQ(s->format->alpha, 128);
	EXPECT_EQ(s->format->colorkey, *static_cast<Uint16 *>(s->pixels));
	// Neither blended nor dropped by the key: the pixels as they are.
	EXPECT_EQ(describe(path_).at("PIXELS"), "RGBA " + expected_bytes(s.get(), true));
}

TEST_F(PngWriter, PaletteSurfaceWithColourKeyGetsTransparency)
{
	auto s = make_surface(3, 2, 8, 0, 0, 0, 0);
	SDL_Color colors[4] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {255, 0, 255, 0}};
	SDL_SetColors(s.get(), colors, 0, 4);
	s->format->palette->ncolors = 4;
	const Uint8 indices[2][3] = {{0, 1, 2}, {3, 2, 1}};
	for(int y = 0; y != 2; ++y) {
		std::memcpy(static_cast<Uint8 *>(s->pixels) + y * s->pitch, indices[y], 3);
	}
	SDL_SetColorKey(s.get(), SDL_SRCCOLORKEY, 3);
	GTEST_ASSERT_EQ(save_png_file(path_, s.get(), 5), 0);
	const auto png = describe(path_);
	EXPECT_EQ(png.at("IHDR"), "3 2 8 3");
	EXPECT_EQ(png.at("PLTE"), "0a141e28323c46505aff00ff");
	EXPECT_EQ(png.at("tRNS"), "ffffff00");
	EXPECT_EQ(png.at("PIXELS"), "P 000102030201");
}

TEST_F(PngWriter, CompressionLevels)
{
	struct level_case {
		int level;
		// zlib's FLEVEL and the first block's type (0 stored, 1 fixed, 2 dynamic).
		std::string zlib;
	};
	const level_case cases[] = {{12, "3"}, {9, "3"}, {-5, "2"}, {-1, "2"}, {1, "0"}, {0, "0 0"}};
	auto s = make_surface(64, 16, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
	fill_pattern(s.get());
	for(const level_case &c : cases) {
		SCOPED_TRACE(c.level);
		GTEST_ASSERT_EQ(save_png_file(path_, s.get(), c.level), 0);
		const auto png = describe(path_);
		EXPECT_EQ(png.at("ZLIB").substr(0, c.zlib.size()), c.zlib);
		if(c.level == 0) {
			EXPECT_EQ(png.at("FILTERS"), "0");
		}
		EXPECT_EQ(png.at("PIXELS"), "RGBA " + expected_bytes(s.get(), true));
	}
}

TEST_F(PngWriter, FailuresReturnMinusOneAndKeepTheEarlierFile)
{
	auto good = make_surface(2, 2, 24, 0xFF, 0xFF00, 0xFF0000, 0);
	fill_pattern(good.get());
	EXPECT_EQ(save_png(nullptr, good.get(), 5), -1);
	EXPECT_EQ(save_png_file(path_, nullptr, 5), -1);
	EXPECT_EQ(save_png_file(testing::TempDir() + "no_such_dir/x.png", good.get(), 5), -1);

	// A stream that fills up mid-image.
	std::vector<char> small(60);
	SDL_RWops *full = SDL_RWFromMem(small.data(), static_cast<int>(small.size()));
	EXPECT_EQ(save_png(full, good.get(), 5), -1);
	EXPECT_STREQ(SDL_GetError(), "Unknown error writing PNG");
	SDL_RWclose(full);

	GTEST_ASSERT_EQ(save_png_file(path_, good.get(), 5), 0);
	auto empty = make_surface(2, 0, 24, 0xFF, 0xFF00, 0xFF0000, 0);
	GTEST_ASSERT_TRUE(empty != nullptr);
	EXPECT_EQ(save_png_file(path_, empty.get(), 5), -1);
	EXPECT_EQ(describe(path_).at("IHDR"), "2 2 8 2");
	EXPECT_FALSE(std::ifstream(path_ + ".tmp").good());
}

// Runs under its own Xvfb (suites named ...Gl).
class ScreenshotGl : public PngWriter
{
protected:
	static constexpr int W = 802, H = 601;
	void SetUp() override
	{
		PngWriter::SetUp();
		// Every test in a window of this size, whatever window the tests
		// before it left, with the stencil buffer of every test window (a
		// window opened first without one leaves later windows of the
		// process without one).
		gl_window::ensure();
		GTEST_ASSERT_TRUE(gl_window::set_mode(W, H));
	}
	// The scissor box is this suite's: later tests in the process draw
	// unclipped.
	void TearDown() override
	{
		glDisable(GL_SCISSOR_TEST);
		PngWriter::TearDown();
	}

	static void fill(int x, int y, int w, int h, float r, float g, float b)
	{
		// GL counts rows from the bottom; these rectangles count from the top.
		glScissor(x, H - y - h, w, h);
		glClearColor(r, g, b, 1);
		glClear(GL_COLOR_BUFFER_BIT);
	}
};

TEST_F(ScreenshotGl, IsUprightAndMatchesWhatWasDrawn)
{
	glEnable(GL_SCISSOR_TEST);
	fill(0, 0, W, H, 0, 0, 1);
	fill(0, 0, 20, 10, 1, 0, 0);
	fill(W - 30, H - 5, 30, 5, 0, 1, 0);
	glDisable(GL_SCISSOR_TEST);
	// Code elsewhere may leave tight packing set.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	testing::internal::CaptureStderr();
	GTEST_ASSERT_EQ(save_screenshot(path_, 5), 0);
	// The file is written like every other (sys::write_file), which names the
	// directory it makes sure of.
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "get_dir(): " + path_.substr(0, path_.rfind('/')) + "\nSAVED SCREENSHOT TO " + path_ + ".\n");
	SDL_GL_SwapBuffers();

	const auto png = describe(path_);
	EXPECT_EQ(png.at("IHDR"), "802 601 8 2");
	const std::string pixels = png.at("PIXELS").substr(4);
	GTEST_ASSERT_EQ(pixels.size(), std::size_t(W) * H * 6);
	const auto at = [&](int x, int y) { return pixels.substr((std::size_t(y) * W + x) * 6, 6); };
	EXPECT_EQ(at(0, 0), "ff0000");
	EXPECT_EQ(at(19, 9), "ff0000");
	EXPECT_EQ(at(20, 9), "0000ff");
	EXPECT_EQ(at(19, 10), "0000ff");
	EXPECT_EQ(at(W - 1, 0), "0000ff");
	EXPECT_EQ(at(W - 30, H - 5), "00ff00");
	EXPECT_EQ(at(W - 31, H - 5), "0000ff");
	EXPECT_EQ(at(W - 1, H - 1), "00ff00");
	EXPECT_EQ(at(W - 1, H - 6), "0000ff");
	GLint alignment = 0;
	glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
	EXPECT_EQ(alignment, 1);
}

TEST_F(ScreenshotGl, MissingDirectoryFails)
{
	testing::internal::CaptureStderr();
	EXPECT_EQ(save_screenshot(testing::TempDir() + "no_such_dir/screenshot.png", 5), -1);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "FAILED TO SAVE SCREENSHOT\n");
}
} // namespace
