#pragma once
// The editor's tool palette at the top right. For now an empty dialog of
// its place and size that counts its rebuilds.

#include "gui/dialog.hpp"

class editor;

class editor_mode_dialog : public gui::dialog
{
public:
	editor_mode_dialog(editor &e, int x, int y, int w, int h);
	// Rebuilds the palette for the editor's current tool.
	void init();
	int rebuilds() const { return rebuilds_; }

private:
	editor &editor_;
	int rebuilds_;
};
