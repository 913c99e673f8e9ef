#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/png_writer.hpp"
#include "graphics/surface_cache.hpp"
#include "ingame/loading_screen.hpp"
#include "objects/object_type_fixture.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"

namespace
{
int red(uint32_t word)
{
	return int(word & 0xff);
}
int green(uint32_t word)
{
	return int((word >> 8) & 0xff);
}

// A game folder with the loading screen's pictures: the splash images from
// fixtures of different widths (3 for "splash.jpg", 5 for the wide one) and
// a plain red 200 x 150 background. The window is put back afterwards.
class LoadingScreenGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		graphics::texture::clear_cache();
		graphics::invalidate_surface_cache();
		std::filesystem::create_directories("images/backgrounds");
		SDL_Surface *red_image = SDL_CreateRGBSurface(SDL_SWSURFACE, 200, 150, 32, 0xff, 0xff00, 0xff0000, 0xff000000);
		SDL_FillRect(red_image, nullptr, SDL_MapRGBA(red_image->format, 255, 0, 0, 255));
		EXPECT_EQ(save_png_file("images/backgrounds/loading_screen.png", red_image, 5), 0);
		SDL_FreeSurface(red_image);
	}
	void TearDown() override
	{
		gl_window::set_mode(gl_window::WIDTH, gl_window::HEIGHT);
		graphics::texture::clear_cache();
		graphics::invalidate_surface_cache();
		ObjectTypeFixture::TearDown();
	}
	void with_splashes()
	{
		images_.copy_image("rgb_3x2.png", "images/splash.jpg");
		images_.copy_image("rgba_5x3.png", "images/splash-wide.jpg");
	}
	static uint32_t at(const std::vector<uint32_t> &screen, int x, int y)
	{
		return screen[size_t(x + y * preferences::actual_screen_width())];
	}
};

TEST_F(LoadingScreenGl, SplashByDrawingSpaceShape)
{
	with_splashes();
	struct row {
		int w, h, splash_width;
	};
	for(const row &r : {row{800, 600, 3}, row{1024, 600, 5}, row{1280, 720, 5}}) {
		SCOPED_TRACE(r.w);
		ASSERT_TRUE(gl_window::set_mode(r.w, r.h));
		const loading_screen screen;
		EXPECT_EQ(screen.splash().width(), r.splash_width);
		EXPECT_EQ(screen.background().width(), 200);
	}
}

TEST_F(LoadingScreenGl, MissingPicturesAreNoError)
{
	with_splashes();
	std::remove("images/backgrounds/loading_screen.png");
	const loading_screen no_background;
	EXPECT_FALSE(no_background.background().valid());
	EXPECT_FALSE(no_background.splash().valid());
}

// With 10 items and 5 done the white bar covers half the grey groove; with no
// items it is empty.
TEST_F(LoadingScreenGl, ProgressBar)
{
	struct row {
		int items, done, white_to;
	};
	for(const row &r : {row{10, 5, 50}, row{0, 3, 0}, row{4, 4, 100}}) {
		SCOPED_TRACE(r.items);
		loading_screen screen(r.items);
		for(int i = 0; i != r.done; ++i) {
			screen.increment_status();
		}
		gl_window::clear_frame();
		screen.draw_internal("");
		const std::vector<uint32_t> pixels = gl_window::read_screen();
		const int cx = gl_window::WIDTH / 2, cy = gl_window::HEIGHT / 2;
		for(int x = 0; x != 100; ++x) {
			const uint32_t word = at(pixels, cx - 50 + x, cy);
			GTEST_ASSERT_EQ(green(word), x < r.white_to ? 255 : 96) << x;
		}
	}
}

