#pragma once
// A drop-down: one item of a list of texts shown in a box with a button at
// its right end; a press on the box (or up to h pixels right of it) opens a
// one-column list of every item below it, and any press while the list is
// open closes it, choosing the row under the mouse when there is one.
//
// A list box shows the current item in a label; a combo box shows it in a
// one-row text editor where the user may also type a text that is not an
// item: Enter or Tab confirms it (the index is -1 when no item equals it),
// and every change of the text is reported. The handlers are function
// objects set by code; scripts may name formulas for them through the
// fields "on_change" and "on_select", which need an environment. A
// drop-down is built only in code, so it has none unless a caller gives it
// one, and then the two fields are ignored with one line on standard
// error. Main thread only.

#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "editing_widgets/text_editor_widget.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace gui
{
class dropdown_widget : public virtual widget
{
public:
	enum dropdown_type { DROPDOWN_LIST = 0, DROPDOWN_COMBOBOX = 1 };
	typedef boost::function<void(const std::string &)> change_handler;
	typedef boost::function<void(int, const std::string &)> select_handler;

	// Items, width, height and type. The GUI section "dropdown_button" must
	// exist. The environment, when given, compiles and runs the formulas of
	// the script fields "on_change" and "on_select"; it is not owned.
	dropdown_widget(const std::vector<std::string> &items, int width, int height, int type,
	                game_logic::formula_callable *environment = nullptr);
	~dropdown_widget() override;

	void set_on_change_handler(change_handler f) { on_change_ = f; }
	void set_on_select_handler(select_handler f) { on_select_ = f; }
	// An index outside the list changes nothing; otherwise the item is shown
	// (a combo box's editor then reports the text to on_change).
	void set_selection(int index);
	// The open list's height; nothing is laid out again.
	void set_dropdown_height(int height);
	// The room the widget needs below its top while open.
	int get_max_height() const;

	int selection() const { return selection_; }
	int type() const { return type_; }
	const std::vector<std::string> &items() const { return list_; }
	const text_editor_widget_ptr &get_editor() const { return editor_; }
	const label_ptr &get_label() const { return label_; }
	const grid_ptr &dropdown_menu() const { return dropdown_menu_; }
	const widget_ptr &dropdown_image() const { return dropdown_image_; }
	bool is_open() const { return dropdown_menu_ && dropdown_menu_->visible(); }

	// "selection", "selected_item"; the widget's otherwise.
	variant get_value(const std::string &key) const override;
	// "selection", "item_list", "type", "on_change", "on_select"; every key
	// then goes on to the widget.
	void set_value(const std::string &key, const variant &value) override;

protected:
	void handle_draw() const override;
	bool handle_event(const SDL_Event &event, bool claimed) override;

private:
	void init();
	void text_enter();
	void text_change();
	void execute_selection(int row);
	void change_delegate(const std::string &text);
	void select_delegate(int index, const std::string &text);
	// Shows the item at selection_ (known to be in the list).
	void show_selection();

	int dropdown_height_ = 100;
	std::vector<std::string> list_;
	int selection_ = 0;
	int type_;
	text_editor_widget_ptr editor_;
	grid_ptr dropdown_menu_;
	label_ptr label_;
	widget_ptr dropdown_image_;
	change_handler on_change_;
	select_handler on_select_;
	game_logic::formula_ptr change_formula_, select_formula_;
};
typedef boost::intrusive_ptr<dropdown_widget> dropdown_widget_ptr;
} // namespace gui
