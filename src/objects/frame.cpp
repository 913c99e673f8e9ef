/*
 * Loads one animation from a variant node and answers, for a given time, which cell is showing,
 * where its pixels lie and how to draw it. Construction turns the node into per-cell rectangles in
 * frames_ and a transparency mask in alpha_, then reads the areas, palettes and pivots that depend
 * on the same settings. Later calls go from a time through frame_number to a cell index, and from
 * there into frames_ for drawing or alpha_ for pixel tests. Palette changes swap only the texture,
 * reaching the frames through a registry and a mask shared by the whole process.
 */
#include "objects/frame.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include "audio/sound.hpp"
#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/random.hpp"
#include "core/string_utils.hpp"
#include "graphics/raster.hpp"
#include "graphics/surface_palette.hpp"
#include "objects/object_events.hpp"
#include "tiles/solid_map.hpp"
#include "values/geometry_values.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_utils.hpp"

namespace
{
// Every live frame that recognises at least one palette. Plain pointers: a
// frame joins at the end of its construction and leaves in its destructor.
std::set<frame *> &palette_frames()
{
	// Local to the function, so the set is constructed on first use, even by a frame built during
	// static initialisation.
	static std::set<frame *> frames;
	return frames;
}

// The palettes last applied to all frames; new frames with palettes follow it.
unsigned int &current_palette_mask()
{
	// Bit i stands for palette id i; 0 means no palette is applied.
	static unsigned int mask = 0;
	return mask;
}

// A rectangle key as a list of inclusive corners, or else the separate keys
// as position and size.
rect read_rect(const variant &node, const char *key, const char *x, const char *y, const char *w, const char *h)
{
	// The list form wins when both forms are present. A null w or h name means that the size has
	// no key of its own: the platform passes null for h and gets a height of 1.
	const variant &v = node[key];
	if(!v.is_null()) {
		return rect_from_variant(v);
	}
	return rect(node[x].as_int(), node[y].as_int(), w ? node[w].as_int() : 0, h ? node[h].as_int() : 1);
}

// An optional sign and decimal digits that fit an int.
bool parse_int(const std::string &s, int *out)
{
	size_t i = 0;
	bool negative = false;
	if(i < s.size() && (s[i] == '+' || s[i] == '-')) {
		negative = s[i] == '-';
		++i;
	}
	// An empty string and a lone sign both end here.
	if(i == s.size()) {
		return false;
	}
	long long value = 0;
	for(; i != s.size(); ++i) {
		if(!c_isdigit(s[i])) {
			return false;
		}
		value = value * 10 + (s[i] - '0');
		// The limit is one above INT_MAX so that "-2147483648" gets through, and testing after
		// each digit keeps the long long from overflowing.
		if(value > static_cast<long long>(INT_MAX) + 1) {
			return false;
		}
	}
	value = negative ? -value : value;
	// Rejects an unsigned "2147483648", which the looser limit in the loop let pass.
	if(value > INT_MAX) {
		return false;
	}
	*out = static_cast<int>(value);
	return true;
}

const std::string AREA_SUFFIX = "_area";
const std::string PIVOT_PREFIX = "pivot_";
} // namespace

