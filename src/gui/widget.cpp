/*
 * Implements what GUI elements share: geometry, tooltip, dimmed drawing, script keys and document
 * handlers. Position is kept twice: a requested point, and the drawn corner that recalc_loc
 * derives from it, the size and the alignments, so a new size or alignment moves the corner when
 * that next runs. The public process_event, draw and process do the common work and then call
 * handle_event, handle_draw and handle_process, which subclasses override. The display mark
 * changes together with the calls that show and remove the tooltip. Handler formulas yield a
 * result that is then executed on the environment.
 */
#include "gui/widget.hpp"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <vector>

#include "core/asserts.hpp"
#include "core/i18n.hpp"
#include "core/preferences.hpp"
#include "formula/formula.hpp"
#include "input/touch_controls.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace gui
{
namespace
{
// A list of exactly n integers, or the assertion with the message.
std::vector<int> int_list(const variant &v, std::size_t n, const char *message)
{
	const std::vector<int> values = v.as_list_int();
	ASSERT_MSG(values.size() == n, message);
	return values;
}

const char *const RECT_MESSAGE = "Four values must be supplied to the rect attribute";

// Whether the document has the key, null or not: a key set to null is read
// like any other value (an integer 0, a list it is not).
bool present(const variant &v, const char *key)
{
	return v.get_attr_ptr(variant(key)) != nullptr;
}
} // namespace

widget::widget() {}

// Keys are read in a fixed order and later ones win: wh over width and height, rect and then
// draw_area over those, then x and y, and last xy for the position. With rect [10, 20, 100, 40]
// and x 30, the request is (30, 20) at 100 by 40. Virtual calls made here reach this class's own
// versions, because the subclass part does not exist yet.
widget::widget(const variant &v, game_logic::formula_callable *e) : environment_(e)
{
	id_ = v["id"].as_string_or_default("");
	disabled_opacity_ = static_cast<unsigned char>(v["disabled_opacity"].as_int(127));
	if(present(v, "width")) {
		w_ = v["width"].as_int();
	}
	if(present(v, "height")) {
		h_ = v["height"].as_int();
	}
	if(present(v, "wh")) {
		const std::vector<int> wh = int_list(v["wh"], 2, "WH attribute must be 2 integer elements.");
		w_ = wh[0];
		h_ = wh[1];
	}
	for(const char *key : {"rect", "draw_area"}) {
		if(present(v, key)) {
			const std::vector<int> r = int_list(v[key], 4, RECT_MESSAGE);
			set_requested(r[0], r[1]);
			recalc_loc();
			w_ = r[2];
			h_ = r[3];
			recalc_loc();
		}
	}
	if(present(v, "x")) {
		x_ = requested_x_ = v["x"].as_int();
	}
	if(present(v, "y")) {
		y_ = requested_y_ = v["y"].as_int();
	}
	if(present(v, "xy")) {
		const std::vector<int> xy = int_list(v["xy"], 2, "XY attribute must be 2 integer elements.");
		set_requested(xy[0], xy[1]);
	}
	zorder_ = v["zorder"].as_int();
	if(present(v, "on_process")) {
		// The callback is set even without an environment; process_delegate then reports the lack
		// on each run and returns before it touches the formula, which is compiled only when there
		// is an environment.
		on_process_ = [this] { process_delegate(); };
		if(environment_) {
			on_process_formula_ = environment_->create_formula(v["on_process"]);
		}
	}
	if(present(v, "tooltip")) {
		const variant &tip = v["tooltip"];
		if(tip.is_string()) {
			set_tooltip(tip.as_string(), v["tooltip_size"].as_int(18));
		} else if(tip.is_map()) {
			set_tooltip(tip["text"].as_string(), tip["size"].as_int(18));
		} else {
			ASSERT_MSG(false, "Specify the tooltip as a string, e.g. \"tooltip\":\"Text to display on mouseover\", "
			                  "or a map, e.g. \"tooltip\":{\"text\":\"Text to display.\", \"size\":14}");
		}
	}
	visible_ = v["visible"].as_bool(true);
	if(present(v, "align_h")) {
		const std::string align = v["align_h"].as_string();
		if(align == "left") {
			halign_ = HALIGN_LEFT;
		} else if(align == "middle" || align == "center" || align == "centre") {
			halign_ = HALIGN_CENTER;
		} else if(align == "right") {
			halign_ = HALIGN_RIGHT;
		} else {
			ASSERT_MSG(false, "Invalid align_h attribute given: ", align);
		}
	}
	if(present(v, "align_v")) {
		const std::string align = v["align_v"].as_string();
		if(align == "top") {
			valign_ = VALIGN_TOP;
		} else if(align == "middle" || align == "center" || align == "centre") {
			valign_ = VALIGN_CENTER;
		} else if(align == "bottom") {
			valign_ = VALIGN_BOTTOM;
		} else {
			ASSERT_MSG(false, "Invalid align_v attribute given: ", align);
		}
	}
	disabled_ = !v["enabled"].as_bool(true);
	// Size and alignment are both final only here, so the corner is settled last: x 100, width 40
	// and align_h "right" give x_ = 60.
	recalc_loc();
}

widget::~widget()
{
	hide_tooltip();
}

void widget::hide_tooltip()
{
	if(tooltip_shown_.on) {
		remove_tooltip(tooltip_);
		tooltip_shown_.on = false;
	}
}

// Stores the point as both requested and drawn; the alignment is not applied until recalc_loc
// runs.
void widget::set_requested(int x, int y)
{
	x_ = requested_x_ = x;
	y_ = requested_y_ = y;
}

void widget::set_loc(int x, int y)
{
	set_requested(x, y);
	recalc_loc();
}

void widget::set_dim(int w, int h)
{
	w_ = w;
	h_ = h;
	recalc_loc();
}

// Starts from the requested point and never from the old corner, so repeated calls do not drift.
// Requested x 100 with width 50 gives 100, 75 or 50 for left, center and right; an odd size halves
// downwards, so width 5 shifts by 2.
void widget::recalc_loc()
{
	switch(halign_) {
	case HALIGN_LEFT:
		x_ = requested_x_;
		break;
	case HALIGN_CENTER:
		x_ = requested_x_ - w_ / 2;
		break;
	default:
		x_ = requested_x_ - w_;
		break;
	}
	switch(valign_) {
	case VALIGN_TOP:
		y_ = requested_y_;
		break;
	case VALIGN_CENTER:
		y_ = requested_y_ - h_ / 2;
		break;
	default:
		y_ = requested_y_ - h_;
		break;
	}
}

bool widget::in_widget(int xloc, int yloc) const
{
	// Undoes the wrap of a negative coordinate stored in 16 bits: 65535 becomes -1. With x_ 10 and
	// w_ 5, the x values inside are then 11 to 14.
	if(xloc >= 32768) {
		xloc -= 65536;
	}
	if(yloc >= 32768) {
		yloc -= 65536;
	}
	return xloc > x_ && xloc < x_ + w_ && yloc > y_ && yloc < y_ + h_;
}

bool widget::has_focus() const
{
	return false;
}

widget_ptr widget::get_widget_by_id(const std::string &id)
{
	// The count lives in the object itself, so a pointer made from this shares ownership with the
	// existing ones. A widget without an id matches an empty string.
	return id == id_ ? widget_ptr(this) : widget_ptr();
}

void widget::normalize_event(SDL_Event *event) const
{
	// The pointers select the coordinate pair to rewrite in place; other event types leave
	// unchanged. Scaling multiplies before it divides, to keep precision: x 500 on an actual width
	// of 1600 and a virtual width of 800 becomes 250.
	Uint16 *x = nullptr, *y = nullptr;
	switch(event->type) {
	case SDL_MOUSEMOTION:
		x = &event->motion.x;
		y = &event->motion.y;
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		x = &event->button.x;
		y = &event->button.y;
		break;
	default:
		return;
	}
	*x = Uint16(int(*x) * preferences::virtual_screen_width() / preferences::actual_screen_width());
	*y = Uint16(int(*y) * preferences::virtual_screen_height() / preferences::actual_screen_height());
	// The translation works on int copies of the scaled values. The widget's corner is subtracted
	// after it, so 250 with x_ 260 gives -10, stored as 65526, which in_widget reads back as -10.
	int px = *x, py = *y;
	translate_mouse_coords(&px, &py);
	*x = Uint16(px - x_);
	*y = Uint16(py - y_);
}

bool widget::process_event(const SDL_Event &event, bool claimed)
{
	if(disabled_) {
		return claimed;
	}
	// The mark limits this to one show on entering and one removal on leaving, however many
	// motions come between. The edges count as inside here, unlike in in_widget, and a motion
	// already claimed changes nothing.
	if(!claimed && tooltip_ && event.type == SDL_MOUSEMOTION) {
		const int mx = event.motion.x, my = event.motion.y;
		const bool inside = mx >= x_ && mx <= x_ + w_ && my >= y_ && my <= y_ + h_;
		if(inside && !tooltip_shown_.on) {
			// The qualification is needed: a plain set_tooltip would find the member function,
			// which replaces the text instead of displaying it.
			gui::set_tooltip(tooltip_);
			tooltip_shown_.on = true;
		} else if(!inside && tooltip_shown_.on) {
			remove_tooltip(tooltip_);
			tooltip_shown_.on = false;
		}
	}
	return handle_event(event, claimed);
}

bool widget::handle_event(const SDL_Event &, bool claimed)
{
	return claimed;
}

void widget::set_tooltip(const std::string &text, int font_size)
{
	if(tooltip_shown_.on && tooltip_ && tooltip_->text == text) {
		return;
	}
	// The old item must come off the display before the pointer is reset, since removal is asked
	// for by that same item. The new one appears at the next unclaimed motion inside the widget.
	if(tooltip_shown_.on) {
		remove_tooltip(tooltip_);
		tooltip_shown_.on = false;
	}
	tooltip_.reset(new tooltip_item(translate(text), font_size));
}

void widget::draw() const
{
	if(!visible_) {
		return;
	}
	// Read once, so that the state is restored below exactly when it was saved here.
	const bool dimmed = disabled_;
	GLint src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
	if(dimmed) {
		glGetIntegerv(GL_BLEND_SRC, &src);
		glGetIntegerv(GL_BLEND_DST, &dst);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		// The opacity is set as the current colour's alpha, so it dims what handle_draw draws with
		// that colour; 127 is about half.
		glColor4ub(255, 255, 255, disabled_opacity_);
	}
	handle_draw();
	if(dimmed) {
		glBlendFunc(src, dst);
		// The blend function returns to its saved value, but the colour is reset to opaque white,
		// whatever it was before.
		glColor4ub(255, 255, 255, 255);
	}
}

void widget::process()
{
	handle_process();
}

void widget::handle_process()
{
	if(on_process_) {
		on_process_();
	}
}

void widget::process_delegate()
{
	// This check also protects the formula pointer, which the constructor leaves null when there
	// is no environment.
	if(!environment_) {
		std::cerr << "widget::process_delegate() called without environment!" << std::endl;
		return;
	}
	const variant result = on_process_formula_->execute(*environment_);
	environment_->execute_command(result);
}

variant widget::get_value(const std::string &key) const
{
	if(key == "draw_area") {
		// The corner reported is the drawn one, after alignment, not the requested one.
		std::vector<variant> area = {variant(x_), variant(y_), variant(w_), variant(h_)};
		return variant(&area);
	}
	if(key == "tooltip") {
		return tooltip_ ? variant(tooltip_->text) : variant();
	}
	if(key == "is_visible") {
		return variant::from_bool(visible_);
	}
	if(key == "id") {
		return variant(id_);
	}
	return variant();
}

// Keys that carry a pair or a rectangle go through the virtual set_loc and set_dim and so apply
// the alignment; the single-edge and single-size keys write the drawn rectangle directly.
void widget::set_value(const std::string &key, const variant &v)
{
	if(key == "width") {
		w_ = v.as_int();
	} else if(key == "height") {
		h_ = v.as_int();
	} else if(key == "rect" || key == "draw_area") {
		const std::vector<int> r = int_list(v, 4, RECT_MESSAGE);
		set_loc(r[0], r[1]);
		// Aligning again with the new size corrects the corner that set_loc worked out from the
		// old one.
		set_dim(r[2], r[3]);
	} else if(key == "xy" || key == "left_top") {
		const std::vector<int> xy = int_list(v, 2, "Two values must be supplied to the X, Y attribute");
		set_loc(xy[0], xy[1]);
	} else if(key == "wh") {
		const std::vector<int> wh = int_list(v, 2, "Two values must be supplied to the W, H attribute");
		set_dim(wh[0], wh[1]);
	} else if(key == "right_bottom") {
		const std::vector<int> rb = int_list(v, 2, "Two values must be supplied to the R, B attribute");
		set_dim(rb[0] - x_, rb[1] - y_);
	} else if(key == "left") {
		x_ = v.as_int();
	} else if(key == "top") {
		y_ = v.as_int();
	} else if(key == "right") {
		// The left edge stays and the width follows: right 50 with x_ 10 gives width 40.
		w_ = v.as_int() - x_;
	} else if(key == "bottom") {
		h_ = v.as_int() - y_;
	} else if(key == "visible") {
		visible_ = v.as_bool();
	} else if(key == "id") {
		id_ = v.as_string();
	} else if(key == "disable") {
		disabled_ = v.as_bool();
	} else if(key == "enable") {
		disabled_ = !v.as_bool();
	} else if(key == "disabled_opacity") {
		// Clamped before narrowing to a byte: 300 becomes 255 and -5 becomes 0.
		disabled_opacity_ = static_cast<unsigned char>(std::min(255, std::max(0, v.as_int())));
	}
}
void widget::run_document_handler(const game_logic::formula_ptr &f, const char *who, const std::string &name,
                                  const variant &value)
{
	run_document_handler(f, who, {{name, value}});
}

void widget::run_document_handler(const game_logic::formula_ptr &f, const char *who,
                                  const std::vector<std::pair<std::string, variant>> &values)
{
	if(!environment_) {
		std::cerr << who << "() called without environment!" << std::endl;
		return;
	}
	// The named values live in a callable made for this run, so they are not added to the
	// environment itself.
	const boost::intrusive_ptr<game_logic::map_formula_callable> variables(
	    new game_logic::map_formula_callable(environment_));
	for(const std::pair<std::string, variant> &v : values) {
		variables->add(v.first, v.second);
	}
	// The formula reads its names from the temporary callable, but its result is executed on the
	// environment.
	environment_->execute_command(f->execute(*variables));
}
} // namespace gui
