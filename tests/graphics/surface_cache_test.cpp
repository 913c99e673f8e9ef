/*
 * Tests how image keys become files, how loaded surfaces are shared, and how image formats convert
 * to RGBA. Each test works in a temporary image directory, so files can be added or replaced
 * freely. The cache belongs to the whole process, so tests that depend on its contents empty it
 * first. Use counts show who still holds a surface: the cache has one share and each caller
 * another.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <utime.h>

#include <string>
#include <thread>
#include <vector>

#include "graphics/surface_cache.hpp"
#include "graphics/texture.hpp"
#include "image_dir.hpp"
#include "test_surfaces.hpp"

namespace
{
using graphics::surface;

// The key a load fails with, and what it wrote to standard error.
struct load_failure {
	std::string key, message;
};

load_failure fail_to_load(const std::string &key)
{
	// The key stays "(loaded)" if nothing is thrown, so an unexpected success shows up as a
	// mismatch in the caller.
	load_failure result{"(loaded)", ""};
	testing::internal::CaptureStderr();
	try {
		graphics::load_surface_uncached(key);
	} catch(const graphics::load_image_error &e) {
		result.key = e.key;
	}
	result.message = testing::internal::GetCapturedStderr();
	return result;
}

TEST(SurfaceCache, KeysResolveToFiles)
{
	const scoped_image_dir dir;
	dir.copy_image("rgb_3x2.png", "user/tmp_images/shot.png");
	dir.copy_image("palette_4x2.png", "tiles/cave.png");
	struct row {
		const char *key;
		const char *file;
		int w;
	};
	// The two cave images differ in width, 4 in the working directory and 2 under images, so the
	// width shows which file was opened.
	const row rows[] = {
	    {"rgb_3x2.png", "./images/rgb_3x2.png", 3}, // through the image root
	    {"tiles/cave.png", "tiles/cave.png", 4},    // the working directory wins
	    {"images/tiles/cave.png", "images/tiles/cave.png", 2},
	};
	for(const row &r : rows) {
		std::string file;
		const surface s = graphics::load_surface_uncached(r.key, &file);
		EXPECT_EQ(file, r.file) << r.key;
		EXPECT_EQ(s->w, r.w) << r.key;
	}
	std::string file;
	const surface shot = graphics::load_surface_uncached("#shot.png", &file);
	// The double slash is part of the path the loader reports, and the comparison is exact.
	EXPECT_EQ(file, dir.root() + "/user//tmp_images/shot.png");
	EXPECT_EQ(shot->w, 3);
}

TEST(SurfaceCache, BadImagesAndKeysAreLoadErrors)
{
	const scoped_image_dir dir;
	// rgb_3x2.png is a real image, so the keys with ".." test the rule on path parts, not a file
	// that is absent.
	for(const char *key :
	    {"missing.png", "truncated.png", "not_an_image.png", "tiles", "../images/rgb_3x2.png",
	     "tiles/../../images/rgb_3x2.png", "/etc/passwd", "#../images/rgb_3x2.png", "#tiles/cave.png", "#", "#.."}) {
		const load_failure f = fail_to_load(key);
		EXPECT_EQ(f.key, key);
		EXPECT_NE(f.message.find(std::string("failed to load image '") + key + "'\n"), std::string::npos) << key;
	}
	const load_failure empty = fail_to_load("");
	EXPECT_EQ(empty.key, "");
	EXPECT_EQ(empty.message, "");
	// A name with ".." inside a part is an ordinary name.
	dir.copy_image("rgb_3x2.png", "images/a..b.png");
	EXPECT_EQ(graphics::load_surface_uncached("a..b.png")->w, 3);
}

TEST(SurfaceCache, SharedSurfacesAndRemoval)
{
	const scoped_image_dir dir;
	graphics::invalidate_surface_cache();
	// A failed load is not remembered: once the file exists, the same key loads.
	EXPECT_THROW(graphics::get_surface_from_cache("later.png"), graphics::load_image_error);
	dir.copy_image("rgb_3x2.png", "images/later.png");
	const surface a = graphics::get_surface_from_cache("later.png");
	{
		const surface b = graphics::get_surface_from_cache("later.png");
		EXPECT_EQ(a.get(), b.get());
		// The three shares are a, b and the cache's own; the count drops back to 2 when b goes out
		// of scope.
		EXPECT_EQ(a.use_count(), 3);
	}
	// The result is dropped, so only the cache holds this surface and the next call may remove it.
	graphics::get_surface_from_cache("rgba_5x3.png");
	graphics::clear_unused_surfaces();
	EXPECT_EQ(a.use_count(), 2) << "held by a caller: kept";
	const SDL_Surface *before = graphics::get_surface_from_cache("rgba_5x3.png").get();
	(void)before;
	graphics::invalidate_surface_cache();
	EXPECT_EQ(a.use_count(), 1);
	// a keeps the old surface alive, so its address cannot be reused and a different pointer
	// proves a fresh load.
	EXPECT_NE(graphics::get_surface_from_cache("later.png").get(), a.get());
}

TEST(SurfaceCache, ModifiedFilesLeaveTheCache)
{
	const scoped_image_dir dir;
	graphics::invalidate_surface_cache();
	dir.copy_image("rgb_3x2.png", "images/changing.png");
	const surface old = graphics::get_surface_from_cache("changing.png");
	// This file is not touched, so its key must be missing from the list of modified ones.
	graphics::get_surface_from_cache("rgba_5x3.png");
	std::vector<std::string> keys;
	graphics::invalidate_modified_surfaces(&keys);
	EXPECT_TRUE(keys.empty());
	dir.copy_image("rgba_5x3.png", "images/changing.png");
	// An explicit time far from the first copy's makes the change visible even if both copies are
	// made within one clock tick.
	const struct utimbuf later = {2000000000, 2000000000};
	utime((dir.root() + "/images/changing.png").c_str(), &later);
	graphics::invalidate_modified_surfaces(&keys);
	EXPECT_EQ(keys, std::vector<std::string>{"changing.png"});
	EXPECT_EQ(graphics::get_surface_from_cache("changing.png")->w, 5);
	// Dropping an entry does not affect surfaces that callers still hold.
	EXPECT_EQ(old->w, 3);
}

TEST(SurfaceCache, ThreadsShareTheCache)
{
	const scoped_image_dir dir;
	graphics::invalidate_surface_cache();
	std::vector<std::thread> threads;
	std::vector<surface> got(8);
	for(int i = 0; i != 8; ++i) {
		threads.emplace_back([&, i] {
			for(int n = 0; n != 20; ++n) {
				// Each thread writes only its own slot, so got needs no lock. The last n is 19,
				// which is odd, so every slot ends with the image 3 pixels wide.
				got[i] = graphics::get_surface_from_cache(n % 2 ? "rgb_3x2.png" : "rgba_5x3.png");
			}
		});
	}
	for(std::thread &t : threads) {
		t.join();
	}
	for(const surface &s : got) {
		EXPECT_EQ(s->w, 3);
	}
	graphics::invalidate_surface_cache();
}

TEST(SurfaceCache, EveryImageLayoutBecomesRgba)
{
	const scoped_image_dir dir;
	using bytes = std::vector<int>;
	const auto image_of = [](const char *key) {
		const surface s = graphics::load_surface_uncached(key);
		// One extra column is requested, so the first x past the image shows the transparent fill:
		// x = 3 for rgb_3x2.png.
		return graphics::create_texture_surface({s}, s->w + 1, s->h);
	};
	const surface rgb = image_of("rgb_3x2.png");
	EXPECT_EQ(test_surfaces::bytes_at(rgb, 2, 1), (bytes{90, 70, 60, 255}));
	EXPECT_EQ(test_surfaces::bytes_at(rgb, 3, 1), (bytes{0, 0, 0, 0}));
	const surface rgba = image_of("rgba_5x3.png");
	EXPECT_EQ(test_surfaces::bytes_at(rgba, 1, 0), (bytes{200, 100, 50, 128}));
	EXPECT_EQ(test_surfaces::bytes_at(rgba, 0, 0)[3], 0);
	EXPECT_EQ(test_surfaces::bytes_at(rgba, 4, 2), (bytes{170, 120, 90, 255}));
	const surface indexed = image_of("palette_4x2.png");
	EXPECT_EQ(test_surfaces::bytes_at(indexed, 0, 0)[3], 0) << "transparent palette entry";
	EXPECT_EQ(test_surfaces::bytes_at(indexed, 1, 0), (bytes{255, 0, 0, 255}));
	EXPECT_EQ(test_surfaces::bytes_at(indexed, 0, 1), (bytes{0, 0, 255, 255}));
}
} // namespace
