/*
 * Edits a list of animations through one working copy, current_animation_, which the value rows,
 * the id box and the preview change while animations_ holds the stored list. Their handlers write
 * into the working copy and set changed_; where other widgets must follow, they call init, which
 * drops the child widgets and builds them again from the dialog's state. Selecting, creating,
 * deleting and finishing first pass check_unsaved_changes, so edits are not lost silently.
 * update_preview runs as the process handler and hands the working copy to a preview widget, which
 * reports the user's changes back through handlers.
 */
#include "editor_dialogs/animation_creator_dialog.hpp"

#include <SDL.h>

#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <utility>

#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "editor_dialogs/slider_transform.hpp"
#include "gui/button.hpp"
#include "gui/checkbox.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "values/geometry_values.hpp"
#include "values/variant_map_type.hpp"

namespace editor_dialogs
{
namespace
{
const SDL_Color WHITE{255, 255, 255, 255};
const SDL_Color GREEN{0, 255, 0, 255};
const SDL_Color YELLOW{255, 255, 0, 255};

// The keys that Simplified Options offers.
const char *const SIMPLIFIED_KEYS[] = {"frames", "frames_per_row", "duration", "pad"};

// Data shown as it stands: paths, ids, keys.
gui::widget_ptr data_label(const std::string &text, const SDL_Color &color, int size)
{
	return gui::label::untranslated(text, color, size);
}

gui::widget_ptr label_button(const std::string &text, boost::function<void()> onclick)
{
	return gui::widget_ptr(new gui::button(gui::widget_ptr(new gui::label(text, WHITE, 14)), onclick));
}

// The text's leading decimal integer (after white space, with an optional
// sign), held to the int range; 0 when it does not begin with one.
int leading_int(const std::string &text)
{
	// strtoll stops at the first character that is no digit and holds values beyond its own range
	// to its limits, so the comparisons below also catch very long numbers: "12px" gives 12, "abc"
	// gives 0 and "3000000000" gives INT_MAX.
	const long long n = std::strtoll(text.c_str(), nullptr, 10);
	if(n > INT_MAX) {
		return INT_MAX;
	}
	return n < INT_MIN ? INT_MIN : int(n);
}

// The value at the key when it is a string, else "".
std::string string_at(const variant &animation, const char *key)
{
	const variant v = animation[key];
	return v.is_string() ? v.as_string() : std::string();
}

// The area a listed animation shows: its "rect" list of ints, else its
// "x", "y", "w" and "h" numbers, else the empty rect. Values of other kinds
// count as absent.
rect listed_area(const variant &animation)
{
	const variant r = animation["rect"];
	if(r.is_list()) {
		std::vector<int> corners;
		for(const variant &n : r.as_list()) {
			// One corner of another kind empties the whole area, as the remaining numbers would no
			// longer stand at their own positions.
			if(!n.is_int()) {
				return rect();
			}
			corners.push_back(n.as_int());
		}
		return rect(corners);
	}
	int values[4];
	const char *const keys[] = {"x", "y", "w", "h"};
	for(int i = 0; i != 4; ++i) {
		const variant v = animation[keys[i]];
		if(!v.is_numeric()) {
			return rect();
		}
		values[i] = v.as_int();
	}
	return rect(values[0], values[1], values[2], values[3]);
}

std::string rect_text(const rect &r)
{
	std::ostringstream s;
	s << r;
	return s.str();
}

// The value of the velocities and accelerations that are not set.
const int UNSET = INT_MIN;

// A value as its box shows it: an unset one as an empty box.
std::string value_text(int value)
{
	return value == UNSET ? std::string() : std::to_string(value);
}

// What a box's text stores for the key: an empty box leaves a velocity or
// acceleration unset.
int typed_value(const std::string &key, const std::string &text)
{
	// The default decides whether a key may be unset: only those whose default is UNSET can be. An
	// empty box therefore gives UNSET for "velocity_x" but 0 for "pad", and "12" gives 12 for
	// both.
	const auto found = animation_creator_dialog::animation_defaults().find(key);
	const bool may_be_unset =
	    found != animation_creator_dialog::animation_defaults().end() && found->second == variant(UNSET);
	return may_be_unset && text.find_first_not_of(" \t") == std::string::npos ? UNSET : leading_int(text);
}

} // namespace

// Built once, on the first call. The table serves three ends: it fills a fresh animation, supplies
// the keys a selected one lacks, and tells typed_value which keys may be unset. A new int key
// added here gets a value row without further work, though Simplified Options hides it unless
// SIMPLIFIED_KEYS names it too.
const std::map<std::string, variant> &animation_creator_dialog::animation_defaults()
{
	static const std::map<std::string, variant> defaults = [] {
		std::map<std::string, variant> d;
		d["frames"] = variant(1);
		for(const char *key : {"frames_per_row", "duration"}) {
			d[key] = variant(-1);
		}
		for(const char *key : {"pad", "rotate", "blur", "damage", "feet_x", "feet_y"}) {
			d[key] = variant(0);
		}
		for(const char *key : {"velocity_x", "velocity_y", "accel_x", "accel_y"}) {
			d[key] = variant(INT_MIN);
		}
		d["scale"] = variant(2);
		d["id"] = variant("id");
		for(const char *key : {"rect", "collide", "hit", "platform"}) {
			std::vector<variant> empty;
			d[key] = variant(&empty);
		}
		for(const char *key : {"reverse", "play_backwards", "rotate_on_slope"}) {
			d[key] = variant(false);
		}
		return d;
	}();
	return defaults;
}

const std::vector<std::string> &animation_creator_dialog::common_animation_ids()
{
	static const std::vector<std::string> ids = {
	    "stand",        "normal", "hurt",         "turn",   "walk",        "spring", "fly",        "jump",
	    "fall",         "open",   "ajar",         "close",  "land",        "thrown", "lose_wings", "portrait",
	    "swim",         "attack", "cling",        "fire",   "jump_attack", "run",    "crouch",     "enter_crouch",
	    "enter_lookup", "flash",  "leave_crouch", "lookup", "pushed",      "roll",   "run_attack", "shoot"};
	return ids;
}

animation_creator_dialog::animation_creator_dialog(int x, int y, int w, int h, const variant &animations)
    : gui::dialog(x, y, w, h)
{
	set_clear_bg_amount(255);
	// Done before the argument is looked at, so an empty list or a value of another kind still
	// leaves a complete working animation to edit.
	reset_current_animation();
	if(animations.is_list()) {
		animations_ = animations.as_list();
		if(!animations_.empty()) {
			selected_index_ = 0;
			current_animation_ = animations_.front();
		}
	} else if(animations.is_map() && !animations["image"].is_null()) {
		animations_.push_back(animations);
	}
	// Kept for leave, which compares the list with it to find out whether stored changes would be
	// lost.
	initial_animations_ = animations_;
	set_on_process([this] { update_preview(); });
	init();
}

animation_creator_dialog::~animation_creator_dialog() = default;

// Makes the working copy a fresh animation made of the defaults. The image chosen last stays, so
// several animations can be cut from one sheet in a row. changed_ is not touched here: callers
// settle unsaved edits beforehand.
void animation_creator_dialog::reset_current_animation()
{
	variant_map_type fresh;
	for(const auto &entry : animation_defaults()) {
		fresh[variant(entry.first)] = entry.second;
	}
	fresh[variant("image")] = variant(image_path_);
	current_animation_ = variant(std::move(fresh));
	destination_dir_ = module::get_module_path("") + "images";
	// The destination changed: where the image goes changes with it.
	update_relative_image_path();
	// -1 means that the working copy belongs to no entry of the list.
	selected_index_ = -1;
	for(auto &base : slider_base_values_) {
		base.second = 0;
	}
	// Released so that update_preview makes a new widget, with no state left from the animation
	// before.
	preview_.reset();
}

// Lays the dialog out from both ends. The heights of the upper parts are passed down: with a
// destination row of 60 and a list of 100, the list starts at 60 + 45 = 105 and the editor grid at
// 160 + 55 = 215. The buttons and the checkbox are placed up from the bottom edge. Handlers call
// this while their own widget is being handled, so they must not count on that widget still being
// in the dialog afterwards.
void animation_creator_dialog::init()
{
	const int H = height();
	clear();
	const int T = add_destination_row();
	const int L = add_animation_list(T);
	add_working_animation(T + L);

	gui::grid_ptr buttons(new gui::grid(4));
	buttons->set_hpad(50);
	buttons->add_col(label_button("New", [this] { new_animation(); }));
	buttons->add_col(label_button("Save", [this] { save_animation(); }));
	buttons->add_col(label_button("Delete", [this] { delete_animation(); }));
	buttons->add_col(label_button("Finish", [this] { finish(); }));
	// Measured after the columns are in, since the position from the bottom depends on the
	// finished height.
	const int B = buttons->height();
	add_widget(buttons, 35, H - B - 35);

	const gui::widget_ptr simplified(new gui::checkbox(
	    "Simplified Options", simplified_, [this](bool) { toggle_simplified_options(); }, 1));
	// The checkbox ends 10 pixels above the buttons: its lower edge is at H - B - 45 and theirs
	// begins at H - B - 35.
	add_widget(simplified, 35, H - B - simplified->height() - 45);
}

int animation_creator_dialog::add_destination_row()
{
	gui::grid_ptr destination(new gui::grid(2));
	destination->set_hpad(20);
	destination->add_col(label_button("Set Destination", [this] { set_destination(); }));
	destination->add_col(data_label(destination_dir_, GREEN, 14));
	// The empty cell carries the dialog's reports.
	destination->add_col(data_label(message_, YELLOW, 12));
	destination->add_col(
	    gui::widget_ptr(new gui::label("Images will be copied to the destination directory", YELLOW, 12)));
	add_widget(destination, 35, 35);
	return destination->height();
}

int animation_creator_dialog::add_animation_list(int top)
{
	const int W = width(), H = height();
	gui::grid_ptr list(new gui::grid(3));
	list->set_dim(W / 2, H / 5);
	list->set_show_background(true);
	list->set_max_height(H / 5);
	list->set_hpad(10);
	// The headings take row 0, so the animations begin at row 1, which select_animation allows
	// for.
	list->add_header_row(0);
	list->allow_selection(true);
	for(const char *heading : {"Identifier", "Image Path", "Area in Image"}) {
		list->add_col(gui::widget_ptr(new gui::label(heading, WHITE, 14)));
	}
	for(const variant &animation : animations_) {
		const variant id = animation["id"];
		// A listed animation may come from outside the dialog, so its id can be absent or of
		// another kind; the row is still made, to keep row numbers in step with animations_.
		list->add_col(data_label(id.is_string() ? id.as_string() : "<missing>", WHITE, 12));
		list->add_col(data_label(string_at(animation, "image"), WHITE, 12));
		list->add_col(data_label(rect_text(listed_area(animation)), WHITE, 12));
	}
	list->register_selection_callback([this](int row) { select_animation(row); });
	add_widget(list, 35, top + 45);
	return list->height();
}

void animation_creator_dialog::add_working_animation(int top)
{
	const int H = height();
	gui::grid_ptr editor_grid(new gui::grid(3));
	editor_grid->set_max_height(H / 2 - 50);
	editor_grid->set_zorder(1);

	editor_grid->add_col(gui::widget_ptr(new gui::label("Identifier: ", WHITE, 14)));
	const gui::dropdown_widget_ptr id_box(
	    new gui::dropdown_widget(common_animation_ids(), 150, 28, gui::dropdown_widget::DROPDOWN_COMBOBOX));
	id_box->get_editor()->set_font_size(14);
	const variant id = current_animation_["id"];
	id_box->get_editor()->set_text(id.is_string() ? id.as_string() : "normal");
	// The open list may reach down to 35 pixels above the dialog's lower edge, as the box stands
	// at top + 55.
	id_box->set_dropdown_height(H - (top + 55) - 35);
	// Set after the text, which the box reports as a change.
	gui::dropdown_widget *const box = id_box.get();
	id_box->set_on_change_handler(
	    [this, box](const std::string &text) { on_id_change(gui::dropdown_widget_ptr(box), text); });
	id_box->set_on_select_handler(
	    [this, box](int index, const std::string &text) { on_id_select(gui::dropdown_widget_ptr(box), index, text); });
	editor_grid->add_col(id_box);
	editor_grid->finish_row();

	editor_grid->add_col(label_button("Choose Image File", [this] { choose_image_file(); }));
	editor_grid->add_col(data_label(relative_image_path_, GREEN, 14));
	editor_grid->finish_row();

	if(current_animation_.is_map()) {
		for(const auto &entry : current_animation_.as_map()) {
			// Only int values get a row; the id and the image have their own widgets above, and
			// lists such as "rect" are not edited as text.
			if(entry.second.is_int() && is_field_shown(entry.first)) {
				add_value_row(*editor_grid, entry.first.as_string(), entry.second.as_int());
			}
		}
	}
	add_widget(editor_grid, 35, top + 55);
}

// Adds the three cells of one value: its key, a text box and a slider. Box and slider change the
// same key and keep each other in step, which is why each one's handlers are given the other. The
// slider starts in its middle, 0.5, and is a jog: its position is an offset from a base value, not
// the value itself.
void animation_creator_dialog::add_value_row(gui::grid &grid, const std::string &key, int value)
{
	grid.add_col(data_label(key, WHITE, 12));
	// The handlers name the widgets without owning them (the widgets own
	// the handlers); a dispatch keeps a rebuilt row alive until its event
	// is done.
	const gui::text_editor_widget_ptr text(new gui::text_editor_widget(100, 28));
	text->set_text(value_text(value));
	gui::text_editor_widget *const e = text.get();
	const gui::slider_ptr jog(new gui::slider(
	    200, [this, key, e](double p) { on_value_slider_move(key, gui::text_editor_widget_ptr(e), p); }, 0.5));
	gui::slider *const s = jog.get();
	jog->set_drag_end([this, key, s, e](double p) {
		on_value_slider_drag_end(key, gui::slider_ptr(s), gui::text_editor_widget_ptr(e), p);
	});
	text->set_on_change_handler(
	    [this, key, e, s] { on_value_text_change(key, gui::text_editor_widget_ptr(e), gui::slider_ptr(s)); });
	// Enter and Tab both commit. Plain typing only updates the working copy, since the rebuild a
	// commit ends with would replace the box between two keystrokes.
	const boost::function<void()> commit = [this, key, e, s] {
		on_value_text_commit(key, gui::text_editor_widget_ptr(e), gui::slider_ptr(s));
	};
	text->set_on_enter_handler(commit);
	text->set_on_tab_handler(commit);
	grid.add_col(text);
	grid.add_col(jog);
}

void animation_creator_dialog::select_animation(int row)
{
	// Row 0 is the header and row 1 the first animation, so with 3 animations rows 1 to 3 are
	// taken and anything else is ignored.
	if(row < 1 || row > int(animations_.size())) {
		return;
	}
	if(!check_unsaved_changes()) {
		return;
	}
	selected_index_ = row - 1;
	current_animation_ = animations_[size_t(selected_index_)];
	if(current_animation_.is_map()) {
		// Missing keys are filled in so that each default int has a row. This goes into the
		// working copy alone and leaves changed_ as it is: selecting an animation does not count
		// as an edit.
		for(const auto &entry : animation_defaults()) {
			if(!current_animation_.has_key(entry.first)) {
				current_animation_ = current_animation_.add_attr(variant(entry.first), entry.second);
			}
		}
	}
	init();
}

void animation_creator_dialog::new_animation()
{
	if(!check_unsaved_changes()) {
		return;
	}
	reset_current_animation();
	init();
}

void animation_creator_dialog::delete_animation()
{
	if(!check_unsaved_changes()) {
		return;
	}
	// An animation not yet in the list has index -1; then nothing is erased and only the working
	// copy is reset.
	if(selected_index_ >= 0 && selected_index_ < int(animations_.size())) {
		animations_.erase(animations_.begin() + selected_index_);
		selected_index_ = -1;
	}
	reset_current_animation();
	init();
}

void animation_creator_dialog::finish()
{
	if(check_unsaved_changes()) {
		close();
	}
}

// Leaves as cancelled, unlike finish, which closes. Edits in the working copy and changes already
// stored in the list both lead to the question. Only the first button, index 0, discards; Enter
// picks index 1 and Escape gives -1, and both keep the dialog open.
void animation_creator_dialog::leave()
{
	if((changed_ || animations_ != initial_animations_) &&
	   ask("Leave and discard the changes?", {"Discard", "Keep Editing"}, 1) != 0) {
		return;
	}
	cancel();
}

// Returns true when the caller may replace or leave the working copy. A save that fails gives
// false, as does Escape, where neither branch is taken; the edits and changed_ then stay.
// "Discard" only clears the flag, and the old values go when the caller loads something else.
bool animation_creator_dialog::check_unsaved_changes()
{
	if(!changed_) {
		return true;
	}
	// Enter stores, as the first button does; only "Discard" drops the edits.
	const int choice = ask("Animation has changed.", {"Save", "Discard"}, 0);
	bool go_on = false;
	if(choice == 0) {
		go_on = save_animation();
	} else if(choice == 1) {
		changed_ = false;
		go_on = true;
	}
	// Rebuilt on every outcome, so that a report made while saving becomes visible and the list
	// shows what was stored.
	init();
	return go_on;
}

// Builds a prompt with one button per text, centred in an area of w by h: for 1000 by 700 it is at
// 300, 200. The pressed button's index is written through choice, which must therefore outlive the
// prompt; it stays untouched when no button is pressed.
boost::intrusive_ptr<gui::dialog> animation_creator_dialog::make_prompt(const std::string &message,
                                                                        const std::vector<std::string> &buttons, int w,
                                                                        int h, int *choice)
{
	const boost::intrusive_ptr<gui::dialog> prompt(new gui::dialog((w - 400) / 2, (h - 300) / 2, 400, 300));
	prompt->set_background_frame("empty_window");
	prompt->set_padding(20);
	const gui::widget_ptr title(new gui::label(message, WHITE, 24));
	prompt->add_widget(title, (400 - title->width()) / 2, 50);
	gui::grid_ptr row(new gui::grid(int(buttons.size())));
	// The buttons belong to the prompt, so they hold a plain pointer to it; a counted one would
	// keep the prompt alive through itself.
	gui::dialog *const d = prompt.get();
	for(size_t i = 0; i != buttons.size(); ++i) {
		row->add_col(gui::widget_ptr(new gui::button(buttons[i], [d, choice, i] {
			*choice = int(i);
			d->close();
		})));
	}
	prompt->add_widget(row, (400 - row->width()) / 2, title->height() + 100);
	return prompt;
}

int animation_creator_dialog::ask(const std::string &message, const std::vector<std::string> &buttons, int on_enter)
{
	// Stays -1 unless a button is pressed, which lets the end of the method tell a button from a
	// key: a cancelled prompt gives -1, one closed otherwise gives on_enter.
	int choice = -1;
	const boost::intrusive_ptr<gui::dialog> prompt = make_prompt(message, buttons, width(), height(), &choice);
	// make_prompt centres within this dialog's size only; its own position is added here.
	prompt->set_loc(x() + prompt->x(), y() + prompt->y());
	prompt->set_draw_background_fn([this] { draw(); });
	prompt->show_modal();
	if(choice >= 0) {
		return choice;
	}
	return prompt->cancelled() ? -1 : on_enter;
}

void animation_creator_dialog::report(const std::string &text)
{
	// Shown in the dialog from the next init on, which builds the label out of message_.
	message_ = text;
	std::cerr << text << "\n";
}

bool animation_creator_dialog::is_field_shown(const variant &key) const
{
	if(!simplified_) {
		return true;
	}
	if(!key.is_string()) {
		return false;
	}
	for(const char *shown : SIMPLIFIED_KEYS) {
		if(key.as_string() == shown) {
			return true;
		}
	}
	return false;
}

void animation_creator_dialog::toggle_simplified_options()
{
	simplified_ = !simplified_;
	init();
}

// Called for each change of the text, so it does not rebuild: init would replace the box while the
// user types in it. Choosing from the list is a finished action, and on_id_select rebuilds after
// it.
void animation_creator_dialog::on_id_change(const gui::dropdown_widget_ptr &, const std::string &text)
{
	if(!current_animation_.is_null()) {
		current_animation_ = current_animation_.add_attr(variant("id"), variant(text));
		changed_ = true;
	}
}

void animation_creator_dialog::on_id_select(const gui::dropdown_widget_ptr &box, int, const std::string &text)
{
	on_id_change(box, text);
	init();
}

// Stores a finished value, from a commit, the end of a drag or the preview, and makes it the base
// of the next drag. The rebuild at the end brings the value's row up to date, which matters most
// when the change came from the preview.
void animation_creator_dialog::set_integer_value(const std::string &key, int value)
{
	changed_ = true;
	// An unset value's slider moves from 0.
	slider_base_values_[key] = value == UNSET ? 0 : value;
	if(!current_animation_.is_null()) {
		current_animation_ = current_animation_.add_attr(variant(key), variant(value));
	}
	init();
}

void animation_creator_dialog::on_value_text_change(const std::string &key, const gui::text_editor_widget_ptr &editor,
                                                    const gui::slider_ptr &slider)
{
	// During a drag the text is written by on_value_slider_move. Handling that as typing would put
	// the slider back to the middle while the user still holds it.
	if(dragging_slider_) {
		return;
	}
	const int n = typed_value(key, editor->text());
	slider->set_position(0.5);
	if(!current_animation_.is_null()) {
		current_animation_ = current_animation_.add_attr(variant(key), variant(n));
	}
	changed_ = true;
}

void animation_creator_dialog::on_value_text_commit(const std::string &key, const gui::text_editor_widget_ptr &editor,
                                                    const gui::slider_ptr &slider)
{
	if(dragging_slider_) {
		return;
	}
	on_value_text_change(key, editor, slider);
	// The rebuilt box shows the stored number, not the typed text: "12abc" becomes 12.
	set_integer_value(key, typed_value(key, editor->text()));
}

void animation_creator_dialog::on_value_slider_move(const std::string &key, const gui::text_editor_widget_ptr &editor,
                                                    double position)
{
	dragging_slider_ = true;
	// The base stays fixed during the drag, so each move replaces the one before instead of adding
	// to it: with a base of 20, offsets of 5 and then 8 give 25 and then 28, not 33. No init here,
	// as it would replace the slider being dragged.
	const int v = slider_base_values_[key] + slider_transform(float(position));
	editor->set_text(std::to_string(v));
	if(!current_animation_.is_null()) {
		current_animation_ = current_animation_.add_attr(variant(key), variant(v));
	}
	changed_ = true;
}

void animation_creator_dialog::on_value_slider_drag_end(const std::string &key, const gui::slider_ptr &slider,
                                                        const gui::text_editor_widget_ptr &, double position)
{
	// The sum is taken before the call, so it still uses the base the drag began with; the call
	// then makes the result the new base.
	set_integer_value(key, slider_base_values_[key] + slider_transform(float(position)));
	slider->set_position(0.5);
	dragging_slider_ = false;
	init();
}

// Runs on every process step. A document that could not be shown is remembered in failed_preview_
// and skipped until an edit makes the working copy differ from it; without that the same failure
// would repeat at each step.
void animation_creator_dialog::update_preview()
{
	if(!gui::animation_preview_widget::is_animation(current_animation_) || current_animation_ == failed_preview_) {
		return;
	}
	// A document the frame refuses fails its checks here, not the editor.
	const variant shown_animation = readable_animation();
	const gui::animation_preview_widget::showing shown = gui::animation_preview_widget::show_safely([&] {
		if(preview_) {
			preview_->set_object(shown_animation);
		} else {
			const gui::animation_preview_widget_ptr made(new gui::animation_preview_widget(shown_animation));
			made->set_rect_handler([this](rect r) { on_preview_rect_change(r); });
			made->set_solid_handler([this](int dx, int dy) { on_preview_solid_move(dx, dy); });
			made->set_pad_handler([this](int n) { set_integer_value("pad", n); });
			made->set_num_frames_handler([this](int n) { set_integer_value("frames", n); });
			made->set_frames_per_row_handler([this](int n) { set_integer_value("frames_per_row", n); });
			const int W = width(), H = height(), P = int(W * 0.42);
			// The preview is not added as a child widget, so its position includes the dialog's
			// own. At a width of 1000 it is 420 wide and begins 545 from the dialog's left edge,
			// leaving 35 on the right.
			made->set_loc(x() + W - P - 35, y() + 35);
			made->set_dim(P, H - 70);
			made->init();
			// Kept only once init has gone through, so a failure on the way leaves no half-made
			// widget in preview_.
			preview_ = made;
		}
	});
	if(shown == gui::animation_preview_widget::showing::SHOWN) {
		failed_preview_ = variant();
		return;
	}
	// A refused document takes the widget with it, and the next changed one gets a new widget. On
	// other failures the widget stays, but the document is still marked below.
	if(shown == gui::animation_preview_widget::showing::REFUSED) {
		preview_.reset();
	}
	failed_preview_ = current_animation_;
}

variant animation_creator_dialog::readable_animation()
{
	const std::string image = string_at(current_animation_, "image");
	if(!sys::is_path_absolute(image)) {
		return current_animation_;
	}
	// The image layer reads no file outside the game folder: the preview
	// shows a copy among the user's temporary images, made once per file.
	if(image != preview_source_) {
		// Noted before the copy is tried: when reading or writing fails, the key stays empty and
		// the attempt is not repeated at each step for the same path.
		preview_source_ = image;
		preview_key_.clear();
		std::string bytes;
		const std::string::size_type slash = image.rfind('/');
		// The hash of the whole path keeps images of the same name in different folders apart. For
		// "/art/run.png" the slash is at 4, so the name ends in "_run.png".
		const std::string name =
		    "creator_" + std::to_string(std::hash<std::string>()(image)) + "_" + image.substr(slash + 1);
		if(sys::read_file(image, bytes) &&
		   sys::write_file(preferences::user_data_path() + "/tmp_images/" + name, bytes)) {
			preview_key_ = "#" + name;
		}
	}
	if(preview_key_.empty()) {
		return current_animation_;
	}
	// A copy of its own: the working animation keeps the chosen path.
	variant shown = current_animation_;
	shown.add_attr(variant("image"), variant(preview_key_));
	return shown;
}

void animation_creator_dialog::on_preview_rect_change(rect r)
{
	if(!current_animation_.is_null()) {
		current_animation_ = current_animation_.add_attr(variant("rect"), rect_to_variant(r));
		changed_ = true;
	}
	init();
}

void animation_creator_dialog::on_preview_solid_move(int dx, int dy)
{
	if(current_animation_.is_null()) {
		return;
	}
	const variant area = current_animation_["solid_area"];
	// Only a list of exactly four ints can be moved as a rect; anything else is left as it stands.
	if(!area.is_list() || area.num_elements() != 4) {
		return;
	}
	for(const variant &n : area.as_list()) {
		if(!n.is_int()) {
			return;
		}
	}
	const rect r(area.as_list_int());
	// Moves the area and keeps its size: a rect at 4, 6 moved by 2, -1 goes to 6, 5. No rebuild
	// follows, because a list value has no row to refresh.
	current_animation_ =
	    current_animation_.add_attr(variant("solid_area"), rect_to_variant(rect(r.x() + dx, r.y() + dy, r.w(), r.h())));
	changed_ = true;
}

bool animation_creator_dialog::handle_event(const SDL_Event &event, bool claimed)
{
	if(preview_) {
		// The preview may be released while it handles the event.
		const gui::animation_preview_widget_ptr preview = preview_;
		// The preview is given the event first, even a claimed one, and either its claim or the
		// earlier one ends the handling here.
		if(preview->process_event(event, claimed) || claimed) {
			return true;
		}
	}
	const bool key = opened() && event.type == SDL_KEYDOWN && !claimed;
	// The key field is read only for key events, since the event's members share their storage.
	const SDLKey sym = key ? event.key.keysym.sym : SDLK_UNKNOWN;
	if(sym == SDLK_RETURN || sym == SDLK_KP_ENTER || sym == SDLK_ESCAPE) {
		// The widgets get Enter and Escape before the dialog does, so a child that claims the key,
		// such as a value box, keeps it from ending the dialog.
		if(handle_event_children(event, false)) {
			return true;
		}
		sym == SDLK_ESCAPE ? leave() : finish();
		return true;
	}
	return gui::dialog::handle_event(event, claimed);
}

// The preview is drawn here, after the dialog and so on top of it, because it is not among the
// children that init clears and rebuilds.
void animation_creator_dialog::handle_draw() const
{
	gui::dialog::handle_draw();
	if(preview_) {
		preview_->draw();
	}
}
} // namespace editor_dialogs
