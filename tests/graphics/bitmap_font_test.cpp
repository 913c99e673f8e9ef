/*
 * Checks how bitmap fonts turn text into cells of a texture, from decoding UTF-8 through laying
 * out strips to the pixels that reach the screen. The fixture registers a font named "sheet"
 * before each test, and the tests measure with it, draw with it or replace it. SetUp puts the
 * window and the image directory in place first, because init already loads the textures a
 * document names. Cell positions are read from fonts built straight from a font map, without going
 * through init and get.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../values/value_test_support.hpp"
#include "gl_window.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/surface_cache.hpp"
#include "image_dir.hpp"
#include "values/json_parser.hpp"

namespace
{
using test_support::failure_of;
using value_test::failure_body;

// Code points read from a text until its end, with the bytes each took.
std::vector<std::pair<unsigned, int>> code_points(const std::string &text)
{
	std::vector<std::pair<unsigned, int>> out;
	for(auto i = text.cbegin(); i != text.cend(); ++i) {
		const auto start = i;
		// The reader leaves i on the last byte it took, not past it, so the loop's ++i moves to
		// the next sequence and the length needs 1 added: for "\xc3\xa9" i - start is 1 and the
		// length 2.
		const unsigned c = read_utf8_code_point(i, text.cend());
		out.emplace_back(c, int(i - start) + 1);
	}
	return out;
}

TEST(BitmapFont, ReadUtf8CodePoint)
{
	typedef std::vector<std::pair<unsigned, int>> points;
	// A byte that cannot start a sequence and a sequence cut off by the end both give 0, while a
	// wrong byte inside a sequence gives 0xfffd. Literals are split after an escape such as \x82
	// because a following 'A' or 'B' would be read as another hex digit.
	const struct {
		const char *text;
		points expected;
	} cases[] = {
	    {"A\x7f", {{'A', 1}, {0x7f, 1}}},
	    {"\xc3\xa9", {{0xe9, 2}}},
	    {"\xe2\x82\xac", {{0x20ac, 3}}},
	    {"\xf0\x9f\x98\x80", {{0x1f600, 4}}},
	    {"\x80", {{0, 1}}},
	    {"\xbf", {{0, 1}}},
	    {"\xf8\xff", {{0, 1}, {0, 1}}},
	    // A byte that does not continue the sequence is swallowed with it.
	    {"\xc3"
	     "A",
	     {{0xfffd, 2}}},
	    {"\xe2\x82"
	     "A"
	     "B",
	     {{0xfffd, 3}, {'B', 1}}},
	    {"\xe2"
	     "AB",
	     {{0xfffd, 2}, {'B', 1}}},
	    // Cut short by the end.
	    {"\xe2\x82", {{0, 2}}},
	    {"\xc3", {{0, 1}}},
	    // Overlong forms and surrogates are not refused.
	    {"\xc0\x80", {{0, 2}}},
	    {"\xed\xa0\x80", {{0xd800, 3}}},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(code_points(c.text), c.expected) << c.text;
	}
}

// A font over the fixture sheet (tests/data/make_fixture_images.py).
const char *const SHEET_FONT = R"({font: [{id: "sheet", texture: "font_sheet.png", kerning: 2, pad: 2, chars: [
	{chars: "ABC", rect: [0, 0, 7, 9]},
	{chars: "D", width: 4},
	{chars: "é�", rect: [0, 12, 5, 23]},
]}]})";

class BitmapFontGl : public testing::Test
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		dir_ = std::make_unique<scoped_image_dir>();
		testing::internal::CaptureStderr();
		graphical_font::init(json::parse(SHEET_FONT));
		testing::internal::GetCapturedStderr();
		font_ = graphical_font::get("sheet");
		// A fatal failure in SetUp keeps the test body from running, so the tests may use font_
		// without checking it for null.
		GTEST_ASSERT_TRUE(font_ != nullptr);
	}
	// Nothing here empties the font registry; the next SetUp registers "sheet" again and so
	// replaces whatever a test left under that id.
	void TearDown() override { dir_.reset(); }

	// The cells of a font read from one font map.
	static std::vector<std::string> cells(const std::string &font_map, const std::string &chars)
	{
		const graphical_font f(json::parse(font_map));
		std::vector<std::string> out;
		for(const auto &c : code_points(chars)) {
			// A code point without a cell gives null, written as "none" so that a missing cell can
			// be compared like the others.
			const rect *r = f.glyph(c.first);
			out.push_back(r ? std::to_string(r->x()) + "," + std::to_string(r->y()) + "," + std::to_string(r->w()) +
			                      "," + std::to_string(r->h())
			                : "none");
		}
		return out;
	}

	std::unique_ptr<scoped_image_dir> dir_;
	const_graphical_font_ptr font_;
};

// Cells run rightwards from the strip's rect, each step being the cell width plus the pad, and a
// strip without a rect goes on where the last one stopped. In the second font A and B are 2 + 2 =
// 4 apart; the pad of 0 given with "CD" then carries over, so E starts at 4, where D ends. In the
// third, the stray byte reads as 0 and ends its strip, which leaves B without a cell.
TEST_F(BitmapFontGl, CellsFromStrips)
{
	typedef std::vector<std::string> cell_list;
	// Rect corners are inclusive, so [0, 0, 7, 9] is a cell of 8 by 10. D takes its row and height
	// from the strip before it.
	EXPECT_EQ(cells(R"({id: "f", texture: "font_sheet.png", chars: [
		{chars: "ABC", rect: [0, 0, 7, 9]}, {chars: "D", width: 4}]})",
	                "ABCD"),
	          (cell_list{"0,0,8,10", "10,0,8,10", "20,0,8,10", "30,0,4,10"}));
	// A strip's pad holds for the strips after it; a null pad is 0.
	EXPECT_EQ(cells(R"({id: "f", texture: "font_sheet.png", pad: null, chars: [
		{chars: "AB", rect: [0, 0, 1, 1]}, {chars: "CD", pad: 0, rect: [0, 5, 1, 6]}, {chars: "EF", width: 3},
		{chars: "GH", pad: null, width: 1}]})",
	                "ABCDEFGH"),
	          (cell_list{"0,0,2,2", "4,0,2,2", "0,5,2,2", "2,5,2,2", "4,5,3,2", "7,5,3,2", "10,5,1,2", "11,5,1,2"}));
	// The later strip wins; a width before any rect starts at (0, 0) with height 0.
	EXPECT_EQ(cells(R"({id: "f", texture: "font_sheet.png", chars: [
		{chars: "X", width: 5}, {chars: "AX", rect: [1, 1, 2, 2]}, {chars: "A)"
	                "\x80"
	                R"(B", width: 1.9}]})",
	                "XAB"),
	          (cell_list{"5,1,2,2", "9,1,1,2", "none"}));
}

TEST_F(BitmapFontGl, Layout)
{
	// Each glyph takes its width plus the kerning of 2, times the size, the last glyph included:
	// "AB" at size 2 is (8 + 2) * 2 * 2 = 40 wide. A second line adds 7 per unit of size, less
	// than the cell height of 10. Characters without a glyph take no room, and a code point of 0
	// ends the text.
	const struct {
		std::string text;
		int size;
		int w, h;
	} cases[] = {
	    {"AB", 2, 40, 20},
	    {"AB", 1, 20, 10},
	    {"A\nB", 2, 20, 34},
	    {"A\nB", 1, 10, 17},
	    {"AxB", 2, 40, 20},
	    {"\xc3\xa9", 2, 16, 24},
	    {std::string("A\0B", 3), 2, 20, 20},
	    {"A\x80"
	     "B",
	     2, 20, 20},
	    // The swallowed 'A' shows as the replacement glyph.
	    {"\xc3"
	     "AB",
	     2, 36, 24},
	    {"x", 3, 0, 0},
	};
	for(const auto &c : cases) {
		const rect r = font_->dimensions(c.text, c.size);
		EXPECT_EQ(r.x(), 0) << c.text;
		EXPECT_EQ(r.w(), c.w) << c.text << " at " << c.size;
		EXPECT_EQ(r.h(), c.h) << c.text << " at " << c.size;
		gl_window::clear_frame();
		const rect drawn = font_->draw(7, 9, c.text, c.size);
		EXPECT_EQ(drawn.x(), 7);
		EXPECT_EQ(drawn.y(), 9);
		EXPECT_EQ(drawn.w(), r.w()) << c.text;
		EXPECT_EQ(drawn.h(), r.h()) << c.text;
	}
	// Empty text still reports the position it was given, with no area.
	const rect empty = font_->draw(5, 6, "", 2);
	EXPECT_EQ(empty.x(), 5);
	EXPECT_EQ(empty.y(), 6);
	EXPECT_TRUE(empty.empty());
}

TEST_F(BitmapFontGl, DocumentsAndRegistry)
{
	EXPECT_EQ(graphical_font::get("no such font"), nullptr);
	const struct {
		const char *document;
		const char *message;
	} bad[] = {
	    {R"({font: [{texture: "font_sheet.png"}]})", "did not find attribute \"id\" which was expected to be a string"},
	    {R"({font: [{id: "x"}]})", "did not find attribute \"texture\""},
	    {R"({font: [{id: "x", texture: "font_sheet.png", chars: [{rect: [0, 0, 1, 1]}]}]})",
	     "did not find attribute \"chars\""},
	    {R"({font: [{id: "x", texture: "font_sheet.png", chars: [{chars: "A"}]}]})",
	     "did not find attribute \"rect\" which was expected to be a list"},
	    {R"({font: [{id: "x", texture: "font_sheet.png", kerning: "wide"}]})",
	     "attribute for \"kerning\" was \"wide\", which is a string, must be a int"},
	    {R"({font: [{id: "x", texture: "font_sheet.png", chars: [{chars: "A", width: [1]}]}]})",
	     "attribute for \"width\" was [1], which is a list"},
	};
	for(const auto &c : bad) {
		const std::string failure = failure_body(failure_of([&] { graphical_font::init(json::parse(c.document)); }));
		EXPECT_NE(failure.find(c.message), std::string::npos) << c.document << "\n" << failure;
	}
	// None of the documents refused above may leave a font behind under its id.
	EXPECT_EQ(graphical_font::get("x"), nullptr);
	testing::internal::CaptureStderr();
	EXPECT_THROW(graphical_font::init(json::parse(R"({font: [{id: "x", texture: "missing.png"}]})")),
	             graphics::load_image_error);
	testing::internal::GetCapturedStderr();

	// A null font list and a document without one must both be accepted; a throw here would fail
	// the test.
	graphical_font::init(json::parse("{font: null}"));
	graphical_font::init(json::parse("{}"));
	// A later font of the same id replaces the earlier one.
	graphical_font::init(json::parse(R"({font: [{id: "sheet", texture: "font_sheet.png", kerning: -1, chars: [
		{chars: "A", rect: [0, 0, 7, 9]}]}]})"));
	const const_graphical_font_ptr replaced = graphical_font::get("sheet");
	// font_ still holds the font from SetUp, so a different pointer shows that init made a new
	// font instead of changing the old one.
	EXPECT_NE(replaced, font_);
	// Each A takes 8 - 1 = 7 pixels, the last one too.
	EXPECT_EQ(replaced->dimensions("AA", 1).w(), 14) << "a negative kerning";
}

TEST_F(BitmapFontGl, LocaleDocument)
{
	std::filesystem::create_directories(dir_->root() + "/data");
	// The stream is a temporary that closes at the end of the statement, so the text is on disk
	// before init_for_locale reads it.
	std::ofstream(dir_->root() + "/data/fonts.cfg") << R"({font: [{id: "plain", texture: "font_sheet.png"}]})";
	std::ofstream(dir_->root() + "/data/fonts.xx.cfg") << R"({font: [{id: "xx", texture: "font_sheet.png"}]})";
	graphical_font::init_for_locale("xx");
	EXPECT_NE(graphical_font::get("xx"), nullptr);
	// The locale's document is read in place of fonts.cfg, not on top of it. This has to be
	// checked before the "yy" call, which has no document of its own and falls back to fonts.cfg.
	EXPECT_EQ(graphical_font::get("plain"), nullptr);
	graphical_font::init_for_locale("yy");
	EXPECT_NE(graphical_font::get("plain"), nullptr);
}

// Each screen pixel must be the expected colour of the box it lies in, or
// black outside every box.
struct glyph_box {
	int x, y, w, h;
	uint32_t colour;
};

TEST_F(BitmapFontGl, ScreenshotOfEachKindOfText)
{
	const SDL_Color white = {255, 255, 255, 255};
	// The engine's font file, from the repository root into the game folder.
	std::filesystem::copy_file(std::string(TARNWICK_TEST_DATA) + "/../../UbuntuMono-R.ttf",
	                           dir_->root() + "/UbuntuMono-R.ttf");
	font::manager ttf;
	gl_window::clear_frame();
	const int size = 20, cell_w = font::char_width(size), cell_h = font::char_height(size);
	graphics::blit_texture(font::render_text("Tarn", white, size), 20, 20);
	// At size 2 the advances are 20, 20, 16 and 12, together 68; the two-byte character is the
	// tallest with 12 * 2 = 24. The 4 pixels of kerning after each glyph must stay black.
	const rect covered = font_->draw(20, 100,
	                                 "AB\xc3\xa9"
	                                 "D",
	                                 2);
	EXPECT_EQ(covered.w(), 68);
	EXPECT_EQ(covered.h(), 24);
	const std::vector<uint32_t> screen = gl_window::read_screen();

	const glyph_box bitmap_boxes[] = {
	    {20, 100, 16, 20, 0xff0000ff},
	    {40, 100, 16, 20, 0xff00ff00},
	    {60, 100, 12, 24, 0xff00ffff},
	    {76, 100, 8, 20, 0xffffffff},
	};
	std::vector<int> lit_cells(4, 0);
	int stray = 0;
	for(int y = 0; y != gl_window::HEIGHT; ++y) {
		for(int x = 0; x != gl_window::WIDTH; ++x) {
			const uint32_t pixel = screen[x + y * gl_window::WIDTH];
			// TrueType pixels are counted per cell and not compared with a colour, so the test
			// does not depend on the exact glyph shapes.
			if(x >= 20 && x < 20 + 4 * cell_w && y >= 20 && y < 20 + cell_h) {
				lit_cells[(x - 20) / cell_w] += (pixel & 0xffffff) != 0;
				continue;
			}
			uint32_t expected = 0xff000000;
			for(const glyph_box &b : bitmap_boxes) {
				if(x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) {
					expected = b.colour;
				}
			}
			// stray counts each wrong pixel, but just the first four are described, which keeps a
			// badly wrong frame from flooding the output.
			if(pixel != expected && ++stray < 5) {
				ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << pixel << ", not " << expected;
			}
		}
	}
	EXPECT_EQ(stray, 0);
	for(int lit : lit_cells) {
		EXPECT_GT(lit, 5) << "every TrueType glyph shows in its cell";
	}
}
} // namespace
