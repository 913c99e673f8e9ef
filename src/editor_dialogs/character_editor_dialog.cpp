/*
 * Shows the palette of placeable objects as a grid of picture buttons, chosen by category or by a
 * search on the type id, and passes the choice to the editor. A change of search, category or
 * object ends in init(), which clears the panel and puts it together again. The category grids are
 * kept between rebuilds and only their borders are recoloured, while the search grid is made
 * afresh each time. The editor holds the selected index, and the panel reads it back from there.
 */
#include "editor_dialogs/character_editor_dialog.hpp"

#include <cctype>
#include <iostream>
#include <memory>
#include <utility>

#include "core/module.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "editor_dialogs/context_menu.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/grid.hpp"
#include "gui/image_widget.hpp"
#include "gui/label.hpp"
#include "objects/frame.hpp"
#include "values/variant.hpp"

namespace editor_dialogs
{
namespace
{
// The first cell of an entry's picture, stretched to a square.
gui::widget_ptr picture_of(editor::object_palette_entry &entry, int size)
{
	const frame &f = *entry.preview_frame();
	gui::image_widget *image = new gui::image_widget(f.img());
	image->set_dim(size, size);
	image->set_area(f.area());
	return gui::widget_ptr(image);
}

std::string type_id_of(const editor::object_palette_entry &entry)
{
	return entry.node["type"].as_string();
}

gui::widget_ptr white_label(const std::string &text)
{
	return gui::widget_ptr(new gui::label(text, color_white(), 14));
}
} // namespace

character_editor_dialog::character_editor_dialog(editor &e)
    : character_panel(graphics::screen_width() - 220, 160, 220, 440), editor_(e), palette_size_(0)
{
	set_clear_bg_amount(255);
	if(!editor::all_characters().empty()) {
		// Must be set before init(), which asks for the grid of category_.
		category_ = editor::all_characters().front().category;
	}
	init();
}

character_editor_dialog::~character_editor_dialog() = default;

bool character_editor_dialog::search_matches(const std::string &type_id, const std::string &search)
{
	const std::string id = module::get_id(type_id);
	const size_t at = id.find(search);
	// The match must start the id or follow an underscore: "ant" finds "ant_queen" and "black_ant"
	// but not "giant". Case counts, and an empty search matches every id.
	return at != std::string::npos && (at == 0 || id[at - 1] == '_');
}

void character_editor_dialog::init()
{
	clear();
	// The menu went with the other children.
	context_menu_.reset();
	set_padding(20);
	std::vector<editor::object_palette_entry> &palette = editor::all_characters();
	// The selected index is used on the palette below, so an empty palette or an index out of
	// range leaves the panel blank.
	const bool shows = !palette.empty() && editor_.get_object() >= 0 && editor_.get_object() < int(palette.size());
	// A kept grid that leaves the screen takes its tooltip along: nothing
	// else would, as the pointer no longer reaches its buttons.
	const std::string next = find_edit_ && !find_edit_->text().empty() ? std::string() : category_;
	if(showing_grid_ && (!shows || next != shown_grid_)) {
		// Entries outside the shown grid have a null slot here, hence the test.
		for(const gui::border_widget_ptr &frame : grid_buttons_[shown_grid_]) {
			if(frame) {
				frame->child()->hide_tooltip();
			}
		}
	}
	// Recorded before the early return, so that the next call compares with what this one left on
	// show.
	showing_grid_ = shows;
	shown_grid_ = next;
	if(!shows) {
		return;
	}
	// Made once and then put back on each rebuild. init() also runs from this widget's own change
	// handler, so a new one here would lose the typed text and drop the widget in the middle of
	// its call.
	if(!find_edit_) {
		find_edit_.reset(new gui::text_editor_widget(140, 0));
		find_edit_->set_on_change_handler([this] { init(); });
	}
	gui::grid_ptr search_row(new gui::grid(2));
	search_row->add_col(white_label("Search: ")).add_col(find_edit_);
	add_widget(search_row, 10, 10);

	// The picture of the selected object, built now if it is not yet.
	palette[size_t(editor_.get_object())].preview_frame();

	gui::widget_ptr facing(
	    new gui::button(white_label(editor_.face_right() ? "right" : "left"), [this] { toggle_facing(); }));
	facing->set_tooltip("f  Change Facing", 18);

	// A search looks through all categories, so the category button is left out and the grid kept
	// under the empty name is used.
	if(!find_edit_->text().empty()) {
		add_widget(facing);
		add_widget(get_grid(""));
		return;
	}
	gui::widget_ptr category_button(new gui::button(white_label(category_), [this] { show_category_menu(); }));
	add_widget(category_button);
	add_widget(get_grid(category_));
	// Reads the category button's position and width, so it must come after that button has been
	// added.
	add_widget(facing, category_button->x() + category_button->width() + 10, category_button->y());
}

void character_editor_dialog::toggle_facing()
{
	// The editor rebuilds this panel.
	editor_.toggle_facing();
}

void character_editor_dialog::set_character(int index)
{
	const std::vector<editor::object_palette_entry> &palette = editor::all_characters();
	editor_.set_object(index);
	if(!palette.empty()) {
		// Uses the index the editor reports after the change, not the one passed in. The category
		// follows the object, so clearing a search leaves the grid of the object picked from it.
		category_ = palette[size_t(editor_.get_object())].category;
	}
	init();
}

void character_editor_dialog::select_category(const std::string &category)
{
	std::cerr << "SELECT CATEGORY: " << category << "\n";
	category_ = category;
	// Shows the category even if no entry matches it; otherwise set_character below rebuilds the
	// panel once more with the new selection.
	init();
	// The category's own first entry, whatever grid is on show.
	const std::vector<editor::object_palette_entry> &palette = editor::all_characters();
	for(size_t i = 0; i != palette.size(); ++i) {
		if(palette[i].category == category) {
			set_character(int(i));
			return;
		}
	}
}

gui::widget_ptr character_editor_dialog::get_grid(const std::string &category)
{
	std::cerr << "generate grid: " << category << "\n";
	std::vector<editor::object_palette_entry> &palette = editor::all_characters();
	// Entries appended since the grids were built belong in them too.
	if(palette.size() != palette_size_) {
		grids_.clear();
		grid_buttons_.clear();
		palette_size_ = palette.size();
	}
	// Both references are taken after the clearing above, which would have destroyed what they
	// refer to.
	std::vector<gui::border_widget_ptr> &frames = grid_buttons_[category];
	gui::widget_ptr &cached = grids_[category];
	// The search text may have changed since the last call, so the grid under the empty name is
	// never reused.
	if(!cached || category.empty()) {
		const std::string search = category.empty() && find_edit_ ? find_edit_->text() : std::string();
		frames.clear();
		gui::grid_ptr grid(new gui::grid(3));
		grid->set_max_height(height() - 50);
		for(size_t i = 0; i != palette.size(); ++i) {
			editor::object_palette_entry &entry = palette[i];
			const bool belongs =
			    category.empty() ? search_matches(type_id_of(entry), search) : entry.category == category;
			if(!belongs) {
				// The null slot keeps frames in step with the palette, so that index i means the
				// same entry in both: if only entries 1 and 3 of 4 belong, slots 0 and 2 are null.
				frames.emplace_back();
				continue;
			}
			gui::widget_ptr button(new gui::button(picture_of(entry, 36), [this, i] { set_character(int(i)); }));
			button->set_tooltip(type_id_of(entry) + (entry.help.empty() ? "" : "\n" + entry.help), 18);
			button->set_dim(40, 40);
			gui::border_widget_ptr frame(new gui::border_widget(button, graphics::color(0, 0, 0, 0), 2));
			frames.push_back(frame);
			grid->add_col(frame);
		}
		grid->finish_row();
		cached = grid;
	}
	// Runs for a kept grid too, so a new selection moves the white border without rebuilding any
	// button. The other borders are transparent but keep their 2 pixels, so nothing shifts.
	for(size_t i = 0; i != frames.size(); ++i) {
		if(frames[i]) {
			frames[i]->set_color(int(i) == editor_.get_object() ? graphics::color(255, 255, 255, 255)
			                                                    : graphics::color(0, 0, 0, 0));
		}
	}
	std::cerr << "done generate grid: " << category << "\n";
	return cached;
}

void character_editor_dialog::show_category_menu()
{
	gui::grid_ptr grid(new gui::grid(2));
	grid->set_show_background(true);
	grid->set_max_height(height());
	grid->set_hpad(10);
	grid->allow_selection();
	grid->register_selection_callback([this](int row) { close_context_menu(row); });

	// Categories that differ in case only make one row, written as in
	// their first entry, in byte order of the lower-case names.
	std::vector<editor::object_palette_entry> &palette = editor::all_characters();
	std::map<std::string, size_t> first;
	for(size_t i = 0; i != palette.size(); ++i) {
		std::string lower = palette[i].category;
		for(char &c : lower) {
			// The cast matters for bytes above 127: where char is signed they would be negative,
			// which std::tolower does not accept.
			c = char(std::tolower(static_cast<unsigned char>(c)));
		}
		// emplace does nothing when the key is there already, so the lowest palette index stays:
		// "Enemies" at 0 and "enemies" at 5 give one row for entry 0.
		first.emplace(lower, i);
	}
	for(const auto &row : first) {
		editor::object_palette_entry &entry = palette[row.second];
		// Two cells fill one row of the two-column grid, so the callbacks are registered in the
		// same order as the rows. Each lambda holds its own copy of the name and does not depend
		// on the palette entry.
		grid->add_col(picture_of(entry, 28)).add_col(white_label(entry.category));
		grid->register_row_selection_callback([this, category = entry.category] { select_category(category); });
	}
	show_context_menu(*this, context_menu_, grid, -20);
}

void character_editor_dialog::close_context_menu(int /*row*/)
{
	// The namespace is written out because the member of the same name hides the free function.
	editor_dialogs::close_context_menu(*this, context_menu_);
}
} // namespace editor_dialogs
