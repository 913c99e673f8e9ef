#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/preferences.hpp"
#include "formula/formula.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "gui/vector_text.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_type_fixture.hpp"
#include "scenery/blur_info.hpp"
#include "scenery/light.hpp"
#include "support/fixture_level.hpp"
#include "values/json_parser.hpp"

using object_type_fixture::failure_of;

// Objects drawn into the window and read back. Every type shows cell 2 of
// frames/sheet.png, opaque throughout: image pixel (cx, cy) has the colour
// (20 + 12 cx, 20 + 12 cy, 160) and covers two by two screen pixels.
namespace
{
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
	return r | g << 8 | b << 16 | a << 24;
}
const uint32_t BLACK = rgba(0, 0, 0);
uint32_t cell(int cx, int cy)
{
	return rgba(20 + 12 * cx, 20 + 12 * cy, 160);
}
int red_of(uint32_t p)
{
	return p & 0xff;
}

// The bounding box of the pixels that are not black.
struct box {
	int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
	int w() const { return right - left + 1; }
	int h() const { return bottom - top + 1; }
};
box drawn_box(const std::vector<uint32_t> &s)
{
	box b;
	for(int y = 0; y != gl_window::HEIGHT; ++y) {
		for(int x = 0; x != gl_window::WIDTH; ++x) {
			if(s[x + y * gl_window::WIDTH] != BLACK) {
				b.left = std::min(b.left, x);
				b.right = std::max(b.right, x);
				b.top = std::min(b.top, y);
				b.bottom = std::max(b.bottom, y);
			}
		}
	}
	return b;
}

class CustomObjectDrawingGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		const std::string cell = "animation: [{id: 'normal', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}]";
		file("data/objects/sprite.cfg", "{id: 'sprite', " + cell + "}");
		file("data/objects/marker.cfg", "{id: 'marker', hidden_in_game: true, " + cell + "}");
		current_level_slot() = static_cast<level_view *>(&level_);
	}
	void TearDown() override
	{
		current_level_slot() = nullptr;
		preferences::set_show_debug_hitboxes(false);
		ObjectTypeFixture::TearDown();
	}

	custom_object_ptr make(const std::string &type, int x, int y)
	{
		return custom_object_ptr(new custom_object(type, x, y, true));
	}
	static std::vector<uint32_t> drawn(const entity &e)
	{
		gl_window::clear_frame();
		e.draw(0, 0);
		return gl_window::read_screen();
	}
	static uint32_t at(const std::vector<uint32_t> &s, int x, int y) { return s[x + y * gl_window::WIDTH]; }

	// Scripts hold the level by reference count: it lives on the heap.
	boost::intrusive_ptr<test_support::fixture_level> holder_{new test_support::fixture_level(rect(0, 0, 640, 480))};
	test_support::fixture_level &level_ = *holder_;
};

TEST_F(CustomObjectDrawingGl, FramesLandOnEvenPixels)
{
	const struct {
		int centi_x, px, ex;
	} cases[] = {{-150, -2, -2}, {-250, -3, -2}, {350, 3, 2}, {1150, 11, 10}};
	for(const auto &c : cases) {
		const custom_object_ptr obj = make("sprite", 0, 40);
		obj->set_centi_x(c.centi_x);
		EXPECT_EQ(obj->x(), c.px) << c.centi_x;
		const std::vector<uint32_t> s = drawn(*obj);
		// Screen column 0 shows the image column that covers it.
		if(c.ex < 0) {
			EXPECT_EQ(at(s, 0, 40), cell(-c.ex / 2, 0)) << c.centi_x;
		} else {
			EXPECT_EQ(drawn_box(s).left, c.ex) << c.centi_x;
			EXPECT_EQ(at(s, c.ex, 40), cell(0, 0)) << c.centi_x;
		}
	}
}

