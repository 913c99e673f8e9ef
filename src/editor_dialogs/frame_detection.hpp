#pragma once
// Finding the frames of a sprite sheet from one clicked pixel.
//
// Sheets follow the texture loader's colours: the background is transparent
// or (111, 109, 81), and a frame may be enclosed by a one-pixel border of
// (249, 48, 61). A frame with a border is found by following it; one
// without by a cost-limited search around the sprite that takes the
// bounding box of the background it reaches (moving into background costs
// 1, through it 2, so the box has up to 5 pixels of margin). From the first
// frame the next one along the row gives the pad; the row is followed to
// its end and the sheet row by row while every frame is found again.
//
// Every step writes its diagnostic line to standard error. Main thread
// only; the sheet is read, never changed.

#include <functional>
#include <string>

#include "core/geometry.hpp"
#include "graphics/surface.hpp"

namespace editor_dialogs
{
// A sheet in the RGBA layout (bytes R, G, B, A in memory order).
class sprite_sheet
{
public:
	// Takes a copy of the surface in the RGBA layout; a null surface gives
	// a sheet of size 0.
	explicit sprite_sheet(const graphics::surface &s);
	// The image of the cache (graphics::get_surface_from_cache); a sheet of
	// size 0 when it cannot be had.
	static sprite_sheet from_image(const std::string &image);

	int width() const { return width_; }
	int height() const { return height_; }
	bool empty() const { return width_ <= 0 || height_ <= 0; }

	// Inside the image and of the border colour (any alpha).
	bool is_border(int x, int y) const;
	// Alpha 0 or the background colour; the point must lie inside.
	bool is_background(int x, int y) const;

private:
	const unsigned char *pixel(int x, int y) const;

	graphics::surface surface_;
	int width_ = 0, height_ = 0, pitch_ = 0;
};

// The rectangle enclosed by a border whose top-left corner is (x, y): the
// border run right of it, then the rows while both sides continue (so
// sides that run on below the bottom edge make it taller). Empty when
// either run is 0.
rect get_rect_inside_border(const sprite_sheet &sheet, int x, int y);

// The frame around (x, y): the border above the point when it encloses the
// point (or the point lies on a border line), else the cost-limited search.
// A width of 0 or less: none.
rect get_border_rect_heuristic_search(const sprite_sheet &sheet, int x, int y);

// The expansions the cost-limited search may make before it stops and
// answers from the pixels finished so far.
constexpr int HEURISTIC_SEARCH_NODE_BUDGET = 1 << 22;

// What the detection reports; an empty function is skipped.
struct frame_layout_reports {
	std::function<void(rect)> rect_found;
	std::function<void(int)> pad_found;
	std::function<void(int)> num_frames_found;
	std::function<void(int)> frames_per_row_found;
};

// The whole detection from a clicked image pixel.
void detect_frame_layout(const sprite_sheet &sheet, const point &p, const frame_layout_reports &reports);
} // namespace editor_dialogs
