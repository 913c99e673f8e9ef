/*
 * Fills a full-screen dialog with a title and a scrolling list of level names, then blocks in
 * show_modal until it closes. Row n shows names[n], which is how the click callback turns a row
 * number back into a name; the result stays empty unless a row was chosen.
 */
#include "editor_dialogs/choose_level_dialog.hpp"

#include <vector>

#include <SDL.h>

#include "core/reference_counted_object.hpp"
#include "graphics/raster.hpp"
#include "gui/dialog.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "level/level_files.hpp"

namespace editor_dialogs
{
namespace
{
const SDL_Color WHITE{255, 255, 255, 255};

// A click below the rows reports no row and leaves the dialog open.
void choose_row(gui::dialog *d, const std::vector<std::string> &names, int row, std::string *result)
{
	if(row < 0 || row >= int(names.size())) {
		return;
	}
	*result = names[row];
	d->close();
}
} // namespace

std::string show_choose_level_dialog(const std::string &title)
{
	const boost::intrusive_ptr<gui::dialog> d(
	    new gui::dialog(0, 0, graphics::screen_width(), graphics::screen_height()));
	d->add_widget(gui::widget_ptr(new gui::label(title, WHITE, 48)));
	const std::vector<std::string> names = list_level_files();
	std::string result;
	const gui::grid_ptr list(new gui::grid(1));
	list->set_max_height(graphics::screen_height() - 80);
	list->set_show_background(true);
	list->allow_selection(true);
	// The callback holds raw pointers: the dialog holds the list, so a counted pointer there would
	// form a cycle. Both targets outlive show_modal.
	gui::dialog *dp = d.get();
	std::string *rp = &result;
	list->register_selection_callback([dp, names, rp](int row) { choose_row(dp, names, row, rp); });
	for(const std::string &name : names) {
		list->add_col(gui::widget_ptr(new gui::label(name, WHITE, 14)));
	}
	d->add_widget(list);
	d->show_modal();
	return result;
}
} // namespace editor_dialogs
