/*
 * Lays out and drives a dialog that edits a private copy of a map, with a tree on the left and a
 * text box for string entries on the right. Choosing a string entry makes the tree call
 * edit_string_item(), which fills the box and keeps the tree's callback in save_string_.
 * save_text() and discard_text() both finish the edit through that callback, one with the new text
 * and the other with the text kept in initial_text_. The caller reads the result from the tree by
 * get_tree().
 */
#include "editor_dialogs/item_edit_dialog.hpp"

#include "core/reference_counted_object.hpp"
#include "gui/button.hpp"
#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_utils.hpp"

namespace editor_dialogs
{
namespace
{
const SDL_Color WHITE{255, 255, 255, 255};
const SDL_Color BLUE{0, 0, 255, 255};

gui::widget_ptr text_button(const std::string &text, int size, boost::function<void()> on_click)
{
	return gui::widget_ptr(new gui::button(gui::widget_ptr(new gui::label(text, WHITE, size)), on_click));
}

// A private copy of a map, so that edits in place never reach the giver;
// an empty map for anything else.
variant own_map(const variant &item)
{
	if(item.is_map()) {
		return deep_copy_variant(item);
	}
	return variant(variant_map_type());
}
} // namespace

item_edit_dialog::item_edit_dialog(int x, int y, int w, int h, const std::string &title, const variant &item)
    : gui::dialog(x, y, w, h), title_(title), item_(own_map(item))
{
	init();
}

item_edit_dialog::~item_edit_dialog() = default;

void item_edit_dialog::init()
{
	clear();
	const int W = width(), H = height();
	const gui::widget_ptr title(new gui::label(title_.empty() ? std::string("Edit") : title_, WHITE, 20));
	add_widget(title, 35, 35);
	const int T = title->height();

	const gui::grid_ptr main_buttons(new gui::grid(2));
	main_buttons->set_hpad(100);
	main_buttons->add_col(text_button("Save&Close", 16, [this] { save_and_close(); }));
	main_buttons->add_col(text_button("Cancel", 16, [this] { cancel(); }));
	add_widget(main_buttons, (W - main_buttons->width()) / 2, T + 55);
	// With a title 24 high and buttons 30 high, Y is 24 + 55 + 30 + 20 = 129, the common top of
	// the tree and the text box.
	const int Y = T + 55 + main_buttons->height() + 20;

	text_buttons_.reset(new gui::grid(2));
	text_buttons_->set_hpad(30);
	text_buttons_->add_col(text_button("Save Text", 14, [this] { save_text(); }));
	text_buttons_->add_col(text_button("Discard Text", 14, [this] { discard_text(); }));
	text_buttons_->set_visible(false);
	// For W = 900 the tree spans 35 to 300 and the text box 335 to 865, which leaves 35 free at
	// both outer edges.
	const int Ew = 2 * W / 3 - 70, Eh = H - Y - text_buttons_->height() - 40;
	add_widget(text_buttons_, W / 3 + 35 + (Ew - text_buttons_->width()) / 2, H - text_buttons_->height() - 35);

	// Shown by the tree editor in place of its own popup while a string
	// entry is edited; never a child of the dialog.
	text_editor_.reset(new gui::code_editor_widget(Ew, Eh));
	text_editor_->set_font_size(12);
	text_editor_->set_on_escape_handler([this] { discard_text(); });
	text_editor_->set_loc(W / 3 + 35, Y);
	text_editor_->set_formula(formula_mode_);

	tree_.reset(new gui::tree_editor_widget(W / 3 - 35, H - Y - 35, item_));
	tree_->allow_selection();
	tree_->set_persistent_highlight(true, BLUE);
	// The tree is handed the text box here, so the box has to be built first.
	tree_->set_editor_widget(variant::VARIANT_TYPE_STRING, text_editor_);
	tree_->set_on_editor_select(
	    [this](variant *value, const gui::tree_editor_widget::done_function &done) { edit_string_item(value, done); });
	add_widget(tree_, 35, Y);
}

void item_edit_dialog::set_formula_mode(bool on)
{
	formula_mode_ = on;
	text_editor_->set_formula(on);
}

variant item_edit_dialog::get_tree() const
{
	return tree_->get_tree();
}

void item_edit_dialog::edit_string_item(variant *item, const boost::function<void(const variant &)> &save)
{
	text_buttons_->set_visible(true);
	// Kept so that discard_text() can hand the old text back.
	initial_text_ = item->as_string();
	text_editor_->set_text(initial_text_);
	text_editor_->set_focus(true);
	save_string_ = save;
}

void item_edit_dialog::save_text()
{
	if(!save_string_) {
		return;
	}
	text_buttons_->set_visible(false);
	// The box goes away with the store: keys no longer go to it.
	text_editor_->set_focus(false);
	save_string_(variant(text_editor_->text()));
}

void item_edit_dialog::discard_text()
{
	if(!save_string_) {
		return;
	}
	text_buttons_->set_visible(false);
	text_editor_->set_focus(false);
	// The old text is stored again rather than skipped, so the tree's callback runs on a discard
	// as it does on a save.
	save_string_(variant(initial_text_));
}

void item_edit_dialog::save_and_close()
{
	// Nothing is copied here: stored edits are already in the tree.
	close();
}

bool item_edit_dialog::handle_event(const SDL_Event &event, bool claimed)
{
	if(gui::dialog::handle_event(event, claimed)) {
		return true;
	}
	if(text_editor_->has_focus() && event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_s &&
	   (event.key.keysym.mod & (KMOD_LCTRL | KMOD_RCTRL))) {
		save_text();
		return true;
	}
	return false;
}
} // namespace editor_dialogs
