// The editor's view of the level: whether it is open in the editor, what
// the editor shows of it (foreground, background, its marks, hidden and
// highlighted layers, hidden object classifications), and the selection,
// the highlighted object and the drag of the selection.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "level/level.hpp"
#include "objects/editor_variable_info.hpp"
#include "objects/entity.hpp"

void level::set_editor(bool editor)
{
	editor_view_.active = editor;
}

void level::set_show_foreground(bool show)
{
	editor_view_.show_foreground = show;
}

void level::set_show_background(bool show)
{
	editor_view_.show_background = show;
}

void level::set_show_editor_marks(bool show)
{
	editor_view_.show_marks = show;
}

void level::set_editor_highlight(const entity_ptr &e)
{
	editor_view_.highlight = e;
}

void level::set_editor_dragging_objects()
{
	editor_view_.dragging_objects = true;
}

void level_editor_view::end_drag()
{
	dragging_objects = false;
}

void level::hide_tile_layer(int zorder, bool hidden)
{
	if(hidden) {
		editor_view_.hidden_layers.insert(zorder);
	} else {
		editor_view_.hidden_layers.erase(zorder);
	}
}

void level::highlight_tile_layer(int zorder)
{
	editor_view_.highlight_layer = zorder;
}

bool level_editor_view::hides(const entity &e) const
{
	// Objects are hidden by the classification of their editor information.
	const const_editor_entity_info_ptr info = e.editor_info();
	return info && hidden_classifications.count(info->classification()) != 0;
}

void level::editor_select_object(entity_ptr e)
{
	if(e) {
		editor_view_.selection.push_back(e);
	}
}

void level::editor_deselect_object(entity_ptr e)
{
	editor_view_.selection.erase(std::remove(editor_view_.selection.begin(), editor_view_.selection.end(), e),
	                             editor_view_.selection.end());
}

void level::editor_clear_selection()
{
	editor_view_.selection.clear();
}

bool level::editor_selected(const entity &e) const
{
	return std::any_of(editor_view_.selection.begin(), editor_view_.selection.end(),
	                   [&e](const entity_ptr &s) { return s.get() == &e; });
}

void level::hide_object_classification(const std::string &classification, bool hidden)
{
	if(hidden) {
		editor_view_.hidden_classifications.insert(classification);
	} else {
		editor_view_.hidden_classifications.erase(classification);
	}
}
