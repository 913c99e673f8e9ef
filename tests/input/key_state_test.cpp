#include "input/key_state.hpp"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <SDL.h>

namespace
{
// Presses keys in SDL's own key array, as the event pump would, and lets
// them go at the end.
class KeyStateTest : public ::testing::Test
{
protected:
	void SetUp() override { sdl_ = SDL_GetKeyState(&count_); }
	void TearDown() override { std::memset(sdl_, 0, count_); }
	Uint8 *sdl_ = nullptr;
	int count_ = 0;
};

TEST_F(KeyStateTest, ReadsTheLiveKeysAndADisabledStateOnlyEscape)
{
	key_state keys;
	EXPECT_FALSE(keys[SDLK_a]);
	sdl_[SDLK_a] = 1;
	sdl_[SDLK_ESCAPE] = 1;
	EXPECT_TRUE(keys[SDLK_a]);
	EXPECT_FALSE(keys[-1]);
	EXPECT_FALSE(keys[100000]);
	keys.set_enabled(false);
	EXPECT_FALSE(keys[SDLK_a]);
	EXPECT_TRUE(keys[SDLK_ESCAPE]);
}

TEST_F(KeyStateTest, AfterRequiringReleaseKeysReadUpUntilAReadFindsAllKeysUp)
{
	key_state keys;
	sdl_[SDLK_LEFT] = 1;
	keys.require_key_release();
	EXPECT_FALSE(keys[SDLK_LEFT]);
	EXPECT_FALSE(keys[SDLK_LEFT]);
	sdl_[SDLK_LEFT] = 0;
	sdl_[SDLK_SPACE] = 0;
	// This read sees every key up and ends the wait, reading false itself.
	EXPECT_FALSE(keys[SDLK_SPACE]);
	sdl_[SDLK_SPACE] = 1;
	EXPECT_TRUE(keys[SDLK_SPACE]);
}

TEST_F(KeyStateTest, KeysAreWrittenAndReadAsAList)
{
	key_state keys;
	sdl_[SDLK_SPACE] = 1;
	sdl_[SDLK_LEFT] = 1;
	std::string text;
	keys.write_keys(text);
	EXPECT_EQ(text, "32,276");
	text = "x";
	keys.write_keys(text);
	EXPECT_EQ(text, "x,32,276");

	key_state listed;
	listed.read_keys("32, 276,word,-1,600,");
	std::memset(sdl_, 0, count_);
	std::string out;
	listed.write_keys(out);
	EXPECT_EQ(out, "0,32,276");
	EXPECT_TRUE(listed[SDLK_SPACE]);
	EXPECT_FALSE(listed[SDLK_a]);
	// A copy reads its own list.
	key_state copy = listed;
	listed.read_keys("97");
	EXPECT_TRUE(copy[SDLK_SPACE]);
	EXPECT_TRUE(listed[SDLK_a]);
}
} // namespace
