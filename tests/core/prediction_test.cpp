/*
 * Opens nested prediction scopes and checks that a screen flash and an achievement have no effect
 * inside them and work again outside.
 */
#include <gtest/gtest.h>

#include "core/prediction.hpp"
#include "functions/achievements.hpp"
#include "graphics/color_utils.hpp"
#include "ingame/draw_scene.hpp"
#include "ingame/screen_effects.hpp"

// What prediction keeps quiet is checked where each effect starts: the flag
// is all those places share.
TEST(Prediction, ScopesNestAndSilenceOutsideEffects)
{
	using graphics::color_transform;
	EXPECT_FALSE(prediction::predicting());
	const int flashes = screen_flash_count();
	{
		const prediction::scope outer;
		{
			const prediction::scope inner;
			EXPECT_TRUE(prediction::predicting());
		}
		// Leaving the inner scope must not end prediction while the outer one is open.
		EXPECT_TRUE(prediction::predicting());
		screen_color_flash(color_transform(255, 0, 0, 255), color_transform(0, 0, 0, 0), 3);
		EXPECT_EQ(screen_flash_count(), flashes);
		EXPECT_FALSE(attain_achievement("predicted_only"));
	}
	EXPECT_FALSE(prediction::predicting());
	// The same id succeeds now, so the silenced attempt did not record it.
	EXPECT_TRUE(attain_achievement("predicted_only"));
	screen_color_flash(color_transform(255, 0, 0, 255), color_transform(0, 0, 0, 0), 3);
	EXPECT_EQ(screen_flash_count(), flashes + 1);
}