// Members are initialised in the order the class declares them, not the order written here, so id_
// must be declared before the event ids built from it, and image_ before texture_. An id of "run"
// gives the events enter_run_anim, end_run_anim, leave_run_anim and process_run. INT_MIN marks an
// acceleration or velocity the node leaves out, which keeps it distinct from an explicit 0.
frame::frame(const variant &node)
    : id_(node["id"].as_string()), image_(node["image"].as_string()), variant_id_(id_),
      enter_event_id_(object_event_id_from_name("enter_" + id_ + "_anim")),
      end_event_id_(object_event_id_from_name("end_" + id_ + "_anim")),
      leave_event_id_(object_event_id_from_name("leave_" + id_ + "_anim")),
      process_event_id_(object_event_id_from_name("process_" + id_)),
      texture_(graphics::texture::get(image_, node["image_formula"].as_string_or_default(""))),
      collide_rect_(read_rect(node, "collide", "collide_x", "collide_y", "collide_w", "collide_h")),
      hit_rect_(read_rect(node, "hit", "hit_x", "hit_y", "hit_w", "hit_h")),
      img_rect_(read_rect(node, "rect", "x", "y", "w", "h")),
      platform_rect_(read_rect(node, "platform", "platform_x", "platform_y", "platform_w", nullptr)),
      feet_x_(node["feet_x"].as_int()), feet_y_(node["feet_y"].as_int()), accel_x_(node["accel_x"].as_int(INT_MIN)),
      accel_y_(node["accel_y"].as_int(INT_MIN)), velocity_x_(node["velocity_x"].as_int(INT_MIN)),
      velocity_y_(node["velocity_y"].as_int(INT_MIN)), nframes_(node["frames"].as_int(1)),
      nframes_per_row_(node["frames_per_row"].as_int(-1)), frame_time_(node["duration"].as_int(-1)),
      reverse_frame_(node["reverse"].as_bool()), play_backwards_(node["play_backwards"].as_bool()),
      scale_(node["scale"].as_int(2)), pad_(node["pad"].as_int()), rotate_(node["rotate"].as_int()),
      blur_(node["blur"].as_int()), rotate_on_slope_(node["rotate_on_slope"].as_bool()),
      damage_(node["damage"].as_int()), collision_areas_inside_frame_(true),
      no_remove_alpha_borders_(node["no_remove_alpha_borders"].as_bool(false)), current_palette_(-1)
{
	// Everything later indexes record 0 or shows frame n - 1.
	ASSERT_MSG(nframes_ >= 1, "animation '", id_, "' of '", image_, "': \"frames\" is ", nframes_,
	           ", it must be at least 1");

	solid_ = solid_info::create(node);

	sounds_ = split(node["sound"].as_string_or_default(""));

	// These are cell numbers counted from 0, not times: hit() compares them with the result of
	// frame_number.
	for(const std::string &piece : split(node["hit_frames"].as_string_or_default(""))) {
		int n = 0;
		ASSERT_MSG(parse_int(piece, &n), "animation '", id_, "' of '", image_, "': \"hit_frames\" holds '", piece,
		           "', which is not an integer");
		hit_frames_.push_back(n);
	}

	// An item "3:5:step" puts the event "step" at times 3 and 5; an item without a colon is
	// skipped. The map leaves one name per time, the last one written, and sorts the times for the
	// binary search in get_event.
	const std::string events = node["events"].as_string_or_default("");
	if(!events.empty()) {
		std::map<int, std::string> by_time;
		for(const std::string &item : split(events)) {
			const std::vector<std::string> parts = split(item, ':');
			if(parts.size() < 2) {
				continue;
			}
			for(size_t i = 0; i + 1 < parts.size(); ++i) {
				by_time[static_cast<int>(strtol(parts[i].c_str(), nullptr, 10))] = parts.back();
			}
		}
		// The two vectors run in parallel: the position of a time in one is the position of its
		// name in the other.
		for(const auto &e : by_time) {
			event_frames_.push_back(e.first);
			event_names_.push_back(e.second);
		}
	}

	read_collision_areas(node);
	build_layout(node);
	read_palettes(node);
	read_pivots(node);

	// Joining the registry last: a constructor that throws never leaves a
	// dangling pointer behind.
	if(!palettes_recognized_.empty()) {
		// A frame created while a palette is in force must adopt it here, because
		// set_palette_for_all reaches only the frames registered when it runs.
		palette_frames().insert(this);
		if(current_palette_mask() != 0) {
			set_palette(current_palette_mask());
		}
	}
}

frame::~frame()
{
	if(!palettes_recognized_.empty()) {
		palette_frames().erase(this);
	}
}

void frame::read_collision_areas(const variant &node)
{
	if(!node.is_map()) {
		return;
	}
	const rect whole(0, 0, width(), height());
	for(const auto &entry : node.as_map()) {
		if(!entry.first.is_string()) {
			continue;
		}
		const std::string &key = entry.first.as_string();
		// The size test comes first because the subtraction in compare would wrap round for a key
		// shorter than the suffix. It also drops a bare "_area", which would give an area without
		// a name.
		if(key.size() <= AREA_SUFFIX.size() ||
		   key.compare(key.size() - AREA_SUFFIX.size(), AREA_SUFFIX.size(), AREA_SUFFIX) != 0 || key == "solid_area" ||
		   key == "platform_area") {
			continue;
		}
		const variant &value = entry.second;
		if(value.is_null()) {
			continue;
		}

		collision_area area;
		area.name = key.substr(0, key.size() - AREA_SUFFIX.size());
		area.no_alpha_check = false;
		if(value.is_string() && value.as_string() == "all") {
			area.area = whole;
		} else if(value.is_list()) {
			// The words "solid" and "all" may stand anywhere among the numbers. The numbers are
			// applied after the loop, so they override an "all" in the same list.
			std::vector<int> ints;
			for(const variant &element : value.as_list()) {
				if(element.is_int()) {
					ints.push_back(element.as_int());
				} else if(element.is_string() && element.as_string() == "solid") {
					area.no_alpha_check = true;
				} else if(element.is_string() && element.as_string() == "all") {
					area.area = whole;
				} else {
					ASSERT_MSG(false, "Unrecognized attribute for '", key, "': ", value.to_debug_string());
				}
			}
			if(!ints.empty()) {
				const rect r(ints);
				// Listed numbers are in unscaled image pixels: at scale 2, an x of 3 and a width
				// of 10 become 6 and 20. The "all" rectangle comes from width() and height() and
				// is not multiplied.
				area.area = rect(r.x() * scale_, r.y() * scale_, r.w() * scale_, r.h() * scale_);
			}
		}

		// Only areas that skip the alpha check can clear this flag. For the others, is_alpha
		// already reports every pixel outside the cell as transparent. One such area is enough,
		// and nothing sets the flag back.
		if(area.no_alpha_check &&
		   (area.area.x() < 0 || area.area.y() < 0 || area.area.x2() > width() || area.area.y2() > height())) {
			collision_areas_inside_frame_ = false;
		}
		collision_areas_.push_back(area);
	}
}

