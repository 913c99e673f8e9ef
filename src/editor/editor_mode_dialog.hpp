#pragma once
// The editor's tool palette at the top right: a button per tool, three to a
// row, the current tool's framed in white. The segment tool is offered only
// while the active level is cut into segments. While Ctrl is held the
// palette lets every event through to the level.

#include <vector>

#include "gui/border_widget.hpp"
#include "gui/dialog.hpp"

class editor;

class editor_mode_dialog : public gui::dialog
{
public:
	explicit editor_mode_dialog(editor &e);
	// Rebuilds the palette for the editor's active level and tool.
	void init();
	// Makes the tool the editor's; numbers outside the tools are ignored.
	void select_tool(int tool);
	// Frames the button of the tool in effect.
	void refresh_tool_highlight();
	int rebuilds() const { return rebuilds_; }
	// The frames of the buttons in grid order, and the tool of each.
	const std::vector<gui::border_widget *> &tool_borders() const { return tool_borders_; }
	const std::vector<int> &tool_numbers() const { return tool_numbers_; }

private:
	bool handle_event(const SDL_Event &event, bool claimed) override;

	editor &editor_;
	std::vector<gui::border_widget *> tool_borders_;
	std::vector<int> tool_numbers_;
	int rebuilds_;
};
