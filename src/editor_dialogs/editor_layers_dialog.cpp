/*
 * Builds the layer and classification rows from the editor's current level and carries clicks on
 * them to each level the editor holds. init is the one place that fills the panel: the click
 * callbacks change level state or the lock and then call it, so the check boxes follow the levels.
 * rows_ and classifications_ keep the order of the grids, which is how a clicked row number finds
 * its layer or classification. Locking only sets a flag; process does the hiding, and rebuilds
 * when the lock has to be applied again or the classifications change.
 */
#include "editor_dialogs/editor_layers_dialog.hpp"

#include <algorithm>
#include <climits>
#include <iostream>
#include <iterator>
#include <memory>

#include <boost/bind/bind.hpp>

#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/raster.hpp"
#include "gui/grid.hpp"
#include "gui/gui_section_widget.hpp"
#include "gui/label.hpp"
#include "level/level.hpp"
#include "objects/editor_variable_info.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"

namespace editor_dialogs
{
namespace
{
gui::widget_ptr checkbox_image(bool filled)
{
	return gui::widget_ptr(new gui::gui_section_widget(filled ? "checkbox-filled" : "checkbox-empty", -1, -1, 1));
}

// Pixels between the rows' words and the tool palette.
const int ROOM_BESIDE_PALETTE = 4;

gui::widget_ptr row_label(const std::string &text)
{
	return gui::widget_ptr(new gui::label(text, color_white(), 14));
}
} // namespace

editor_layers_dialog::editor_layers_dialog(editor &e)
    : layers_panel(graphics::screen_width() - 200, 40, 40, graphics::screen_height() - 40), editor_(e), locked_(false),
      builds_(0)
{
	set_clear_bg_amount(255);
	init();
}

editor_layers_dialog::~editor_layers_dialog() = default;

void editor_layers_dialog::init()
{
	++builds_;
	// The row under the mouse stays the hovered one in the new grid, so that
	// leaving it after a click still ends the highlight.
	int hovered = -1;
	if(!children().empty()) {
		if(const gui::grid *old = dynamic_cast<const gui::grid *>(children().front().get())) {
			hovered = old->selected_row();
		}
	}
	clear();
	rows_.clear();

	const level &lvl = editor_.get_level();
	gui::grid_ptr layers(new gui::grid(2));
	std::set<int> all, hidden;
	// The rows list the current level's layers, though a click acts on every level. The set is
	// sorted, so layers -5, 0 and 10 become rows 0, 1 and 2, with the lock at row 3.
	lvl.get_tile_layers(&all, &hidden);
	for(int z : all) {
		const bool is_hidden = hidden.count(z) != 0;
		const gui::widget_ptr image = checkbox_image(!is_hidden);
		rows_.push_back(layer_row{image, z, is_hidden});
		layers->add_col(image).add_col(row_label(std::to_string(z)));
	}
	layers->add_col(checkbox_image(locked_)).add_col(row_label("lock"));
	layers->allow_selection();
	layers->must_select(false, hovered);
	layers->register_selection_callback(
	    boost::bind(&editor_layers_dialog::row_selected, this, boost::placeholders::_1));
	layers->register_mouseover_callback(
	    boost::bind(&editor_layers_dialog::row_mouseover, this, boost::placeholders::_1));
	// Must stay the first widget added: the next init reads the hovered row from
	// children().front().
	add_widget(layers, 0, 0);
	const int below_layers = layers->y() + layers->height();

	// Refreshed before the grid is built, so that row n of the grid is element n of the set, as
	// classification_selected assumes.
	find_classifications();
	gui::grid_ptr classes(new gui::grid(2));
	for(const std::string &c : classifications_) {
		classes->add_col(checkbox_image(lvl.hidden_object_classifications().count(c) == 0)).add_col(row_label(c));
	}
	classes->allow_selection();
	classes->register_selection_callback(
	    boost::bind(&editor_layers_dialog::classification_selected, this, boost::placeholders::_1));
	add_widget(classes, 0, below_layers + 80);

	// As wide as its rows ("lock", a long classification) and a little room,
	// growing to the left: its right edge stays against the tool palette,
	// which would otherwise cover what sticks out.
	const int w = std::max(40, std::max(layers->width(), classes->width()) + ROOM_BESIDE_PALETTE);
	if(w != width()) {
		// width() is still the old width here, so the location is set before the size. With x
		// 1000, width 40 and w 70 the panel moves to 970 and its right edge stays at 1040.
		set_loc(x() + width() - w, y());
		set_dim(w, height());
	}
}

void editor_layers_dialog::process()
{
	const int t = editor_.get_tileset();
	const std::vector<editor::tileset> &tilesets = editor::all_tilesets();
	// Without a valid selected tileset neither the lock nor the classifications are kept up.
	if(t < 0 || t >= int(tilesets.size())) {
		return;
	}
	if(locked_) {
		std::set<int> all, hidden;
		editor_.get_level().get_tile_layers(&all, &hidden);
		std::cerr << "LOCKED.. " << hidden.size() << "\n";
		const int z = tilesets[t].zorder;
		// Applied again only when a level shows other layers than the lock
		// asks for: after another tileset was chosen, or a layer appeared.
		if(!lock_in_place(all, z)) {
			std::cerr << "CHANGING LOCK\n";
			for(const level_ptr &l : editor_.get_level_list()) {
				// The tileset's layer may be in `all` too, so it is shown after the loop has
				// hidden everything.
				for(int a : all) {
					l->hide_tile_layer(a, true);
				}
				l->hide_tile_layer(z, false);
			}
			init();
		}
	}
	// Comparing with a copy rebuilds the panel only when the set of names differs, not on each
	// frame or for one more object of a known classification.
	const std::set<std::string> before = classifications_;
	find_classifications();
	if(classifications_ != before) {
		init();
	}
}

bool editor_layers_dialog::lock_in_place(const std::set<int> &all, int z) const
{
	for(const level_ptr &l : editor_.get_level_list()) {
		std::set<int> hidden;
		l->get_tile_layers(nullptr, &hidden);
		if(hidden.count(z)) {
			return false;
		}
		for(int a : all) {
			if(a != z && !hidden.count(a)) {
				return false;
			}
		}
	}
	return true;
}

void editor_layers_dialog::row_selected(int row)
{
	const int n = int(rows_.size());
	if(row == n) {
		locked_ = !locked_;
		if(locked_) {
			// The current level's hidden layers are remembered for all levels. Unlocking gives
			// each level this same set, and a layer that appeared meanwhile is shown, since the
			// set does not name it.
			editor_.get_level().get_tile_layers(nullptr, &hidden_before_lock_);
		} else {
			std::set<int> all;
			editor_.get_level().get_tile_layers(&all);
			for(const level_ptr &l : editor_.get_level_list()) {
				for(int a : all) {
					l->hide_tile_layer(a, hidden_before_lock_.count(a) != 0);
				}
			}
		}
		init();
		return;
	}
	if(row < 0 || row > n) {
		return;
	}
	// A layer clicked while locked ends the lock, keeping what it showed.
	locked_ = false;
	const layer_row clicked = rows_[row];
	for(const level_ptr &l : editor_.get_level_list()) {
		// Set from the state the row showed, not from each level's own, so levels that differed
		// agree after the click.
		l->hide_tile_layer(clicked.zorder, !clicked.hidden);
	}
	init();
}

void editor_layers_dialog::row_mouseover(int row)
{
	// The lock row and a negative row are no layers: both pass INT_MIN instead of a layer's order.
	editor_.get_level().highlight_tile_layer(row >= 0 && row < int(rows_.size()) ? rows_[row].zorder : INT_MIN);
}

void editor_layers_dialog::classification_selected(int row)
{
	if(row < 0 || row >= int(classifications_.size())) {
		return;
	}
	const std::string classification = *std::next(classifications_.begin(), row);
	for(const level_ptr &l : editor_.get_level_list()) {
		l->hide_object_classification(classification, l->hidden_object_classifications().count(classification) == 0);
	}
	init();
}

void editor_layers_dialog::find_classifications()
{
	classifications_.clear();
	for(const level_ptr &l : editor_.get_level_list()) {
		for(const entity_ptr &e : l->get_chars()) {
			const const_editor_entity_info_ptr info = e->editor_info();
			// Objects without editor info or with an empty classification get no row.
			if(info && !info->classification().empty()) {
				classifications_.insert(info->classification());
			}
		}
	}
}
} // namespace editor_dialogs