void frame::read_palettes(const variant &node)
{
	// The ids are matched against bit numbers 0 to 31 in set_palette, so an id outside that range
	// is never selected.
	for(const std::string &name : string_list_from_variant(node["palettes"])) {
		palettes_recognized_.push_back(get_palette_id(name));
	}
}

void frame::read_pivots(const variant &node)
{
	if(!node.is_map()) {
		return;
	}
	for(const auto &entry : node.as_map()) {
		if(!entry.first.is_string()) {
			continue;
		}
		const std::string &key = entry.first.as_string();
		if(key.size() <= PIVOT_PREFIX.size() || key.compare(0, PIVOT_PREFIX.size(), PIVOT_PREFIX) != 0) {
			continue;
		}
		const std::vector<int> values = entry.second.as_list_int();
		ASSERT_MSG(values.size() % 2 == 0, "PIVOT POINTS IN INCORRECT FORMAT, ODD NUMBER OF INTEGERS");
		// Each point is repeated to spread the list over one pass: 4 cells of 5 cycles with 5
		// points give 4 copies of each. Division rounds down, so 3 points give 6 copies and 18
		// entries, and pivot() holds the last one for the remaining 2 cycles. The inner max avoids
		// dividing by zero for an empty list; the outer one keeps a copy of each point when the
		// duration is -1 or there are more points than cycles.
		const int m = static_cast<int>(values.size() / 2);
		// About one point per cycle of one pass.
		const int repeat = std::max(1, (nframes_ * frame_time_) / std::max(1, m));

		pivot_schedule schedule;
		schedule.name = key.substr(PIVOT_PREFIX.size());
		for(int i = 0; i != m; ++i) {
			schedule.points.insert(schedule.points.end(), repeat, point(values[i * 2], values[i * 2 + 1]));
		}
		// A reversing animation lasts twice as long, so its schedule is mirrored to match: points
		// A B become A B B A, the same pattern in which frame_number walks the cells.
		if(reverse_frame_) {
			// The way back is copied first: a vector cannot take a range of
			// itself.
			const std::vector<point> back(schedule.points.rbegin(), schedule.points.rend());
			schedule.points.insert(schedule.points.end(), back.begin(), back.end());
		}
		// An empty schedule must not be stored, since pivot() computes size() - 1 and would wrap
		// round.
		if(!schedule.points.empty()) {
			pivots_.push_back(schedule);
		}
	}
}

void frame::build_layout(const variant &node)
{
	// Either path leaves one record per cell in frames_. The mask in alpha_ is filled only when
	// the texture is valid.
	const variant &info = node["frame_info"];
	if(!info.is_null()) {
		build_explicit_layout(info);
	} else {
		build_automatic_layout();
	}
}

// Takes the trimming from the node instead of measuring it. Each cell has eight numbers: the left,
// top, right and bottom trims, then the x, y, width and height of its pixels in the texture.
void frame::build_explicit_layout(const variant &frame_info_node)
{
	const std::vector<int> values = frame_info_node.as_list_int();
	const int num_values = static_cast<int>(values.size());
	ASSERT_GT(num_values, 0);
	// clang-format off
	ASSERT_EQ(num_values%8, 0);
	// clang-format on
	ASSERT_LE(num_values, 1024);

	const int w = img_rect_.w(), h = img_rect_.h();
	for(int i = 0; i < num_values; i += 8) {
		frame_info info;
		info.x_adjust = values[i];
		info.y_adjust = values[i + 1];
		info.x2_adjust = values[i + 2];
		info.y2_adjust = values[i + 3];
		info.area = rect(values[i + 4], values[i + 5], values[i + 6], values[i + 7]);
		// An area equals its intersection with the texture only when it lies wholly inside it. The
		// next two checks tie the trims to the cell size: for a cell 32 wide, trims of 4 and 6
		// need an area 22 wide.
		ASSERT_EQ(intersection_rect(info.area, rect(0, 0, texture_.width(), texture_.height())), info.area);
		const int area_w = info.area.w(), area_h = info.area.h();
		ASSERT_EQ(area_w + (info.x_adjust + info.x2_adjust), img_rect_.w());
		ASSERT_EQ(area_h + (info.y_adjust + info.y2_adjust), img_rect_.h());
		frames_.push_back(info);
	}
	ASSERT_EQ(static_cast<int>(frames_.size()), nframes_);

	if(!texture_.valid()) {
		return;
	}
	// The mask lays all cells side by side in one strip, whatever their arrangement in the
	// texture. With 4 cells 16 wide the stride is 64, and pixel (3, 2) of cell 1 is at 2 * 64 + 16
	// + 3 = 147. Entries start as transparent, so the trimmed borders, which the loop does not
	// visit, stay that way.
	const size_t stride = size_t(w) * nframes_;
	alpha_.assign(stride * h, true);
	for(int i = 0; i != nframes_; ++i) {
		const frame_info &info = frames_[i];
		const rect &area = info.area;
		for(int y = 0; y != area.h(); ++y) {
			const size_t dst_index = size_t(info.y_adjust + y) * stride + size_t(i) * w + info.x_adjust;
			ASSERT_LE(dst_index + area.w(), alpha_.size());
			ASSERT_LT(area.x(), texture_.width());
			ASSERT_LE(area.x() + area.w(), texture_.width());
			ASSERT_LT(area.y() + y, texture_.height());
			for(int x = 0; x != area.w(); ++x) {
				alpha_[dst_index + x] = texture_.is_alpha(area.x() + x, area.y() + y);
			}
		}
	}
}

