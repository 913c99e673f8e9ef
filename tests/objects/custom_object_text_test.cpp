/*
 * Checks the text record an object gets from set_text or text_alpha, first through the record's
 * fields and then through the pixels it lights. Each test works on its own "sign" object at (40,
 * 40), so a test sees no text left by another. The pixel checks go through lit_span, which clears
 * the frame, draws the object, reads the screen back and reduces one row to its lit range and red
 * value.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/bitmap_font.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_type_fixture.hpp"
#include "values/json_parser.hpp"

using object_type_fixture::failure_of;

// The one text of an object: set, replaced, made by its alpha, drawn. The
// font "default" has the solid red glyph "A" of font_sheet.png, 8 x 10
// image pixels.
namespace
{
class CustomObjectTextGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		sign_with_default_font();
	}

	static custom_object_ptr make(int x = 40, int y = 40)
	{
		return custom_object_ptr(new custom_object("sign", x, y, true));
	}
	// The first and last screen columns with a lit pixel in row y, and the
	// red of the first.
	static void lit_span(const custom_object &obj, int y, int *first, int *last, int *red)
	{
		gl_window::clear_frame();
		obj.draw(0, 0);
		const std::vector<uint32_t> s = gl_window::read_screen();
		*first = INT_MAX;
		*last = INT_MIN;
		// A row with no lit pixel leaves first at INT_MAX and last at INT_MIN, and never writes
		// red, so callers set red beforehand.
		for(int x = 0; x != gl_window::WIDTH; ++x) {
			// The mask drops the top byte, so a black pixel counts as unlit whatever its alpha;
			// red is the lowest byte.
			if((s[x + y * gl_window::WIDTH] & 0xffffff) != 0) {
				if(*first == INT_MAX) {
					*red = s[x + y * gl_window::WIDTH] & 0xff;
				}
				*first = std::min(*first, x);
				*last = std::max(*last, x);
			}
		}
	}
};

TEST_F(CustomObjectTextGl, SetTextReplacesTheRecord)
{
	const custom_object_ptr obj = make();
	obj->set_text("AA", "default", 2, -1);
	obj->set_value("text_alpha", variant(300));
	EXPECT_EQ(obj->get_value("text_alpha"), variant(300));
	// Holding the old record keeps it alive, so the pointer comparison below is sound and its text
	// can still be read after the replacement.
	const custom_object_text_ptr first = obj->text();

	obj->set_text("A", "default", 1, 1);
	GTEST_ASSERT_NE(obj->text(), first);
	EXPECT_EQ(obj->text()->text, "A");
	// The alpha of 300, stored unclamped above, does not carry over: a new record starts at 255.
	EXPECT_EQ(obj->text()->alpha, 255);
	EXPECT_EQ(obj->text()->align, 1);
	EXPECT_EQ(obj->text()->dimensions, obj->text()->font->dimensions("A", 1));
	EXPECT_EQ(first->text, "AA");
}

TEST_F(CustomObjectTextGl, AlphaMakesAnEmptyDefaultText)
{
	const custom_object_ptr obj = make();
	// Even an alpha of 0 creates the record when the object has none.
	obj->set_value("text_alpha", variant(0));
	ASSERT_TRUE(obj->text());
	EXPECT_EQ(obj->text()->text, "");
	EXPECT_EQ(obj->text()->font, graphical_font::get("default"));
	EXPECT_EQ(obj->text()->size, 10);
	EXPECT_EQ(obj->text()->align, 0);
	EXPECT_EQ(obj->text()->alpha, 0);
	EXPECT_EQ(obj->text()->dimensions, obj->text()->font->dimensions("", 10));
}

TEST_F(CustomObjectTextGl, UnknownFontKeepsATextThatIsNotDrawn)
{
	const custom_object_ptr obj = make();
	// The call fails only after the record is in place, so the object is left with a text whose
	// font is null, and drawing has to cope with that.
	EXPECT_NE(failure_of([&] { obj->set_text("A", "nope", 2, 0); }).find("UNKNOWN FONT: nope"), std::string::npos);
	ASSERT_TRUE(obj->text());
	EXPECT_EQ(obj->text()->text, "A");
	EXPECT_EQ(obj->text()->alpha, 255);
	EXPECT_FALSE(obj->text()->font);
	int first = 0, last = 0, red = 0;
	lit_span(*obj, 45, &first, &last, &red);
	EXPECT_EQ(first, INT_MAX);
}

TEST_F(CustomObjectTextGl, TextIsPlacedByItsAlignment)
{
	const custom_object_ptr obj = make(40, 40);
	// This first text only serves to measure the width. With w = 20 the expected first columns
	// would be 40, 40 + 16 - 10 = 46 and 40 + 32 - 20 = 52.
	obj->set_text("A", "default", 2, 0);
	// The covered width holds the glyph's 16 pixels and the kerning after it.
	const int w = obj->text()->dimensions.w();
	const struct {
		int align, first;
	} cases[] = {{-1, 40}, {0, 40 + 16 - w / 2}, {1, 40 + 32 - w}};
	for(const auto &c : cases) {
		obj->set_text("A", "default", 2, c.align);
		int first = 0, last = 0, red = 0;
		lit_span(*obj, 45, &first, &last, &red);
		EXPECT_EQ(first, c.first) << c.align;
		// Eight image pixels at size 2 cover 16 columns, so the last is first + 15; the kerning
		// stays unlit.
		EXPECT_EQ(last, c.first + 15) << c.align;
		EXPECT_EQ(red, 255) << c.align;
	}
	obj->set_value("text_alpha", variant(128));
	int first = 0, last = 0, red = 0;
	lit_span(*obj, 45, &first, &last, &red);
	// Full red at alpha 128 over black gives about 128; the tolerance allows for rounding.
	EXPECT_NEAR(red, 128, 1);
}
} // namespace
