#pragma once
// frame: one named animation of an object, a particle system or a widget.
//
// A frame is built once from its document node and then only changes its
// texture (palette switching) and its solid shape. The image holds n equal
// cells of img_rect_'s size laid out in rows; each cell's transparent border
// is trimmed into a per-frame record, and a transparency mask over the whole
// untrimmed cells answers exact hit tests.
//
// Units: geometry members (rectangles, feet, cells) are in image pixels;
// times and the drawn rectangles given to others are in cycles and drawn
// pixels, image pixels times scale_. Geometry relative to the frame is kept
// unmirrored: facing left, drawn column c of a frame W drawn pixels wide
// shows at W - c - 1.
//
// Game thread only. Frames are shared by the object types and every object
// that shows them.

#include <memory>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "graphics/texture.hpp"
#include "tiles/solid_map.hpp"
#include "values/variant.hpp"

class entity;

namespace graphics
{
struct blit_queue;
}

// Frames are held through shared handles; a blur copy takes one of its own
// from the frame it shows.
class frame : public std::enable_shared_from_this<frame>
{
public:
	// Thrown, after a message on standard error, when a cell lies outside the
	// image.
	struct error {
	};

	struct collision_area {
		std::string name;
		// Drawn pixels relative to the frame's top-left, facing right.
		rect area;
		// Every point of the area counts, not only opaque pixels.
		bool no_alpha_check;
	};

	struct pivot_schedule {
		std::string name;
		// One per cycle of the animation: drawn-pixel offsets from the top-left,
		// facing right.
		std::vector<point> points;
	};

	// A position along the frame's outline (0 to 4, clockwise from the
	// top-left corner, one unit per side) and a pixel offset from it.
	struct CustomPoint {
		CustomPoint() : pos(0) {}
		float pos;
		point offset;
	};

	// Image pixels. area width + x_adjust + x2_adjust is the cell width, and
	// likewise for heights.
	struct frame_info {
		frame_info() : x_adjust(0), y_adjust(0), x2_adjust(0), y2_adjust(0) {}
		int x_adjust, y_adjust, x2_adjust, y2_adjust;
		rect area;
	};

	explicit frame(const variant &node);
	~frame();
	frame(const frame &) = delete;
	frame &operator=(const frame &) = delete;

	// Switches every frame with palettes to the first of `palettes` (a bit
	// set of palette ids) it recognises, or back to its plain image.
	static void set_palette_for_all(unsigned int palettes);
	void set_palette(unsigned int palettes);

	// Replaces the solid shape by the opaque pixels of the first cell.
	void set_image_as_solid();

	const std::string &id() const { return id_; }
	const std::string &image() const { return image_; }
	const variant &variant_id() const { return variant_id_; }
	int enter_event_id() const { return enter_event_id_; }
	int end_event_id() const { return end_event_id_; }
	int leave_event_id() const { return leave_event_id_; }
	int process_event_id() const { return process_event_id_; }
	const graphics::texture &img() const { return texture_; }
	const const_solid_info_ptr &solid() const { return solid_; }

	// The rectangles in image pixels, as written in the node.
	const rect &collide_rect() const { return collide_rect_; }
	const rect &hit_rect() const { return hit_rect_; }
	const rect &area() const { return img_rect_; }
	const rect &platform_rect() const { return platform_rect_; }

	// Drawn pixels.
	int collide_x() const { return collide_rect_.x() * scale_; }
	int collide_y() const { return collide_rect_.y() * scale_; }
	int collide_w() const { return collide_rect_.w() * scale_; }
	int collide_h() const { return collide_rect_.h() * scale_; }
	int hit_x() const { return hit_rect_.x() * scale_; }
	int hit_y() const { return hit_rect_.y() * scale_; }
	int hit_w() const { return hit_rect_.w() * scale_; }
	int hit_h() const { return hit_rect_.h() * scale_; }
	int platform_x() const { return platform_rect_.x() * scale_; }
	int platform_y() const { return platform_rect_.y() * scale_; }
	int platform_w() const { return platform_rect_.w() * scale_; }
	bool has_platform() const { return platform_rect_.w() > 0; }
	int feet_x() const { return feet_x_ * scale_; }
	int feet_y() const { return feet_y_ * scale_; }
	int width() const { return img_rect_.w() * scale_; }
	int height() const { return img_rect_.h() * scale_; }

	// INT_MIN when the node gives none.
	int accel_x() const { return accel_x_; }
	int accel_y() const { return accel_y_; }
	int velocity_x() const { return velocity_x_; }
	int velocity_y() const { return velocity_y_; }