bool frame::locate_cell(int i, long long *x, long long *y) const
{
	// With 4 cells per row, cell 5 is in row 1, column 1; without a row length all cells share row
	// 0. The position is worked out in long long, so a large count or pad shows up as out of range
	// instead of overflowing. Both outputs are written even when the result is false.
	const int w = img_rect_.w(), h = img_rect_.h();
	const int row = nframes_per_row_ >= 1 ? i / nframes_per_row_ : 0;
	const int col = nframes_per_row_ >= 1 ? i % nframes_per_row_ : i;
	*x = img_rect_.x() + static_cast<long long>(col) * (w + pad_);
	*y = img_rect_.y() + static_cast<long long>(row) * (h + pad_);
	if(*x >= 0 && *y >= 0 && *x + w <= texture_.width() && *y + h <= texture_.height()) {
		return true;
	}
	std::cerr << "IMAGE RECT FOR FRAME '" << id_ << "' #" << i << ": " << img_rect_.x() << " + " << col << " * (" << w
	          << "+" << pad_ << ") IS INVALID: " << *x << ", " << *y << ", " << (*x + w) << ", " << (*y + h) << " / "
	          << texture_.width() << "," << texture_.height() << "\n";
	return false;
}

// Bounds the count by arithmetic alone, so that an absurd "frames" value is refused before frames_
// and alpha_ are allocated. It ignores where the first cell starts, so passing here does not prove
// that the cells are inside the image; build_automatic_layout still tests each one.
void frame::check_frame_count()
{
	// The cells run along a row and down the rows in even steps, so they all
	// lie in the image when the last of a row and the first of the last row
	// do, and as many fit as steps of at least a pixel do.
	const long long n = nframes_;
	// The row count rounds up: 10 cells at 4 per row need 3 rows. Capping per_row at n keeps a
	// short single row from being measured as a full one.
	const long long per_row = nframes_per_row_ >= 1 ? std::min<long long>(nframes_per_row_, n) : n;
	const long long rows = (n + per_row - 1) / per_row;
	// The distance from the start of the first cell to the end of the last: 4 cells of 16 at a
	// step of 18 span 3 * 18 + 16 = 70. A negative pad can make the step negative, hence the
	// absolute value, and a step of 0 counts as 1 so that the span still grows with the count.
	const auto span = [](long long count, long long size, long long step) {
		return (count - 1) * std::max<long long>(1, std::llabs(step)) + size;
	};
	if(span(per_row, img_rect_.w(), img_rect_.w() + pad_) <= texture_.width() &&
	   span(rows, img_rect_.h(), img_rect_.h() + pad_) <= texture_.height()) {
		return;
	}
	// Too many: the first cell outside the image is reported as the layout
	// reports one; one is met within as many cells as the image holds, but
	// cells that do not move (no width, no pad) all lie where the first does.
	long long x = 0, y = 0;
	// Caps the search, so a huge count cannot keep the loop running when every cell lies in the
	// same place.
	const long long image_cells = (static_cast<long long>(texture_.width()) + 1) * (texture_.height() + 1);
	for(int i = 0; i != nframes_ && i <= image_cells; ++i) {
		if(!locate_cell(i, &x, &y)) {
			throw error();
		}
	}
	ASSERT_MSG(false, "animation '", id_, "' of '", image_, "': \"frames\" is ", nframes_, ", more than its ",
	           texture_.width(), "x", texture_.height(), " image holds of its ", img_rect_.w(), "x", img_rect_.h(),
	           " cells");
}