TEST_F(CustomObjectDrawingGl, OverBrightColourAddsPasses)
{
	const custom_object_ptr obj = make("sprite", 40, 40);
	obj->set_value("brightness", variant(300));
	obj->set_value("green", variant(255));
	obj->set_value("blue", variant(255));
	const unsigned long calls = graphics::draw_call_count();
	const std::vector<uint32_t> s = drawn(*obj);
	// Once as (255, 255, 255, 255), once more added in (45, 0, 0, 255).
	EXPECT_EQ(graphics::draw_call_count() - calls, 2u);
	const uint32_t p = at(s, 40 + 2 * 10, 40 + 2 * 3);
	EXPECT_NEAR(red_of(p), 140 + 140 * 45 / 255, 1);
	EXPECT_EQ(p & 0xffffff00u, cell(10, 3) & 0xffffff00u);
	// The state is white and alpha-blended again for the next object.
	const custom_object_ptr plain = make("sprite", 40, 40);
	EXPECT_EQ(at(drawn(*plain), 40 + 2 * 10, 40 + 2 * 3), cell(10, 3));

	// Within 255 a colour is one tinted pass.
	obj->set_value("brightness", variant(128));
	EXPECT_NEAR(red_of(at(drawn(*obj), 40, 40)), 20 * 128 / 255, 1);
}

TEST_F(CustomObjectDrawingGl, CustomDrawOverScaleOverArea)
{
	const custom_object_ptr obj = make("sprite", 100, 100);
	obj->set_value("draw_area", json::parse("[0, 0, 8, 16]", json::JSON_PARSE_PLAIN));
	EXPECT_EQ(drawn_box(drawn(*obj)).w(), 16);
	obj->set_value("scale", variant(2));
	const box scaled = drawn_box(drawn(*obj));
	EXPECT_EQ(scaled.w(), 64);
	EXPECT_EQ(scaled.left, 100 - 16);
	// The outline 0, 1, 2, 3 with no offsets is the frame unscaled, cut to
	// the draw area.
	obj->set_value("custom_draw", json::parse("[0, 1, 2, 3, [0, 0, 0, 0, 0, 0, 0, 0]]", json::JSON_PARSE_PLAIN));
	const box custom = drawn_box(drawn(*obj));
	EXPECT_EQ(custom.left, 100);
	EXPECT_EQ(custom.w(), 16);
	EXPECT_EQ(custom.h(), 32);
}

TEST_F(CustomObjectDrawingGl, HiddenTypesDrawOnlyInTheEditor)
{
	const custom_object_ptr obj = make("marker", 40, 40);
	EXPECT_EQ(drawn_box(drawn(*obj)).right, INT_MIN);
	level_.set_in_editor(true);
	EXPECT_EQ(at(drawn(*obj), 40, 40), cell(0, 0));
}

TEST_F(CustomObjectDrawingGl, RidersAndAttachedObjectsComeFirst)
{
	// Each rider is drawn black over the same place: only the carrier shows
	// when it is drawn last.
	const custom_object_ptr carrier = make("sprite", 40, 40), rider = make("sprite", 40, 40),
	                        attached = make("sprite", 40, 40);
	for(const custom_object_ptr &o : {rider, attached}) {
		o->set_value("brightness", variant(0));
	}
	carrier->set_driver(rider);
	std::vector<variant> list{variant(attached.get())};
	carrier->set_value("attached_objects", variant(&list));
	const std::vector<uint32_t> s = drawn(*carrier);
	EXPECT_EQ(at(s, 40, 40), cell(0, 0));
	EXPECT_EQ(at(s, 70, 70), cell(15, 15));
}

