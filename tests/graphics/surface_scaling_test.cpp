/*
 * Checks the scalers that double a surface in both directions, and the utility that turns patterns
 * into scaling code. Each source pixel becomes a block of four result pixels, which the tests read
 * back and compare with words worked out beforehand. The generator tests go through generate,
 * which runs the utility in a scratch folder and returns its printed text or failure message. It
 * changes the current directory of the whole process, so these tests must not run side by side on
 * threads.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/test_registry.hpp"
#include "graphics/surface.hpp"
#include "graphics/surface_scaling.hpp"
#include "test_surfaces.hpp"
#include "testing/unit_test.hpp"

namespace
{
using graphics::surface;
using test_surfaces::word_at;

const uint32_t X = 0xff0000ff, Y = 0xff00ff00, Z = 0x80102030;

// The block of source pixel (x, y): top-left, top-right, bottom-left, bottom-right.
std::vector<uint32_t> block_of(const surface &s, int x, int y)
{
	// Source pixel (2, 2) covers result columns 4 and 5 in rows 4 and 5. Expected blocks use this
	// same order, so index 1 is top-right.
	return {word_at(s, 2 * x, 2 * y), word_at(s, 2 * x + 1, 2 * y), word_at(s, 2 * x, 2 * y + 1),
	        word_at(s, 2 * x + 1, 2 * y + 1)};
}

void expect_plain_blocks(const surface &src, const surface &out)
{
	// The sizes are settled first because word_at does no bounds check. A failure here leaves only
	// this helper, and the calling test goes on.
	GTEST_ASSERT_EQ(out->w, src->w * 2);
	GTEST_ASSERT_EQ(out->h, src->h * 2);
	for(int y = 0; y != src->h; ++y) {
		for(int x = 0; x != src->w; ++x) {
			const uint32_t a = word_at(src, x, y);
			EXPECT_EQ(block_of(out, x, y), std::vector<uint32_t>(4, a)) << "pixel " << x << "," << y;
		}
	}
}

using scaler = surface (*)(const surface &);
const scaler ALL_SCALERS[] = {graphics::scale_surface, graphics::scale_surface_eagle, graphics::scale_surface_v1,
                              graphics::scale_surface_weighted};

TEST(SurfaceScaling, MinTakesEachByte)
{
	EXPECT_EQ(graphics::min_bytes(0xff0000ff, 0x00ff00ff), 0x000000ffu);
	EXPECT_EQ(graphics::min_bytes(0x12345678, 0x87654321), 0x12344321u);
}

TEST(SurfaceScaling, FlatSurfacesStayPlainInEveryScaler)
{
	// Opaque: the weighted scaler's blends make their results opaque.
	const surface flat = test_surfaces::make(6, 5, [](int, int) { return 0xff102030u; });
	const surface clear = test_surfaces::make(6, 5, [](int, int) { return 0x00abcdefu; });
	for(scaler scale : ALL_SCALERS) {
		expect_plain_blocks(flat, scale(flat));
		expect_plain_blocks(clear, scale(clear));
	}
}

TEST(SurfaceScaling, SmallSurfacesAreOnlyDoubled)
{
	// Below 4 pixels scale_surface has no inner pixel; below 3 neither has Eagle.
	const auto checker = [](int x, int y) { return (x + y) % 2 ? X : Y; };
	for(scaler scale : {graphics::scale_surface, graphics::scale_surface_v1}) {
		for(const auto &size : {std::pair<int, int>{3, 9}, {9, 3}, {1, 1}}) {
			const surface s = test_surfaces::make(size.first, size.second, checker);
			expect_plain_blocks(s, scale(s));
		}
	}
	const surface lone = test_surfaces::make(2, 7, [](int x, int y) { return x == 1 && y == 3 ? X : Y; });
	expect_plain_blocks(lone, graphics::scale_surface_eagle(lone));
}

TEST(SurfaceScaling, DiagonalLineGetsMinimumCorners)
{
	const int size = 10;
	const surface s = test_surfaces::make(size, size, [](int x, int y) { return x == y ? X : Y; });
	const surface out = graphics::scale_surface(s);
	const uint32_t m = graphics::min_bytes(X, Y);
	for(int y = 0; y != size; ++y) {
		for(int x = 0; x != size; ++x) {
			const uint32_t a = x == y ? X : Y;
			std::vector<uint32_t> expected(4, a);
			// The first row and column and the last two stay plain: for size 10 the inner range is
			// 1 to 7.
			const bool inner = x >= 1 && y >= 1 && x <= size - 3 && y <= size - 3;
			// Pixel (3, 2), for example, has line pixels to its left at (2, 2) and below at (3,
			// 3), and its bottom-left corner touches both. The next case mirrors this: (2, 3) has
			// them above and to the right.
			if(inner && x == y + 1) {
				expected[2] = m; // right of a line pixel: bottom-left
			}
			if(inner && y == x + 1) {
				expected[1] = m; // below a line pixel: top-right
			}
			EXPECT_EQ(block_of(out, x, y), expected) << "pixel " << x << "," << y;
		}
	}
}

TEST(SurfaceScaling, CheckerboardPlainButV1Blends)
{
	const uint32_t red = 0xff0000ff, green = 0x00ff00ff;
	const int size = 8;
	const surface s = test_surfaces::make(size, size, [&](int x, int y) { return (x + y) % 2 ? green : red; });
	expect_plain_blocks(s, graphics::scale_surface(s));
	const surface v1 = graphics::scale_surface_v1(s);
	for(int y = 1; y <= size - 3; ++y) {
		for(int x = 1; x <= size - 3; ++x) {
			const uint32_t a = (x + y) % 2 ? green : red;
			// v1 keeps the pixel's own colour in the top-left corner only. The other three take
			// the byte minimum of red and green, which is neither of the two.
			EXPECT_EQ(block_of(v1, x, y), (std::vector<uint32_t>{a, 0x000000ff, 0x000000ff, 0x000000ff}));
		}
	}
	EXPECT_EQ(block_of(v1, 0, 0), std::vector<uint32_t>(4, red));
	EXPECT_EQ(block_of(v1, size - 2, 3), std::vector<uint32_t>(4, green));
}

TEST(SurfaceScaling, EagleFillsALonePixelFromItsNeighbours)
{
	const surface s = test_surfaces::make(5, 5, [](int x, int y) { return x == 2 && y == 2 ? X : Y; });
	const surface out = graphics::scale_surface_eagle(s);
	// Eagle gives a corner the colour of the three neighbours around it when they agree. All eight
	// neighbours are Y, so the lone pixel disappears.
	EXPECT_EQ(block_of(out, 2, 2), std::vector<uint32_t>(4, Y));
	// The outermost ring stays plain even where its neighbours agree.
	const surface ring = test_surfaces::make(5, 5, [](int x, int y) { return x == 0 && y == 0 ? X : Y; });
	EXPECT_EQ(block_of(graphics::scale_surface_eagle(ring), 0, 0), std::vector<uint32_t>(4, X));
}

TEST(SurfaceScaling, WeightedBlendsBesideADiagonal)
{
	// A red line through (0,1), (1,1), (2,2), (3,3) on opaque green fires the
	// first rule at (2,2): 2 parts red (weighted by alpha) to 4 parts green.
	const surface s = test_surfaces::make(5, 5, [](int x, int y) {
		const bool line = (y == 1 && x <= 1) || (x == y && x >= 2);
		return line ? X : Y;
	});
	const surface out = graphics::scale_surface_weighted(s);
	// Red is 2 * 255 / 6 = 85 = 0x55 and green is 4 * 255 / 6 = 170 = 0xaa. Only the top-right
	// corner is blended.
	const std::vector<uint32_t> expected = {X, 0xff00aa55, X, X};
	EXPECT_EQ(block_of(out, 2, 2), expected);
}

TEST(SurfaceScaling, NeighbourVote)
{
	struct row {
		uint32_t a, b, c, d;
		int vote;
	};
	// c and d decide between a and b: -1 when both match a and not b, 1 when both match b and not
	// a. The result is 0 when they match neither, or when a and b are equal.
	for(const row &r :
	    {row{X, X, X, X, 0}, row{X, Y, X, X, -1}, row{Y, X, X, X, 1}, row{X, Y, Z, Z, 0}, row{X, X, Y, X, 0}}) {
		EXPECT_EQ(graphics::neighbour_vote(r.a, r.b, r.c, r.d), r.vote);
	}
}

TEST(SurfaceScaling, RowsAreFoundByPitch)
{
	// Rows padded to 7 words for a 5-pixel-wide image; the padding holds a
	// colour the result must never show.
	const int w = 5, h = 5, stride = 7;
	std::vector<uint32_t> words(stride * h, 0xdeadbeef);
	for(int y = 0; y != h; ++y) {
		for(int x = 0; x != w; ++x) {
			words[y * stride + x] = x == y ? X : Y;
		}
	}
	// SDL uses the caller's buffer without copying it, so words must outlive padded; it is
	// declared earlier and thus destroyed later. The pitch is in bytes: 7 * 4 = 28.
	SDL_Surface *raw =
	    SDL_CreateRGBSurfaceFrom(words.data(), w, h, 32, stride * 4, graphics::RGBA_RED_MASK, graphics::RGBA_GREEN_MASK,
	                             graphics::RGBA_BLUE_MASK, graphics::RGBA_ALPHA_MASK);
	const surface padded(raw);
	const surface packed = test_surfaces::make(w, h, [](int x, int y) { return x == y ? X : Y; });
	const surface a = graphics::scale_surface(padded), b = graphics::scale_surface(packed);
	for(int y = 0; y != 2 * h; ++y) {
		for(int x = 0; x != 2 * w; ++x) {
			EXPECT_EQ(word_at(a, x, y), word_at(b, x, y));
		}
	}
}

TEST(SurfaceScaling, ResultKeepsTheSourceLayout)
{
	// Red and blue trade places compared with the RGBA surfaces, so a result made in a fixed RGBA
	// layout would fail.
	SDL_Surface *raw = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 32, 0xff0000, 0xff00, 0xff, 0xff000000);
	const surface bgra(raw);
	const surface out = graphics::scale_surface(bgra);
	EXPECT_EQ(out->format->Rmask, 0xff0000u);
	EXPECT_EQ(out->format->Bmask, 0xffu);
	EXPECT_EQ(bgra.use_count(), 1);
}
} // namespace

namespace
{
// Runs generate_scaling_code in a scratch folder holding the given
// "surface_scaling.cfg"; returns what it printed, or the failure message.
std::string generate(const std::string &document)
{
	char pattern[] = "/tmp/tarnwick-scaling-XXXXXX";
	const std::string dir = mkdtemp(pattern);
	std::ofstream(dir + "/surface_scaling.cfg") << document;
	const std::filesystem::path here = std::filesystem::current_path();
	std::filesystem::current_path(dir);
	std::string result;
	testing::internal::CaptureStdout();
	{
		assert_recover_scope scope;
		try {
			test::get_utility_registry().at("generate_scaling_code")({});
		} catch(const validation_failure_exception &e) {
			// Drops the first word of the message. Without a space, find gives npos and npos + 1
			// wraps to 0, so the whole message is kept.
			result = "FAILED: " + e.msg.substr(e.msg.find(' ') + 1);
		}
	}
	const std::string printed = testing::internal::GetCapturedStdout();
	std::filesystem::current_path(here);
	std::filesystem::remove_all(dir);
	// After a failure the printed text is appended, so an exact match with the message alone also
	// proves that nothing was printed.
	return result.empty() ? printed : result + printed;
}

size_t count(const std::string &text, const std::string &part)
{
	size_t n = 0;
	for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
		++n;
	}
	return n;
}

// One star for each cell of a 5 by 5 pattern, with the quotes included so that it can be pasted
// into a document.
const char *const STARS = "'* * * * * * * * * * * * * * * * * * * * * * * * *'";

TEST(ScalingCode, EmptyConditionsAndMissingOutputs)
{
	EXPECT_TRUE(test::utility_needs_video("generate_scaling_code"));
	EXPECT_EQ(generate("{}"), "");
	const std::string out = generate(std::string("{pattern: [{pattern: ") + STARS + "}]}");
	std::string expected;
	// Stars set no condition, which leaves the bare true, and without an output the body is empty.
	// The text comes once for the pattern as written and once for each of its three mirrored
	// forms.
	for(int i = 0; i != 4; ++i) {
		expected += "if(true) {\n\t}\n";
	}
	EXPECT_EQ(out, expected);
}

TEST(ScalingCode, FourVariantsOfTheDiagonalRule)
{
	const std::string out = generate("{pattern: [{pattern: '***** aa*** **a** ***a* *****', output: [{"
	                                 "input: '00000 02110 01010 00000 00000', output: '0100'}]}]}");
	EXPECT_EQ(count(out, "true) {\n"), 4u);
	EXPECT_EQ(count(out, "\tPixelUnion pu;\n"), 4u);
	// Cells are numbered row by row, so the letters a are cells 5, 6, 12 and 18, and the later
	// ones are compared with the first. The 2 of the input is at cell 6, hence the weight in the
	// sum.
	EXPECT_EQ(out.find("if(matrix[5] == matrix[6] &&\nmatrix[5] == matrix[12] &&\nmatrix[5] == matrix[18] &&\n"
	                   "true) {\n\t{\n\tPixelUnion pu;\n\tint red = 0, green = 0, blue = 0, count = 0;\n"
	                   "\tpu.value = matrix[6];\n\tred += pu.rgba[0]*2*pu.rgba[3];\n"),
	          0u);
	EXPECT_NE(out.find("\tcount += pu.rgba[3]* 2;\n"), std::string::npos);
	// Mirroring maps column c to 4 - c, so cells 5, 6, 12 and 18 become 9, 8, 12 and 16. Cell 8
	// now comes first and the others are compared with it.
	EXPECT_NE(out.find("\t\tout1 = pu.value;\n\t}\n}\n\t}\nif(matrix[8] == matrix[9] &&\nmatrix[8] == matrix[12] &&"
	                   "\nmatrix[8] == matrix[16] &&\n"),
	          std::string::npos)
	    << "mirrored left to right";
	// The target corner moves with the mirror: out1 becomes out0 left to right, out3 top to bottom
	// and out2 with both.
	EXPECT_NE(out.find("\t\tout0 = pu.value;\n"), std::string::npos);
	EXPECT_NE(out.find("\t\tout2 = pu.value;\n"), std::string::npos);
	EXPECT_NE(out.find("\t\tout3 = pu.value;\n"), std::string::npos);
}

TEST(ScalingCode, BadDocumentsWriteNothing)
{
	struct row {
		const char *document;
		const char *message;
	};
	// The last row has a valid first pattern, yet the message alone is expected: the whole
	// document must be checked before any code is printed.
	const row rows[] = {
	    {"{pattern: [{pattern: '* * * * * * * * * * * * * * * * * * * * * * * *'}]}",
	     "FAILED: ASSERTION FAILED: SURFACE SCALING_PATTERN HAS TOO FEW CHARACTERS: * * * * * * * * * * * * * * * * * "
	     "* * * * * * *\n"},
	    {"{pattern: [{pattern: '**************************'}]}",
	     "FAILED: ASSERTION FAILED: SURFACE SCALING PATTERN HAS TOO MANY CHARACTERS: **************************\n"},
	    {"{pattern: [{pattern: '*************************', output: [{input: '0', output: '0000'}]}]}",
	     "FAILED: ASSERTION FAILED: SURFACE SCALING INPUT HAS TOO FEW CHARACTERS: 0\n"},
	    {"{pattern: [{pattern: '*************************'}, {pattern: '*************************', output: "
	     "[{input: '0000000000000000000000000', output: '00000'}]}]}",
	     "FAILED: ASSERTION FAILED: SURFACE SCALING OUTPUT HAS TOO MANY CHARACTERS: 00000\n"},
	};
	for(const row &r : rows) {
		EXPECT_EQ(generate(r.document), r.message);
	}
}
} // namespace
