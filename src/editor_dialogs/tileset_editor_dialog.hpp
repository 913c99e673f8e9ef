#pragma once
// The level editor's tile palette: the tilesets of one category as a grid
// of previews beside the level, the one the editor paints with framed in
// white, a category menu, and ',' and '.' to step through the category. It
// tells the editor the chosen tileset and paints nothing itself. Every live
// palette is known, so that a reload of the tile definitions rebuilds them
// all. Main thread only.

#include <string>

#include "editor/editor_panels.hpp"
#include "gui/widget.hpp"
#include "input/input.hpp"

class editor;

namespace editor_dialogs
{
class tileset_editor_dialog : public editor_panels::tileset_panel
{
public:
	// 220 x 440 at the right edge of the screen, 160 from the top, on an
	// opaque backdrop, showing the category of the first tileset.
	explicit tileset_editor_dialog(editor &e);
	~tileset_editor_dialog() override;

	// Builds every child again from the editor's tilesets; an open menu is
	// dropped. Without tilesets the palette is empty.
	void init();
	// Selects the index in the editor and rebuilds, unless the editor has it.
	void set_tileset(int index) override;
	// Shows that category and selects its first tileset.
	void select_category(const std::string &category) override;
	void show_category_menu();
	void close_context_menu(int row);

	const std::string &category() const { return category_; }
	const gui::widget_ptr &context_menu() const { return context_menu_; }
	// Rebuilds every live palette (after the tile definitions changed).
	static void global_tile_update();

protected:
	// While the menu is open it alone gets the events; otherwise ',' and
	// '.' step through the category.
	bool handle_event(const SDL_Event &event, bool claimed) override;

private:
	// Moves the editor's tileset by step (1 or -1) to the next one of the
	// shown category, wrapping at the ends of the list.
	void step_tileset(int step);

	editor &editor_;
	gui::widget_ptr context_menu_;
	std::string category_;
	// The first tileset of category_, -1 when it has none.
	int first_index_;
};
} // namespace editor_dialogs
