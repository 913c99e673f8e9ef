/*
 * Combines a label, a text editor, a button image and a grid into one selection box. The
 * constructor creates the editor and the image, and init places them and builds the hidden grid,
 * whose callback leads to execute_selection. Choosing a row or confirming typed text updates
 * selection_ first and then calls on_select_, while edits go to on_change_. Formulas set by
 * scripts use the same two handler slots, through change_delegate and select_delegate. The child
 * widgets are placed relative to the box, so drawing shifts the origin and events are converted
 * before they are passed on.
 */
#include "editing_widgets/dropdown_widget.hpp"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <iostream>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "graphics/raster.hpp"
#include "gui/gui_section_widget.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace gui
{
namespace
{
const std::string DROPDOWN_BUTTON_IMAGE = "dropdown_button";

const SDL_Color OUTLINE = {128, 128, 128, 255};
const SDL_Color WHITE = {255, 255, 255, 255};

// The widget keys of a drop-down built in code: none, only the environment.
const variant &no_keys()
{
	// Static because the function returns a reference to it.
	static const variant empty{variant_map_type()};
	return empty;
}

void outline(int x, int y, int w, int h)
{
	const SDL_Rect r = {Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
	graphics::draw_hollow_rect(r, OUTLINE, 255);
}
} // namespace

dropdown_widget::dropdown_widget(const std::vector<std::string> &items, int width, int height, int type,
                                 game_logic::formula_callable *environment)
    : widget(no_keys(), environment), list_(items), type_(type)
{
	// Set before init, which lays everything out from width() and height().
	set_dim(width, height);
	set_zorder(1);
	// Made for a list box too, since set_value can change the type later.
	editor_.reset(new text_editor_widget(width, height));
	editor_->set_on_enter_handler([this] { text_enter(); });
	editor_->set_on_tab_handler([this] { text_enter(); });
	editor_->set_on_change_handler([this] { text_change(); });
	dropdown_image_.reset(new gui_section_widget(DROPDOWN_BUTTON_IMAGE, -1, -1, 1));
	init();
}

dropdown_widget::~dropdown_widget() {}

void dropdown_widget::init()
{
	ASSERT_MSG(dropdown_image_, "dropdown_widget: no image for the button");
	const int w = width(), h = height();
	label_.reset(new label(list_.empty() ? "No items" : list_[selection_], 14));
	label_->set_loc(0, (h - label_->height()) / 2);

	// Centres the image in a square of side h at the right end. With w = 200, h = 30 and a 20 x 20
	// image it goes to x = 200 - 30 + 5 = 175, y = 5.
	dropdown_image_->set_loc(w - h + (h - dropdown_image_->width()) / 2, (h - dropdown_image_->height()) / 2);
	const int m = std::max(h, dropdown_image_->height());
	editor_->set_dim(w - m + 24, m + 4);
	editor_->set_loc(-2, -2);

	dropdown_menu_.reset(new grid(1));
	dropdown_menu_->set_loc(0, h + 2);
	dropdown_menu_->allow_selection(true);
	dropdown_menu_->set_show_background(true);
	dropdown_menu_->swallow_clicks(true);
	dropdown_menu_->set_col_width(0, w);
	dropdown_menu_->set_max_height(dropdown_height_);
	dropdown_menu_->set_dim(w, dropdown_height_);
	// Rows are added in the order of list_, so the row number given to the callback serves as an
	// index into it.
	for(const std::string &item : list_) {
		dropdown_menu_->add_col(widget_ptr(new label(item, WHITE, 14)));
	}
	dropdown_menu_->register_selection_callback([this](int row) { execute_selection(row); });
	dropdown_menu_->set_visible(false);
}

void dropdown_widget::set_selection(int index)
{
	if(index < 0 || index >= int(list_.size())) {
		return;
	}
	selection_ = index;
	// on_select_ is not called here; execute_selection and text_enter are the ones that report a
	// choice.
	show_selection();
}

void dropdown_widget::show_selection()
{
	if(type_ == DROPDOWN_LIST) {
		label_->set_text(list_[selection_]);
	} else {
		editor_->set_text(list_[selection_], true);
	}
}

void dropdown_widget::set_dropdown_height(int height)
{
	dropdown_height_ = height;
	if(dropdown_menu_) {
		dropdown_menu_->set_max_height(height);
	}
}

int dropdown_widget::get_max_height() const
{
	// The 2 is the gap init leaves above the list: a box 30 high with a list of 100 needs 132.
	return height() + (dropdown_menu_ ? dropdown_menu_->height() : dropdown_height_) + 2;
}

void dropdown_widget::handle_draw() const
{
	const int w = width(), h = height();
	if(type_ == DROPDOWN_LIST) {
		outline(x() - 1, y() - 1, w + 2, h + 2);
	}
	outline(x() + w - h, y() - 1, h + 1, h + 2);
	glPushMatrix();
	// Clearing the lowest bit rounds down to an even pixel, so 101 becomes 100. The outlines above
	// are drawn before the shift because they use x() and y() themselves.
	glTranslatef(GLfloat(x() & ~1), GLfloat(y() & ~1), 0);
	if(type_ == DROPDOWN_LIST) {
		label_->draw_content();
	} else {
		editor_->draw_content();
	}
	if(dropdown_image_) {
		dropdown_image_->draw_content();
	}
	// Drawn last, so that the open list covers what it overlaps.
	if(dropdown_menu_ && dropdown_menu_->visible()) {
		dropdown_menu_->draw_content();
	}
	glPopMatrix();
}

bool dropdown_widget::handle_event(const SDL_Event &event, bool claimed)
{
	// The children get the converted copy; the test against the box further down uses the original
	// event, because it compares with x() and y().
	SDL_Event local = event;
	normalize_event(&local);
	if(claimed) {
		return claimed;
	}
	if(type_ == DROPDOWN_COMBOBOX && editor_->process_event(local, false)) {
		return true;
	}
	if(dropdown_menu_ && dropdown_menu_->visible() && dropdown_menu_->process_event(local, false)) {
		return true;
	}
	if(event.type != SDL_MOUSEBUTTONDOWN && event.type != SDL_MOUSEBUTTONUP) {
		return false;
	}
	// Going through Uint16 turns a negative coordinate into a large one, -1 into 65535, far to the
	// right of or below an ordinary box.
	const point p(int(Uint16(event.button.x)), int(Uint16(event.button.y)));
	if(!point_in_rect(p, rect(x(), y(), width() + height(), height()))) {
		return false;
	}
	// Only the press toggles the list. The release is claimed as well but changes nothing, so one
	// click does not open and close it again.
	if(event.type == SDL_MOUSEBUTTONDOWN && dropdown_menu_) {
		dropdown_menu_->set_visible(!dropdown_menu_->visible());
	}
	return true;
}

void dropdown_widget::execute_selection(int row)
{
	// The list closes even when the row is out of range; in that case the selection stays and
	// nothing is reported.
	dropdown_menu_->set_visible(false);
	if(row < 0 || row >= int(list_.size())) {
		return;
	}
	selection_ = row;
	show_selection();
	if(on_select_) {
		on_select_(selection_, type_ == DROPDOWN_LIST ? list_[selection_] : editor_->text());
	}
}

void dropdown_widget::text_enter()
{
	const std::string text = editor_->text();
	const auto found = std::find(list_.begin(), list_.end(), text);
	// The first equal item wins: in "a", "b", "b" the text "b" gives 1. Text that matches no item
	// gives -1.
	selection_ = found == list_.end() ? -1 : int(found - list_.begin());
	if(on_select_) {
		on_select_(selection_, text);
	}
}

void dropdown_widget::text_change()
{
	if(on_change_) {
		on_change_(editor_->text());
	}
}

void dropdown_widget::change_delegate(const std::string &text)
{
	run_document_handler(change_formula_, "dropdown_widget::change_delegate", "selection", variant(text));
}

void dropdown_widget::select_delegate(int index, const std::string &text)
{
	// The formula's "selection" is the item's text, unlike the field of that name in get_value,
	// which is the index. For typed text that matches no item it is the number -1, not the text.
	run_document_handler(select_formula_, "dropdown_widget::select_delegate", "selection",
	                     index == -1 ? variant(-1) : variant(text));
}

variant dropdown_widget::get_value(const std::string &key) const
{
	if(key == "selection") {
		return variant(selection_);
	}
	if(key == "selected_item") {
		// After text_enter found no match selection_ is -1, and the list may be empty; both give a
		// null value.
		if(selection_ < 0 || selection_ >= int(list_.size())) {
			return variant();
		}
		return variant(list_[selection_]);
	}
	return widget::get_value(key);
}

void dropdown_widget::set_value(const std::string &key, const variant &value)
{
	if(key == "selection") {
		selection_ = value.as_int();
	} else if(key == "item_list") {
		list_ = value.as_list_string();
		selection_ = 0;
	} else if(key == "type") {
		const std::string name = value.as_string();
		if(name == "combo" || name == "combobox") {
			type_ = DROPDOWN_COMBOBOX;
		} else if(name == "list" || name == "listbox") {
			type_ = DROPDOWN_LIST;
		} else {
			ASSERT_MSG(false, "Unreognised type: ", name);
		}
	} else if(key == "on_change" || key == "on_select") {
		// Without an environment there is nothing to compile the formula
		// with; the handler set by code stays.
		if(!environment()) {
			std::cerr << "dropdown_widget::set_value(" << key << ") called without environment!" << std::endl;
		} else if(key == "on_change") {
			// Takes the place of a handler set by code, since both share one slot; a later
			// set_on_change_handler replaces this one in turn.
			on_change_ = [this](const std::string &text) { change_delegate(text); };
			change_formula_ = environment()->create_formula(value);
		} else {
			on_select_ = [this](int index, const std::string &text) { select_delegate(index, text); };
			select_formula_ = environment()->create_formula(value);
		}
	}
	widget::set_value(key, value);
}
} // namespace gui
