/*
 * Draws a sprite sheet with its frames outlined beside the playing animation, and turns mouse
 * drags and clicks into proposed changes. Drawing and input share mutable state: drawing sets
 * src_rect_, dst_rect_ and solid_rect_ and, while the left button is up, picks the sides under the
 * pointer; the mouse code then tests against those values. A press therefore acts on what the last
 * draw showed. Changes leave through the handlers, which in a widget built by the factory run the
 * document's formulas, and the result comes back when the owner calls set_object.
 */
#include "editor_dialogs/animation_preview_widget.hpp"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <utility>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "editor_dialogs/frame_detection.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/texture.hpp"
#include "gui/button.hpp"
#include "gui/widget_factory.hpp"
#include "input/input.hpp"
#include "tiles/solid_map.hpp"
#include "values/formula_callable.hpp"
#include "values/geometry_values.hpp"
#include "values/type_error.hpp"

namespace gui
{
namespace
{
// Registered during static initialisation, which ties the type name to the constructor that takes
// a document and an environment.
const widget_factory::registration factory_row("animation_preview",
                                               widget_factory::construct<animation_preview_widget>);

const int STRIP_HEIGHT = 30;

bool left_held()
{
	return (input::held_mouse_buttons() & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
}

SDL_Color sdl_color(Uint8 r, Uint8 g, Uint8 b)
{
	// SDL_Color has no constructor, so the fourth byte is filled in too; left out, it would be
	// indeterminate.
	SDL_Color c;
	c.r = r;
	c.g = g;
	c.b = b;
	c.unused = 255;
	return c;
}

// The sides of the first frame's screen rectangle r under the mouse: all of
// them well inside it, else the edges within 4 pixels (top before bottom,
// and right only when no other).
int sides_under(const rect &r, const point &mouse)
{
	typedef animation_preview_widget w;
	// The middle starts 5 pixels in from each edge: a 100 by 50 frame has a 90 by 40 middle. A
	// frame 10 pixels or less in either direction has no middle, so only its edges can be grabbed.
	if(r.w() > 10 && r.h() > 10 && point_in_rect(mouse, rect(r.x() + 5, r.y() + 5, r.w() - 10, r.h() - 10))) {
		return w::LEFT_SIDE | w::RIGHT_SIDE | w::TOP_SIDE | w::BOTTOM_SIDE;
	}
	int sides = 0;
	// Each edge is a band 9 pixels thick, starting 4 pixels before the edge. A left edge at x 100
	// is caught from 96 on.
	if(point_in_rect(mouse, rect(r.x(), r.y() - 4, r.w(), 9))) {
		sides |= w::TOP_SIDE;
	}
	if(!(sides & w::TOP_SIDE) && point_in_rect(mouse, rect(r.x(), r.y2() - 4, r.w(), 9))) {
		sides |= w::BOTTOM_SIDE;
	}
	if(point_in_rect(mouse, rect(r.x() - 4, r.y(), 9, r.h()))) {
		sides |= w::LEFT_SIDE;
	}
	if(sides == 0 && point_in_rect(mouse, rect(r.x2() - 4, r.y(), 9, r.h()))) {
		sides |= w::RIGHT_SIDE;
	}
	return sides;
}

// Those sides of r marked in red.
void draw_sides(const rect &r, int sides)
{
	typedef animation_preview_widget w;
	const SDL_Color red = sdl_color(255, 0, 0);
	if(sides & w::TOP_SIDE) {
		graphics::draw_rect(rect(r.x(), r.y() - 1, r.w(), 2).sdl_rect(), red);
	}
	if(sides & w::BOTTOM_SIDE) {
		graphics::draw_rect(rect(r.x(), r.y2() - 1, r.w(), 2).sdl_rect(), red);
	}
	if(sides & w::LEFT_SIDE) {
		graphics::draw_rect(rect(r.x() - 1, r.y(), 2, r.h()).sdl_rect(), red);
	}
	if(sides & w::RIGHT_SIDE) {
		graphics::draw_rect(rect(r.x2() - 1, r.y(), 2, r.h()).sdl_rect(), red);
	}
}

// The factory's document, its environment checked first.
const variant &checked_document(const variant &v, game_logic::formula_callable *e)
{
	// Runs inside the base class initialiser, so a null environment is stopped before widget's
	// constructor is given it.
	ASSERT_MSG(e, "You must specify a callable environment");
	return v;
}
} // namespace

animation_preview_widget::showing animation_preview_widget::show_safely(const std::function<void()> &show)
{
	// The empty catch bodies fall through to REFUSED at the end. An exception of another type
	// still reaches the caller.
	try {
		const assert_recover_scope recover;
		show();
		return showing::SHOWN;
	} catch(const frame::error &) {
		return showing::LAST_KEPT;
	} catch(const type_error &) {
	} catch(const validation_failure_exception &) {
	} catch(const graphics::load_image_error &) {
	}
	return showing::REFUSED;
}

bool animation_preview_widget::is_animation(const variant &obj)
{
	if(obj.is_null()) {
		return false;
	}
	const variant image = obj["image"];
	return image.is_string() && !image.as_string().empty();
}

animation_preview_widget::animation_preview_widget(const variant &obj)
{
	set_object(obj);
}

animation_preview_widget::animation_preview_widget(const variant &v, game_logic::formula_callable *e)
    : widget(checked_document(v, e), e)
{
	// A key the document lacks leaves its handler empty, and the mouse code tests for that before
	// calling. The lambdas capture this, so a copy of a handler must not outlive the widget.
	if(v.has_key("on_rect_change")) {
		rect_handler_ = [this](rect r) { rect_handler_delegate(r); };
		rect_handler_formula_ = e->create_formula(v["on_rect_change"]);
	}
	if(v.has_key("on_pad_change")) {
		pad_handler_ = [this](int pad) { pad_handler_delegate(pad); };
		pad_handler_formula_ = e->create_formula(v["on_pad_change"]);
	}
	if(v.has_key("on_frames_change")) {
		num_frames_handler_ = [this](int n) { num_frames_handler_delegate(n); };
		num_frames_handler_formula_ = e->create_formula(v["on_frames_change"]);
	}
	if(v.has_key("on_frames_per_row_change")) {
		frames_per_row_handler_ = [this](int n) { frames_per_row_handler_delegate(n); };
		frames_per_row_handler_formula_ = e->create_formula(v["on_frames_per_row_change"]);
	}
	if(v.has_key("on_solid_change")) {
		solid_handler_ = [this](int dx, int dy) { solid_handler_delegate(dx, dy); };
		solid_handler_formula_ = e->create_formula(v["on_solid_change"]);
	}
	// The whole document serves as the animation, so its "image" and frame keys stand beside the
	// handler keys. If the frame cannot be built, the exception leaves the constructor.
	set_object(v);
}

animation_preview_widget::~animation_preview_widget() = default;

void animation_preview_widget::init()
{
	// Everything is made anew and placed from the current x(), y(), width() and height(); call
	// this again after the widget is moved or resized, as no code here shifts the controls.
	widgets_.clear();
	zoom_label_.reset();
	pos_label_.reset();

	const widget_ptr plus(new button("+", [this]() { zoom_in(); }));
	plus->set_loc(x() + 10, y() + height() - plus->height() - 5);
	const widget_ptr minus(new button("-", [this]() { zoom_out(); }));
	minus->set_loc(x() + 40, y() + height() - minus->height() - 5);
	zoom_label_.reset(new label("Zoom: 100%", 14));
	zoom_label_->set_loc(minus->x() + minus->width() + 10, minus->y());
	pos_label_.reset(new label("", 14));
	pos_label_->set_loc(zoom_label_->x() + zoom_label_->width() + 8, zoom_label_->y());
	const widget_ptr reset(new button("Reset", [this]() { reset_rect(); }));
	// The position label is still empty when this is worked out, so the 58 pixels are the room
	// that the coordinates written later have before "Reset".
	reset->set_loc(pos_label_->x() + pos_label_->width() + 58, y() + height() - reset->height() - 5);

	widgets_ = {plus, minus, zoom_label_, pos_label_, reset};
	// The label was made with "100%" for its width; this puts in the figure for scale_, which
	// survives a second init().
	update_zoom_label();
}

void animation_preview_widget::set_object(const variant &obj)
{
	// The test of frame_ matters on the first call, when a null document would equal the empty
	// obj_ and no frame would be built. For an equal document the early return also lets the
	// animation play on instead of restarting.
	if(frame_ && obj == obj_) {
		return;
	}
	std::unique_ptr<frame> built(new frame(obj));
	obj_ = obj;
	frame_ = std::move(built);
	cycle_ = 0;
}

variant animation_preview_widget::get_value(const std::string &key) const
{
	if(key == "object") {
		return obj_;
	}
	return widget::get_value(key);
}

void animation_preview_widget::set_value(const std::string &key, const variant &value)
{
	if(key == "object") {
		// Only what set_object raises for a document that cannot be built
		// is caught, inside a scope of its own.
		try {
			const assert_recover_scope recover;
			set_object(value);
		} catch(const type_error &) {
		} catch(const frame::error &) {
		} catch(const validation_failure_exception &) {
		} catch(const graphics::load_image_error &) {
		}
	}
	widget::set_value(key, value);
}

int animation_preview_widget::columns() const
{
	// A per-row count of 0, or one not below the number of frames, means a single row: 4 frames
	// with 0 or 6 per row give 4 columns, with 3 per row give 3. With no frames the result is 0,
	// which callers must not divide by.
	const int n = frame_->num_frames(), per_row = frame_->num_frames_per_row();
	return per_row > 0 && per_row < n ? per_row : n;
}

rect animation_preview_widget::frame_area(int i) const
{
	const rect &a = frame_->area();
	// At least 1, to keep the division valid when there are no frames. With 3 columns, area (0, 0,
	// 16, 16) and pad 2, frame 4 falls in column 1 of row 1, at (18, 18).
	const int cols = std::max(1, columns());
	const int col = i % cols, row = i / cols;
	return rect(a.x() + col * (a.w() + frame_->pad()), a.y() + row * (a.h() + frame_->pad()), a.w(), a.h());
}

rect animation_preview_widget::image_area() const
{
	// Three quarters of the width, the rest going to preview_area(): a widget 400 wide gives 300
	// and 100. The height stops at 0 for a widget lower than the strip.
	return rect(x(), y(), width() * 3 / 4, std::max(0, height() - STRIP_HEIGHT));
}

rect animation_preview_widget::preview_area() const
{
	return rect(x() + width() * 3 / 4, y(), width() / 4, height());
}

void animation_preview_widget::update_zoom_label() const
{
	// A widget on which init() was not called has no label, yet it still zooms and draws.
	if(!zoom_label_) {
		return;
	}
	// The percentage is relative to scale 0, where fitted_zoom draws 2 screen pixels per image
	// pixel, so "100%" means double size. Halving is in whole numbers: scale -3 goes 50, 25, 12.
	int percent = 100;
	for(int i = 0; i < scale_; ++i) {
		percent *= 2;
	}
	for(int i = 0; i > scale_; --i) {
		percent /= 2;
	}
	zoom_label_->set_text("Zoom: " + std::to_string(percent) + "%");
}

void animation_preview_widget::zoom_in()
{
	// No limit is applied here. The next draw with an unlocked view lowers scale_ again if the
	// frames no longer fit.
	++scale_;
	update_zoom_label();
}

void animation_preview_widget::zoom_out()
{
	--scale_;
	update_zoom_label();
}

void animation_preview_widget::reset_rect()
{
	// Only reports an empty rectangle; the frame on show stays until the owner sets another
	// document.
	if(rect_handler_) {
		rect_handler_(rect(0, 0, 0, 0));
	}
}

point animation_preview_widget::mouse_pos_to_image_pos(const point &p) const
{
	// The divisors are at least 1, since dst_rect_ is empty until an image has been drawn. The
	// added 1 lets a drag reach the far edge: for 100 image pixels from 0 shown across 200, the
	// last screen offset 199 gives int(101 * 199 / 200) = 100, so a rectangle begun at 0 can be
	// 100 wide.
	const double w = std::max(1, dst_rect_.w()), h = std::max(1, dst_rect_.h());
	return point(int(src_rect_.x() + (src_rect_.w() + 1.0) * (p.x - dst_rect_.x()) / w),
	             int(src_rect_.y() + (src_rect_.h() + 1.0) * (p.y - dst_rect_.y()) / h));
}

void animation_preview_widget::handle_draw() const
{
	int mx = 0, my = 0;
	SDL_GetMouseState(&mx, &my);
	const bool held = left_held();
	const point mouse(mx, my);

	graphics::draw_rect(rect(x(), y(), width(), height()), graphics::color(0, 0, 0, 196));

	const graphics::texture tex = graphics::texture::get(obj_["image"].as_string(), 1);
	if(tex.valid() && tex.width() > 0 && tex.height() > 0) {
		const rect area = image_area();
		// Zoomed outlines can reach past the image area, and the clip keeps them off the controls
		// and the playing animation. It must be matched by the pop_clip below.
		graphics::push_clip(area.sdl_rect());
		// While the button is held the view stays where the press found it.
		const bool locked = held && !locked_focus_.empty();
		// Dragging changes the frames and so their extent. If the view followed, the image would
		// shift under the pointer and the distance from the press would no longer match. With the
		// button up, locked_focus_ is renewed on each draw, ready for the next press.
		const rect focus = locked ? locked_focus_ : frames_extent();
		if(!locked) {
			locked_focus_ = focus;
		}
		const float zoom = fitted_zoom(area, focus, locked);
		// Must come before the outlines, which are placed from the src_rect_ set here.
		show_source(tex, area, focus, zoom);
		// Cleared only while the button is up, so the sides found by the last draw before a press
		// stay chosen for the whole drag.
		if(!held) {
			dragging_sides_bitmap_ = 0;
		}
		draw_frame_outlines(area, zoom, mouse, held);
		// A new rectangle is dragged out only when the press was on the image and grabbed neither
		// a side nor the pad.
		if(anchor_x_ != -1 && dragging_sides_bitmap_ == 0 && held && point_in_rect(mouse, dst_rect_)) {
			draw_new_rect_outline(area, zoom, mouse);
		}
		graphics::pop_clip();
	}

	draw_playing();
	for(const widget_ptr &w : widgets_) {
		w->draw();
	}
}

rect animation_preview_widget::frames_extent() const
{
	// Also keeps columns() from being 0 in the division below.
	if(frame_->num_frames() <= 0) {
		return rect();
	}
	const rect &fa = frame_->area();
	const int pad = frame_->pad();
	const int cols = columns();
	// A part-filled last row counts as a row: 7 frames in 3 columns make 7 / 3 = 2 rows and 1
	// more, 3 in all.
	const int rows = frame_->num_frames() / cols + (frame_->num_frames() % cols ? 1 : 0);
	return rect(fa.x(), fa.y(), cols * (fa.w() + pad), rows * (fa.h() + pad));
}

float animation_preview_widget::fitted_zoom(const rect &area, const rect &focus, bool locked) const
{
	// Starts from 2, doubled or halved once for each step of scale_. drag_frame relies on this
	// base when it turns screen distances into image distances.
	float zoom = 2.0f;
	for(int i = 0; i < scale_; ++i) {
		zoom *= 2.0f;
	}
	for(int i = 0; i > scale_; --i) {
		zoom *= 0.5f;
	}
	if(!locked) {
		// The corrections are written back to scale_, so the buttons go on from the zoom really
		// shown.
		while(area.w() > 0 && area.h() > 0 && zoom < 0.5f) {
			++scale_;
			zoom *= 2.0f;
			update_zoom_label();
		}
		// Fitting comes last and wins over the lower limit of 0.5. For frames 300 wide in an area
		// 450 wide, scale 0 needs 600, so scale_ drops to -1, the zoom to 1 and the label to
		// "50%".
		while(focus.w() * zoom > area.w() || focus.h() * zoom > area.h()) {
			--scale_;
			zoom *= 0.5f;
			update_zoom_label();
		}
	}
	return zoom;
}

void animation_preview_widget::show_source(const graphics::texture &tex, const rect &area, const rect &focus,
                                           float zoom) const
{
	const int sw = int(area.w() / zoom), sh = int(area.h() / zoom);
	// Centres the focus, but never starts before the image's left or top edge.
	int sx = std::max(0, focus.x() + (focus.w() - sw) / 2), sy = std::max(0, focus.y() + (focus.h() - sh) / 2);
	int sx2 = sx + sw, sy2 = sy + sh;
	const int tw = tex.width(), th = tex.height();
	// A view past the right edge slides back by the overshoot: in a texture 256 wide, a view from
	// 100 to 300 becomes 56 to 256. If the texture is narrower than the view, it is shown from 0
	// at its whole width.
	if(sx2 > tw) {
		sx = std::max(0, sx + tw - sx2);
		sx2 = tw;
	}
	if(sy2 > th) {
		sy = std::max(0, sy + th - sy2);
		sy2 = th;
	}
	src_rect_ = rect(sx, sy, sx2 - sx, sy2 - sy);
	// Sized from what is really shown, so it can be smaller than the area; a press on the empty
	// part beside a small image then misses it.
	dst_rect_ = rect(area.x(), area.y(), int(src_rect_.w() * zoom), int(src_rect_.h() * zoom));
	graphics::blit_texture(tex, dst_rect_.x(), dst_rect_.y(), dst_rect_.w(), dst_rect_.h(), 0.0f, float(sx) / tw,
	                       float(sy) / th, float(sx2) / tw, float(sy2) / th);
}

void animation_preview_widget::draw_frame_outlines(const rect &area, float zoom, const point &mouse, bool held) const
{
	const rect &fa = frame_->area();
	const int sx = src_rect_.x(), sy = src_rect_.y();
	const int shown = frame_->frame_number(cycle_);
	// The image's own origin lies at area minus zoom times the view's start. With the view
	// starting at 50, zoom 2 and the area at 0, a frame at 60 is drawn at 20. Frames share one
	// size, so the width and height come from fa.
	const auto to_screen = [&](const rect &image) {
		return rect(int((area.x() - zoom * sx) + zoom * image.x()), int((area.y() - zoom * sy) + zoom * image.y()),
		            int(zoom * fa.w()), int(zoom * fa.h()));
	};
	for(int i = 0; i < frame_->num_frames(); ++i) {
		const rect r = to_screen(frame_area(i));
		const Uint8 v = 255;
		// The first frame, whose edges can be dragged, is yellow and the others white; the one now
		// playing is opaque.
		graphics::draw_hollow_rect(r.sdl_rect(), i == 0 ? sdl_color(v, v, 0) : sdl_color(v, v, v),
		                           i == shown ? 255 : 136);
		// While the button is down, the choice made before the press must not change.
		if(held) {
			continue;
		}
		if(i == 0) {
			const int sides = sides_under(r, mouse);
			dragging_sides_bitmap_ |= sides;
			draw_sides(r, sides);
		} else if(point_in_rect(mouse, r)) {
			// Replaces sides found on the first frame instead of adding to them, so where the two
			// overlap the drag changes the pad alone.
			dragging_sides_bitmap_ = PAD;
			graphics::draw_rect(r.sdl_rect(), sdl_color(255, 255, 0), 128);
		}
	}
}

void animation_preview_widget::draw_new_rect_outline(const rect &area, float zoom, const point &mouse) const
{
	const int sx = src_rect_.x(), sy = src_rect_.y();
	// Both corners go through image coordinates and back, so the outline snaps to the image pixels
	// that handle_release will report.
	const point p1 = mouse_pos_to_image_pos(mouse), p2 = mouse_pos_to_image_pos(point(anchor_x_, anchor_y_));
	const point a(int((area.x() - zoom * sx) + zoom * p1.x), int((area.y() - zoom * sy) + zoom * p1.y));
	const point b(int((area.x() - zoom * sx) + zoom * p2.x), int((area.y() - zoom * sy) + zoom * p2.y));
	const rect outline(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y));
	graphics::draw_hollow_rect(outline.sdl_rect(), sdl_color(255, 255, 255), 255);
}

void animation_preview_widget::draw_playing() const
{
	const rect p = preview_area();
	const rect &fa = frame_->area();
	// Centred at the drawn size: a frame 20 wide at scale 2 in an area 100 wide starts (100 - 40)
	// * 0.5 = 30 pixels in.
	const int px = int(p.x() + (p.w() - fa.w() * frame_->scale()) * 0.5);
	const int py = int(p.y() + (p.h() - fa.h() * frame_->scale()) * 0.5);
	frame_->draw(px, py, true, false, cycle_, 0.0f, 1.0f);
	// Advances one step per draw, so the speed follows how often the widget is drawn.
	if(++cycle_ >= frame_->duration()) {
		cycle_ = 0;
	}

	// Emptied first, so that an animation without a solid area leaves no old rectangle for
	// handle_press to hit.
	solid_rect_ = rect();
	if(frame_->solid() && !frame_->solid()->area().empty()) {
		const rect &a = frame_->solid()->area();
		solid_rect_ = rect(px + a.x(), py + a.y(), a.w(), a.h());
		graphics::draw_rect(solid_rect_, graphics::color(255, 255, 255, 64));
	}
}

void animation_preview_widget::detect_at(const point &image_pos)
{
	const editor_dialogs::sprite_sheet sheet = editor_dialogs::sprite_sheet::from_image(obj_["image"].as_string());
	// An image that yields no sheet ends the click without a report.
	if(sheet.empty()) {
		return;
	}
	// The widget's own handlers receive the findings, so a detected layout reaches the owner in
	// the same way as a dragged one.
	editor_dialogs::frame_layout_reports reports;
	reports.rect_found = rect_handler_;
	reports.pad_found = pad_handler_;
	reports.num_frames_found = num_frames_handler_;
	reports.frames_per_row_found = frames_per_row_handler_;
	editor_dialogs::detect_frame_layout(sheet, image_pos, reports);
}

bool animation_preview_widget::handle_event(const SDL_Event &event, bool claimed)
{
	// A handler may replace the children (an owner rebuilding the widget):
	// the list is walked on a copy.
	const std::vector<widget_ptr> children = widgets_;
	for(const widget_ptr &w : children) {
		if(w->process_event(event, claimed)) {
			claimed = true;
		}
	}

	if(event.type == SDL_MOUSEMOTION) {
		handle_motion(event.motion);
		return claimed;
	}

	// Only the left button acts: the wheel and the other buttons pass by.
	if((event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
	   event.button.button != SDL_BUTTON_LEFT) {
		return claimed;
	}

	if(event.type == SDL_MOUSEBUTTONUP) {
		// Done before the test of anchor_x_, because a press on the solid area leaves that at -1
		// and handle_release is not called for it.
		moving_solid_rect_ = false;
	}

	if(event.type == SDL_MOUSEBUTTONDOWN) {
		if(handle_press(event.button)) {
			claimed = true;
		}
	} else if(event.type == SDL_MOUSEBUTTONUP && anchor_x_ != -1) {
		if(handle_release(event.button)) {
			claimed = true;
		}
	}
	return claimed;
}

void animation_preview_widget::handle_motion(const SDL_MouseMotionEvent &e)
{
	has_motion_ = true;
	if(moving_solid_rect_) {
		if(solid_handler_) {
			// Halves the position, not the step, so slow movement is not lost: x going 100, 101,
			// 102 gives 50, 50, 51 and so steps of 0 and 1, where halving each step of 1 would
			// give 0 every time.
			const int hx = e.x / 2, hy = e.y / 2;
			solid_handler_(hx - anchor_solid_x_, hy - anchor_solid_y_);
			anchor_solid_x_ = hx;
			anchor_solid_y_ = hy;
		}
		return;
	}
	const point p(e.x, e.y);
	if(point_in_rect(p, dst_rect_) && pos_label_) {
		const point image = mouse_pos_to_image_pos(p);
		pos_label_->set_text(std::to_string(image.x) + "," + std::to_string(image.y));
	}
	// These three conditions mean a drag begun on the image with something grabbed. The distance
	// is measured from the press, not from the last motion.
	if((e.state & SDL_BUTTON(SDL_BUTTON_LEFT)) && anchor_x_ != -1 && dragging_sides_bitmap_ != 0) {
		drag_frame(e.x - anchor_x_, e.y - anchor_y_);
	}
}

void animation_preview_widget::drag_frame(int dx, int dy)
{
	// Undoes the zoom of 2 to the power scale_ + 1: at scale 0, 6 screen pixels are 3 image
	// pixels. At scale -1 the zoom is 1 and no shift is needed.
	if(scale_ >= 0) {
		dx >>= scale_ + 1;
		dy >>= scale_ + 1;
	}
	// Starts from the area at the press, since the owner may already have applied earlier steps of
	// this drag; adding the full distance to the current area would count them twice.
	int x1 = anchor_area_.x(), y1 = anchor_area_.y(), x2 = anchor_area_.x2(), y2 = anchor_area_.y2();
	if(dragging_sides_bitmap_ & LEFT_SIDE) {
		// A single dragged edge stops one pixel short of the opposite one: from 10 to 20, moving
		// the left edge by 15 gives 19, a width of 1.
		x1 = x1 + dx < x2 ? x1 + dx : x2 - 1;
	}
	if(dragging_sides_bitmap_ & RIGHT_SIDE) {
		x2 = x2 + dx > x1 ? x2 + dx : x1 + 1;
	}
	if(dragging_sides_bitmap_ & TOP_SIDE) {
		y1 = y1 + dy < y2 ? y1 + dy : y2 - 1;
	}
	if(dragging_sides_bitmap_ & BOTTOM_SIDE) {
		y2 = y2 + dy > y1 ? y2 + dy : y1 + 1;
	}
	const rect r(x1, y1, x2 - x1, y2 - y1);
	// Reports only a real difference, so motion within one image pixel does not make the owner
	// rebuild the document.
	if(rect_handler_ && r != frame_->area()) {
		rect_handler_(r);
	}
	if((dragging_sides_bitmap_ & PAD) && pad_handler_ && anchor_pad_ + dx != frame_->pad()) {
		pad_handler_(anchor_pad_ + dx);
	}
}

bool animation_preview_widget::handle_press(const SDL_MouseButtonEvent &e)
{
	const point p(e.x, e.y);
	moving_solid_rect_ = false;
	// The area and pad are kept as the fixed starting point that drag_frame measures from.
	anchor_area_ = frame_->area();
	anchor_pad_ = frame_->pad();
	has_motion_ = false;
	if(point_in_rect(p, dst_rect_)) {
		anchor_x_ = e.x;
		anchor_y_ = e.y;
		return true;
	}
	// An anchor of -1 means no press on the image is under way; motion, release and drawing all
	// test for it.
	anchor_x_ = anchor_y_ = -1;
	if(point_in_rect(p, solid_rect_)) {
		moving_solid_rect_ = true;
		anchor_solid_x_ = e.x / 2;
		anchor_solid_y_ = e.y / 2;
	}
	return false;
}

bool animation_preview_widget::handle_release(const SDL_MouseButtonEvent &e)
{
	const point p(e.x, e.y), anchor(anchor_x_, anchor_y_);
	// Cleared before a handler runs, with the old value kept in anchor for the rest of the
	// release.
	anchor_x_ = anchor_y_ = -1;
	// Both tests are needed: a drag that returns to its starting point has moved and is not a
	// click.
	if(p == anchor && !has_motion_) {
		detect_at(mouse_pos_to_image_pos(p));
		return true;
	}
	if(dragging_sides_bitmap_ == 0 && point_in_rect(anchor, dst_rect_) && point_in_rect(p, dst_rect_)) {
		const point a = mouse_pos_to_image_pos(anchor), b = mouse_pos_to_image_pos(p);
		if(rect_handler_) {
			// Sorting the corners lets the drag go in any direction: from (30, 40) to (10, 15)
			// gives (10, 15) with size 20 by 25.
			rect_handler_(rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)));
		}
		return true;
	}
	return false;
}

