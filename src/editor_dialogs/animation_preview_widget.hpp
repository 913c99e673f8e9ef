#pragma once
// The preview of one object animation while it is being authored: its
// source image, zoomed, with every frame's rectangle outlined, beside the
// animation playing. With the mouse on the image the author drags the
// first frame's edges, drags a later frame to change the pad, drags out a
// new rectangle or clicks once inside a frame to have the sheet's layout
// detected; a drag on the solid area over the playing animation moves it.
//
// The widget never changes the animation: each change goes to a handler
// (or, built from a document of type "animation_preview", to the formula of
// its "on_rect_change", "on_pad_change", "on_frames_change",
// "on_frames_per_row_change" or "on_solid_change" key), and the owner hands
// the edited document back through set_object.
//
// Only the left mouse button presses, drags and clicks: a wheel step over
// the image is no click. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "core/geometry.hpp"
#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "objects/frame.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace graphics
{
class texture;
}

namespace gui
{
class animation_preview_widget;
typedef boost::intrusive_ptr<animation_preview_widget> animation_preview_widget_ptr;

class animation_preview_widget : public widget
{
public:
	// Not null, with a non-empty string under "image".
	static bool is_animation(const variant &obj);

	// What became of a document given to a preview: shown; refused, so the
	// preview is dropped; or refused by its frame, whose checks come first,
	// so the preview that was built last is still whole and may stay.
	enum class showing { SHOWN, REFUSED, LAST_KEPT };
	// Runs `show` (which builds a preview or gives it the document) with
	// failed assertions recovered, and tells what became of the document.
	static showing show_safely(const std::function<void()> &show);

	// The frame's errors propagate.
	explicit animation_preview_widget(const variant &obj);
	// The factory's constructor: the document is also the animation. The
	// environment is required; no buttons or labels are made.
	animation_preview_widget(const variant &document, game_logic::formula_callable *environment);
	~animation_preview_widget() override;

	// The zoom buttons, the zoom and position labels and "Reset", along the
	// strip under the image, at the widget's place and size now.
	void init();
	// Nothing for an equal document; otherwise the frame is built first, so
	// that a failure (which propagates) leaves the widget as it was.
	void set_object(const variant &obj);
	const variant &object() const { return obj_; }

	void set_rect_handler(boost::function<void(rect)> f) { rect_handler_ = f; }
	void set_pad_handler(boost::function<void(int)> f) { pad_handler_ = f; }
	void set_num_frames_handler(boost::function<void(int)> f) { num_frames_handler_ = f; }
	void set_frames_per_row_handler(boost::function<void(int)> f) { frames_per_row_handler_ = f; }
	void set_solid_handler(boost::function<void(int, int)> f) { solid_handler_ = f; }

	// "object" gives the document shown.
	variant get_value(const std::string &key) const override;
	// "object" shows the value, keeping the old animation when it cannot be
	// built; every key then goes on to the widget.
	void set_value(const std::string &key, const variant &value) override;

	void zoom_in();
	void zoom_out();
	void reset_rect();

	// For the owner and tests.
	int scale() const { return scale_; }
	int cycle() const { return cycle_; }
	const rect &src_rect() const { return src_rect_; }
	const rect &dst_rect() const { return dst_rect_; }
	const rect &solid_rect() const { return solid_rect_; }
	int dragging_sides() const { return dragging_sides_bitmap_; }
	const std::vector<widget_ptr> &children() const { return widgets_; }
	const label_ptr &zoom_label() const { return zoom_label_; }
	const label_ptr &pos_label() const { return pos_label_; }
	const frame &animation() const { return *frame_; }

	enum { LEFT_SIDE = 1, RIGHT_SIDE = 2, TOP_SIDE = 4, BOTTOM_SIDE = 8, PAD = 16 };

protected:
	void handle_draw() const override;
	bool handle_event(const SDL_Event &event, bool claimed) override;

private:
	void update_zoom_label() const;
	point mouse_pos_to_image_pos(const point &p) const;
	// The image rectangle of frame i (from 0).
	rect frame_area(int i) const;
	int columns() const;
	// The image area, above the strip of controls, and the playing area.
	rect image_area() const;
	rect preview_area() const;
	void detect_at(const point &image_pos);

	// The steps of drawing. The image rectangle of all the frames (empty
	// for none); the zoom at the scale, which (unless the view is locked
	// by a held button) grows to at least 0.5 and shrinks until the focus
	// fits the area; the part of the image around the focus drawn at that
	// zoom (src_rect_ and dst_rect_ set); each frame outlined, the first
	// with the sides under the mouse marked, taken as the sides to drag;
	// the rectangle being dragged out; the animation playing, with its
	// solid area (solid_rect_ set).
	rect frames_extent() const;
	float fitted_zoom(const rect &area, const rect &focus, bool locked) const;
	void show_source(const graphics::texture &tex, const rect &area, const rect &focus, float zoom) const;
	void draw_frame_outlines(const rect &area, float zoom, const point &mouse, bool held) const;
	void draw_new_rect_outline(const rect &area, float zoom, const point &mouse) const;
	void draw_playing() const;
	// The steps of the mouse: a motion (moving the solid area, showing the
	// image position, dragging the first frame's sides or the pad); the
	// first frame's sides or the pad dragged by (dx, dy) screen pixels from
	// the press; a press and a release of the left button, true when they
	// claim the event.
	void handle_motion(const SDL_MouseMotionEvent &e);
	void drag_frame(int dx, int dy);
	bool handle_press(const SDL_MouseButtonEvent &e);
	bool handle_release(const SDL_MouseButtonEvent &e);

	void rect_handler_delegate(rect r);
	void pad_handler_delegate(int pad);
	void num_frames_handler_delegate(int frames);
	void frames_per_row_handler_delegate(int frames_per_row);
	void solid_handler_delegate(int dx, int dy);

	variant obj_;
	std::unique_ptr<frame> frame_;
	mutable int cycle_ = 0;
	std::vector<widget_ptr> widgets_;
	label_ptr zoom_label_, pos_label_;
	mutable int scale_ = 0;
	mutable rect src_rect_, dst_rect_;
	int anchor_x_ = -1, anchor_y_ = -1;
	rect anchor_area_;
	int anchor_pad_ = -1;
	bool has_motion_ = false;
	mutable rect locked_focus_;
	mutable int dragging_sides_bitmap_ = 0;
	mutable rect solid_rect_;
	bool moving_solid_rect_ = false;
	int anchor_solid_x_ = -1, anchor_solid_y_ = -1;

	boost::function<void(rect)> rect_handler_;
	boost::function<void(int)> pad_handler_, num_frames_handler_, frames_per_row_handler_;
	boost::function<void(int, int)> solid_handler_;
	game_logic::formula_ptr rect_handler_formula_, pad_handler_formula_, num_frames_handler_formula_,
	    frames_per_row_handler_formula_, solid_handler_formula_;
};
} // namespace gui