void frame::build_automatic_layout()
{
	if(texture_.valid()) {
		// Before anything is sized by the count.
		check_frame_count();
	}
	// The records exist even without a valid texture, so a cell number still indexes frames_. The
	// mask then stays empty, and is_alpha answers true everywhere.
	frames_.assign(nframes_, frame_info());
	if(!texture_.valid()) {
		return;
	}
	const int w = img_rect_.w(), h = img_rect_.h();

	// Every cell inside the image before the mask is sized by the count.
	for(int i = 0; i != nframes_; ++i) {
		long long x = 0, y = 0;
		if(!locate_cell(i, &x, &y)) {
			throw error();
		}
		frames_[i].area = rect(static_cast<int>(x), static_cast<int>(y), w, h);
	}

	const size_t stride = size_t(w) * nframes_;
	alpha_.assign(stride * h, true);
	for(int i = 0; i != nframes_; ++i) {
		frame_info &f = frames_[i];
		const int x = f.area.x(), y = f.area.y();
		const size_t base = size_t(i) * w;
		// The whole cell is copied before any trimming, because the border search below reads the
		// mask and not the texture.
		for(int r = 0; r != h; ++r) {
			for(int c = 0; c != w; ++c) {
				alpha_[size_t(r) * stride + base + c] = texture_.is_alpha(x + c, y + r);
			}
		}
		// The drawn area then remains the full cell set in the loop above.
		if(no_remove_alpha_borders_) {
			continue;
		}

		const auto row_empty = [&](int r) {
			for(int c = 0; c != w; ++c) {
				if(!alpha_[size_t(r) * stride + base + c]) {
					return false;
				}
			}
			return true;
		};
		const auto col_empty = [&](int c) {
			for(int r = 0; r != h; ++r) {
				if(!alpha_[size_t(r) * stride + base + c]) {
					return false;
				}
			}
			return true;
		};
		// Bottom and right are one past the last opaque line. In a cell 16 wide with opaque pixels
		// in columns 3 to 11, left is 3 and right is 12, giving trims of 3 and 4 and an area 9
		// wide.
		int top = 0, bottom = h, left = 0, right = w;
		while(top < h && row_empty(top)) {
			++top;
		}
		while(bottom > 0 && row_empty(bottom - 1)) {
			--bottom;
		}
		while(left < w && col_empty(left)) {
			++left;
		}
		while(right > 0 && col_empty(right - 1)) {
			--right;
		}
		// A fully transparent cell keeps an empty area at its bottom-right.
		right = std::max(right, left);
		bottom = std::max(bottom, top);
		f.x_adjust = left;
		f.y_adjust = top;
		f.x2_adjust = w - right;
		f.y2_adjust = h - bottom;
		// Only the drawn area shrinks. The mask keeps the full cell, so get_alpha_itor needs no
		// trim offsets.
		f.area = rect(x + left, y + top, right - left, bottom - top);
		ASSERT_EQ(f.area.w() + f.x_adjust + f.x2_adjust, img_rect_.w());
		ASSERT_EQ(f.area.h() + f.y_adjust + f.y2_adjust, img_rect_.h());
	}
}

void frame::set_palette_for_all(unsigned int palettes)
{
	// Stored as well as applied, so that frames constructed later can pick it up.
	current_palette_mask() = palettes;
	for(frame *f : palette_frames()) {
		f->set_palette(palettes);
	}
}

void frame::set_palette(unsigned int palettes)
{
	// Skips the texture lookup when the mask names just the palette already in use. The range test
	// must come before the shift, which is undefined for the -1 that means no palette.
	if(current_palette_ >= 0 && current_palette_ < 32 && palettes == (1u << current_palette_)) {
		return;
	}
	// The lowest set bit that this frame recognises wins: for mask 6, a frame that knows only
	// palette 2 takes 2, while one that knows both 1 and 2 takes 1. The cell rectangles and the
	// mask are not rebuilt, so a mapped texture has to keep the layout of the plain image.
	for(int i = 0; i != 32; ++i) {
		if((palettes & (1u << i)) != 0 &&
		   std::find(palettes_recognized_.begin(), palettes_recognized_.end(), i) != palettes_recognized_.end()) {
			texture_ = graphics::texture::get_palette_mapped(image_, i);
			current_palette_ = i;
			return;
		}
	}
	// No requested palette is recognised, so the frame goes back to its plain image, unless it
	// already shows it.
	if(current_palette_ != -1) {
		texture_ = graphics::texture::get(image_, 0);
		current_palette_ = -1;
	}
}

void frame::set_image_as_solid()
{
	// Replaces the solidity read from the node with one derived from the first cell's rectangle in
	// the current texture.
	solid_ = solid_info::create_from_texture(texture_, img_rect_);
}

int frame::frame_number(int time) const
{
	const int n = nframes_, d = frame_time_;
	// Without a positive duration the animation is a still: its last cell when played backwards,
	// otherwise its first. Returning here also avoids a division by zero.
	if(d <= 0 || n <= 0) {
		return play_backwards_ ? n - 1 : 0;
	}
	const int k = time / d;
	const bool within = time < d * (reverse_frame_ ? n * 2 : n);
	// With 4 cells of 5 cycles, time 12 shows cell 2. If the animation reverses, time 27 is step 5
	// and shows 2 * 4 - 5 - 1 = 2, so the order is 0 1 2 3 3 2 1 0. Once the time has run out, the
	// last cell is shown, even after a reversing run that ended on cell 0.
	if(!play_backwards_) {
		const int shown = within ? k : n - 1;
		return shown < n ? shown : 2 * n - shown - 1;
	}
	if(!within) {
		return reverse_frame_ ? n - 1 : 0;
	}
	// Backwards, the same example runs 3 2 1 0 and, if reversing, goes on 0 1 2 3: step 5 gives v
	// = -2, which folds to cell 1.
	const int v = n - 1 - k;
	return v >= 0 ? v : -v - 1;
}

bool frame::hit(int time) const
{
	// The test is on the cell shown, so a reversing animation hits on both passes, and for every
	// cycle the cell stays up.
	const int shown = frame_number(time);
	return std::find(hit_frames_.begin(), hit_frames_.end(), shown) != hit_frames_.end();
}

