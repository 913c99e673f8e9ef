#pragma once
// The level editor's object palette: the object types of one category as a
// grid of pictures beside the level, the one the editor places framed in
// white, a search over all type ids, a category menu and a button that
// flips the facing of placed objects. It tells the editor the chosen entry
// and places nothing itself. Main thread only.

#include <map>
#include <string>
#include <vector>

#include "editing_widgets/text_editor_widget.hpp"
#include "editor/editor_panels.hpp"
#include "gui/border_widget.hpp"
#include "gui/widget.hpp"

class editor;

namespace editor_dialogs
{
class character_editor_dialog : public editor_panels::character_panel
{
public:
	// 220 x 440 at the right edge of the screen, 160 from the top, on an
	// opaque backdrop, showing the category of the first palette entry.
	explicit character_editor_dialog(editor &e);
	~character_editor_dialog() override;

	// Lays the panel out again: the search row, then the search result or
	// the category button and its grid, and the facing button. Without
	// palette entries the panel is empty.
	void init() override;
	// Shows the entry's category, selects the entry in the editor, rebuilds.
	void set_character(int index) override;
	// Shows that category and selects its first entry.
	void select_category(const std::string &category) override;
	// The grid of a category, built once (and again after the palette grew),
	// or, for the empty name, of the search text, built on every call; its
	// frames coloured for the editor's selected entry.
	gui::widget_ptr get_grid(const std::string &category);
	void show_category_menu();
	void close_context_menu(int row);

	const std::string &category() const { return category_; }
	const gui::widget_ptr &context_menu() const { return context_menu_; }
	const gui::text_editor_widget_ptr &search_box() const { return find_edit_; }
	// Whether a type id (a module prefix left off) is found by the search
	// text: at its start or after an underscore, at its first occurrence.
	static bool search_matches(const std::string &type_id, const std::string &search);

private:
	void toggle_facing();

	editor &editor_;
	std::string category_;
	gui::widget_ptr context_menu_;
	std::map<std::string, gui::widget_ptr> grids_;
	// Per grid, one frame per palette entry (null when not in that grid).
	std::map<std::string, std::vector<gui::border_widget_ptr>> grid_buttons_;
	// The palette's size when the cached grids were built.
	size_t palette_size_;
	// The key in grids_ of the grid on show, if any.
	std::string shown_grid_;
	bool showing_grid_ = false;
	gui::text_editor_widget_ptr find_edit_;
};
} // namespace editor_dialogs
