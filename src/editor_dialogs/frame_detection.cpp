#include "editor_dialogs/frame_detection.hpp"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <iostream>
#include <vector>

#include "graphics/surface_cache.hpp"

namespace editor_dialogs
{
namespace
{
const unsigned char BORDER[3] = {249, 48, 61};
const unsigned char BACKGROUND[3] = {111, 109, 81};
const int COST_LIMIT = 10;

bool same_rgb(const unsigned char *p, const unsigned char *c)
{
	return p[0] == c[0] && p[1] == c[1] && p[2] == c[2];
}

// The border rectangle with its ring of border pixels.
rect with_border(const rect &r)
{
	return rect(r.x() - 1, r.y() - 1, r.w() + 2, r.h() + 2);
}

// The neighbour steps in the order the search takes them: left, right, up,
// down, up-left, up-right, down-left, down-right.
const int STEP_X[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
const int STEP_Y[8] = {0, 0, -1, 1, -1, -1, 1, 1};

// The cost-limited search from a pixel of the sprite, on flat arrays: the
// cost a pixel got when first reached (-1 unseen), and a first-in
// first-out queue of the pixels to expand.
rect cost_limited_search(const sprite_sheet &sheet, int x, int y)
{
	const int w = sheet.width(), h = sheet.height();
	std::vector<signed char> cost(size_t(w) * size_t(h), -1);
	std::vector<int> queue;
	queue.reserve(1024);
	size_t head = 0;
	int min_x = INT_MAX, min_y = INT_MAX, max_x = INT_MIN, max_y = INT_MIN;

	cost[size_t(y) * w + x] = 0;
	queue.push_back(y * w + x);
	int expanded = 0;
	while(head < queue.size()) {
		if(++expanded > HEURISTIC_SEARCH_NODE_BUDGET) {
			std::cerr << "get_border_rect_heuristic_search(): Caught exception\n";
			break;
		}
		const int index = queue[head++];
		const int px = index % w, py = index / w;
		const int c = cost[size_t(index)];
		const bool here_background = sheet.is_background(px, py);
		if(here_background) {
			min_x = std::min(min_x, px);
			min_y = std::min(min_y, py);
			max_x = std::max(max_x, px);
			max_y = std::max(max_y, py);
		}
		for(int n = 0; n < 8; ++n) {
			const int nx = px + STEP_X[n], ny = py + STEP_Y[n];
			if(nx < 0 || nx >= w || ny < 0 || ny >= h) {
				continue;
			}
			signed char &seen = cost[size_t(ny) * w + nx];
			if(seen >= 0) {
				// A pixel keeps the cost it got when first reached.
				continue;
			}
			const int step = (sheet.is_background(nx, ny) ? 1 : 0) + (here_background ? 1 : 0);
			seen = static_cast<signed char>(c + step);
			if(c + step <= COST_LIMIT) {
				queue.push_back(ny * w + nx);
			}
		}
	}
	if(min_x == INT_MAX) {
		std::cerr << "CALC RECT " << 0 << "," << 0 << "," << 0 << "," << 0 << "\n";
		return rect();
	}
	std::cerr << "CALC RECT " << min_x << "," << min_y << "," << max_x << "," << max_y << "\n";
	return rect::from_coordinates(min_x, min_y, max_x, max_y);
}
} // namespace

sprite_sheet::sprite_sheet(const graphics::surface &s)
{
	if(s.null()) {
		return;
	}
	surface_ = graphics::surface::convert_opengl_format(s);
	if(surface_.null()) {
		return;
	}
	width_ = surface_->w;
	height_ = surface_->h;
	pitch_ = surface_->pitch;
}

sprite_sheet sprite_sheet::from_image(const std::string &image)
{
	if(image.empty() || !graphics::image_file_exists(image)) {
		return sprite_sheet(graphics::surface());
	}
	return sprite_sheet(graphics::get_surface_from_cache(image));
}

const unsigned char *sprite_sheet::pixel(int x, int y) const
{
	return static_cast<const unsigned char *>(surface_->pixels) + size_t(y) * size_t(pitch_) + 4 * size_t(x);
}

bool sprite_sheet::is_border(int x, int y) const
{
	return x >= 0 && y >= 0 && x < width_ && y < height_ && same_rgb(pixel(x, y), BORDER);
}

bool sprite_sheet::is_background(int x, int y) const
{
	const unsigned char *p = pixel(x, y);
	return p[3] == 0 || same_rgb(p, BACKGROUND);
}

rect get_rect_inside_border(const sprite_sheet &sheet, int x, int y)
{
	int right = 0;
	while(sheet.is_border(x + right + 1, y)) {
		++right;
	}
	int down = 0;
	while(sheet.is_border(x, y + down + 1) && sheet.is_border(x + right, y + down + 1)) {
		++down;
	}
	if(right == 0 || down == 0) {
		return rect();
	}
	return rect(x + 1, y + 1, right - 1, down - 1);
}

rect get_border_rect_heuristic_search(const sprite_sheet &sheet, int x, int y)
{
	std::cerr << "SEARCHING FOR BORDER AROUND " << x << "," << y << "\n";
	int row = y;
	while(row >= 0 && !sheet.is_border(x, row)) {
		--row;
	}
	int col = x;
	while(col >= 0 && sheet.is_border(col, row)) {
		--col;
	}
	++col;
	std::cerr << "STEPPED TO " << col << "," << row << "\n";
	if(row >= 0 && sheet.is_border(col, row)) {
		const rect found = get_rect_inside_border(sheet, col, row);
		// A border that does not hold the point belongs to a frame above it:
		// the search around the point answers instead. A click on a border
		// line itself keeps the border's answer (none, on a side line).
		if(sheet.is_border(x, y) || point_in_rect(point(x, y), with_border(found))) {
			std::cerr << "RETURNING " << found << "\n";
			return found;
		}
	}
	std::cerr << "TRYING HEURISTIC SEARCH AROUND " << x << "," << y << "\n";
	if(x < 0 || y < 0 || x >= sheet.width() || y >= sheet.height() || sheet.is_background(x, y)) {
		return rect::from_coordinates(x, y, x + 1, y + 1);
	}
	return cost_limited_search(sheet, x, y);
}

void detect_frame_layout(const sprite_sheet &sheet, const point &p, const frame_layout_reports &reports)
{
	const rect r = get_border_rect_heuristic_search(sheet, p.x, p.y);
	if(r.w() <= 0) {
		return;
	}
	if(reports.rect_found) {
		reports.rect_found(r);
	}
	const int nx = r.x() + r.w() / 2 + r.w(), ny = r.y() + r.h() / 2;
	if(nx >= sheet.width()) {
		std::cerr << "FAIL FIND " << nx << " >= " << sheet.width() << "\n";
		return;
	}
	const rect r2 = get_border_rect_heuristic_search(sheet, nx, ny);
	std::cerr << "NEXT RECT: " << r2 << " VS " << r << "\n";
	if(r2.w() != r.w() || r2.h() != r.h()) {
		return;
	}
	const int pad = r2.x() - (r.x() + r.w());
	std::vector<rect> row{r, r2};
	int count = 2;
	// Each search writes its own lines: its result is printed after them.
	const rect third = get_border_rect_heuristic_search(sheet, nx + r.w() + pad, ny);
	std::cerr << "SETTING... " << third << " VS " << rect(r2.x() + r2.w() + pad, r.y(), r.w(), r.h()) << "\n";

	// A step of zero or less would probe the same place for ever.
	const int step_x = r.w() + pad, step_y = r.h() + pad;
	if(step_x > 0) {
		rect last = r2;
		int probe_x = nx;
		while(probe_x + r.w() + pad < sheet.width()) {
			probe_x += step_x;
			const rect expected(last.x() + last.w() + pad, r.y(), r.w(), r.h());
			if(get_border_rect_heuristic_search(sheet, probe_x, ny) != expected) {
				break;
			}
			std::cerr << "ITER\n";
			++count;
			last = expected;
			row.push_back(expected);
		}
	}
	const int frames_per_row = count;

	while(step_y > 0) {
		int matched = 0;
		for(rect &frame : row) {
			const rect below(frame.x(), frame.y() + frame.h() + pad, frame.w(), frame.h());
			const int cx = below.x() + below.w() / 2, cy = below.y() + below.h() / 2;
			// One search at the centre serves the line and the test.
			const rect found = get_border_rect_heuristic_search(sheet, cx, cy);
			std::cerr << "MATCHING: " << found << " VS " << below << "\n";
			if(below.y2() < sheet.height() && found == below) {
				++matched;
				frame = below;
				continue;
			}
			std::cerr << "MISMATCH: " << matched << "/" << row.size() << " -- " << found << " VS " << below << "\n";
			break;
		}
		if(matched != int(row.size())) {
			break;
		}
		count += frames_per_row;
	}

	if(reports.pad_found) {
		reports.pad_found(pad);
	}
	if(reports.num_frames_found) {
		std::cerr << "SETTING NUM FRAMES TO " << count << "\n";
		reports.num_frames_found(count);
	}
	if(reports.frames_per_row_found) {
		reports.frames_per_row_found(frames_per_row);
	}
}
} // namespace editor_dialogs
