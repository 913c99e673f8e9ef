/*
 * Pins the conversions between colours and numbers, text, document values and SDL colours, and the
 * arithmetic of colour transforms. A color holds components from 0 to 255, while a color_transform
 * may go beyond that range until to_color clamps it. The tests compare component lists made by the
 * parts overloads, and read failure messages through a helper that catches them.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "graphics/color_utils.hpp"
#include "testing/unit_test.hpp"
#include "values/variant.hpp"

namespace
{
using graphics::color;
using graphics::color_transform;

std::vector<int> parts(const color &c)
{
	return {c.r(), c.g(), c.b(), c.a()};
}
std::vector<int> parts(const color_transform &c)
{
	return {c.r(), c.g(), c.b(), c.a()};
}

variant list_of(const std::vector<variant> &items)
{
	// The variant is built from a pointer to a non-const vector, so the const items are copied
	// first.
	std::vector<variant> copy = items;
	return variant(&copy);
}

// The message of the failure `fn` raises inside a recovery scope, after its
// source position.
template <typename Fn> std::string failure(Fn fn)
{
	assert_recover_scope scope;
	try {
		fn();
	} catch(const validation_failure_exception &e) {
		return e.msg.substr(e.msg.find(' ') + 1);
	}
	return "(no failure)";
}

TEST(Color, FromNumbers)
{
	EXPECT_EQ(parts(color(300, -5, 128, 999)), (std::vector<int>{255, 0, 128, 255}));
	EXPECT_EQ(parts(color(0x11223344u)), (std::vector<int>{0x11, 0x22, 0x33, 0x44}));
	// Red sits in the top byte and alpha in the lowest; packing the components again must give
	// back the same number.
	for(uint32_t v : {0u, 1u, 758492u, 0x80000000u, 0xffffffffu, 0xdeadbeefu}) {
		EXPECT_EQ(color(v).rgba(), v);
	}
	const SDL_Color sdl = {9, 8, 7, 0};
	// The fourth byte of an SDL colour is ignored on the way in and alpha becomes 255, yet
	// as_sdl_color writes alpha to that byte.
	EXPECT_EQ(parts(color(sdl)), (std::vector<int>{9, 8, 7, 255}));
	const SDL_Color back = color(1, 2, 3, 4).as_sdl_color();
	EXPECT_EQ(back.unused, 4);
}

TEST(Color, FromText)
{
	struct row {
		const char *text;
		std::vector<int> rgba;
	};
	// Numbers in text wrap to a byte where the numeric constructor clamps: 300 becomes 300 - 256 =
	// 44 and -5 becomes 251. Empty fields are dropped, a field that is no number counts as 0, and
	// alpha is 255 when left out.
	const row rows[] = {
	    {"300,-5,128", {44, 251, 128, 255}},
	    {"255, 128 ,255", {255, 128, 255, 255}},
	    {"255,,128,255", {255, 128, 255, 255}},
	    {"1,2,3,4", {1, 2, 3, 4}},
	    {"x,2,3", {0, 2, 3, 255}},
	    {"red", {255, 0, 0, 255}},
	    {"256,0,0,0", {0, 0, 0, 0}},
	};
	for(const row &r : rows) {
		EXPECT_EQ(parts(color(std::string(r.text))), r.rgba) << r.text;
	}
	// Text with fewer than three numbers is looked up as a colour name.
	EXPECT_EQ(failure([] { color(std::string("1,2")); }), "ASSERTION FAILED: Color \"1,2\" not known!\n");
}

TEST(Color, FromDocumentValues)
{
	EXPECT_EQ(parts(color(variant("red"))), (std::vector<int>{255, 0, 0, 255}));
	EXPECT_EQ(parts(color(list_of({variant(10), variant(20)}))), (std::vector<int>{10, 20, 0, 255}));
	EXPECT_EQ(parts(color(list_of({variant(decimal::from_string("1.9")), variant(true), variant(), variant(300)}))),
	          (std::vector<int>{1, 1, 0, 255}));
	// A string in a document is taken as a name, so the comma form that works for plain text fails
	// here.
	EXPECT_EQ(failure([] { color(variant("255,0,0")); }), "ASSERTION FAILED: Color \"255,0,0\" not known!\n");
	EXPECT_NE(failure([] { color(variant(7)); }).find("expected list"), std::string::npos);
	EXPECT_NE(failure([] { color(list_of({variant("x")})); }).find("expected int"), std::string::npos);
	EXPECT_EQ(color(4, 5, 6, 7).write(), list_of({variant(4), variant(5), variant(6), variant(7)}));
}

TEST(Color, ScriptSeesComponents)
{
	const color c(255, 128, 64, 0);
	EXPECT_EQ(c.get_value("g"), variant(128));
	EXPECT_EQ(c.get_value("a"), variant(0));
	EXPECT_TRUE(c.get_value("rgb").is_null());
	std::vector<float> v;
	c.add_to_vector(&v);
	EXPECT_EQ(v, (std::vector<float>{1.0f, 128 / 255.0f, 64 / 255.0f, 0.0f}));
}

TEST(Color, Transforms)
{
	EXPECT_EQ(parts(color_transform(std::string("10,20"))), (std::vector<int>{10, 20, 255, 255}));
	EXPECT_EQ(parts(color_transform(std::string("1,2,3,4,5"))), (std::vector<int>{1, 2, 3, 4}));
	EXPECT_EQ(parts(color_transform(variant())), (std::vector<int>{255, 255, 255, 255}));
	EXPECT_EQ(parts(color_transform(list_of({variant(100)}))), (std::vector<int>{100, 255, 255, 255}));
	EXPECT_EQ(parts(color_transform(300, -20, 128, 256).to_color()), (std::vector<int>{255, 0, 128, 255}));
	// Only the upper bound counts: a negative component still fits.
	EXPECT_TRUE(color_transform(-20, 0, 0, 0).fits_in_color());
	EXPECT_FALSE(color_transform(0, 0, 0, 256).fits_in_color());
	// Colours are subtracted and stop at 0, as 5 - 9 does below. Alpha is not subtracted: it comes
	// from the left side, capped at 255, so 400 gives 255 and 7 stays 7.
	EXPECT_EQ(parts(color_transform(300, 600, 10, 400) - color_transform(255, 255, 10, 0)),
	          (std::vector<int>{45, 345, 0, 255}));
	EXPECT_EQ(parts(color_transform(5, 5, 5, 7) - color_transform(9, 9, 9, 9)), (std::vector<int>{0, 0, 0, 7}));
	EXPECT_EQ(parts(color_transform(10, 20, 30, 40) + color_transform(1, 2, 3, 50)),
	          (std::vector<int>{11, 22, 33, 50}));
	EXPECT_EQ(color_transform(-1, 256, 0, 255).to_string(), "-1,256,0,255");
	EXPECT_EQ(color_transform(-1, 256, 0, 255).get_value("r"), variant(-1));
	EXPECT_EQ(parts(color_transform(color(1, 2, 3, 4))), (std::vector<int>{1, 2, 3, 4}));
}

TEST(Color, AdditivePassesEnd)
{
	// Drawing code peels off clamped passes until what is left fits.
	color_transform t(700, 20, 300, 900);
	// Traced through: (700, 20, 300, 900) leaves (445, 0, 45, 255), then (190, 0, 0, 255), which
	// fits after two passes. The cap on alpha matters, since an alpha left at 900 would never fit;
	// the limit of 10 stops the loop if that breaks.
	int passes = 0;
	while(!t.fits_in_color() && passes < 10) {
		t = t - color_transform(t.to_color());
		++passes;
	}
	EXPECT_TRUE(t.fits_in_color());
	EXPECT_LE(passes, 3);
}

TEST(Color, HexText)
{
	const SDL_Color c = graphics::string_to_color("ff8000");
	EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.unused}), (std::vector<int>{255, 128, 0, 0}));
	const SDL_Color bad = graphics::string_to_color("#ff8000");
	// A leading '#' is not accepted and gives all zeros.
	EXPECT_EQ((std::vector<int>{bad.r, bad.g, bad.b, bad.unused}), (std::vector<int>{0, 0, 0, 0}));
}

TEST(Color, BuiltInTestPasses)
{
	const std::vector<std::string> names = {"color"};
	EXPECT_TRUE(test::run_tests(&names));
}
} // namespace
