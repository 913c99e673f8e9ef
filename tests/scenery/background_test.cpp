/*
 * Parses background documents, writes them back, shares them by id, reloads them after edits and
 * checks the pixels they draw. Document tests build a background with parse, or write a file and
 * fetch it by id, then look at its layers and colours. Drawing tests call use_window first, then
 * draw_frame, then read_back, whose words compare directly with rgba values. Layer images come
 * from write_column_image, so column can turn a screen pixel back into the image column it shows.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/asserts.hpp"
#include "core/file_watcher.hpp"
#include "core/png_writer.hpp"
#include "core/preferences.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "graphics/raster.hpp"
#include "graphics/surface_palette.hpp"
#include "graphics/test_surfaces.hpp"
#include "scenery/background.hpp"
#include "values/json_parser.hpp"

namespace
{
// Red sits in the lowest byte and alpha in the highest, so opaque red is 0xff0000ff. Pixels read
// from the screen use the same packing.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
	return r | g << 8 | b << 16 | a << 24;
}
const uint32_t RED = rgba(255, 0, 0), BLUE = rgba(0, 0, 255), GREEN = rgba(0, 255, 0);

// Builds a background straight from text, without the sharing by id that background::get does. Its
// id and file stay empty, as DocumentKeys checks.
background parse(const std::string &doc, int palette = -1)
{
	return background(json::parse(doc), palette);
}

void write_text(const std::string &path, const std::string &text)
{
	// An ofstream creates no folders, so without this the open would fail silently and no file
	// would appear.
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	// The temporary stream closes at the end of the statement, so the whole text is on disk before
	// a test looks for the change.
	std::ofstream(path, std::ios::trunc) << text;
}

// A layer image whose pixel (x, y) has red x % 256, green 100 and blue y %
// 256, so a screen pixel tells which image column it shows.
void write_column_image(const std::string &path, int w, int h)
{
	const graphics::surface s = test_surfaces::make(w, h, [](int x, int y) { return rgba(x % 256, 100, y % 256); });
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	// A fatal assertion leaves only this helper: after a failed save the calling test still runs
	// on, without its image.
	GTEST_ASSERT_EQ(save_png_file(path, s.get(), 1), 0);
}

TEST(Background, DocumentKeys)
{
	// One layer map and the checks it must pass. The loop below splices the map into a full
	// document.
	struct key_case {
		const char *layer;
		std::function<void(const background::layer &)> check;
	};
	// Numbers lose their fraction toward zero, so -12.9 gives -12 and not -13, while true counts
	// as 1. A scale below 1 becomes 1.
	const std::vector<key_case> cases = {
	    {"{image: 'a.png'}",
	     [](const background::layer &l) {
		     EXPECT_EQ(l.xscale, 100);
		     EXPECT_EQ(l.yscale, 100);
		     EXPECT_EQ(l.scale, 1);
		     EXPECT_EQ(l.color[3], 1.0f);
		     EXPECT_TRUE(l.blend);
		     EXPECT_FALSE(l.foreground);
		     EXPECT_EQ(l.color_above, nullptr);
		     EXPECT_EQ(l.mode, unsigned(GL_FUNC_ADD));
	     }},
	    {"{image: 'a.png', scale: 0}", [](const background::layer &l) { EXPECT_EQ(l.scale, 1); }},
	    {"{image: 'a.png', scale: -3}", [](const background::layer &l) { EXPECT_EQ(l.scale, 1); }},
	    {"{image: 'a.png', scale: 4}", [](const background::layer &l) { EXPECT_EQ(l.scale, 4); }},
	    {"{image: 'a.png', xscale: 12.9}", [](const background::layer &l) { EXPECT_EQ(l.xscale, 12); }},
	    {"{image: 'a.png', xscale: -12.9}", [](const background::layer &l) { EXPECT_EQ(l.xscale, -12); }},
	    {"{image: 'a.png', xscale: true}", [](const background::layer &l) { EXPECT_EQ(l.xscale, 1); }},
	    {"{image: 'a.png', red: 1, green: 0.25}",
	     [](const background::layer &l) {
		     EXPECT_EQ(l.color[0], 1.0f);
		     EXPECT_EQ(l.color[1], 0.25f);
		     // Naming some colour channels leaves alpha at its default of 1.
		     EXPECT_EQ(l.color[3], 1.0f);
	     }},
	    {"{image: 'a.png', color_above: 'ff8000', color_below: 'fff'}",
	     [](const background::layer &l) {
		     // Guards the dereferences below; a failure returns from this lambda only, and the
		     // loop goes on with the next case.
		     GTEST_ASSERT_TRUE(l.color_above && l.color_below);
		     EXPECT_EQ(l.color_above->r, 255);
		     EXPECT_EQ(l.color_above->g, 128);
		     EXPECT_EQ(l.color_above->b, 0);
		     EXPECT_EQ(l.color_below->r + l.color_below->g + l.color_below->b, 0) << "not six digits: black";
	     }},
	    {"{image: 'a.png', mode: 'GL_MAX', blend: false, notile: true, foreground: 1, tile_upwards: true}",
	     [](const background::layer &l) {
		     EXPECT_EQ(l.mode, unsigned(GL_MAX));
		     EXPECT_FALSE(l.blend);
		     EXPECT_TRUE(l.notile);
		     EXPECT_TRUE(l.foreground);
		     EXPECT_TRUE(l.tile_upwards);
		     // Tiling upwards does not bring tiling downwards with it.
		     EXPECT_FALSE(l.tile_downwards);
	     }},
	    {"{image: 'a.png', mode: 'GL_MIN', foreground: 'yes'}",
	     [](const background::layer &l) {
		     EXPECT_EQ(l.mode, unsigned(GL_MIN));
		     EXPECT_FALSE(l.foreground) << "neither bool nor int: the default";
	     }},
	    {"{image: 'a.png', mode: 'GL_SUBTRACT'}",
	     [](const background::layer &l) { EXPECT_EQ(l.mode, unsigned(GL_FUNC_ADD)); }},
	};
	for(const key_case &c : cases) {
		// The checks run inside lambdas, so the trace is what ties a failure to its layer map.
		SCOPED_TRACE(c.layer);
		const background bg = parse(std::string("{top: 'ff0000', bottom: '0000ff', layer: ") + c.layer + "}");
		GTEST_ASSERT_EQ(bg.layers().size(), 1u) << "a single map is a list of one";
		c.check(bg.layers()[0]);
	}

	// A document may leave out its layers altogether. The fraction of width is dropped, 7.5 to 7,
	// and the middle digit pair of '102030' is green, 0x20.
	const background none = parse("{top: '102030', bottom: 'a0b0c0', width: 7.5, height: 40}");
	EXPECT_TRUE(none.layers().empty());
	EXPECT_EQ(none.width(), 7);
	EXPECT_EQ(none.height(), 40);
	EXPECT_EQ(none.top().g, 0x20);
	EXPECT_EQ(none.bottom().b, 0xc0);
	EXPECT_TRUE(none.id().empty());
	EXPECT_TRUE(none.file().empty());

	for(const char *bad :
	    {"{bottom: '000000'}", "{top: 5, bottom: '000000'}", "{top: '000000', bottom: '000000', layer: {xscale: 1}}",
	     "{top: '000000', bottom: '000000', layer: {image: 'a.png', xscale: 'wide'}}",
	     "{top: '000000', bottom: '000000', layer: {image: 'a.png', red: 'lots'}}"}) {
		// Opened afresh for each document, so that a rejected one surfaces as an exception the
		// test can catch. The texts lack a top, give it the wrong type, omit a layer's image or
		// put words where numbers belong.
		const assert_recover_scope recover;
		EXPECT_THROW(parse(bad), validation_failure_exception) << bad;
	}
}

TEST(Background, WriteReadsBackTheSame)
{
	// The first layer sets its keys away from the defaults, so that a key lost in writing shows up
	// as a changed value.
	const background bg = parse(R"({top: 'ff8001', bottom: '00ff7f', width: 640, height: 480, layer: [
		{image: 'hills.png', image_formula: 'rgb(g, r, b)', xscale: 50, yscale: 20, xspeed: 7, xpad: 3,
		 scale: 2, xoffset: -4, yoffset: 9, red: 0.5, green: 0.3, blue: 0, alpha: 0.75, color_above: '112233',
		 color_below: 'aabbcc', mode: 'GL_MAX', y1: 2, y2: 30, blend: false, notile: true, tile_upwards: true,
		 tile_downwards: true},
		{image: 'sky.png', foreground: true, mode: 'GL_MIN'},
		{image: 'plain.png'}]})");
	const variant written = bg.write();
	const background again(written, -1);
	// Equal documents alone prove too little: a key dropped by the first write would be missing
	// from both. The field checks below catch that case.
	EXPECT_EQ(again.write(), written);
	EXPECT_EQ(written["top"].as_string(), "ff8001");
	EXPECT_EQ(again.width(), 640);
	EXPECT_EQ(again.height(), 480);
	GTEST_ASSERT_EQ(again.layers().size(), 3u);
	const background::layer &a = bg.layers()[0], &b = again.layers()[0];
	EXPECT_EQ(b.image_formula, a.image_formula);
	EXPECT_EQ(b.mode, a.mode);
	EXPECT_FALSE(b.blend);
	EXPECT_TRUE(b.notile);
	EXPECT_EQ(b.y2, 30);
	EXPECT_EQ(b.xpad, 3);
	EXPECT_EQ(b.xoffset, -4);
	// 0.3 has no exact binary form, so the two parsed values are compared with each other. 0.75 is
	// exact and can be checked against a literal.
	EXPECT_EQ(b.color[1], a.color[1]);
	EXPECT_EQ(b.color[3], 0.75f);
	EXPECT_EQ(b.color_below->g, 0xbb);
	EXPECT_TRUE(b.tile_upwards && b.tile_downwards);
	EXPECT_TRUE(again.layers()[1].foreground);
	EXPECT_EQ(again.layers()[1].mode, unsigned(GL_MIN));
	// Defaults stay out of the document.
	const variant plain = written["layer"][2];
	// The third layer names nothing but its image, so each of these keys would be a default
	// written out needlessly.
	for(const char *key : {"image_formula", "blend", "notile", "mode", "foreground", "color_above"}) {
		EXPECT_FALSE(plain.has_key(key)) << key;
	}

	const variant one = parse("{top: '000000', bottom: '000000', layer: {image: 'x.png'}}").write();
	EXPECT_TRUE(one["layer"].is_map()) << "one layer writes one map";
}

TEST(Background, VisiblePieces)
{
	// The rectangles to cut away, then the number of pieces left and the area they cover together.
	struct pieces_case {
		std::vector<rect> opaque;
		int pieces, area;
	};
	const rect area(0, 0, 100, 100);
	// A 20 x 20 hole in the middle leaves four pieces around it, 10000 - 400 = 9600. In the last
	// case the band over rows 0 to 29 misses the hole at rows 40 to 59, so both areas come off in
	// full, leaving 6600.
	const std::vector<pieces_case> cases = {
	    {{}, 1, 10000},
	    {{rect(200, 200, 10, 10)}, 1, 10000},
	    {{rect(0, 0, 100, 100)}, 0, 0},
	    {{rect(0, 0, 50, 100)}, 1, 5000},
	    {{rect(40, 40, 20, 20)}, 4, 10000 - 400},
	    {{rect(0, 0, 50, 100), rect(50, 0, 50, 50)}, 1, 2500},
	    {{rect(40, 40, 20, 20), rect(0, 0, 100, 30)}, 4, 10000 - 400 - 3000 + 0},
	};
	for(const pieces_case &c : cases) {
		std::vector<rect> pieces;
		// The opaque rectangles are passed as a pointer range; for an empty vector both ends are
		// equal and the area comes back whole.
		subtract_opaque_areas(area, c.opaque.data(), c.opaque.data() + c.opaque.size(), pieces);
		int covered = 0;
		for(const rect &p : pieces) {
			// Pieces that overlapped would count twice here, so the sum catches double coverage as
			// well as gaps.
			covered += p.w() * p.h();
		}
		EXPECT_EQ(int(pieces.size()), c.pieces) << c.opaque.size();
		EXPECT_EQ(covered, c.area) << c.opaque.size();
	}
}

TEST(Background, SharedByIdAndListed)
{
	const scoped_image_dir dir;
	write_text(dir.root() + "/data/backgrounds/a.cfg", "{top: 'ff0000', bottom: '0000ff', layer: {image: 'a.png'}}");
	write_text(dir.root() + "/data/backgrounds/b.cfg", "{top: '00ff00', bottom: '0000ff'}");
	write_text(dir.root() + "/data/backgrounds/readme.txt", "not a background");
	write_text(dir.root() + "/data/backgrounds/.cfg", "{}");
	write_text(dir.root() + "/data/backgrounds/sub/deep.cfg", "{top: '000001', bottom: '000002'}");
	// Only a .cfg file with a name, directly in the folder, is listed. The text file, the nameless
	// .cfg and the one in sub are left out, though get reaches sub/deep below.
	EXPECT_EQ(background::get_available_backgrounds(), (std::vector<std::string>{"a", "b"}));

	const background_ptr a = background::get("a", -1);
	// Compares pointers, not contents: the second call must hand out the very same object.
	EXPECT_EQ(background::get("a", -1), a);
	EXPECT_EQ(a->id(), "a");
	EXPECT_EQ(a->file(), "data/backgrounds/a.cfg");
	EXPECT_EQ(a->top().r, 255);
	const int swap = get_palette_id("swap");
	// The palette is part of what identifies a shared background, so the same id through another
	// palette is a separate object, itself shared.
	const background_ptr mapped = background::get("a", swap);
	EXPECT_NE(mapped, a);
	EXPECT_EQ(mapped->palette(), swap);
	EXPECT_EQ(background::get("a", swap), mapped);
	EXPECT_EQ(background::get("sub/deep", -1)->bottom().b, 2);

	// A missing document caches nothing: once it exists, it is read.
	testing::internal::CaptureStderr();
	EXPECT_THROW(background::get("later", -1), json::parse_error);
	// The text is dropped, but the capture has to end, as googletest allows one stderr capture at
	// a time.
	testing::internal::GetCapturedStderr();
	write_text(dir.root() + "/data/backgrounds/later.cfg", "{top: '0a0b0c', bottom: '000000'}");
	EXPECT_EQ(background::get("later", -1)->top().g, 0x0b);

	// Ids name documents under data/backgrounds/ only.
	for(const char *id : {"", "../a", "a/../../b", "sub/..", "..", "/etc/passwd", "a b", "a\\b", "a:b", "a\n"}) {
		EXPECT_FALSE(background::is_valid_id(id)) << id;
		const assert_recover_scope recover;
		// A missing document gives a parse_error above; this different exception shows that the id
		// itself was refused.
		EXPECT_THROW(background::get(id, -1), validation_failure_exception) << id;
	}
	// Validity concerns the spelling alone: 'x.y-z_9' passes though no such document was written.
	// Two dots inside a name, as in 'a..b', are no step to a parent folder.
	for(const char *id : {"a", "sub/deep", "x.y-z_9", "a..b", "./a"}) {
		EXPECT_TRUE(background::is_valid_id(id)) << id;
	}
}

// Runs frames (file change handlers, then a reload pass) until `done` holds
// or five seconds pass.
template <typename Done> bool run_frames_until(Done done)
{
	// A steady clock keeps the limit at five seconds even if the system time is changed meanwhile.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while(std::chrono::steady_clock::now() < deadline) {
		sys::dispatch_file_changes();
		background::load_modified_backgrounds();
		// Called once per pass, after the reload, so a condition may have side effects; the
		// broken-edit check below collects log text in it.
		if(done()) {
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return false;
}

size_t count_of(const std::string &text, const std::string &what)
{
	size_t n = 0;
	// Moves on by one character, so overlapping matches count: 'aa' occurs twice in 'aaa'. An
	// empty `what` would match at each position and at the end.
	for(size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
		++n;
	}
	return n;
}

TEST(Background, ChangedDocumentReloadsInPlace)
{
	const scoped_image_dir dir;
	const std::string path = dir.root() + "/data/backgrounds/hot.cfg";
	write_text(path, "{top: 'ff0000', bottom: '0000ff', layer: {image: 'one.png'}}");
	// Two levels holding the same background, one through another palette.
	const background_ptr level_a = background::get("hot", -1), level_b = background::get("hot", -1);
	const background_ptr mapped = background::get("hot", get_palette_id("swap"));
	background::load_modified_backgrounds(); // starts watching

	write_text(path, "{top: '00ff00', bottom: '0000ff', layer: [{image: 'one.png'}, {image: 'two.png'}]}");
	// level_a is never fetched again: the new content must appear inside the object the level
	// already holds.
	EXPECT_TRUE(run_frames_until([&] { return level_a->layers().size() == 2; }));
	EXPECT_EQ(level_b->layers()[1].image, "two.png");
	EXPECT_EQ(level_a->top().g, 255);
	// The edited text carries neither id nor file, so the reload has to keep both from the old
	// content.
	EXPECT_EQ(level_a->id(), "hot");
	EXPECT_EQ(level_a->file(), "data/backgrounds/hot.cfg");
	// The copy under another palette follows the same edit and keeps its own palette.
	EXPECT_EQ(mapped->layers().size(), 2u);
	EXPECT_EQ(mapped->palette(), get_palette_id("swap"));

	// Broken edits: one message each, the old content stays.
	for(const char *broken : {"{top: '00ff00', bottom: ", "{bottom: '0000ff', layer: {image: 'three.png'}}"}) {
		// Capturing starts before the write, so the message cannot slip out ahead of it.
		testing::internal::CaptureStderr();
		// The first text breaks off inside the map; the second is well formed but lacks the
		// required top.
		write_text(path, broken);
		std::string log;
		const bool reported = run_frames_until([&] {
			// Reading the capture also ends it, so it is restarted at once and the pieces are
			// joined in log.
			log += testing::internal::GetCapturedStderr();
			testing::internal::CaptureStderr();
			return log.find("ERROR REFRESHING BACKGROUND") != std::string::npos;
		});
		// Further passes without another edit would reveal a broken document being reported again
		// and again.
		for(int i = 0; i != 20; ++i) {
			sys::dispatch_file_changes();
			background::load_modified_backgrounds();
		}
		// Closes the last capture. The log should now hold one message for the object level_a and
		// level_b share and one for mapped, hence the two expected below.
		log += testing::internal::GetCapturedStderr();
		EXPECT_TRUE(reported) << broken;
		// Each background held under the path reports once.
		EXPECT_EQ(count_of(log, "ERROR REFRESHING BACKGROUND\n"), 2u) << broken << log;
		EXPECT_EQ(level_a->layers().size(), 2u);
		EXPECT_EQ(level_a->top().g, 255);
		EXPECT_EQ(level_a->id(), "hot");
	}
}

// --- Drawing: the window is the 800 x 600 virtual screen. ---

constexpr int SCREEN_W = 800, SCREEN_H = 600;

// Pixels row by row from the top, w to a row. The method checks no bounds, so x must stay below w
// and y below the screen's height.
struct screen {
	std::vector<uint32_t> words;
	int w;
	uint32_t at(int x, int y) const { return words[x + y * w]; }
};

screen read_back()
{
	// The width comes from the preferences, so it matches the size given to the latest use_window
	// call.
	return screen{gl_window::read_screen(), preferences::actual_screen_width()};
}

void use_window(int window_w, int window_h, int virtual_w, int virtual_h)
{
	gl_window::ensure();
	// SDL applies these attributes when it creates the video mode, so they have to be set before
	// set_video_mode.
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
	preferences::set_actual_screen_width(window_w);
	preferences::set_actual_screen_height(window_h);
	preferences::set_virtual_screen_width(virtual_w);
	preferences::set_virtual_screen_height(virtual_h);
	GTEST_ASSERT_TRUE(graphics::set_video_mode(window_w, window_h));
	// Mesa takes the new window size at the first swap; reads before it see
	// nothing.
	SDL_GL_SwapBuffers();
	graphics::prepare_raster();
}

// As a level draws it: level coordinates shifted by the camera.
void draw_frame(const background &bg, int x, int y, int cycle = 0, const std::vector<rect> &opaque = {})
{
	// The matrix puts level point (x, y) at the screen's corner, while draw gets the same camera
	// and the visible area in level coordinates. With the camera at 100, level x 100 lands on
	// screen x 0. The `opaque` rectangles are level coordinates too.
	gl_window::clear_frame();
	glPushMatrix();
	glTranslatef(GLfloat(-x), GLfloat(-y), 0);
	bg.draw(x, y, rect(x, y, graphics::screen_width(), graphics::screen_height()), opaque, 0, cycle);
	glPopMatrix();
}

// The number of rows, from the top, whose first and last pixels are red.
int red_rows(const screen &s, int h)
{
	int n = 0;
	// The bound is tested first, so a fully red screen ends the loop before a row past the end is
	// read. Looking at both edges rejects a row that is red only in part.
	while(n != h && s.at(0, n) == RED && s.at(s.w - 1, n) == RED) {
		++n;
	}
	return n;
}

TEST(BackgroundGl, HorizonSplitsTheClear)
{
	use_window(SCREEN_W, SCREEN_H, SCREEN_W, SCREEN_H);
	background bg = parse("{top: 'ff0000', bottom: '0000ff', height: 300}");
	// The red rows come to height - camera_y + 2 * offset_y, kept within 0 and 600. For the last
	// case that is 300 + 100 - 100 = 300; for camera -301 it is 601, cut to 600.
	struct horizon_case {
		int camera_y, offset_y, red_rows;
	};
	const std::vector<horizon_case> cases = {
	    {0, 0, 300},     // mid-view
	    {-300, 0, 600},  // at the view's bottom
	    {300, 0, 0},     // at the view's top
	    {-301, 0, 600},  // one unit below the view
	    {301, 0, 0},     // one unit above it
	    {0, 50, 400},    // the offset moves it by twice its y
	    {-100, -50, 300} // ... either way
	};
	for(const horizon_case &c : cases) {
		bg.set_offset(point(0, c.offset_y));
		draw_frame(bg, 0, c.camera_y);
		// Clearing honours the scissor test, so leaving it enabled would crop the clear of the
		// next frame.
		EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
		const screen s = read_back();
		EXPECT_EQ(red_rows(s, SCREEN_H), c.red_rows) << c.camera_y << " " << c.offset_y;
		EXPECT_EQ(s.at(400, SCREEN_H - 1), c.red_rows == SCREEN_H ? RED : BLUE) << c.camera_y;
	}

	// A window half the virtual screen's size: the split is still mid-view.
	use_window(SCREEN_W / 2, SCREEN_H / 2, SCREEN_W, SCREEN_H);
	bg.set_offset(point(0, 0));
	draw_frame(bg, 0, 0);
	const screen half = read_back();
	// The horizon lies at virtual row 300 of 600, which is row 150 in a window 300 pixels high.
	EXPECT_EQ(red_rows(half, SCREEN_H / 2), SCREEN_H / 4);
	EXPECT_EQ(half.at(100, SCREEN_H / 2 - 1), BLUE);
	use_window(SCREEN_W, SCREEN_H, SCREEN_W, SCREEN_H);
}

// A background whose one layer covers the view, drawn from `layer` keys.
std::string one_layer(const std::string &image, const std::string &keys)
{
	// `keys` is appended as it stands, so it must start with a comma unless empty. Both colours
	// are green, so a pixel the layer leaves bare reads as GREEN wherever the horizon falls.
	return "{top: '00ff00', bottom: '00ff00', height: 10000, layer: {image: '" + image + "', yscale: 0" + keys + "}}";
}

// The image column a pixel shows (its red), or -1 when it shows no image.
int column(uint32_t pixel)
{
	// A green of 100 marks image pixels. The backdrop's green is 255, so it yields -1. A layer
	// that tints green would defeat the marker.
	return (pixel >> 8 & 0xff) == 100 ? int(pixel & 0xff) : -1;
}

TEST(BackgroundGl, ParallaxAndTiling)
{
	use_window(SCREEN_W, SCREEN_H, SCREEN_W, SCREEN_H);
	const scoped_image_dir dir;
	// An image pixel covers two screen units each way, so 256 x 300 becomes 512 x 600 and fills
	// the view's height.
	write_column_image("images/cols256.png", 256, 300);

	// xscale 50: the camera moves 100, the image 50.
	const background half = parse(one_layer("cols256.png", ", xscale: 50"));
	draw_frame(half, 0, 0);
	const screen at0 = read_back();
	draw_frame(half, 100, 0);
	const screen at100 = read_back();
	for(int sx : {0, 1, 37, 300, 700}) {
		// The image has moved 50 to the left, so a pixel now shows what stood 50 further right
		// before.
		EXPECT_EQ(column(at100.at(sx, 10)), column(at0.at(sx + 50, 10))) << sx;
	}
	EXPECT_EQ(column(at0.at(0, 599)), 0);
	EXPECT_EQ(column(at0.at(511, 0)), 255);

	// xscale 0 stays on the screen; xspeed 1000 moves one unit a cycle.
	const background still = parse(one_layer("cols256.png", ", xscale: 0, xspeed: 1000"));
	draw_frame(still, 0, 0, 0);
	const screen c0 = read_back();
	draw_frame(still, 333, 0, 2);
	const screen c2 = read_back();
	for(int sx : {10, 201, 640}) {
		// After two cycles the image has moved two units to the right, and the camera's 333 has no
		// effect.
		EXPECT_EQ(column(c2.at(sx + 2, 5)), column(c0.at(sx, 5))) << sx;
	}

	// Tiling across a 1000-unit area: 512 + 488 units, or with xpad 64 512,
	// a 128-unit gap and 360. Two views show all of it.
	struct tiling_case {
		const char *keys;
		// xpad counts image pixels, two units each. With -64 the repeats start 512 - 128 = 384
		// units apart, so level x 999 lies 231 units into the one starting at 768, and 231 / 2
		// gives column 115.
		std::vector<std::pair<int, int>> expected; // level x, image column
	};
	const std::vector<tiling_case> cases = {
	    {"", {{0, 0}, {511, 255}, {512, 0}, {998, 243}, {999, 243}}},
	    {", xpad: 64", {{0, 0}, {511, 255}, {512, -1}, {639, -1}, {640, 0}, {999, 179}}},
	    // Repeats that overlap: each one drawn over the one before.
	    {", xpad: -64", {{0, 0}, {383, 191}, {384, 0}, {767, 191}, {768, 0}, {999, 115}}},
	};
	for(const tiling_case &c : cases) {
		const background bg = parse(one_layer("cols256.png", c.keys));
		std::vector<int> columns;
		for(int shift : {0, 200}) {
			gl_window::clear_frame();
			glPushMatrix();
			glTranslatef(GLfloat(-shift), 0, 0);
			// Both views pass the same camera and the full 1000-unit area; only the matrix
			// differs, so they are two windows onto one tiling.
			bg.draw(0, 0, rect(0, 0, 1000, SCREEN_H), {}, 0, 0);
			glPopMatrix();
			const screen s = read_back();
			// The first view supplies level x 0 to 799. The second, shifted by 200, adds only its
			// last 200 pixels, level x 800 to 999, so none is collected twice.
			for(int sx = shift ? 600 : 0; sx != SCREEN_W; ++sx) {
				columns.push_back(column(s.at(sx, 300)));
			}
		}
		// The expected entries index `columns` directly, so its size must be certain first.
		GTEST_ASSERT_EQ(columns.size(), 1000u);
		for(const auto &e : c.expected) {
			EXPECT_EQ(columns[e.first], e.second) << c.keys << " at " << e.first;
		}
	}

	// Values at the edges of what a document can hold draw something or
	// nothing, but never hang: repeats that overlap or never advance, huge
	// offsets and scales.
	for(const char *keys : {", xpad: -255", ", xpad: -256", ", xpad: -100000", ", xpad: 2147483647",
	                        ", xoffset: 2147483647, xscale: 2147483647", ", xoffset: -2147483648, xspeed: -2147483648",
	                        ", yoffset: 2147483647", ", yoffset: -2147483648, y1: -2147483648, y2: 2147483647",
	                        ", y1: 300, y2: 300", ", y1: 200, y2: 100, tile_upwards: true, tile_downwards: true"}) {
		const background bg = parse(one_layer("cols256.png", keys));
		// The cycle is the largest int, to stretch the speeds as well. An xpad of -256 cancels the
		// image's width and leaves a step of 0, and -100000 would step backward.
		draw_frame(bg, 1000, -1000, 2147483647);
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << keys;
	}
}

TEST(BackgroundGl, LayersForegroundOpaqueAreasAndBatching)
{
	use_window(SCREEN_W, SCREEN_H, SCREEN_W, SCREEN_H);
	const scoped_image_dir dir;
	write_column_image("images/strip.png", 64, 50);
	write_column_image("images/other.png", 64, 50);

	// y2 absent: the strip reaches the image's bottom row; written back as 0.
	const background fore = parse(R"({top: '00ff00', bottom: '00ff00', height: 10000, layer: [
		{image: 'strip.png', foreground: true, yscale: 0}]})");
	draw_frame(fore, 0, 0);
	EXPECT_EQ(column(read_back().at(10, 10)), -1) << "draw leaves foreground layers";
	// The frame is not cleared in between, so the foreground lands on top of what draw left.
	fore.draw_foreground(0, 0, 0, 0);
	const screen drawn = read_back();
	// The strip is 50 pixels high, so 100 rows on screen: row 99 shows image row 49 and row 100 is
	// already backdrop.
	EXPECT_EQ(drawn.at(10, 99), rgba(5, 100, 49));
	EXPECT_EQ(drawn.at(10, 100), GREEN);
	// The height found when drawing is kept apart from y2, so saving a background that has been
	// drawn does not pin the image's size.
	EXPECT_EQ(fore.layers()[0].y2_drawn, 50);
	EXPECT_EQ(fore.write()["layer"]["y2"].as_int(), 0);

	// Opaque level content hides what lies behind it.
	const background back = parse(one_layer("strip.png", ""));
	draw_frame(back, 0, 0, 0, {rect(0, 0, 400, 50)});
	const screen covered = read_back();
	EXPECT_EQ(covered.at(10, 10), GREEN);
	// The image repeats every 128 units: 410 - 384 = 26, and 26 / 2 is column 13.
	EXPECT_EQ(column(covered.at(410, 10)), 13);
	EXPECT_EQ(column(covered.at(10, 60)), 5);

	// Layer pairs: the first fills rows 0..99, the second 100..199 (yoffset
	// 50) with its own keys. Each layer shows its own colour, and one call
	// draws both only when nothing tells them apart.
	struct batch_case {
		// Keys of the second layer, the draw calls expected for the pair, and the colours at rows
		// 99 and 100, either side of the seam.
		const char *second;
		unsigned long calls;
		uint32_t upper, lower;
	};
	// Row 99 is the first strip's last image row, 49, and row 100 the second strip's row 0.
	// other.png holds the same pixels as strip.png, so only the call count can tell those two
	// cases apart.
	const uint32_t first = rgba(5, 100, 49), second = rgba(5, 100, 0);
	const std::vector<batch_case> cases = {
	    {"image: 'strip.png'", 1, first, second},
	    {"image: 'other.png'", 2, first, second},
	    {"image: 'strip.png', red: 0", 2, first, rgba(0, 100, 0)},
	    {"image: 'strip.png', green: 0", 2, first, rgba(5, 0, 0)},
	    {"image: 'strip.png', blend: false", 2, first, second},
	    {"image: 'strip.png', foreground: true", 1, first, GREEN},
	    // The fill above the second layer covers the first one's quads.
	    {"image: 'strip.png', color_above: '0000ff'", 2, BLUE, second},
	};
	for(const batch_case &c : cases) {
		const background bg = parse(std::string("{top: '00ff00', bottom: '00ff00', height: 10000, layer: [") +
		                            "{image: 'strip.png', yscale: 0}, {yscale: 0, yoffset: 50, " + c.second + "}]}");
		draw_frame(bg, 0, 0); // loads the images
		// Taken after a frame that has already loaded the images, so the difference counts the
		// second frame alone.
		const unsigned long before = graphics::draw_call_count();
		draw_frame(bg, 0, 0);
		EXPECT_EQ(graphics::draw_call_count() - before, c.calls) << c.second;
		const screen s = read_back();
		EXPECT_EQ(s.at(10, 99), c.upper) << c.second;
		EXPECT_EQ(s.at(10, 100), c.lower) << c.second;
		GLfloat colour[4];
		glGetFloatv(GL_CURRENT_COLOR, colour);
		EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f) << "white again";
		// A layer with blend false must not leave blending off for whatever is drawn next.
		EXPECT_TRUE(glIsEnabled(GL_BLEND));
	}

	// A blend equation applies to its own layer's quads.
	if(GLEW_EXT_blend_minmax) {
		const background min = parse(R"({top: 'ff0000', bottom: 'ff0000', height: 10000, layer: [
			{image: 'strip.png', yscale: 0, mode: 'GL_MIN'}, {image: 'strip.png', yscale: 0, yoffset: 50}]})");
		draw_frame(min, 0, 0);
		const screen s = read_back();
		// The minimum of backdrop (255, 0, 0) and image pixel (5, 100, 5) is (5, 0, 0), while the
		// second layer's pixel at row 110 comes through unchanged.
		EXPECT_EQ(s.at(10, 10), rgba(5, 0, 0));
		EXPECT_EQ(s.at(10, 110), rgba(5, 100, 5));
		GLint equation = 0;
		glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
		EXPECT_EQ(equation, GL_FUNC_ADD);
	}
}
} // namespace