void animation_preview_widget::rect_handler_delegate(rect r)
{
	// Reached through the rect_handler_ that the factory's constructor installs, and so only with
	// a formula made from the document's key.
	run_document_handler(rect_handler_formula_, "animation_preview_widget::rect_handler_delegate", "new_rect",
	                     rect_to_variant(r));
}

void animation_preview_widget::pad_handler_delegate(int pad)
{
	run_document_handler(pad_handler_formula_, "animation_preview_widget::pad_handler_delegate", "new_pad",
	                     variant(pad));
}

void animation_preview_widget::num_frames_handler_delegate(int frames)
{
	run_document_handler(num_frames_handler_formula_, "animation_preview_widget::num_frames_handler_delegate",
	                     "new_frames", variant(frames));
}

void animation_preview_widget::frames_per_row_handler_delegate(int frames_per_row)
{
	run_document_handler(frames_per_row_handler_formula_, "animation_preview_widget::frames_per_row_handler_delegate",
	                     "new_frames_per_row", variant(frames_per_row));
}

void animation_preview_widget::solid_handler_delegate(int dx, int dy)
{
	// Both distances go to one run of the formula, so it can move the solid area on both axes at
	// once. They are steps since the last call, not positions.
	run_document_handler(solid_handler_formula_, "animation_preview_widget::solid_handler_delegate",
	                     {{"new_solidx", variant(dx)}, {"new_solidy", variant(dy)}});
}
} // namespace gui
