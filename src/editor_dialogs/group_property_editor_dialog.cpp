/*
 * Keeps its own list of level objects and shows one button while that list is not empty. The
 * constructor takes the list from the current level's selection and set_group replaces it; both
 * then run init, which rebuilds the contents. The button works on the editor's own selection, so
 * the list here only decides whether the button appears.
 */
#include "editor_dialogs/group_property_editor_dialog.hpp"

#include <iostream>

#include <boost/bind/bind.hpp>

#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "level/level.hpp"

namespace editor_dialogs
{
group_property_editor_dialog::group_property_editor_dialog(editor &e)
    : dialog(graphics::screen_width() - 160, 160, 160, 440), editor_(e), group_(e.get_level().editor_selection())
{
	set_clear_bg_amount(255);
	init();
}

group_property_editor_dialog::~group_property_editor_dialog() = default;

void group_property_editor_dialog::set_group(const std::vector<entity_ptr> &group)
{
	group_ = group;
	init();
}

void group_property_editor_dialog::init()
{
	// Clearing first keeps a repeated init from stacking buttons, and leaves the panel blank when
	// the group is empty.
	clear();
	set_padding(20);
	if(group_.empty()) {
		return;
	}
	std::cerr << "ADD BUTTON\n";
	add_widget(
	    gui::widget_ptr(new gui::button(gui::widget_ptr(new gui::label("Group Objects", color_white(), 14)),
	                                    boost::bind(&group_property_editor_dialog::group_objects, this),
	                                    gui::button::BUTTON_STYLE_NORMAL, gui::button::BUTTON_SIZE_NORMAL_RESOLUTION)),
	    10, 10);
}

void group_property_editor_dialog::group_objects()
{
	editor_.group_selection();
}

boost::intrusive_ptr<group_property_editor_dialog> make_group_property_editor_dialog(editor &e)
{
	return boost::intrusive_ptr<group_property_editor_dialog>(new group_property_editor_dialog(e));
}
} // namespace editor_dialogs
