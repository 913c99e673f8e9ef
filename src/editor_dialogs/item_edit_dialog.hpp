#pragma once
// A modal, full-screen editor of one map value: a tree editor on the left
// third for its structure, and for string entries a text box beside it with
// "Save Text" and "Discard Text". The object type dialog edits the "vars",
// "properties" and "editor_info" of a new type with it.
//
// The dialog works on a deep copy of the value it is given, so nothing the
// author does reaches the caller's value unless the caller takes get_tree()
// after an accepted run ("Save&Close" or an unclaimed Enter); "Cancel" and
// an unclaimed Escape leave the caller's value as it was. A value that is
// not a map is edited as an empty map. Main thread only.

#include <string>

#include <SDL.h>
#include <boost/function.hpp>

#include "editing_widgets/code_editor_widget.hpp"
#include "editing_widgets/tree_editor_widget.hpp"
#include "gui/dialog.hpp"
#include "gui/grid.hpp"
#include "values/variant.hpp"

namespace editor_dialogs
{
class item_edit_dialog : public gui::dialog
{
public:
	// An empty title shows "Edit".
	item_edit_dialog(int x, int y, int w, int h, const std::string &title, const variant &item);
	~item_edit_dialog() override;

	// String entries are formulas: the text box colours them so.
	void set_formula_mode(bool on);
	// The edited map.
	variant get_tree() const;

	// The tree editor's handler for a string entry: loads its text into the
	// text box, focused, and shows the text buttons.
	void edit_string_item(variant *item, const boost::function<void(const variant &)> &save);
	// Store the text box's text, or the entry's text from before, into the
	// entry being edited and hide the text box; nothing before the first
	// string entry was chosen.
	void save_text();
	void discard_text();
	void save_and_close();

	const gui::tree_editor_widget_ptr &tree() const { return tree_; }
	const gui::code_editor_widget_ptr &text_editor() const { return text_editor_; }
	const gui::grid_ptr &text_buttons() const { return text_buttons_; }

protected:
	// After the dialog's own handling: Ctrl+S in the focused text box saves
	// the text.
	bool handle_event(const SDL_Event &event, bool claimed) override;

private:
	void init();

	std::string title_;
	variant item_;
	bool formula_mode_ = false;
	gui::tree_editor_widget_ptr tree_;
	gui::code_editor_widget_ptr text_editor_;
	gui::grid_ptr text_buttons_;
	boost::function<void(const variant &)> save_string_;
	std::string initial_text_;
};
typedef boost::intrusive_ptr<item_edit_dialog> item_edit_dialog_ptr;
} // namespace editor_dialogs
