/*
 * Lets the user drag one edge of a rectangle and reports the drag through three handlers. Both
 * constructors fill the same fields and end in init, which builds the cursor and the handle image;
 * a document's formulas are wrapped in handlers, so handle_event treats both kinds alike. There a
 * press on the band or handle stores the button and the position, motion reports differences and
 * moves the edge, and the release of that same button ends the drag. While no drag is running,
 * motion only switches the mouse cursor.
 */
#include "editing_widgets/drag_widget.hpp"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "gui/gui_section_widget.hpp"
#include "gui/widget_factory.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
namespace
{
const std::string HORIZONTAL_SECTION = "drag-widget-horizontal";
const std::string VERTICAL_SECTION = "drag-widget-vertical";

// Half the thickness of the band along the watched edge.
const int BAND_HALF = 7;

// The cursor images: 32 x 32 pixels, black and white columns by rows; the
// other pixels are transparent.
struct columns {
	// Both ends are included, so {5, 5} is a single column.
	int first, last;
};
struct cursor_rows {
	// Rows that look alike share one entry; black and white hold for each row listed.
	std::vector<int> rows;
	std::vector<columns> black, white;
};

// The rows 7 to 24.
std::vector<int> shaft_rows()
{
	std::vector<int> rows;
	for(int row = 7; row <= 24; ++row) {
		rows.push_back(row);
	}
	return rows;
}

const std::vector<cursor_rows> &left_right_arrow()
{
	static const std::vector<cursor_rows> image = {
	    {{11, 19}, {{5, 6}, {25, 26}}, {}},
	    {{12, 18}, {{4, 4}, {6, 6}, {25, 25}, {27, 27}}, {{5, 5}, {26, 26}}},
	    {{13, 17}, {{3, 3}, {6, 6}, {25, 25}, {28, 28}}, {{4, 5}, {26, 27}}},
	    {{14, 16}, {{2, 2}, {6, 25}, {29, 29}}, {{3, 5}, {26, 28}}},
	    {{15}, {{1, 1}, {30, 30}}, {{2, 29}}},
	};
	return image;
}

const std::vector<cursor_rows> &up_down_arrow()
{
	static const std::vector<cursor_rows> image = {
	    {{1, 30}, {{16, 16}}, {}},
	    {{2, 29}, {{15, 15}, {17, 17}}, {{16, 16}}},
	    {{3, 28}, {{14, 14}, {18, 18}}, {{15, 17}}},
	    {{4, 27}, {{13, 13}, {19, 19}}, {{14, 18}}},
	    {{5, 26}, {{12, 12}, {20, 20}}, {{13, 19}}},
	    {{6, 25}, {{12, 15}, {17, 20}}, {{16, 16}}},
	    {shaft_rows(), {{15, 15}, {17, 17}}, {{16, 16}}},
	};
	return image;
}

// The monochrome cursor of the image: black is data 1 and mask 1, white
// data 0 and mask 1, most significant bit leftmost.
boost::shared_ptr<SDL_Cursor> make_cursor(const std::vector<cursor_rows> &image)
{
	// One bit per pixel, so a row takes 4 bytes. Column 26 of row 11 is bit 0x80 >> 2 = 0x20 of
	// byte 11 * 4 + 3 = 47.
	Uint8 data[32 * 4] = {}, mask[32 * 4] = {};
	for(const cursor_rows &r : image) {
		for(const int row : r.rows) {
			for(const bool black : {true, false}) {
				for(const columns &c : black ? r.black : r.white) {
					for(int col = c.first; col <= c.last; ++col) {
						const Uint8 bit = Uint8(0x80 >> (col % 8));
						mask[row * 4 + col / 8] |= bit;
						if(black) {
							data[row * 4 + col / 8] |= bit;
						}
					}
				}
			}
		}
	}
	// The hot spot is (16, 16), and the shared pointer releases the cursor with SDL_FreeCursor.
	return boost::shared_ptr<SDL_Cursor>(SDL_CreateCursor(data, mask, 32, 32, 16, 16), SDL_FreeCursor);
}

// The document, its "rect" checked first: four values, or the equality
// assertion that shows the length found.
const variant &checked_document(const variant &v, game_logic::formula_callable *e)
{
	// The document constructor calls this while initialising its base, so a bad document fails
	// before the widget is built, and the constructor body can use the environment and the four
	// values without checking again.
	ASSERT_MSG(e, "You must specify a callable environment");
	// The length as an int, so that it compares with 4 as it stands.
	struct int_list {
		std::vector<int> values;
		int size() const { return static_cast<int>(values.size()); }
	};
	const int_list r{v["rect"].as_list_int()};
	ASSERT_EQ(r.size(), 4);
	return v;
}

// Constructing this object during static initialisation ties the type name to the document
// constructor.
const widget_factory::registration factory_row("drag_widget", widget_factory::construct<drag_widget>);
} // namespace

drag_widget::drag_widget(int x, int y, int w, int h, int direction, handler drag_start, handler drag_end, handler drag)
    : x_(x), y_(y), w_(w), h_(h), drag_start_(drag_start), drag_end_(drag_end), drag_(drag), direction_(direction)
{
	init();
}