const std::string *frame::get_event(int time) const
{
	// Only an exact time matches, so a caller that skips a time misses its event. The result
	// points into event_names_ and lasts as long as the frame does.
	const auto found = std::lower_bound(event_frames_.begin(), event_frames_.end(), time);
	if(found == event_frames_.end() || *found != time) {
		return nullptr;
	}
	return &event_names_[found - event_frames_.begin()];
}

point frame::pivot(const std::string &name, int time) const
{
	// Times past the end of the schedule hold its last point. A negative time or an unknown name
	// falls back to the feet position.
	if(time >= 0) {
		for(const pivot_schedule &p : pivots_) {
			if(p.name == name) {
				return p.points[std::min(static_cast<size_t>(time), p.points.size() - 1)];
			}
		}
	}
	return point(feet_x(), feet_y());
}

void frame::play_sound(const entity *emitter) const
{
	// Returns before the generator is used, so a frame without sounds does not advance the shared
	// random sequence.
	if(sounds_.empty()) {
		return;
	}
	// The game's seeded generator: lock-step peers pick the same sound.
	const std::string &name = sounds_[static_cast<size_t>(rng_generate()) % sounds_.size()];
	// An empty name in the list is a silent choice, though it still uses up a random number.
	if(!name.empty()) {
		sound::play_sound(name, emitter, 1.0f);
	}
}

void frame::get_rect_in_frame_number(int nframe, float coords[4], const frame_info **info) const
{
	ASSERT_INDEX_INTO_VECTOR(nframe, frames_);
	const frame_info &f = frames_[nframe];
	*info = &f;
	const float tw = static_cast<float>(texture_.width()), th = static_cast<float>(texture_.height());
	// The edges are pulled in by a tenth of a pixel so that sampling does not pick up the
	// neighbouring cell. In a texture 128 wide, x 32 and x2 48 give 32.1 / 128 and 47.9 / 128. The
	// record handed back in info points into frames_ and belongs to the frame.
	coords[0] = (static_cast<float>(f.area.x()) + 0.1f) / tw;
	coords[1] = (static_cast<float>(f.area.y()) + 0.1f) / th;
	coords[2] = (static_cast<float>(f.area.x2()) - 0.1f) / tw;
	coords[3] = (static_cast<float>(f.area.y2()) - 0.1f) / th;
}

void frame::get_rect_in_texture(int time, float coords[4], const frame_info **info) const
{
	get_rect_in_frame_number(frame_number(time), coords, info);
}

std::vector<bool>::const_iterator frame::get_alpha_itor(int x, int y, int time, bool face_right) const
{
	// The end iterator stands for "no such pixel" and must not be dereferenced; is_alpha turns it
	// into transparent.
	if(alpha_.empty()) {
		return alpha_.end();
	}
	const int w = img_rect_.w(), h = img_rect_.h();
	// Facing left, x is mirrored across the scaled cell: at width 16 and scale 2, x 0 becomes 31.
	if(!face_right) {
		x = w * scale_ - x - 1;
	}
	// Tested before dividing by the scale, because -1 / 2 is 0 and would pass as the first column.
	if(x < 0 || y < 0 || x >= w * scale_ || y >= h * scale_) {
		return alpha_.end();
	}
	x /= scale_;
	y /= scale_;
	const size_t index = size_t(y) * w * nframes_ + size_t(w) * frame_number(time) + x;
	ASSERT_INDEX_INTO_VECTOR(index, alpha_);
	return alpha_.begin() + index;
}

bool frame::is_alpha(int x, int y, int time, bool face_right) const
{
	const std::vector<bool>::const_iterator i = get_alpha_itor(x, y, time, face_right);
	return i == alpha_.end() || *i;
}

int frame::trimmed_x(int x, const frame_info &info, bool face_right) const
{
	// Mirroring puts the right border on the left. At scale 2 with trims of 3 and 4, x 100 becomes
	// 106 facing right and 108 facing left.
	return x + scale_ * (face_right ? info.x_adjust : info.x2_adjust);
}

int frame::trimmed_y(int y, const frame_info &info) const
{
	return y + scale_ * info.y_adjust;
}

void frame::draw(int x, int y, bool face_right, bool upside_down, int time, float rotation) const
{
	const frame_info *info = nullptr;
	float coords[4];
	get_rect_in_texture(time, coords, &info);
	// The sign of the width and height carries the mirroring and the flip to the blit.
	const int w = scale_ * info->area.w() * (face_right ? 1 : -1);
	const int h = scale_ * info->area.h() * (upside_down ? -1 : 1);
	const int ax = trimmed_x(x, *info, face_right), ay = trimmed_y(y, *info);
	// A NaN rotation counts as a rotation.
	if(rotation != 0.0f) {
		graphics::queue_blit_texture(texture_, ax, ay, w, h, rotation, coords[0], coords[1], coords[2], coords[3]);
	} else {
		graphics::queue_blit_texture(texture_, ax, ay, w, h, coords[0], coords[1], coords[2], coords[3]);
	}
	graphics::flush_blit_texture();
}

