#pragma once
// The editor's view of a level: whether it is open in the editor, what the
// editor shows of it, the selection, the highlighted object and the drag of
// the selection. Changed only by the level's editor view
// (level/level_editor_view.cpp).

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "objects/entity.hpp"

struct level_editor_view {
	level_editor_view() = default;
	// A copy is not being dragged.
	level_editor_view(const level_editor_view &o) : level_editor_view()
	{
		*this = o;
		dragging_objects = false;
	}
	level_editor_view &operator=(const level_editor_view &) = default;

	// The level is open in the editor.
	bool active = false;
	entity_ptr highlight;
	bool dragging_objects = false;
	std::vector<entity_ptr> selection;
	bool show_foreground = true, show_background = true, show_marks = true;
	std::set<int> hidden_layers;
	int highlight_layer = INT_MIN;
	std::set<std::string> hidden_classifications;

	// Ends the drag of the selection, at the end of each cycle.
	void end_drag();
	// e's classification is hidden from picking.
	bool hides(const entity &e) const;
};
