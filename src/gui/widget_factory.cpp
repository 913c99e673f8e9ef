/*
 * Turns a widget document into a widget by looking its type up in one fixed table of names and
 * constructors. The names never change after the table is built; register_type only swaps the
 * constructor in a row, so a row may be empty until its class fills it. Creation goes through
 * find_row: create answers an unbuildable type with null, and create_part turns that null into an
 * assertion failure.
 */
#include "gui/widget_factory.hpp"

#include <algorithm>
#include <iostream>
#include <utility>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "gui/border_widget.hpp"
#include "gui/button.hpp"
#include "gui/checkbox.hpp"
#include "gui/dialog.hpp"
#include "gui/graphical_font_label.hpp"
#include "gui/grid.hpp"
#include "gui/gui_section_widget.hpp"
#include "gui/image_widget.hpp"
#include "gui/key_button.hpp"
#include "gui/label.hpp"
#include "gui/progress_bar.hpp"
#include "gui/scrollbar_widget.hpp"
#include "gui/slider.hpp"

namespace widget_factory
{
namespace
{
typedef std::pair<std::string, constructor> row;

// Needed because image_widget is constructed from the document alone, while the construct template
// passes the environment as well.
gui::widget_ptr construct_image(const variant &v, game_logic::formula_callable *)
{
	return gui::widget_ptr(new gui::image_widget(v));
}

// Every type name, in the order of matching, with the classes of this
// folder already in place.
std::vector<row> &table()
{
	// A local static is built on the first call, so a registration in another unit's static
	// initialisation finds the table whatever order the units start in.
	static std::vector<row> rows = {
	    {"animation_widget", nullptr},
	    {"animation_preview", nullptr},
	    {"border_widget", construct<gui::border_widget>},
	    {"button", construct<gui::button>},
	    {"checkbox", construct<gui::checkbox>},
	    {"dialog", construct<gui::dialog>},
	    {"drag_widget", nullptr},
	    {"graphical_font_label", construct<gui::graphical_font_label>},
	    {"grid", construct<gui::grid>},
	    {"image", construct_image},
	    {"section", construct<gui::gui_section_widget>},
	    {"key_button", construct<gui::key_button>},
	    {"label", construct<gui::label>},
	    {"poly_line_widget", nullptr},
	    {"tileset_preview", nullptr},
	    {"scrollbar", construct<gui::scrollbar_widget>},
	    {"slider", construct<gui::slider>},
	    {"text_editor", nullptr},
	    {"progress", construct<gui::progress_bar>},
	};
	return rows;
}

// The pointer stays valid because rows are never added or removed. An unknown name gives null.
row *find_row(const std::string &type)
{
	std::vector<row> &rows = table();
	const auto found = std::find_if(rows.begin(), rows.end(), [&](const row &r) { return r.first == type; });
	return found == rows.end() ? nullptr : &*found;
}
} // namespace

gui::widget_ptr create(const variant &v, game_logic::formula_callable *e)
{
	ASSERT_MSG(v.is_map(), "TYPE ERROR: widget must be specified by a map");
	const std::string type = v["type"].as_string();
	std::cerr << "Widget Factory creating widget of type: " << type << std::endl;
	const row *r = find_row(type);
	// A name outside the table and a row still empty end alike, in a null widget.
	return r && r->second ? r->second(v, e) : gui::widget_ptr();
}

gui::widget_ptr create_part(const variant &v, game_logic::formula_callable *e, const std::string &key)
{
	const gui::widget_ptr w = create(v, e);
	if(!w) {
		const variant::debug_info *info = v.get_debug_info();
		// The position is appended only when the document's debug info has a file name.
		ASSERT_MSG(false, "Unknown widget type '", v["type"].as_string(), "' for \"", key, "\"",
		           info && info->filename ? " at " + info->message() : std::string());
	}
	return w;
}

const std::vector<std::string> &type_names()
{
	// Copied once, on the first call; this stays correct because registration changes constructors
	// and not names. Types whose rows are empty are listed too.
	static const std::vector<std::string> names = [] {
		std::vector<std::string> out;
		for(const row &r : table()) {
			out.push_back(r.first);
		}
		return out;
	}();
	return names;
}

constructor register_type(const std::string &type, constructor c)
{
	row *r = find_row(type);
	ASSERT_MSG(r, "Widget type outside the factory's table: ", type);
	// Handing back the old constructor lets a caller replace a row for a while and then restore
	// it.
	return std::exchange(r->second, c);
}
} // namespace widget_factory
