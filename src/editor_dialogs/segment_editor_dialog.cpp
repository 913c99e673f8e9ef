/*
 * Shows one segment's start difficulty and writes changed values back to the editor's levels.
 * Choosing a segment stores its index and rebuilds the panel; a button click stores a new value
 * and rebuilds it again. The widgets hold no live link to the level, so what they show is only as
 * fresh as the last rebuild.
 */
#include "editor_dialogs/segment_editor_dialog.hpp"

#include <boost/bind/bind.hpp>

#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "editor/segment_difficulty.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "level/level.hpp"
#include "values/variant.hpp"

#include <string>
#include <vector>

namespace editor_dialogs
{
segment_editor_dialog::segment_editor_dialog(editor &e)
    : segment_panel(graphics::screen_width() - 160, 160, 160, 440), editor_(e), segment_(-1)
{
	set_clear_bg_amount(255);
}

segment_editor_dialog::~segment_editor_dialog() = default;

void segment_editor_dialog::set_segment(int segment)
{
	segment_ = segment;
	init();
}

void segment_editor_dialog::init()
{
	clear();
	set_padding(20);
	// The check comes after the clear, so a negative index leaves the panel empty.
	if(segment_ < 0) {
		return;
	}
	const int d = segment_start_difficulty(editor_.get_level(), segment_);
	add_widget(gui::widget_ptr(new gui::label("Difficulty: " + std::to_string(d), color_white(), 14)), 5, 5);

	gui::grid_ptr buttons(new gui::grid(4));
	const struct {
		const char *text;
		int delta;
	} steps[] = {{"-10", -10}, {"-1", -1}, {"+1", 1}, {"+10", 10}};
	for(const auto &step : steps) {
		// Each button carries a finished value, not a step: with d at 10, "+10" stores 20. Only
		// the rebuild after the click makes the next one store 30.
		buttons->add_col(gui::widget_ptr(
		    new gui::button(gui::widget_ptr(new gui::label(step.text, color_white(), 14)),
		                    boost::bind(&segment_editor_dialog::set_segment_start_difficulty, this, d + step.delta),
		                    gui::button::BUTTON_STYLE_NORMAL, gui::button::BUTTON_SIZE_NORMAL_RESOLUTION)));
	}
	add_widget(buttons);
}

void segment_editor_dialog::set_segment_start_difficulty(int value)
{
	// Every level the editor keeps in step: a value set on the playing
	// copy must reach the copy the editor saves.
	const variant key(segment_difficulty_key(segment_));
	for(const level_ptr &l : editor_.get_level_list()) {
		// Variables are read per level, so levels that differ in other variables keep their
		// differences.
		variant vars = l->vars();
		l->set_vars(vars.add_attr(key, variant(value)));
	}
	editor_.mark_level_changed();
	init();
}
} // namespace editor_dialogs