	int num_frames() const { return nframes_; }
	int num_frames_per_row() const { return nframes_per_row_; }
	int frame_time() const { return frame_time_; }
	bool reverse_frame() const { return reverse_frame_; }
	bool play_backwards() const { return play_backwards_; }
	int scale() const { return scale_; }
	int pad() const { return pad_; }
	int rotate() const { return rotate_; }
	int blur() const { return blur_; }
	bool rotate_on_slope() const { return rotate_on_slope_; }
	int damage() const { return damage_; }
	const std::vector<int> &hit_frames() const { return hit_frames_; }
	const std::vector<int> &event_frames() const { return event_frames_; }
	const std::vector<std::string> &event_names() const { return event_names_; }
	const std::vector<std::string> &sounds() const { return sounds_; }
	const std::vector<collision_area> &collision_areas() const { return collision_areas_; }
	bool collision_areas_inside_frame() const { return collision_areas_inside_frame_; }
	const std::vector<frame_info> &frame_layout() const { return frames_; }
	const std::vector<bool> &alpha() const { return alpha_; }
	bool no_remove_alpha_borders() const { return no_remove_alpha_borders_; }
	const std::vector<int> &palettes_recognized() const { return palettes_recognized_; }
	int current_palette() const { return current_palette_; }
	const std::vector<pivot_schedule> &pivots() const { return pivots_; }

	// Cycles of one pass: (2n when reversing, else n) times the frame time.
	int duration() const { return (reverse_frame_ ? nframes_ * 2 : nframes_) * frame_time_; }
	// The frame shown at a time of the animation.
	int frame_number(int time) const;
	bool hit(int time) const;
	// The event tied to exactly this time, or null.
	const std::string *get_event(int time) const;
	// The named pivot at a time, or the scaled feet when there is none.
	point pivot(const std::string &name, int time) const;
	void play_sound(const entity *emitter) const;

	// The texture coordinates (fractions of the image, inset by a tenth of a
	// pixel) and the record of a frame, or of the frame shown at a time.
	void get_rect_in_frame_number(int nframe, float coords[4], const frame_info **info) const;
	void get_rect_in_texture(int time, float coords[4], const frame_info **info) const;

	// (x, y) in drawn pixels relative to the frame's top-left; the end of
	// alpha() outside the frame or when there is no mask.
	std::vector<bool>::const_iterator get_alpha_itor(int x, int y, int time, bool face_right) const;
	// True (transparent) also outside the frame.
	bool is_alpha(int x, int y, int time, bool face_right) const;

	// Drawing at the untrimmed cell's top-left (x, y), in drawn pixels. None
	// sets the colour or blending. The plain and scaled forms draw through the
	// shared blit queue and flush it.
	void draw(int x, int y, bool face_right = true, bool upside_down = false, int time = 0,
	          float rotation = 0.0f) const;
	// Grown or shrunk by `scale` about the cell's centre.
	void draw(int x, int y, bool face_right, bool upside_down, int time, float rotation, float scale) const;
	// Only `area` (image pixels of the untrimmed cell), with its top-left at
	// (x, y).
	void draw(int x, int y, const rect &area, bool face_right = true, bool upside_down = false, int time = 0,
	          float rotation = 0.0f) const;
	// A triangle strip through points on the outline; at least three points.
	void draw_custom(int x, int y, const std::vector<CustomPoint> &points, const rect *area, bool face_right,
	                 bool upside_down, int time, float rotation) const;
	// Appends the frame's quad to the caller's queue, which takes this frame's
	// texture; nothing is drawn.
	void draw_into_blit_queue(graphics::blit_queue &blit, int x, int y, bool face_right, bool upside_down,
	                          int time) const;

private:
	void read_collision_areas(const variant &node);
	void build_layout(const variant &node);
	void build_explicit_layout(const variant &info);
	void build_automatic_layout();
	// Fails when the image cannot hold the frame count's cells, before
	// anything is sized by the count.
	void check_frame_count();
	// The top-left of cell i in the image; false, with the layout's message,
	// when the cell does not lie inside it.
	bool locate_cell(int i, long long *x, long long *y) const;
	void read_palettes(const variant &node);
	void read_pivots(const variant &node);
	// The trimmed quad's top-left for a record, facing as given.
	int trimmed_x(int x, const frame_info &info, bool face_right) const;
	int trimmed_y(int y, const frame_info &info) const;

	std::string id_, image_;
	variant variant_id_;
	int enter_event_id_, end_event_id_, leave_event_id_, process_event_id_;
	graphics::texture texture_;
	const_solid_info_ptr solid_;
	rect collide_rect_;
	rect hit_rect_;
	rect img_rect_;
	std::vector<frame_info> frames_;
	rect platform_rect_;
	std::vector<int> hit_frames_;
	int feet_x_, feet_y_;
	int accel_x_, accel_y_;
	int velocity_x_, velocity_y_;
	int nframes_;
	int nframes_per_row_;
	int frame_time_;
	bool reverse_frame_;
	bool play_backwards_;
	int scale_;
	int pad_;
	int rotate_;
	int blur_;
	bool rotate_on_slope_;
	int damage_;
	std::vector<int> event_frames_;
	std::vector<std::string> event_names_;
	std::vector<std::string> sounds_;
	std::vector<collision_area> collision_areas_;
	bool collision_areas_inside_frame_;
	std::vector<bool> alpha_;
	bool no_remove_alpha_borders_;
	std::vector<int> palettes_recognized_;
	int current_palette_;
	std::vector<pivot_schedule> pivots_;
};

typedef std::shared_ptr<frame> frame_ptr;
typedef std::shared_ptr<const frame> const_frame_ptr;
