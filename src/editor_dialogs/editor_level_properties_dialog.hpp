#pragma once
// The level's properties, full screen: its title, background, next and
// previous levels and whether it is cut into segments. Every control acts at
// once on every level the editor keeps; nothing goes through the undo
// history, but each change counts as unsaved.
//
// Main thread only.

#include <string>
#include <vector>

#include "editing_widgets/text_editor_widget.hpp"
#include "editor/editor_panels.hpp"
#include "gui/widget.hpp"

class editor;
class level;

namespace editor_dialogs
{
class editor_level_properties_dialog : public editor_panels::level_properties_dialog
{
public:
	explicit editor_level_properties_dialog(editor &e);
	~editor_level_properties_dialog() override;

	void init();
	void change_title(const gui::text_editor_widget_ptr &editor);
	void change_background();
	void execute_change_background(const std::vector<std::string> &choices, int index);
	void change_next_level();
	void change_previous_level();

	const gui::widget_ptr &context_menu() const { return context_menu_; }

private:
	// The chooser under that title; its choice set in every level.
	void change_neighbour(const std::string &title, void (level::*set)(const std::string &));

	editor &editor_;
	gui::widget_ptr context_menu_;
};
} // namespace editor_dialogs
