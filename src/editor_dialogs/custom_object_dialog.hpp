#pragma once
// The editor's "Object Properties" dialog: the author builds the document
// of a new object type, blank or from a template of "data/object_templates/"
// (id, prototypes, numeric attributes with jog sliders, animations through
// the animation creator, and "vars", "properties" and "editor_info" through
// the item edit dialog), sees it checked and previewed at every rebuild,
// and "Create" writes it as "<id>.cfg" into the chosen directory, by default
// the current module's "data/objects/", once the type loader takes it.
//
// Every change that alters what the panel shows ends with init, which
// throws every widget away and builds them again from the members. Only
// "Create", after the file was written, accepts the dialog: an Enter that no
// widget claims does nothing, so the editor never asks for a type without a
// file. A failed check, a template that cannot be used, an attribute of the
// wrong kind or a refused "Create" are shown in the red line above the
// bottom row (and the check's failure on standard error); the author goes
// on editing. Main thread only.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editing_widgets/text_editor_widget.hpp"
#include "editor/editor_panels.hpp"
#include "gui/dialog.hpp"
#include "gui/grid.hpp"
#include "gui/slider.hpp"
#include "gui/widget.hpp"
#include "objects/custom_object_type.hpp"
#include "values/variant.hpp"

class editor;

namespace editor_dialogs
{
class custom_object_dialog : public editor_panels::custom_object_dialog
{
public:
	// The editor's own: it needs nothing of the editor.
	custom_object_dialog(editor &e, int x, int y, int w, int h);
	custom_object_dialog(int x, int y, int w, int h);
	~custom_object_dialog() override;

	variant get_object() const override { return object_; }
	void init();

	// The handlers of the panel's widgets.
	void change_template(int index, const std::string &name);
	void change_text_attribute(const gui::text_editor_widget_ptr &editor, const std::string &key);
	void id_focus_changed(bool focus);
	void edit_animations();
	void show_item_edit_dialog(const std::string &title, const std::string &key, bool formula);
	// Writes the document and accepts the dialog; a refusal or a failed
	// write is shown and the dialog stays open.
	void create_object();
	void set_object_path();

	// The attribute rows.
	std::vector<gui::widget_ptr> get_widget_for_attribute(const std::string &key);
	void on_attribute_text_change(const gui::text_editor_widget_ptr &box, const std::string &key,
	                              const gui::slider_ptr &slider);
	void on_attribute_slider_move(const gui::text_editor_widget_ptr &box, const std::string &key, double position);
	void on_attribute_slider_drag_end(const gui::text_editor_widget_ptr &box, const std::string &key,
	                                  const gui::slider_ptr &slider, double position);
	void show_add_prototype_menu();
	void add_prototype(const std::vector<std::string> &choices, unsigned int index);
	void remove_prototype(const std::string &name);

	// Asks a question with a button per answer: the answer's index, -1 when
	// it was dismissed. The editor's modal question unless replaced.
	static std::function<int(const std::string &, const std::vector<std::string> &)> &asker();

	const std::string &template_name() const { return template_name_; }
	const std::string &object_dir() const { return object_dir_; }
	// The red line's text as shown; the failed check's message alone.
	const std::string &shown_error() const { return shown_error_; }
	const std::string &error_text() const { return error_text_; }
	const std::vector<std::string> &prototypes() const { return prototypes_; }
	const gui::widget_ptr &context_menu() const { return context_menu_; }
	const custom_object_type_ptr &object_type() const { return object_type_; }
	const std::map<std::string, int> &slider_base_values() const { return slider_base_values_; }
	bool dragging_slider() const { return dragging_slider_; }
	// The widgets of the last rebuild.
	const gui::widget_ptr &main_grid() const { return main_grid_; }
	const gui::widget_ptr &preview() const { return preview_; }
	const gui::widget_ptr &error_label() const { return error_label_; }
	const gui::widget_ptr &path_label() const { return path_label_; }
	const gui::text_editor_widget_ptr &id_box() const { return id_box_; }

protected:
	// An Enter that no widget claims is swallowed: only "Create" accepts.
	bool handle_event(const SDL_Event &event, bool claimed) override;
	// The rebuild the id box asked for when it lost the focus, once no
	// mouse button is held.
	void handle_process() override;

private:
	// The parts init builds, in its order: the template and id row, the
	// buttons of the sub-dialogs and a row per attribute of the main grid;
	// the check of the document as the editor will read it, with its
	// preview at the right of a dialog W wide; the red line of problems,
	// placed up from bottom (the dialog's height less the button row's).
	gui::grid_ptr template_row();
	gui::grid_ptr button_row();
	void add_attribute_rows(gui::grid &main_grid);
	void check_object(int W);
	void add_error_label(int W, int bottom);
	// Shows a problem of the document in the red line until the next check.
	void add_problem(const std::string &text);
	// Shows a refusal at once.
	void refuse(const std::string &text);
	// Runs a sub-dialog modally over the level.
	void run_modal(gui::dialog &d);

	std::string template_name_;
	std::string template_path_;
	variant object_;
	custom_object_type_ptr object_type_;
	int selected_template_ = 0;
	std::string object_dir_;
	gui::widget_ptr context_menu_;
	std::string error_text_;
	std::map<std::string, int> slider_base_values_;
	std::vector<std::string> prototypes_;
	bool dragging_slider_ = false;

	// Problems found while the rows were built or by an action, shown with
	// the check's failure.
	std::vector<std::string> problems_;
	std::string shown_error_;
	gui::widget_ptr main_grid_, preview_, error_label_, path_label_;
	gui::text_editor_widget_ptr id_box_;
	// The id box of the rebuild before, kept through one more: the box
	// rebuilds the panel from its own handlers (focus lost, Enter) and goes
	// on after them.
	gui::text_editor_widget_ptr retired_id_box_;
	bool rebuild_pending_ = false;
};
} // namespace editor_dialogs