void frame::draw(int x, int y, bool face_right, bool upside_down, int time, float rotation, float scale) const
{
	const frame_info *info = nullptr;
	float coords[4];
	get_rect_in_texture(time, coords, &info);
	const int w = static_cast<int>(scale_ * info->area.w() * scale * (face_right ? 1 : -1));
	const int h = static_cast<int>(scale_ * info->area.h() * scale * (upside_down ? -1 : 1));
	// Half the growth of the untrimmed cell, so the frame grows about its centre.
	const int cell_w = img_rect_.w() * scale_, cell_h = img_rect_.h() * scale_;
	// A cell 32 pixels wide on screen at scale 1.5 grows to 48, so gx is 16 and the draw starts 8
	// pixels further left.
	const float grown_w = static_cast<float>(cell_w) * scale, grown_h = static_cast<float>(cell_h) * scale;
	const int gx = static_cast<int>(grown_w - static_cast<float>(cell_w));
	const int gy = static_cast<int>(grown_h - static_cast<float>(cell_h));
	const int ax = trimmed_x(x, *info, face_right) - gx / 2, ay = trimmed_y(y, *info) - gy / 2;
	if(rotation != 0.0f) {
		graphics::queue_blit_texture(texture_, ax, ay, w, h, rotation, coords[0], coords[1], coords[2], coords[3]);
	} else {
		graphics::queue_blit_texture(texture_, ax, ay, w, h, coords[0], coords[1], coords[2], coords[3]);
	}
	graphics::flush_blit_texture();
}

void frame::draw(int x, int y, const rect &area, bool face_right, bool upside_down, int time, float rotation) const
{
	const frame_info *info = nullptr;
	float coords[4];
	get_rect_in_texture(time, coords, &info);
	const float tw = static_cast<float>(static_cast<unsigned>(texture_.width()));
	const float th = static_cast<float>(static_cast<unsigned>(texture_.height()));
	const int cell_w = img_rect_.w(), cell_h = img_rect_.h();
	// The area is relative to the untrimmed cell, so each edge moves by its distance from the
	// cell's own edge. For a cell 32 wide and an area with x 4 and width 20, the left edge moves
	// by 4, the right by 4 + 20 - 32 = -8, and the width below shrinks by 12 before scaling.
	coords[0] += static_cast<float>(area.x()) / tw;
	coords[1] += static_cast<float>(area.y()) / th;
	coords[2] += static_cast<float>(area.x() + area.w() - cell_w) / tw;
	coords[3] += static_cast<float>(area.y() + area.h() - cell_h) / th;
	const int w = scale_ * (info->area.w() + area.w() - cell_w) * (face_right ? 1 : -1);
	const int h = scale_ * (info->area.h() + area.h() - cell_h) * (upside_down ? -1 : 1);
	// The frame's own rotation is added in this draw and changes sign with the facing direction.
	const float angle = static_cast<float>(face_right ? rotate_ : -rotate_) + rotation;
	graphics::blit_texture(texture_, x, y, w, h, angle, coords[0], coords[1], coords[2], coords[3]);
}