TEST_F(CustomObjectDrawingGl, PlatformPointsShowWithHitboxes)
{
	// Hidden, so that only the points and debug rectangles draw.
	const custom_object_ptr obj = make("marker", 40, 100);
	obj->set_value("platform_area", json::parse("[0, 0, 3]", json::JSON_PARSE_PLAIN));
	GTEST_ASSERT_EQ(obj->platform_rect().w(), 8);
	EXPECT_EQ(drawn_box(drawn(*obj)).right, INT_MIN);

	preferences::set_show_debug_hitboxes(true);
	const std::vector<uint32_t> s = drawn(*obj);
	// Points of size 2 at 40, 42, 44 and 46 cover the columns 39 to 46.
	std::vector<int> red_columns;
	for(int x = 0; x != gl_window::WIDTH; ++x) {
		if(at(s, x, 100) == rgba(255, 0, 0)) {
			red_columns.push_back(x);
		}
	}
	ASSERT_FALSE(red_columns.empty());
	EXPECT_EQ(red_columns.front(), 39);
	EXPECT_EQ(red_columns.back(), 46);
	EXPECT_EQ(red_columns.size(), 8u);
}

TEST_F(CustomObjectDrawingGl, DebugPropertiesShowBesideTheObject)
{
	// The engine's font file, from the repository root into the game folder.
	std::filesystem::copy_file(std::string(TARNWICK_TEST_DATA) + "/../../UbuntuMono-R.ttf", "UbuntuMono-R.ttf");
	font::manager ttf;
	const custom_object_ptr obj = make("marker", 40, 40);
	// A formula that does not parse is left out; the others still show.
	level_.set_debug_properties({"((", "x"});
	const box b = drawn_box(drawn(*obj));
	EXPECT_GE(b.left, obj->midpoint().x + 10);
	EXPECT_GE(b.top, 40);
	EXPECT_LT(b.top, 60);
	level_.set_debug_properties({"(("});
	EXPECT_EQ(drawn_box(drawn(*obj)).right, INT_MIN);
}

TEST_F(CustomObjectDrawingGl, AFailedCustomDrawLeavesNoMatrixOrClip)
{
	const custom_object_ptr obj = make("sprite", 40, 40);
	obj->set_value("use_absolute_screen_coordinates", variant(true));
	obj->set_value("clip_area", json::parse("[0, 0, 50, 50]", json::JSON_PARSE_PLAIN));
	// A point before the outline's start only fails when it is drawn.
	obj->set_value("custom_draw", json::parse("[0, 1, -1.5, [0, 0, 0, 0, 0, 0]]", json::JSON_PARSE_PLAIN));
	GLint depth_before = 0, depth_after = 0;
	glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_before);
	gl_window::clear_frame();
	EXPECT_NE(failure_of([&] { obj->draw(30, 30); }).find("ILLEGAL CUSTOM FRAME POSITION: -1"), std::string::npos);
	glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_after);
	EXPECT_EQ(depth_after, depth_before);
	EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));

	// The next object draws unclipped where it is.
	const custom_object_ptr plain = make("sprite", 200, 100);
	EXPECT_EQ(at(drawn(*plain), 200, 100), cell(0, 0));
}

TEST_F(CustomObjectDrawingGl, EachObjectIsOneDrawCall)
{
	std::vector<custom_object_ptr> objects;
	for(int i = 0; i != 300; ++i) {
		objects.push_back(make("sprite", (i % 20) * 16, (i / 20) * 16));
	}
	gl_window::clear_frame();
	const unsigned long calls = graphics::draw_call_count();
	for(const custom_object_ptr &o : objects) {
		o->draw(0, 0);
	}
	EXPECT_EQ(graphics::draw_call_count() - calls, 300u);
}
} // namespace

