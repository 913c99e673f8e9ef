#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/media_libraries.hpp"

namespace
{
using media_libraries::IMAGE_LIBRARY;
using media_libraries::SOUND_LIBRARY;

// The engine's forwarders and the libraries the tests link share one state:
// what the forwarder starts, the library itself sees.
TEST(MediaLibraries, ForwardersReachTheLibrariesThemselves)
{
	{
		const media_libraries::background_opener opener;
	}
	for(const char *library : {IMAGE_LIBRARY, SOUND_LIBRARY}) {
		EXPECT_TRUE(media_libraries::available(library)) << library;
	}
	EXPECT_FALSE(media_libraries::available("libnothing-1.0.so.0"));

	SDL_Surface *image = IMG_Load(TARNWICK_TEST_DATA "/images/rgb_3x2.png");
	GTEST_ASSERT_NE(image, nullptr);
	EXPECT_EQ(image->w, 3);
	EXPECT_EQ(image->h, 2);
	SDL_FreeSurface(image);
	EXPECT_EQ(IMG_Load(TARNWICK_TEST_DATA "/images/no_such_image.png"), nullptr);
}

// The engine's executable starts without them: they open while its window
// does.
TEST(MediaLibraries, TheEngineStartsWithoutThem)
{
	const char *binary = std::getenv("TARNWICK_BINARY");
	if(!binary) {
		GTEST_SKIP() << "TARNWICK_BINARY is not set";
	}
	// What the program loader would load, as ldd lists it.
	FILE *listing = popen(("LD_TRACE_LOADED_OBJECTS=1 '" + std::string(binary) + "'").c_str(), "r");
	GTEST_ASSERT_NE(listing, nullptr);
	std::string loaded;
	char buffer[4096];
	for(size_t n; (n = std::fread(buffer, 1, sizeof buffer, listing)) > 0;) {
		loaded.append(buffer, n);
	}
	EXPECT_EQ(pclose(listing), 0);
	EXPECT_NE(loaded.find("libSDL-1.2.so.0"), std::string::npos) << loaded;
	for(const char *library : {IMAGE_LIBRARY, SOUND_LIBRARY}) {
		EXPECT_EQ(loaded.find(library), std::string::npos) << library;
	}
}
} // namespace