drag_widget::drag_widget(const variant &v, game_logic::formula_callable *e) : widget(checked_document(v, e), e)
{
	direction_ = v["direction"].as_string_or_default("horizontal") == "horizontal" ? DRAG_HORIZONTAL : DRAG_VERTICAL;
	if(v.has_key("on_drag_start")) {
		drag_start_ = [this](int x, int y) { drag_start(x, y); };
		drag_start_formula_ = e->create_formula(v["on_drag_start"]);
	}
	if(v.has_key("on_drag_end")) {
		drag_end_ = [this](int x, int y) { drag_end(x, y); };
		drag_end_formula_ = e->create_formula(v["on_drag_end"]);
	}
	// Without this key drag_ stays empty, and handle_event then neither reports movements nor
	// moves the rectangle.
	if(v.has_key("on_drag")) {
		drag_ = [this](int dx, int dy) { drag(dx, dy); };
		drag_formula_ = e->create_formula(v["on_drag"]);
	}
	const std::vector<int> r = v["rect"].as_list_int();
	x_ = r[0];
	y_ = r[1];
	w_ = r[2];
	h_ = r[3];
	// Comes last because init reads direction_ and h_.
	init();
}

void drag_widget::init()
{
	ASSERT_MSG(direction_ == DRAG_HORIZONTAL || direction_ == DRAG_VERTICAL,
	           "Drag direction not given as horizontal or vertical ", direction_);
	const bool horizontal = direction_ == DRAG_HORIZONTAL;
	drag_cursor_ = make_cursor(horizontal ? left_right_arrow() : up_down_arrow());
	handle_.reset(new gui_section_widget(horizontal ? HORIZONTAL_SECTION : VERTICAL_SECTION, -1, -1, 1));
	handle_->set_loc(0, h_ / 2 - handle_->height() / 2);
}

void drag_widget::drag_start(int x, int y)
{
	run_document_handler(drag_start_formula_, "drag_widget::drag_start",
	                     {{"drag_x", variant(x)}, {"drag_y", variant(y)}});
}

void drag_widget::drag(int dx, int dy)
{
	run_document_handler(drag_formula_, "drag_widget::drag", {{"drag_dx", variant(dx)}, {"drag_dy", variant(dy)}});
}

void drag_widget::drag_end(int x, int y)
{
	run_document_handler(drag_end_formula_, "drag_widget::drag_end", {{"drag_x", variant(x)}, {"drag_y", variant(y)}});
}

// The band is centred on the edge: for a horizontal drag with x_ = 200 it starts at 193 and is 14
// wide.
rect drag_widget::band() const
{
	return direction_ == DRAG_HORIZONTAL ? rect(x_ - BAND_HALF, y_, 2 * BAND_HALF, h_)
	                                     : rect(x_, y_ - BAND_HALF, w_, 2 * BAND_HALF);
}

rect drag_widget::handle_area() const
{
	// Worked out from the current rectangle at each call, so the area that reacts to the mouse
	// moves along with a drag.
	return rect(x_, y_ + h_ / 2 - handle_->height() / 2, handle_->width(), handle_->height());
}

bool drag_widget::on_band_or_handle(const point &p) const
{
	return point_in_rect(p, band()) || point_in_rect(p, handle_area());
}

void drag_widget::handle_draw() const
{
	handle_->draw();
}

bool drag_widget::handle_event(const SDL_Event &event, bool claimed)
{
	if(claimed) {
		return claimed;
	}
	if(event.type != SDL_MOUSEMOTION && event.type != SDL_MOUSEBUTTONDOWN && event.type != SDL_MOUSEBUTTONUP) {
		return claimed;
	}
	int mx = 0, my = 0;
	SDL_GetMouseState(&mx, &my);
	const point mouse(mx, my);

	if(event.type == SDL_MOUSEBUTTONDOWN) {
		// A second button pressed during a drag is refused, so drag_button_ keeps naming the
		// button whose release ends it.
		if(!on_band_or_handle(mouse) || drag_button_ != 0) {
			return false;
		}
		last_x_ = mx;
		last_y_ = my;
		drag_button_ = event.button.button;
		if(drag_start_) {
			drag_start_(mx, my);
		}
		return true;
	}

	if(event.type == SDL_MOUSEBUTTONUP) {
		// SDL numbers mouse buttons from 1, so while drag_button_ is 0 no release matches.
		if(event.button.button != drag_button_) {
			return false;
		}
		drag_button_ = 0;
		if(drag_end_) {
			drag_end_(mx, my);
		}
		return true;
	}

	if(drag_button_ != 0) {
		if(drag_) {
			// Previous minus current, so moving left or up is positive. From 200 to 190 dx is 10:
			// x_ drops by 10 and w_ grows by 10, which leaves the right edge in place. The handler
			// runs first and still sees the old rectangle in area().
			const int dx = last_x_ - mx, dy = last_y_ - my;
			drag_(dx, dy);
			last_x_ = mx;
			last_y_ = my;
			// The watched edge follows the pointer.
			if(direction_ == DRAG_HORIZONTAL) {
				x_ -= dx;
				w_ += dx;
			} else {
				y_ -= dy;
				h_ += dy;
			}
		}
	} else if(on_band_or_handle(mouse)) {
		// A set old_cursor_ also means that the double arrow is showing; without this test the
		// next motion would save the widget's own cursor as the old one. During a drag this branch
		// is not reached, so the arrow stays even if the pointer leaves the band.
		if(!old_cursor_) {
			old_cursor_ = SDL_GetCursor();
			SDL_SetCursor(drag_cursor_.get());
		}
	} else if(old_cursor_) {
		SDL_SetCursor(old_cursor_);
		old_cursor_ = nullptr;
	}
	return false;
}
} // namespace gui