// A dark level over a white window at 800 x 600: a sprite moved 40 pixels a
// cycle with blur(500, 250, 1), lit by its own light, carrying a blue
// right-aligned vector text; and a second sprite with a light of radius 40.
TEST_F(CustomObjectDrawingGl, LightsTrailsAndVectorTextsInADarkLevel)
{
	GTEST_ASSERT_TRUE(gl_window::set_mode(800, 600));
	struct window_back {
		~window_back() { gl_window::set_mode(gl_window::WIDTH, gl_window::HEIGHT); }
	} back;
	with_text_font();
	const boost::intrusive_ptr<test_support::fixture_level> dark(
	    new test_support::fixture_level(rect(0, 0, 800, 600), "dark: true, dark_color: [0, 0, 0, 0]"));
	current_level_slot() = static_cast<level_view *>(dark.get());

	const custom_object_ptr mover = make("sprite", 0, 40), lamp = make("sprite", 600, 400);
	mover->execute_command(mover->create_formula(variant("blur(500, 250, 1)"))->execute(*mover));
	std::vector<variant> lights{variant(new circle_light(*lamp, 150))};
	mover->set_value("lights", variant(&lights));
	lights = {variant(new circle_light(*lamp, 40))};
	lamp->set_value("lights", variant(&lights));
	mover->set_vector_texts({new gui::vector_text(
	    json::parse("{text: 'Hi', color: [0, 0, 255], align: 'right', rect: [0, 40, 100, 30]}"))});
	for(int x : {40, 80, 120}) {
		mover->set_pos(x, 40);
		mover->process(*dark);
		lamp->process(*dark);
	}
	GTEST_ASSERT_NE(mover->blur(), nullptr);
	std::vector<double> xs;
	for(const blur_info::blur_frame &f : mover->blur()->frames()) {
		xs.push_back(f.x);
	}
	GTEST_ASSERT_EQ(xs, (std::vector<double>{40, 80, 120}));

	dark->add_character(mover);
	dark->add_character(lamp);
	dark->set_active_chars(std::vector<entity_ptr>{mover, lamp});
	graphics::prepare_raster();
	glClearColor(1, 1, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	dark->draw(0, 0, 800, 600);
	const std::vector<uint32_t> s = gl_window::read_screen();
	const auto red = [&](int x, int y) { return red_of(s[x + y * 800]); };
	const int y = mover->y() + 10;

	// Ten pixels into each: image column 5, red 80. The copies at 0.25 and
	// 0.5 over white, then the object under its newest copy; beyond it the
	// lit white window.
	EXPECT_NEAR(red(50, y), 80 * 0.25 + 255 * 0.75, 2);
	EXPECT_NEAR(red(90, y), 80 * 0.5 + 255 * 0.5, 2);
	EXPECT_EQ(s[130 + y * 800], cell(5, 5));
	EXPECT_EQ(red(200, y), 255);

	// The text's one line, right-aligned in its rectangle at the object.
	const gui::vector_text &text = *mover->vector_texts().front();
	GTEST_ASSERT_EQ(text.lines().size(), 1u);
	const int tw = text.lines().front().texture.width();
	EXPECT_EQ(text.lines().front().x, 100 - tw);
	int left = 800, right = -1;
	for(int py = 80; py != 110; ++py) {
		for(int px = 100; px != 260; ++px) {
			if(red(px, py) < 128) {
				left = std::min(left, px);
				right = std::max(right, px);
			}
		}
	}
	EXPECT_GE(left, 120 + 100 - tw);
	EXPECT_LE(right, 220);
	EXPECT_GT(right, 220 - tw / 2);

	// The small light: lit to 40 from the lamp's middle, fading to 104, dark
	// beyond.
	const point m = lamp->midpoint();
	EXPECT_EQ(red(m.x + 36, m.y), 255);
	EXPECT_NEAR(red(m.x + 72, m.y), 128, 12);
	EXPECT_LT(red(m.x + 96, m.y), 40);
	EXPECT_EQ(red(m.x + 110, m.y), 0);
	EXPECT_EQ(red(m.x - 110, m.y), 0);
	EXPECT_EQ(red(m.x, m.y - 110), 0);
	EXPECT_EQ(red(700, 100), 0);
	current_level_slot() = static_cast<level_view *>(&level_);
}