void frame::draw_custom(int x, int y, const std::vector<CustomPoint> &points, const rect *area, bool face_right,
                        bool upside_down, int time, float rotation) const
{
	// Bound first, because the vertex arrays at the end are drawn with whatever texture is
	// current.
	texture_.set_as_current_texture();
	const frame_info *info = nullptr;
	float coords[4];
	get_rect_in_texture(time, coords, &info);
	float left = texture_.translate_coord_x(coords[0]), right = texture_.translate_coord_x(coords[2]);
	float top = texture_.translate_coord_y(coords[1]), bottom = texture_.translate_coord_y(coords[3]);

	int w = scale_ * info->area.w() * (face_right ? 1 : -1);
	int h = scale_ * info->area.h() * (upside_down ? -1 : 1);
	// The vertices below are placed from a positive size, so mirroring moves into the texture
	// coordinates instead.
	if(w < 0) {
		std::swap(left, right);
		w = -w;
	}
	if(h < 0) {
		std::swap(top, bottom);
		h = -h;
	}
	if(area) {
		const float tw = static_cast<float>(texture_.width()), th = static_cast<float>(texture_.height());
		left += static_cast<float>(area->x()) / tw;
		top += static_cast<float>(area->y()) / th;
		right += static_cast<float>(area->x() + area->w() - img_rect_.w()) / tw;
		bottom += static_cast<float>(area->y() + area->h() - img_rect_.h()) / th;
		w += (area->w() - img_rect_.w()) * scale_;
		h += (area->h() - img_rect_.h()) * scale_;
	}

	const int ax = trimmed_x(x, *info, face_right), ay = trimmed_y(y, *info);
	// Vertices are stored relative to this centre, so that the rotation turns the shape about its
	// middle.
	const float cx = static_cast<float>(ax) + 0.5f * static_cast<float>(w);
	const float cy = static_cast<float>(ay) + 0.5f * static_cast<float>(h);

	// Reused between calls: drawing allocates nothing once they have grown.
	static std::vector<GLshort> vertices;
	static std::vector<GLfloat> uvs;
	vertices.clear();
	uvs.clear();
	for(const CustomPoint &p : points) {
		float pos = p.pos;
		// Values above 4 restart at the first corner: 4.5 becomes 0, not 0.5.
		if(pos > 4.0f) {
			pos = 0.0f;
		}
		// A NaN fails here too: it is neither above 4 nor a side.
		const bool is_side = pos > -1.0f && pos <= 4.0f;
		// Converting a NaN to int is undefined, so the message gets INT_MIN in its place.
		const int side = is_side ? static_cast<int>(pos) : (pos == pos ? static_cast<int>(pos) : INT_MIN);
		ASSERT_MSG(is_side, "ILLEGAL CUSTOM FRAME POSITION: ", side);
		// The whole part names a side, clockwise from the top, and the fraction is the way along
		// it: 1.25 is a quarter of the way down the right side. A value between -1 and 0 truncates
		// to side 0 with a negative fraction, which lies left of the top-left corner.
		float f = pos - static_cast<float>(side);
		int k = side;
		// Exactly 4 closes the outline and is the same corner as 0.
		if(k == 4) {
			k = 0;
			f = 0.0f;
		}
		float vx = 0, vy = 0, u = 0, v = 0;
		switch(k) {
		case 0:
			vx = static_cast<float>(ax) + static_cast<float>(w) * f;
			vy = static_cast<float>(ay);
			u = left + (right - left) * f;
			v = top;
			break;
		case 1:
			vx = static_cast<float>(ax + w);
			vy = static_cast<float>(ay) + static_cast<float>(h) * f;
			u = right;
			v = top + (bottom - top) * f;
			break;
		case 2:
			vx = static_cast<float>(ax + w) - static_cast<float>(w) * f;
			vy = static_cast<float>(ay + h);
			u = right - (right - left) * f;
			v = bottom;
			break;
		default:
			vx = static_cast<float>(ax);
			vy = static_cast<float>(ay + h) - static_cast<float>(h) * f;
			u = left;
			v = bottom - (bottom - top) * f;
			break;
		}
		// The offset moves the vertex but not its texture coordinates, which is what bends the
		// image.
		const GLshort px = static_cast<GLshort>(static_cast<GLshort>(vx) + p.offset.x);
		const GLshort py = static_cast<GLshort>(static_cast<GLshort>(vy) + p.offset.y);
		vertices.push_back(static_cast<GLshort>(static_cast<float>(px) - cx));
		vertices.push_back(static_cast<GLshort>(static_cast<float>(py) - cy));
		uvs.push_back(u);
		uvs.push_back(v);
	}
	ASSERT_MSG(points.size() >= 3, "ILLEGAL CUSTOM BLIT: ", vertices.size());

	// Every check is behind us: the matrix pushed here is always popped.
	glPushMatrix();
	// OpenGL applies the later transform to the vertices first, so they turn about the origin and
	// then move to the centre.
	glTranslatef(cx, cy, 0.0f);
	glRotatef(rotation, 0.0f, 0.0f, 1.0f);
	// The arrays are only pointed to here and are read during glDrawArrays, so neither vector may
	// change before that call.
	glVertexPointer(2, GL_SHORT, 0, vertices.data());
	glTexCoordPointer(2, GL_FLOAT, 0, uvs.data());
	glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(points.size()));
	glPopMatrix();
}

void frame::draw_into_blit_queue(graphics::blit_queue &blit, int x, int y, bool face_right, bool upside_down,
                                 int time) const
{
	const frame_info *info = nullptr;
	float coords[4];
	get_rect_in_texture(time, coords, &info);
	float left = texture_.translate_coord_x(coords[0]), right = texture_.translate_coord_x(coords[2]);
	float top = texture_.translate_coord_y(coords[1]), bottom = texture_.translate_coord_y(coords[3]);
	// Mirrored and flipped in place, where the plain draw puts them.
	if(!face_right) {
		std::swap(left, right);
	}
	if(upside_down) {
		std::swap(top, bottom);
	}
	// The queue has a single texture field and this overwrites it, so frames added to one queue
	// need to share a texture.
	blit.texture = texture_.get_id();

	// The mask is applied to both edges rather than to the width. With the lowest bit masked off,
	// a sprite from 101 to 121 spans 100 to 120, and one starting at 121 still meets it at 120.
	const int mask = preferences::xypos_draw_mask();
	const int x1 = trimmed_x(x, *info, face_right) & mask, y1 = trimmed_y(y, *info) & mask;
	const int x2 = (trimmed_x(x, *info, face_right) + scale_ * info->area.w()) & mask;
	const int y2 = (trimmed_y(y, *info) + scale_ * info->area.h()) & mask;
	// The corners go top-left, top-right, bottom-left, bottom-right, and the texture coordinates
	// below must follow the same order.
	blit.vertices.insert(blit.vertices.end(), {static_cast<short>(x1), static_cast<short>(y1), static_cast<short>(x2),
	                                           static_cast<short>(y1), static_cast<short>(x1), static_cast<short>(y2),
	                                           static_cast<short>(x2), static_cast<short>(y2)});
	blit.texture_coordinates.insert(blit.texture_coordinates.end(),
	                                {left, top, right, top, left, bottom, right, bottom});
}
