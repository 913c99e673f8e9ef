#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/bitmap_font.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/raster.hpp"
#include "ingame/draw_scene.hpp"
#include "ingame/hud_overlay.hpp"
#include "ingame/screen_effects.hpp"
#include "level/level.hpp"
#include "level/level_speech_dialog.hpp"
#include "object_functions/gui_fixture.hpp"
#include "values/json_parser.hpp"

// A level loads the displays its document names; the overlays draw
// them in order and the top speech dialog over them.
namespace
{
struct green_dialog : level_speech_dialog {
	bool process() override { return false; }
	void draw() const override { graphics::draw_rect(rect(15, 15, 10, 10), graphics::color(0, 255, 0, 255)); }
};

class HudOverlayGl : public GuiFixture
{
protected:
	static level_ptr load(const std::string &gui)
	{
		return level_ptr(new level("overlays.cfg", json::parse("{preloads: '', auto_move_camera: [0, 0], "
		                                                       "dimensions: [0, 0, 319, 239], gui: " +
		                                                           gui + "}",
		                                                       json::JSON_PARSE_PLAIN)));
	}
	// The red, green and blue of a pixel, as 0xRRGGBB.
	static uint32_t rgb(const std::vector<uint32_t> &screen, int x, int y)
	{
		const uint32_t w = screen[size_t(x) + size_t(y) * gl_window::WIDTH];
		return (w & 0xff) << 16 | (w & 0xff00) | (w >> 16 & 0xff);
	}
	static std::vector<uint32_t> overlays(const level &lvl)
	{
		gl_window::clear_frame();
		draw_level_overlays(lvl);
		return gl_window::read_screen();
	}
};

TEST_F(HudOverlayGl, DisplaysInOrderThenTheDialog)
{
	const gui_algorithm_ptr red = hud("overlay_red", "{on_draw: '[color(255, 0, 0, 255), draw_circle(20, 20, 8)]'}");
	const gui_algorithm_ptr blue =
	    hud("overlay_blue", "{on_draw: '[color(0, 0, 255, 255), draw_circle(20, 20, 4), draw_circle(60, 20, 8)]'}");
	const level_ptr lvl = load("['overlay_red', 'overlay_blue']");
	EXPECT_EQ(lvl->gui_algorithms(), (std::vector<gui_algorithm_ptr>{red, blue}));
	EXPECT_EQ(lvl->get_value("gui").num_elements(), 2);

	std::vector<uint32_t> screen = overlays(*lvl);
	EXPECT_EQ(rgb(screen, 20, 20), 0x0000ffu) << "the second display over the first";
	EXPECT_EQ(rgb(screen, 20, 26), 0xff0000u);
	EXPECT_EQ(rgb(screen, 60, 20), 0x0000ffu);

	lvl->add_speech_dialog(std::make_shared<green_dialog>());
	screen = overlays(*lvl);
	EXPECT_EQ(rgb(screen, 20, 20), 0x00ff00u);
	EXPECT_EQ(rgb(screen, 60, 20), 0x0000ffu);
}

// In the frame the displays come over the flashes and under the title:
// a blue flash, a red disc of radius 12 at the centre, the title "A" (white,
// 8 x 20 from (156, 110)).
TEST_F(HudOverlayGl, TheSceneDrawsDisplaysBetweenFlashesAndTitle)
{
	graphical_font::init(json::parse("{font: [{id: 'default', texture: 'font_sheet.png', kerning: 0, "
	                                 "chars: [{chars: 'A', rect: [30, 0, 33, 9]}]}]}",
	                                 json::JSON_PARSE_PLAIN));
	hud("overlay_disc", "{on_draw: '[color(255, 0, 0, 255), draw_circle(160, 120, 12)]'}");
	const level_ptr lvl = load("'overlay_disc'");
	screen_color_flash(graphics::color_transform(0, 0, 255, 255), graphics::color_transform(0, 0, 0, 0), 1);
	set_scene_title("A", 150);
	gl_window::clear_frame();
	render_scene(*lvl, screen_position());
	const std::vector<uint32_t> screen = gl_window::read_screen();
	set_scene_title("", 0);
	EXPECT_EQ(rgb(screen, 157, 111), 0xffffffu);
	EXPECT_EQ(rgb(screen, 150, 120), 0xff0000u);
	EXPECT_EQ(rgb(screen, 100, 120), 0x0000ffu);
}

// Displays are shared: a new level that names one starts it afresh.
TEST_F(HudOverlayGl, ANewLevelRestartsASharedDisplay)
{
	const gui_algorithm_ptr shared = hud("overlay_shared", "{on_process: 'null'}");
	const level_ptr first = load("'overlay_shared'");
	for(int n = 0; n != 3; ++n) {
		first->process(last_draw_position());
	}
	EXPECT_EQ(shared->get_value("cycle"), variant(3));
	const level_ptr second = load("'overlay_shared'");
	EXPECT_EQ(shared->get_value("cycle"), variant(0));
	EXPECT_EQ(second->gui_algorithms(), std::vector<gui_algorithm_ptr>{shared});

	EXPECT_TRUE(load("[]")->gui_algorithms().empty());
	EXPECT_TRUE(load("[]")->get_value("gui").is_null());
}

// A display the game lacks is left out and reported; the level still loads
// and writes the name back. A bad name is refused.
TEST_F(HudOverlayGl, AMissingDisplayIsLeftOut)
{
	const gui_algorithm_ptr present = hud("overlay_present", "{}");
	testing::internal::CaptureStderr();
	const level_ptr lvl = load("['overlay_missing', 'overlay_present']");
	const std::string report = testing::internal::GetCapturedStderr();
	EXPECT_NE(report.find("overlays.cfg: no heads-up display 'overlay_missing'"), std::string::npos) << report;
	EXPECT_EQ(lvl->gui_algorithms(), std::vector<gui_algorithm_ptr>{present});
	EXPECT_EQ(lvl->write()["gui"].write_json(false), "[\"overlay_missing\",\"overlay_present\"]");

	const std::string failure = object_type_fixture::failure_of([] { load("'../secret'"); });
	EXPECT_NE(failure.find("bad heads-up display name '../secret'"), std::string::npos) << failure;
}
} // namespace
