#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/file_watcher.hpp"
#include "core/test_registry.hpp"
#include "gl_window.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/surface_palette.hpp"
#include "graphics/texture.hpp"
#include "image_dir.hpp"
#include "testing/unit_test.hpp"

namespace
{
using graphics::texture;

std::vector<uint32_t> pixels_of(const texture &t)
{
	return gl_window::read_texture(t.get_id(), t.width(), t.height());
}

TEST(TextureCacheGl, OneTexturePerRequest)
{
	gl_window::ensure();
	const scoped_image_dir dir;
	dir.copy_image("rgba_5x3.png", "images/one.png");
	dir.copy_image("palette_4x2.png", "images/four.png");
	testing::internal::CaptureStderr();
	const texture plain = texture::get("four.png", 0), again = texture::get("four.png");
	const texture keep_key = texture::get("four.png", 1);
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(plain.same_image(again));
	EXPECT_FALSE(plain.same_image(keep_key)) << "four.png ~~ 1 is its own entry";
	EXPECT_EQ(log.find("LOADTEXTURE: four.png -> "), 0u);

	const int swap = get_palette_id("swap"), odd = get_palette_id("odd");
	const texture a = texture::get_palette_mapped("four.png", swap), b = texture::get_palette_mapped("four.png", odd);
	EXPECT_FALSE(a.same_image(b));
	EXPECT_TRUE(texture::get_palette_mapped("four.png", swap).same_image(a));

	// An odd width is reported once, when the image loads.
	testing::internal::CaptureStderr();
	const texture first = texture::get("one.png");
	const texture second = texture::get("one.png");
	const std::string odd_log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(first.width(), 5);
	EXPECT_TRUE(first.same_image(second));
	EXPECT_EQ(odd_log.find("IMAGE WIDTH IS NOT AN EVEN NUMBER OF PIXELS:one.png"),
	          odd_log.rfind("IMAGE WIDTH IS NOT AN EVEN NUMBER OF PIXELS:"));
	EXPECT_NE(odd_log.find("IMAGE WIDTH IS NOT AN EVEN NUMBER OF PIXELS:one.png"), std::string::npos);

	EXPECT_THROW(texture::get("nowhere.png"), graphics::load_image_error);
	texture::clear_cache();
	const texture reloaded = texture::get("four.png");
	EXPECT_FALSE(reloaded.same_image(plain));
	EXPECT_EQ(pixels_of(reloaded), pixels_of(plain));
	EXPECT_TRUE(texture::get_palette_mapped("four.png", swap).same_image(a)) << "only the plain cache is emptied";
}

// Runs frames (file change handlers, then a reload pass) until `done` holds
// or five seconds pass.
template <typename Done> bool run_frames_until(Done done)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while(std::chrono::steady_clock::now() < deadline) {
		sys::dispatch_file_changes();
		texture::reload_modified_textures();
		if(done()) {
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return false;
}

TEST(TextureCacheGl, ChangedFilesReloadIntoEveryCopy)
{
	gl_window::ensure();
	const scoped_image_dir dir;
	dir.copy_image("rgb_3x2.png", "images/hot.png");
	const int swap = get_palette_id("swap");
	texture held = texture::get("hot.png");
	const texture mapped = texture::get_palette_mapped("hot.png", swap);
	const std::vector<uint32_t> before = pixels_of(held);
	texture::reload_modified_textures(); // registers the watch

	// A file that cannot be read keeps the old texture and is tried again.
	testing::internal::CaptureStderr();
	dir.copy_image("not_an_image.png", "images/hot.png");
	std::string log;
	EXPECT_TRUE(run_frames_until([&] {
		log += testing::internal::GetCapturedStderr();
		testing::internal::CaptureStderr();
		return log.find("failed to load image 'hot.png'") != std::string::npos;
	}));
	EXPECT_EQ(pixels_of(held), before);

	// New pixels: the copy held since before the change shows them.
	const graphics::surface fresh = graphics::load_surface_uncached("palette_4x2.png");
	dir.copy_image("palette_4x2.png", "images/hot.png");
	EXPECT_TRUE(run_frames_until([&] { return held.width() == 4; }));
	log += testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("FILE UPDATED: ./images/hot.png"), std::string::npos);
	EXPECT_NE(log.find("IMAGE UPDATED: hot.png ./images/hot.png"), std::string::npos);
	// Files of earlier tests' caches may change in the same pass (the whole
	// test program can run in one process), so the count is at least one.
	EXPECT_TRUE(std::regex_search(log, std::regex("END FILES UPDATED: [1-9]"))) << log;
	EXPECT_EQ(pixels_of(held), pixels_of(texture(fresh)));
	EXPECT_EQ(mapped.width(), 4) << "the palette entry of the file reloads too";
	EXPECT_TRUE(texture::get("hot.png").same_image(held));
}

// What loads after the plain cache is emptied is watched, also when the
// caches then hold as many entries as at the last reload pass.
TEST(TextureCacheGl, WhatLoadsAfterAClearIsWatched)
{
	gl_window::ensure();
	const scoped_image_dir dir;
	dir.copy_image("rgb_3x2.png", "images/before_clear.png");
	dir.copy_image("rgb_3x2.png", "images/after_clear.png");
	texture::clear_cache();
	texture::get("before_clear.png");
	texture::reload_modified_textures();
	texture::clear_cache();
	const texture after = texture::get("after_clear.png");
	texture::reload_modified_textures(); // registers the watch
	testing::internal::CaptureStderr();
	dir.copy_image("palette_4x2.png", "images/after_clear.png");
	EXPECT_TRUE(run_frames_until([&] { return after.width() == 4; }));
	testing::internal::GetCapturedStderr();
}

TEST(TextureCacheGl, BenchmarksRun)
{
	gl_window::ensure();
	// From the repository root, where the game's images are.
	for(const char *name : {"texture_copy_ctor", "surface_scaling", "rect_rotation"}) {
		const auto it = test::get_benchmark_registry().find(name);
		GTEST_ASSERT_TRUE(it != test::get_benchmark_registry().end()) << name;
		it->second(3);
	}
}
} // namespace