// The 200 x 150 background at double size: 400 x 300 at (200, 150) of an
// 800 x 600 drawing space, and from (-40, 0) on 320 x 200.
TEST_F(LoadingScreenGl, BackgroundAtDoubleSize)
{
	struct row {
		int w, h, left, top;
	};
	for(const row &r : {row{800, 600, 200, 150}, row{320, 200, -40, 0}}) {
		SCOPED_TRACE(r.w);
		ASSERT_TRUE(gl_window::set_mode(r.w, r.h));
		// The new drawable takes effect with the next swap.
		SDL_GL_SwapBuffers();
		loading_screen screen(10);
		gl_window::clear_frame();
		screen.draw_internal("");
		const std::vector<uint32_t> pixels = gl_window::read_screen();
		const int right = r.left + 400, bottom = r.top + 300;
		EXPECT_EQ(red(at(pixels, std::max(0, r.left) + 1, r.top + 1)), 255);
		EXPECT_EQ(red(at(pixels, std::min(r.w, right) - 1, std::min(r.h, bottom) - 1)), 255);
		if(r.left > 0) {
			EXPECT_EQ(red(at(pixels, r.left - 1, r.top + 1)), 0);
			EXPECT_EQ(red(at(pixels, right, r.top + 1)), 0);
			EXPECT_EQ(red(at(pixels, r.left + 1, r.top - 1)), 0);
		}
	}
}

TEST_F(LoadingScreenGl, PreloadsTheListedItems)
{
	type_file("data/objects/box.cfg", "box");
	loading_screen screen(3);
	testing::internal::CaptureStderr();
	screen.load(json::parse("{preload: [{message: 'a box', type: 'object', name: 'box'}, "
	                        "{message: 'a sheet', type: 'texture', name: 'frames/sheet.png'}, "
	                        "{message: 'a tune', type: 'music', name: 'none'}]}"));
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(screen.status(), 3);
	// In the caches now: gone from disk, both still load.
	std::remove("data/objects/box.cfg");
	std::remove("images/frames/sheet.png");
	EXPECT_TRUE(custom_object_type::get("box"));
	EXPECT_TRUE(graphics::texture::get("frames/sheet.png").valid());

	for(const char *doc : {"{}", "{preload: null}"}) {
		loading_screen none(1);
		none.load(json::parse(doc));
		EXPECT_EQ(none.status(), 0);
	}
	loading_screen bad(1);
	const assert_recover_scope recover;
	testing::internal::CaptureStderr();
	EXPECT_THROW(bad.load(json::parse("{preload: [{type: 'object', name: 'box'}]}")), validation_failure_exception);
	testing::internal::GetCapturedStderr();
}

// A quick load draws nothing; a slow one shows from SHOW_AFTER_MS on and
// then keeps showing; a splash shows at once.
TEST_F(LoadingScreenGl, DrawWaitsUntilTheLoadIsSlow)
{
	loading_screen quick(2);
	quick.draw("a");
	quick.draw_and_increment("b");
	EXPECT_EQ(quick.frames(), 0);
	EXPECT_EQ(quick.status(), 1);
	quick.draw_now("c");
	quick.draw("d");
	EXPECT_EQ(quick.frames(), 2);

	loading_screen slow(2);
	SDL_Delay(loading_screen::SHOW_AFTER_MS + 10);
	slow.draw("a");
	EXPECT_EQ(slow.frames(), 1);

	with_splashes();
	loading_screen splash(2);
	splash.draw("a");
	EXPECT_EQ(splash.frames(), 1);
}

// A splash stays up until 3 s after construction, a frame each 20 ms.
TEST_F(LoadingScreenGl, FinishLoadingHoldsTheSplash)
{
	{
		loading_screen screen(1);
		const Uint32 start = SDL_GetTicks();
		screen.finish_loading();
		EXPECT_LT(SDL_GetTicks() - start, 100u);
		EXPECT_EQ(screen.status(), 0);
	}
	with_splashes();
	const Uint32 made = SDL_GetTicks();
	loading_screen screen(1);
	SDL_Delay(1000);
	screen.finish_loading();
	EXPECT_GE(SDL_GetTicks() - made, 3000u);
	EXPECT_GT(screen.status(), 40);
	EXPECT_LE(screen.status(), 101);
}
} // namespace
