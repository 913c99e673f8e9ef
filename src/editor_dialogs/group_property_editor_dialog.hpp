#pragma once
// A side panel for objects selected in the level editor: while it has
// objects it offers "Group Objects", which has the editor put the selected
// objects into a new object group, one undoable step each time. Nothing in
// the editor opens it yet; make_group_property_editor_dialog makes one.

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "gui/dialog.hpp"
#include "objects/level_view.hpp"

class editor;

namespace editor_dialogs
{
class group_property_editor_dialog : public gui::dialog
{
public:
	// Given the objects selected in the editor's current level.
	explicit group_property_editor_dialog(editor &e);
	~group_property_editor_dialog() override;

	void set_group(const std::vector<entity_ptr> &group);
	const std::vector<entity_ptr> &group() const { return group_; }
	void init();
	// The button's action.
	void group_objects();

private:
	editor &editor_;
	std::vector<entity_ptr> group_;
};

boost::intrusive_ptr<group_property_editor_dialog> make_group_property_editor_dialog(editor &e);
} // namespace editor_dialogs
