/*
 * Toggles fullscreen twice and checks after each toggle that the stored preference and the SDL
 * video surface's flag agree.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "app/fullscreen.hpp"
#include "core/preferences.hpp"
#include "graphics/gl_window.hpp"

namespace
{
// Runs under its own Xvfb (suites named ...Gl).
TEST(ToggleFullscreenGl, TwoTogglesRestoreThePreference)
{
	gl_window::ensure();
	const bool before = preferences::fullscreen();
	GTEST_ASSERT_TRUE(toggle_fullscreen());
	EXPECT_NE(preferences::fullscreen(), before);
	GTEST_ASSERT_TRUE(SDL_GetVideoSurface() != nullptr);
	// Comparing with !before lets the test start in either mode: from windowed, before is false,
	// so the flag must now be set.
	EXPECT_EQ((SDL_GetVideoSurface()->flags & SDL_FULLSCREEN) != 0, !before);
	GTEST_ASSERT_TRUE(toggle_fullscreen());
	EXPECT_EQ(preferences::fullscreen(), before);
	EXPECT_EQ((SDL_GetVideoSurface()->flags & SDL_FULLSCREEN) != 0, before);
}
} // namespace
