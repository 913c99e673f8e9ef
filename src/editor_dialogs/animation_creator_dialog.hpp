#pragma once
// The animation creator: the full-screen dialog in which an author builds
// an object type's list of animations from image files. It shows the list,
// an editor of one working animation (its id, its image and its int values,
// each a text box with a jog slider), the animation playing in a preview
// beside them, and the buttons "New", "Save", "Delete" and "Finish".
//
// Edits change the working animation only; "Save" stores it into the list,
// never without an id of its own (the type loader finds animations by id).
// Storing a new animation (or one whose image was chosen anew) copies its
// image into the destination directory and refers to the copy by a path
// relative to the module's images directory. Every operation rebuilds the
// whole child tree from the members; only the preview, which is no child,
// lives across rebuilds. Before the working animation is replaced, the
// author is asked about changes that are not stored, and so is an Escape
// that would leave changes behind.
//
// Callers run show_modal and take get_animations unless the run was
// cancelled. Main thread only.

#include <map>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "editing_widgets/dropdown_widget.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "editor_dialogs/animation_preview_widget.hpp"
#include "gui/dialog.hpp"
#include "gui/grid.hpp"
#include "gui/slider.hpp"
#include "values/variant.hpp"

namespace editor_dialogs
{
class animation_creator_dialog : public gui::dialog
{
public:
	// The values an animation has unless it says otherwise, by key.
	static const std::map<std::string, variant> &animation_defaults();
	// The ids offered by the identifier box, in order.
	static const std::vector<std::string> &common_animation_ids();

	// Given the position, the size and the animations: a list (its first
	// element becomes the working animation), one map with an "image" (the
	// list's only element), or anything else for an empty list.
	animation_creator_dialog(int x, int y, int w, int h, const variant &animations);
	~animation_creator_dialog() override;

	// The animations, for the caller to take after the modal run.
	const std::vector<variant> &get_animations() const { return animations_; }

	// Builds every child again from the members.
	void init();
	// A new working animation with the default values and the image chosen
	// last; the destination goes back to the module's images directory.
	void reset_current_animation();
	// Asks about changes of the working animation that are not stored: true
	// when the caller may replace it (nothing changed, stored, or
	// discarded), false when the author went back to it (Escape, or a store
	// that failed).
	bool check_unsaved_changes();

	// The list's rows (row 0 is the header) and the buttons.
	void select_animation(int row);
	void new_animation();
	void delete_animation();
	void finish();
	// Escape: cancels the run, after asking when changes would be lost.
	void leave();

	// "Choose Image File", "Set Destination" and "Save". Saving is true when
	// the working animation was stored; a failure says why in the dialog.
	void choose_image_file();
	void set_destination();
	bool save_animation();

	// The value rows and the preview.
	bool is_field_shown(const variant &key) const;
	void toggle_simplified_options();
	void on_id_change(const gui::dropdown_widget_ptr &box, const std::string &text);
	void on_id_select(const gui::dropdown_widget_ptr &box, int index, const std::string &text);
	void set_integer_value(const std::string &key, int value);
	void on_value_text_change(const std::string &key, const gui::text_editor_widget_ptr &editor,
	                          const gui::slider_ptr &slider);
	void on_value_text_commit(const std::string &key, const gui::text_editor_widget_ptr &editor,
	                          const gui::slider_ptr &slider);
	void on_value_slider_move(const std::string &key, const gui::text_editor_widget_ptr &editor, double position);
	void on_value_slider_drag_end(const std::string &key, const gui::slider_ptr &slider,
	                              const gui::text_editor_widget_ptr &editor, double position);
	// Once per frame: the preview follows the working animation.
	void update_preview();
	void on_preview_rect_change(rect r);
	void on_preview_solid_move(int dx, int dy);

	// A prompt of this dialog: the message over a row of buttons, each of
	// which stores its index in *choice and closes the prompt. Placed in the
	// middle of a dialog of size w by h.
	static boost::intrusive_ptr<gui::dialog>
	make_prompt(const std::string &message, const std::vector<std::string> &buttons, int w, int h, int *choice);

	const variant &current_animation() const { return current_animation_; }
	int selected_index() const { return selected_index_; }
	bool changed() const { return changed_; }
	bool simplified() const { return simplified_; }
	bool dragging_slider() const { return dragging_slider_; }
	const std::string &destination_dir() const { return destination_dir_; }
	const std::string &image_path() const { return image_path_; }
	const std::string &image_file_name() const { return image_file_name_; }
	const std::string &relative_image_path() const { return relative_image_path_; }
	const std::map<std::string, int> &slider_base_values() const { return slider_base_values_; }
	const gui::animation_preview_widget_ptr &preview() const { return preview_; }
	// The last failure the dialog reported, "" when none.
	const std::string &message() const { return message_; }

protected:
	// The preview gets each event first; Enter finishes and Escape leaves,
	// both asking first when work would be lost.
	bool handle_event(const SDL_Event &event, bool claimed) override;
	void handle_draw() const override;

private:
	// The parts init builds, top down: the destination row (its height
	// returned), the list of animations below `top` (its height returned),
	// the working animation's identifier, image and value rows below `top`,
	// and one value's row of that grid: its key, its text box and its jog
	// slider.
	int add_destination_row();
	int add_animation_list(int top);
	void add_working_animation(int top);
	void add_value_row(gui::grid &grid, const std::string &key, int value);
	// The message's prompt run modally; the index of the button pressed,
	// `on_enter` for Enter, -1 for Escape.
	int ask(const std::string &message, const std::vector<std::string> &buttons, int on_enter);
	// Where the image goes, relative to the module's images directory.
	void update_relative_image_path();
	// Copies the chosen image to the destination; false, after saying why,
	// when it is not there afterwards.
	bool copy_image();
	void report(const std::string &text);

	std::vector<variant> animations_;
	variant current_animation_;
	int selected_index_ = -1;
	std::string destination_dir_;
	std::string image_file_name_;
	std::string image_path_;
	std::string relative_image_path_;
	bool changed_ = false;
	bool simplified_ = true;
	std::map<std::string, int> slider_base_values_;
	bool dragging_slider_ = false;
	gui::animation_preview_widget_ptr preview_;

	// The list as given, so that leaving knows what a cancel drops.
	std::vector<variant> initial_animations_;
	// The working animation the preview last failed on: not tried again
	// until it changes.
	variant failed_preview_;
	// The working animation as the preview shows it: an image outside the
	// game folder replaced by a copy the image layer reads.
	variant readable_animation();
	// The image file that copy was made of, and its key ("" when it could
	// not be made).
	std::string preview_source_, preview_key_;
	std::string message_;
};
} // namespace editor_dialogs
