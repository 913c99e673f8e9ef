/*
 * Shows the level's title, background, neighbours and segmentation, and writes each change
 * straight into all the levels of the editor's list. What is shown comes from the current level
 * alone. Apart from typing a title, a change ends by calling init, which clears the panel and
 * builds it again from the level, so labels and check boxes need no updating of their own. The
 * background is chosen in two steps: a menu is opened over the panel, and its callback later
 * receives the chosen row.
 */
#include "editor_dialogs/editor_level_properties_dialog.hpp"

#include <algorithm>

#include <SDL.h>

#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "editor_dialogs/choose_level_dialog.hpp"
#include "editor_dialogs/context_menu.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/checkbox.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "level/level.hpp"
#include "scenery/background.hpp"

namespace editor_dialogs
{
namespace
{
const SDL_Color WHITE{255, 255, 255, 255};

gui::widget_ptr text_label(const std::string &text, int size)
{
	return gui::widget_ptr(new gui::label(text, WHITE, size));
}

// Up to the next multiple of 32.
int whole_cells(int v)
{
	// 801 gives 832 / 32 = 26 cells, so 832; 800 gives 831 / 32 = 25, so 800 stays as it is.
	return (v + 31) / 32 * 32;
}

// Cutting makes the segment as wide as the level itself, after rounding that width up: a level
// 1000 wide gets a segment and boundaries of 1024, growing at its right edge. Each level is
// rounded from its own boundaries. Switching off only clears the segment width; the widened
// boundaries stay.
void set_segmented_level_width(editor_level_properties_dialog *d, editor *e, bool value)
{
	for(const level_ptr &lvl : e->get_level_list()) {
		if(!value) {
			lvl->set_segment_width(0);
			continue;
		}
		const rect &b = lvl->boundaries();
		const int w = whole_cells(b.w());
		lvl->set_segment_width(w);
		lvl->set_boundaries(rect(b.x(), b.y(), w, b.h()));
	}
	e->mark_level_changed();
	d->init();
}

// The same for the height: x, y and the width are kept and the bottom edge moves down, a height of
// 700 becoming 704.
void set_segmented_level_height(editor_level_properties_dialog *d, editor *e, bool value)
{
	for(const level_ptr &lvl : e->get_level_list()) {
		if(!value) {
			lvl->set_segment_height(0);
			continue;
		}
		const rect &b = lvl->boundaries();
		const int h = whole_cells(b.h());
		lvl->set_segment_height(h);
		lvl->set_boundaries(rect(b.x(), b.y(), b.w(), h));
	}
	e->mark_level_changed();
	d->init();
}
} // namespace

editor_level_properties_dialog::editor_level_properties_dialog(editor &e)
    : editor_panels::level_properties_dialog(0, 0, graphics::screen_width(), graphics::screen_height()), editor_(e)
{
	set_clear_bg_amount(255);
	init();
}

editor_level_properties_dialog::~editor_level_properties_dialog() = default;

void editor_level_properties_dialog::init()
{
	clear();
	const level &lvl = editor_.get_level();
	add_widget(text_label("Level Properties", 48), 10, 10);

	const gui::text_editor_widget_ptr title(new gui::text_editor_widget(200, 30));
	title->set_text(lvl.title());
	title->set_on_change_handler([this, title] { change_title(title); });
	title->set_on_enter_handler([this] { close(); });
	const gui::grid_ptr title_row(new gui::grid(2));
	title_row->add_col(text_label("Change Title", 36));
	title_row->add_col(title);
	add_widget(title_row);

	const std::string background = lvl.get_background_id();
	const gui::grid_ptr background_row(new gui::grid(2));
	background_row->add_col(text_label("Background", 14));
	background_row->add_col(gui::widget_ptr(new gui::button(
	    text_label(background.empty() ? "(no background)" : background, 14), [this] { change_background(); })));
	add_widget(background_row);

	const gui::grid_ptr neighbours(new gui::grid(3));
	neighbours->set_hpad(10);
	neighbours->add_col(text_label("Next Level", 14));
	neighbours->add_col(text_label(lvl.next_level(), 14));
	neighbours->add_col(gui::widget_ptr(new gui::button(text_label("Set", 14), [this] { change_next_level(); })));
	neighbours->add_col(text_label("Previous Level", 14));
	neighbours->add_col(text_label(lvl.previous_level(), 14));
	neighbours->add_col(gui::widget_ptr(new gui::button(text_label("Set", 14), [this] { change_previous_level(); })));
	add_widget(neighbours);

	editor *e = &editor_;
	const gui::widget_ptr horizontal(new gui::checkbox("Horizontally Segmented Level", lvl.segment_width() != 0,
	                                                   [this, e](bool v) { set_segmented_level_width(this, e, v); }));
	add_widget(horizontal);
	const gui::widget_ptr vertical(new gui::checkbox("Vertically Segmented Level", lvl.segment_height() != 0,
	                                                 [this, e](bool v) { set_segmented_level_height(this, e, v); }));
	add_widget(vertical);
	// A level cut one way offers only that way; cut both ways, neither.
	if(lvl.segment_height() != 0) {
		// The box that remains is the ticked one: with segment width 0 and height 704 the
		// horizontal box goes, and the vertical one can still be cleared.
		remove_widget(horizontal);
	}
	if(lvl.segment_width() != 0) {
		remove_widget(vertical);
	}
}

// Runs at a change of the text and, unlike the other handlers, does not call init, which would
// replace the box the author is typing in.
void editor_level_properties_dialog::change_title(const gui::text_editor_widget_ptr &editor)
{
	for(const level_ptr &lvl : editor_.get_level_list()) {
		lvl->set_title(editor->text());
	}
	editor_.mark_level_changed();
}

void editor_level_properties_dialog::change_background()
{
	std::vector<std::string> ids = background::get_available_backgrounds();
	if(ids.empty()) {
		return;
	}
	std::sort(ids.begin(), ids.end());
	const gui::grid_ptr list = make_choice_list(ids, 40, true);
	// The handler keeps its own copy of the sorted names, because the row arrives after this
	// method has returned and counts in that order.
	list->register_selection_callback([this, ids](int row) { execute_change_background(ids, row); });
	show_context_menu(*this, context_menu_, list);
}

void editor_level_properties_dialog::execute_change_background(const std::vector<std::string> &choices, int index)
{
	// The menu closes whatever the row; an index outside the list then changes nothing.
	close_context_menu(*this, context_menu_);
	if(index < 0 || index >= int(choices.size())) {
		return;
	}
	for(const level_ptr &lvl : editor_.get_level_list()) {
		lvl->set_background_by_id(choices[size_t(index)]);
	}
	editor_.mark_level_changed();
	init();
}

void editor_level_properties_dialog::change_next_level()
{
	change_neighbour("Next Level", &level::set_next_level);
}

void editor_level_properties_dialog::change_previous_level()
{
	change_neighbour("Previous Level", &level::set_previous_level);
}

// Both neighbours share this through the setter passed as a member pointer. An empty answer from
// the chooser changes no level and marks nothing as changed, but the panel is rebuilt all the
// same.
void editor_level_properties_dialog::change_neighbour(const std::string &title, void (level::*set)(const std::string &))
{
	const std::string chosen = show_choose_level_dialog(title);
	if(!chosen.empty()) {
		for(const level_ptr &lvl : editor_.get_level_list()) {
			(lvl.get()->*set)(chosen);
		}
		editor_.mark_level_changed();
	}
	init();
}
} // namespace editor_dialogs
