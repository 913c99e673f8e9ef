/*
 * Builds a dialog as large as the screen that holds a single title label; the constructor fills it
 * through init, so what the factory returns is ready to run.
 */
#include "editor_dialogs/editor_stats_dialog.hpp"

#include "core/reference_counted_object.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/raster.hpp"
#include "gui/label.hpp"
#include "gui/widget.hpp"

#include <memory>

namespace editor_dialogs
{
editor_stats_dialog::editor_stats_dialog(editor &e)
    : editor_panels::stats_dialog(0, 0, graphics::screen_width(), graphics::screen_height()), editor_(e)
{
	set_clear_bg_amount(255);
	init();
}

editor_stats_dialog::~editor_stats_dialog() = default;

void editor_stats_dialog::init()
{
	// Nothing is cleared first, so a second call would add a second label.
	add_widget(gui::widget_ptr(new gui::label("Statistics (whole level)", color_white(), 36)));
}

boost::intrusive_ptr<gui::dialog> make_editor_stats_dialog(editor &e)
{
	return boost::intrusive_ptr<gui::dialog>(new editor_stats_dialog(e));
}
} // namespace editor_dialogs
