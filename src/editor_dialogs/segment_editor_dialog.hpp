#pragma once
// The side panel of the editor's segments tool: the start difficulty of the
// selected segment and four buttons that lower or raise it by 10 or 1. The
// value goes into the variables of every level the editor holds, so the
// level file gets it with the next save; it is no undoable command, but the
// editor counts it as a change of the level.

#include "editor/editor_panels.hpp"

namespace editor_dialogs
{
class segment_editor_dialog : public editor_panels::segment_panel
{
public:
	// Empty until the first set_segment.
	explicit segment_editor_dialog(editor &e);
	~segment_editor_dialog() override;

	// -1 for none, which empties the panel.
	void set_segment(int segment) override;
	int segment() const { return segment_; }
	void init();
	// The buttons' action: stores the value for the selected segment.
	void set_segment_start_difficulty(int value);

private:
	editor &editor_;
	int segment_;
};
} // namespace editor_dialogs
