/*
 * Builds a grid of framed tool buttons and keeps the frame colours in step with the editor's tool.
 * init fills two parallel lists, the frames and their tool numbers, and refresh_tool_highlight
 * walks them together. A press goes through select_tool to the editor, which is asked for the
 * current tool whenever the frames are coloured.
 */
#include "editor/editor_mode_dialog.hpp"

#include <iostream>
#include <set>
#include <string>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/grid.hpp"
#include "gui/gui_section_widget.hpp"
#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "level/level.hpp"

namespace
{
// An unchosen button keeps its frame, fully transparent, so moving the highlight changes only
// colours and not the layout.
const graphics::color framed(255, 255, 255, 255), unframed(0, 0, 0, 0);

// The tool's icon; a game without the editor's art shows the icon's name
// cut to the button instead of stopping the editor.
// A missing icon is reported once a run.
gui::widget_ptr tool_icon(const char *icon)
{
	static std::set<std::string> missing;
	const std::string name(icon);
	if(!missing.count(name)) {
		try {
			// The scope must be alive while the widget is built, so that a failed assertion about
			// the icon arrives as the exception caught below.
			const assert_recover_scope recover;
			return gui::widget_ptr(new gui::gui_section_widget(name, 26, 26, 1));
		} catch(const validation_failure_exception &) {
			missing.insert(name);
		}
	}
	const SDL_Color white = {255, 255, 255, 255};
	// Takes up to four characters after the last underscore: "tool_pencil" gives "penc". Without
	// an underscore npos + 1 wraps to 0, and the name's own first four are used.
	return gui::widget_ptr(new gui::label(name.substr(name.rfind('_') + 1, 4), white, 10));
}
} // namespace

editor_mode_dialog::editor_mode_dialog(editor &e)
    : gui::dialog(graphics::screen_width() - 220, 0, 220, 160), editor_(e), rebuilds_(0)
{
	set_clear_bg_amount(255);
	init();
}

void editor_mode_dialog::init()
{
	++rebuilds_;
	clear();
	// The frames are plain pointers to widgets the grid owns, so they must be dropped together
	// with the widgets.
	tool_borders_.clear();
	tool_numbers_.clear();
	const boost::intrusive_ptr<gui::grid> tools(new gui::grid(3));
	// Either dimension is enough. A skipped tool also means a button's place need not equal its
	// tool number, which is why the numbers are kept beside the frames.
	const bool segments = editor_.get_level().segment_width() != 0 || editor_.get_level().segment_height() != 0;
	for(int i = 0; i != editor::NUM_TOOLS; ++i) {
		if(i == editor::TOOL_EDIT_SEGMENTS && !segments) {
			continue;
		}
		std::cerr << "editor add tool: " << i << std::endl;
		const gui::widget_ptr button(new gui::button(tool_icon(editor::tool_icons[i]), [this, i] { select_tool(i); }));
		button->set_tooltip(editor::tool_strings[i], 18);
		gui::border_widget *border = new gui::border_widget(button, unframed, 2);
		tools->add_col(gui::widget_ptr(border));
		tool_borders_.push_back(border);
		tool_numbers_.push_back(i);
	}
	tools->finish_row();
	add_widget(tools, 5, 5);
	refresh_tool_highlight();
}

void editor_mode_dialog::select_tool(int tool)
{
	// As unsigned, a negative number becomes a very large one, so one comparison rejects both
	// ends: -1 fails just as NUM_TOOLS does.
	if(unsigned(tool) < unsigned(editor::NUM_TOOLS)) {
		editor_.change_tool(editor::EDIT_TOOL(tool));
	}
}

void editor_mode_dialog::refresh_tool_highlight()
{
	const int current = editor_.tool();
	for(size_t n = 0; n != tool_borders_.size(); ++n) {
		tool_borders_[n]->set_color(tool_numbers_[n] == current ? framed : unframed);
	}
}

bool editor_mode_dialog::handle_event(const SDL_Event &event, bool claimed)
{
	// Tested before Ctrl, so an event already claimed stays claimed even while Ctrl is held.
	if(claimed) {
		return true;
	}
	// Ctrl held lets every event by the palette.
	if(editor::ctrl_held()) {
		return false;
	}
	return gui::dialog::handle_event(event, false);
}
