#pragma once
// The narrow panel beside the editor's tool panel that lists the tile
// layers of the editor's level and the editor classifications of its
// objects, each row with a check box. A layer row hides or shows its layer
// in every level the editor holds, hovering it makes the level pulse that
// layer, and the last row, "lock", keeps only the selected tileset's layer
// shown. A classification row hides or shows those objects for the
// editor's picking. Only the levels' editor view state changes: nothing
// here is undoable or written with the level.

#include <set>
#include <string>
#include <vector>

#include "editor/editor_panels.hpp"
#include "gui/widget.hpp"

namespace editor_dialogs
{
class editor_layers_dialog : public editor_panels::layers_panel
{
public:
	// One layer row of the layer grid.
	struct layer_row {
		gui::widget_ptr checkbox;
		int zorder;
		// Whether the layer was hidden in the current level when the row
		// was built.
		bool hidden;
	};

	explicit editor_layers_dialog(editor &e);
	~editor_layers_dialog() override;

	// Builds every row again from the levels.
	void init() override;
	// The per-frame upkeep: the lock, and the classifications of objects
	// that came or went.
	void process() override;

	// The layer grid's callbacks; the row after the layers is the lock.
	void row_selected(int row);
	void row_mouseover(int row);
	void classification_selected(int row);
	// Collects the classifications of the objects of every level.
	void find_classifications();

	const std::vector<layer_row> &rows() const { return rows_; }
	bool locked() const { return locked_; }
	const std::set<std::string> &classifications() const { return classifications_; }
	// How many times the panel was built.
	int builds() const { return builds_; }

private:
	// Whether every level already shows the tileset's layer z alone among
	// the layers `all`.
	bool lock_in_place(const std::set<int> &all, int z) const;

	editor &editor_;
	std::vector<layer_row> rows_;
	bool locked_;
	std::set<int> hidden_before_lock_;
	std::set<std::string> classifications_;
	int builds_;
};
} // namespace editor_dialogs
