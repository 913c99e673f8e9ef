#pragma once
// The hex tile panel: the hex tile types of one category as a grid of
// picture buttons, the selected one framed, and a button above them that
// opens a menu of the categories. Choosing a type sets the editor's hex tile
// type; comma and period step through the category's types.
//
// Main thread only.

#include <string>

#include "editor/editor_panels.hpp"
#include "gui/grid.hpp"
#include "input/input.hpp"

class editor;

namespace editor_dialogs
{
class hex_tileset_editor_dialog : public editor_panels::hex_tileset_panel
{
public:
	explicit hex_tileset_editor_dialog(editor &e);
	~hex_tileset_editor_dialog() override;

	// Rebuilds every panel of this kind.
	static void refresh_all();

	void init();
	void set_tileset(int index);
	void select_category(const std::string &category);
	void show_category_menu();
	void close_context_menu(int row);

	const std::string &category() const { return category_; }
	const gui::grid_ptr &context_menu() const { return context_menu_; }

	bool handle_event(const SDL_Event &event, bool claimed) override;

private:
	// Steps the editor's type by one within the category; nothing when the
	// category has no type.
	void step(int delta);

	editor &editor_;
	gui::grid_ptr context_menu_;
	std::string category_;
	int first_index_;
};
} // namespace editor_dialogs
