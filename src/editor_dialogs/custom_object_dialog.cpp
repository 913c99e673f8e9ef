/*
 * Builds a new object type document in object_ and writes it as a .cfg file. init() throws the
 * widgets away and makes them again from object_: the rows first, then a trial load of the type
 * with its preview, then the error line, which shows what both have found. The handlers change
 * object_; those for templates and prototypes rebuild afterwards, while the boxes and sliders
 * store their value and leave the widget in use standing. A refusal goes through refuse(), which
 * keeps its message for the rebuild it starts. create_object() loads the finished text once more
 * before writing it.
 */
#include "editor_dialogs/custom_object_dialog.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <utility>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "editing_widgets/dropdown_widget.hpp"
#include "editing_widgets/file_chooser_dialog.hpp"
#include "editor/editor.hpp"
#include "editor_dialogs/animation_creator_dialog.hpp"
#include "editor_dialogs/context_menu.hpp"
#include "editor_dialogs/item_edit_dialog.hpp"
#include "editor_dialogs/slider_transform.hpp"
#include "graphics/font.hpp"
#include "graphics/surface_cache.hpp"
#include "gui/button.hpp"
#include "gui/grid.hpp"
#include "gui/gui_services.hpp"
#include "gui/label.hpp"
#include "input/input.hpp"
#include "objects/animation_widget.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"
#include "values/variant_map_type.hpp"

namespace editor_dialogs
{
namespace
{
const char *const TEMPLATE_DIR = "data/object_templates/";
const SDL_Color WHITE{255, 255, 255, 255};
const SDL_Color RED{255, 0, 0, 255};
const SDL_Color GREEN{0, 255, 0, 255};

gui::widget_ptr white_label(const std::string &text, int size)
{
	return gui::widget_ptr(new gui::label(text, WHITE, size));
}

gui::widget_ptr text_button(const std::string &text, int size, boost::function<void()> on_click)
{
	return gui::widget_ptr(new gui::button(white_label(text, size), on_click));
}

variant empty_map()
{
	return variant(variant_map_type());
}

// The template files of every module, by "module:file name".
std::map<std::string, std::string> &template_paths()
{
	static std::map<std::string, std::string> paths;
	if(paths.empty()) {
		module::get_unique_filenames_under_dir(TEMPLATE_DIR, paths);
	}
	return paths;
}

// The keys a blank document shows rows for.
const std::vector<std::string> &default_attribute_keys()
{
	static const std::vector<std::string> keys{"prototype", "hitpoints", "mass",           "vars",
	                                           "friction",  "traction",  "traction_in_air"};
	return keys;
}

// A file key's id: the part after the module, without ".cfg".
std::string id_of_file_key(const std::string &key)
{
	std::string id = module::get_id(key);
	if(id.size() > 4 && id.compare(id.size() - 4, 4, ".cfg") == 0) {
		id.erase(id.size() - 4);
	}
	return id;
}

// The number the text starts with (blanks before it skipped, anything
// after it ignored); 0 when it starts with none.
int leading_int(const std::string &text)
{
	const long n = std::strtol(text.c_str(), nullptr, 10);
	// strtol itself stops at the ends of long; the clamp stops the cast from changing the number
	// where long is wider, so "3000000000" gives 2147483647.
	return int(std::max<long>(INT_MIN, std::min<long>(INT_MAX, n)));
}

// The red line's text: on one line, cut to what fits.
std::string one_line(std::string text, int width)
{
	for(std::string::size_type i = 0; (i = text.find('\n', i)) != std::string::npos; i += 2) {
		text.replace(i, 1, "\\n");
	}
	// The count of characters that fit: a width of 800 and characters 10 wide give 74, so a longer
	// text is cut to 71 and three dots. A width that leaves 3 or fewer cuts nothing.
	const int n = (width - 60) / font::char_width(14);
	if(n < int(text.size()) && n > 3) {
		text = text.substr(0, size_t(n - 3)) + "...";
	}
	return text;
}

// A document value as the author reads it: a text as it is, anything else
// as JSON.
std::string shown_text(const variant &v)
{
	return v.is_string() ? v.as_string() : v.write_json(false);
}

// Why the type loader would refuse the text as an object type document
// (read back as the loader reads a file, its prototypes merged in), or ""
// when it loads.
std::string type_load_failure(const std::string &text)
{
	try {
		const assert_recover_scope recover;
		// Built only to see whether it fails; the type is dropped again on return. The scope above
		// lets a failed check arrive as an exception for the handlers below.
		const custom_object_type_ptr type(
		    new custom_object_type(custom_object_type::merge_prototype(json::parse(text))));
		return "";
	} catch(const validation_failure_exception &e) {
		return readable_failure(e.msg);
	} catch(const type_error &e) {
		return readable_failure(e.message);
	} catch(const json::parse_error &e) {
		return e.error_message();
	} catch(const graphics::load_image_error &e) {
		return "the image " + e.key + " does not load";
	}
}

// Reads the mouse the way show_context_menu does, so the height that show_add_prototype_menu works
// out belongs to the place where the list opens.
void mouse_position(int *x, int *y)
{
	if(editor::mouse_reader()) {
		editor::mouse_reader()(x, y);
	} else {
		SDL_GetMouseState(x, y);
	}
}
} // namespace

// Handed out by reference, so that the question can be replaced. The answer is the position of the
// chosen text in the list; create_object() takes 0 as "Replace".
std::function<int(const std::string &, const std::vector<std::string> &)> &custom_object_dialog::asker()
{
	static std::function<int(const std::string &, const std::vector<std::string> &)> ask = editor::ask;
	return ask;
}

custom_object_dialog::custom_object_dialog(editor &, int x, int y, int w, int h) : custom_object_dialog(x, y, w, h) {}

custom_object_dialog::custom_object_dialog(int x, int y, int w, int h)
    : editor_panels::custom_object_dialog(x, y, w, h), object_(empty_map()),
      object_dir_(module::get_module_path("") + "data/objects/")
{
	set_clear_bg_amount(255);
	// Read again for every dialog, so that templates added meanwhile show.
	template_paths().clear();
	template_paths();
	if(custom_object_type::prototype_file_paths().empty()) {
		custom_object_type::load_file_paths();
	}
	for(const auto &entry : custom_object_type::prototype_file_paths()) {
		prototypes_.push_back(id_of_file_key(entry.first));
	}
	// Sorted for std::set_difference in show_add_prototype_menu(), which needs ordered input.
	std::sort(prototypes_.begin(), prototypes_.end());
	init();
}

custom_object_dialog::~custom_object_dialog() = default;

void custom_object_dialog::init()
{
	clear();
	// The list went with the other widgets, so its slot must not go on naming it.
	context_menu_.reset();
	rebuild_pending_ = false;
	// init() may be running inside a handler of the old id box, and template_row() replaces
	// id_box_. This second pointer keeps the old box alive until the handler has returned.
	retired_id_box_ = id_box_;
	const int W = width(), H = height();
	// Values of the wrong kind fail here as checks do: they are shown, not
	// fatal.
	const assert_recover_scope recover;

	add_widget(white_label("Object Properties", 20), 30, 30);

	const gui::grid_ptr main_grid(new gui::grid(1));
	main_grid->set_col_width(0, W - 30);
	main_grid->add_col(template_row());
	const gui::grid_ptr buttons = button_row();
	main_grid->add_col(buttons);
	add_attribute_rows(*main_grid);

	// After the rows and before the error line: the rows put their findings in problems_, this
	// puts its own in error_text_, and add_error_label() reads both. The label must exist before
	// its height limits the main grid below.
	check_object(W);
	add_error_label(W, H - buttons->height());

	const gui::grid_ptr bottom_row(new gui::grid(3));
	bottom_row->set_hpad(20);
	bottom_row->add_col(text_button("Create", 20, [this] { create_object(); }));
	bottom_row->add_col(text_button("Set Path...", 20, [this] { set_object_path(); }));
	// The path create_object() would write to. It is worked out once per rebuild, so a typed id
	// shows here after Enter, Tab, Escape or a loss of focus.
	path_label_.reset(new gui::label(
	    object_dir_ + (object_.has_key("id") ? shown_text(object_["id"]) : std::string("<no id>")) + ".cfg", GREEN,
	    14));
	bottom_row->add_col(path_label_);
	add_widget(bottom_row, 30, H - bottom_row->height() - 30);

	main_grid->set_max_height(H - bottom_row->height() - error_label_->height() - 40);
	main_grid_ = main_grid;
	add_widget(main_grid, 30, 60);
}

gui::grid_ptr custom_object_dialog::template_row()
{
	const gui::grid_ptr row(new gui::grid(4));
	row->set_hpad(20);
	row->set_zorder(1);
	row->add_col(white_label("Template  ", 14));
	// "Blank" has to stay first: change_template() takes index 0 for it, and selected_template_ is
	// a position in this list.
	std::vector<std::string> templates{"Blank"};
	for(const auto &entry : template_paths()) {
		templates.push_back(entry.first);
	}
	const gui::dropdown_widget_ptr template_list(
	    new gui::dropdown_widget(templates, 200, 30, gui::dropdown_widget::DROPDOWN_LIST));
	template_list->set_dropdown_height(100);
	template_list->set_selection(selected_template_);
	template_list->set_on_select_handler([this](int index, const std::string &name) { change_template(index, name); });
	row->add_col(template_list);
	row->add_col(white_label("id: ", 14));
	id_box_.reset(new gui::text_editor_widget(200, 28));
	id_box_->set_font_size(14);
	if(object_.has_key("id")) {
		id_box_->set_text(shown_text(object_["id"]));
	}
	// A counted pointer in the box's own handler would keep the box alive for good; the plain one
	// is turned into a counted one only for the call.
	gui::text_editor_widget *const box = id_box_.get();
	id_box_->set_on_change_handler([this, box] { change_text_attribute(gui::text_editor_widget_ptr(box), "id"); });
	id_box_->set_on_enter_handler([this] { init(); });
	id_box_->set_on_tab_handler([this] { init(); });
	id_box_->set_on_escape_handler([this] { init(); });
	id_box_->set_on_change_focus_handler([this](bool focus) { id_focus_changed(focus); });
	row->add_col(id_box_);
	return row;
}

gui::grid_ptr custom_object_dialog::button_row()
{
	const gui::grid_ptr row(new gui::grid(4));
	row->add_col(text_button("Animations", 20, [this] { edit_animations(); }));
	row->add_col(text_button("Variables", 20, [this] { show_item_edit_dialog("Variables Editor", "vars", false); }));
	row->add_col(
	    text_button("Properties", 20, [this] { show_item_edit_dialog("Properties Editor", "properties", true); }));
	row->add_col(
	    text_button("Editor Info", 20, [this] { show_item_edit_dialog("Editor Info", "editor_info", false); }));
	return row;
}

void custom_object_dialog::add_attribute_rows(gui::grid &main_grid)
{
	std::vector<std::string> keys;
	if(template_name_.empty()) {
		keys = default_attribute_keys();
	} else {
		for(const variant &key : object_.get_keys().as_list()) {
			keys.push_back(shown_text(key));
		}
	}
	for(const std::string &key : keys) {
		// A key without an editor gives no rows, among them "id", whose box is in template_row().
		for(const gui::widget_ptr &row : get_widget_for_attribute(key)) {
			if(row) {
				main_grid.add_col(row);
			}
		}
	}
}

void custom_object_dialog::check_object(int W)
{
	error_text_.clear();
	preview_.reset();
	try {
		const assert_recover_scope check;
		// The type as the editor will read it: its prototypes merged in.
		object_type_.reset(new custom_object_type(custom_object_type::merge_prototype(object_)));
		// Made only once the type itself has loaded, so a broken document shows its error and no
		// preview.
		preview_.reset(new gui::animation_widget(128, 128, object_));
		add_widget(preview_, W - 158, 230);
	} catch(const validation_failure_exception &e) {
		std::cerr << "error parsing formula: " << e.msg << "\n";
		// What is wrong in the document, not where the engine found it.
		error_text_ = object_["id"].is_string() ? readable_failure(e.msg) : std::string("The id is missing");
		preview_.reset();
	} catch(const type_error &e) {
		std::cerr << "error executing formula: " << e.message << "\n";
		error_text_ = object_["id"].is_string() ? readable_failure(e.message) : std::string("The id is missing");
		preview_.reset();
	}
}

void custom_object_dialog::add_error_label(int W, int bottom)
{
	std::string shown;
	for(const std::string &problem : problems_) {
		shown += problem + "\n";
	}
	problems_.clear();
	shown += error_text_;
	// A last line break would otherwise show as the two characters that one_line() puts for it.
	if(!shown.empty() && shown.back() == '\n') {
		shown.pop_back();
	}
	shown_error_ = one_line(shown, W);
	error_label_.reset(new gui::label(shown_error_, RED, 14));
	add_widget(error_label_, 30, bottom - error_label_->height() - 35);
}

// The text waits for the next add_error_label(). Within init() that comes in the same pass; a
// handler has to rebuild as well and uses refuse().
void custom_object_dialog::add_problem(const std::string &text)
{
	std::cerr << text << "\n";
	problems_.push_back(text);
}

// Besides showing the message, the rebuild sets the widgets back to the stored state, so the
// template list shows selected_template_ again after a failed choice. Calling it from within
// init() would start init() over inside itself; add_problem() is the one to use there.
void custom_object_dialog::refuse(const std::string &text)
{
	add_problem(text);
	init();
}

void custom_object_dialog::change_template(int index, const std::string &name)
{
	if(index == 0) {
		selected_template_ = 0;
		template_name_.clear();
		template_path_.clear();
		object_ = empty_map();
		init();
		return;
	}
	// A template that cannot be used leaves the choice and the document as
	// they were.
	const std::map<std::string, std::string> &paths = template_paths();
	const auto found = module::find(paths, name);
	if(found == paths.end()) {
		refuse("OBJECT TEMPLATE FILE NOT FOUND: " + name);
		return;
	}
	// Read into a local first, so that each return below leaves object_ untouched.
	variant doc;
	try {
		const assert_recover_scope recover;
		doc = json::parse_from_resolved_file(found->second);
	} catch(const json::parse_error &e) {
		refuse("OBJECT TEMPLATE NOT READ: " + e.error_message());
		return;
	} catch(const validation_failure_exception &e) {
		refuse("OBJECT TEMPLATE NOT READ: " + readable_failure(e.msg));
		return;
	}
	if(!doc.is_map()) {
		refuse("OBJECT TEMPLATE READ FROM FILE IS NOT MAP: " + found->second);
		return;
	}
	selected_template_ = index;
	template_name_ = id_of_file_key(name);
	template_path_ = found->second;
	object_ = doc;
	init();
}

// Runs on each change of the text and does not rebuild, as that would replace the box being typed
// in. The value is stored as text, also when it looks like a number.
void custom_object_dialog::change_text_attribute(const gui::text_editor_widget_ptr &editor, const std::string &key)
{
	object_.add_attr(variant(key), variant(editor->text()));
}

void custom_object_dialog::id_focus_changed(bool focus)
{
	// The press that took the focus away goes on to a widget of this
	// rebuild (a button, a slider): its release must find it still there.
	if(!focus) {
		rebuild_pending_ = true;
	}
}

void custom_object_dialog::handle_process()
{
	editor_panels::custom_object_dialog::handle_process();
	if(rebuild_pending_ && input::held_mouse_buttons() == 0) {
		rebuild_pending_ = false;
		init();
	}
}

void custom_object_dialog::run_modal(gui::dialog &d)
{
	d.set_background_frame("empty_window");
	d.set_draw_background_fn(gui_services::draw_last_scene_if_filled);
	d.show_modal();
}

void custom_object_dialog::edit_animations()
{
	const boost::intrusive_ptr<animation_creator_dialog> d(
	    new animation_creator_dialog(0, 0, preferences::virtual_screen_width(), preferences::virtual_screen_height(),
	                                 object_.has_key("animation") ? object_["animation"] : variant()));
	run_modal(*d);
	if(!d->cancelled()) {
		std::vector<variant> animations = d->get_animations();
		object_.add_attr(variant("animation"), variant(&animations));
	}
}

void custom_object_dialog::show_item_edit_dialog(const std::string &title, const std::string &key, bool formula)
{
	const item_edit_dialog_ptr d(new item_edit_dialog(0, 0, preferences::virtual_screen_width(),
	                                                  preferences::virtual_screen_height(), title,
	                                                  object_.has_key(key) ? object_[key] : variant()));
	d->set_formula_mode(formula);
	run_modal(*d);
	if(!d->cancelled()) {
		object_.add_attr(variant(key), d->get_tree());
	}
}

void custom_object_dialog::create_object()
{
	const variant &id = object_["id"];
	if(!id.is_string()) {
		refuse(object_.has_key("id") ? "The id must be a text: " + id.write_json(false)
		                             : std::string("The id is missing"));
		return;
	}
	if(!module::is_valid_module_id(id.as_string())) {
		refuse("The id takes letters, digits, '_' and '-' only: \"" + id.as_string() + "\"");
		return;
	}
	const std::string path = object_dir_ + id.as_string() + ".cfg";
	// Never a file the type loader refuses: a type file that does not load
	// breaks every level placing the type. An existing file stays as it is.
	const std::string text = object_.write_json(true);
	// Tests the very text that is written further down, not object_, so a value that does not
	// survive being written as JSON is noticed too.
	const std::string failure = type_load_failure(text);
	if(!failure.empty()) {
		refuse("The type does not load, nothing is written: " + failure);
		return;
	}
	if(sys::file_exists(path)) {
		std::cerr << "OBJECT TYPE FILE EXISTS: " << path << "\n";
		// Any answer but the first, 0, leaves the dialog open with the document kept; close() is
		// reached only after a successful write.
		if(asker()("The file " + path + " exists. Replace it?", {"Replace", "Cancel"}) != 0) {
			return;
		}
	}
	if(!sys::write_file(path, text)) {
		refuse("The file " + path + " could not be written");
		return;
	}
	close();
}

void custom_object_dialog::set_object_path()
{
	const int vw = preferences::virtual_screen_width(), vh = preferences::virtual_screen_height();
	const boost::intrusive_ptr<gui::file_chooser_dialog> d(new gui::file_chooser_dialog(
	    int(vw * 0.2), int(vh * 0.2), int(vw * 0.6), int(vh * 0.6), {}, true, object_dir_));
	d->use_relative_paths(true, "");
	run_modal(*d);
	if(!d->cancelled()) {
		// The id is appended directly to object_dir_, so it has to end in a slash, as the starting
		// value does.
		object_dir_ = d->get_file_name() + "/";
	}
	init();
}

// Gives the rows for one key, none when it has no editor here. Numbers get a box with a slider,
// "prototype" one button per id, over as many rows as they need. Values of the wrong kind are
// reported through add_problem() and left in object_.
std::vector<gui::widget_ptr> custom_object_dialog::get_widget_for_attribute(const std::string &key)
{
	std::vector<gui::widget_ptr> result;
	if(key == "hitpoints" || key == "mass" || key == "friction" || key == "traction" || key == "traction_in_air") {
		const gui::text_editor_widget_ptr box(new gui::text_editor_widget(100, 28));
		box->set_font_size(14);
		// Numbers, booleans and null read as integers; anything else is
		// shown as a fault and as 0.
		int value = 0;
		const variant &v = object_[key];
		if(v.is_numeric() || v.is_bool() || v.is_null()) {
			value = v.as_int();
		} else {
			add_problem(key + " is not a number: " + v.write_json(false));
		}
		// Set before the change handler is attached, so merely showing a value does not store it:
		// a text shown as 0 stays in the document until the box or the slider is used.
		box->set_text(std::to_string(value));
		slider_base_values_[key] = value;
		// The handlers hold their widgets by plain pointers: the widgets own
		// the handlers.
		gui::text_editor_widget *const b = box.get();
		const gui::slider_ptr slider(new gui::slider(
		    200, [this, b, key](double p) { on_attribute_slider_move(gui::text_editor_widget_ptr(b), key, p); }, 0.5));
		slider->set_position(0.5);
		gui::slider *const s = slider.get();
		slider->set_drag_end([this, b, key, s](double p) {
			on_attribute_slider_drag_end(gui::text_editor_widget_ptr(b), key, gui::slider_ptr(s), p);
		});
		box->set_on_change_handler(
		    [this, b, key, s] { on_attribute_text_change(gui::text_editor_widget_ptr(b), key, gui::slider_ptr(s)); });
		box->set_on_enter_handler([] {});
		const gui::widget_ptr label = white_label(key + ": ", 14);
		label->set_dim(200, label->height());
		box->set_dim(100, box->height());
		slider->set_dim(200, slider->height());
		const gui::grid_ptr row(new gui::grid(3));
		row->set_col_width(0, 200).set_col_width(1, 100).set_col_width(2, 200);
		row->add_col(label).add_col(box).add_col(slider);
		result.push_back(row);
		return result;
	}
	if(key != "prototype") {
		std::cerr << "Unhandled attribute " << key << "\n";
		return result;
	}

	std::vector<std::string> chosen;
	const variant &protos = object_["prototype"];
	const std::vector<variant> elements = protos.is_list() ? protos.as_list() : std::vector<variant>();
	if(protos.is_list() &&
	   std::all_of(elements.begin(), elements.end(), [](const variant &p) { return p.is_string(); })) {
		// Converted only after each element is known to be a text; a mixed list is reported as a
		// whole and gets no buttons.
		chosen = protos.as_list_string();
	} else if(!protos.is_null()) {
		add_problem("prototype is not a list of ids: " + protos.write_json(false));
	}
	std::vector<gui::widget_ptr> buttons;
	int min_width = INT_MAX;
	for(const std::string &p : chosen) {
		buttons.push_back(text_button(p, 14, [this, p] { remove_prototype(p); }));
		min_width = std::min(min_width, buttons.back()->width());
	}
	const int W = width();
	// An upper bound for one row: as many of the narrowest button as fit, plus the label and
	// "Add...". W = 800 and a narrowest of 70 give 10 + 2 = 12. With no prototypes min_width is
	// INT_MAX, the quotient is 0, and two columns remain.
	const int columns = (W - 100) / std::max(1, min_width) + 2;
	gui::grid_ptr row(new gui::grid(columns));
	const gui::widget_ptr label = white_label(key + ": ", 14);
	const gui::widget_ptr add = text_button("Add...", 14, [this] { show_add_prototype_menu(); });
	row->add_col(label).add_col(add);
	int x = label->width() + add->width(), c = 2;
	for(const gui::widget_ptr &b : buttons) {
		// Breaks before the button that would reach W - 100. For W = 800, 150 used and buttons 200
		// wide, the sums are 350, 550 and 750, so the third starts a new row. The test c > 0 keeps
		// a button wider than the row from leaving an empty row behind it.
		if(c > 0 && (c == columns || x + b->width() >= W - 100)) {
			if(c < columns) {
				row->finish_row();
			}
			result.push_back(row);
			row.reset(new gui::grid(columns));
			x = 0;
			c = 0;
		}
		row->add_col(b);
		x += b->width();
		++c;
	}
	if(c < columns) {
		row->finish_row();
	}
	result.push_back(row);
	return result;
}

void custom_object_dialog::on_attribute_text_change(const gui::text_editor_widget_ptr &box, const std::string &key,
                                                    const gui::slider_ptr &slider)
{
	// During a drag the slider writes the box; taking that text as typed would move the base under
	// the drag.
	if(dragging_slider_) {
		return;
	}
	const int value = leading_int(box->text());
	slider_base_values_[key] = value;
	slider->set_position(0.5);
	object_.add_attr(variant(key), variant(value));
}

void custom_object_dialog::on_attribute_slider_move(const gui::text_editor_widget_ptr &box, const std::string &key,
                                                    double position)
{
	dragging_slider_ = true;
	// Reckoned from the base each time, so moves do not add up: with base 100, distances of 5 and
	// then 8 give 105 and then 108.
	const int value = slider_transform(float(position)) + slider_base_values_[key];
	box->set_text(std::to_string(value), false);
	object_.add_attr(variant(key), variant(value));
}

void custom_object_dialog::on_attribute_slider_drag_end(const gui::text_editor_widget_ptr &, const std::string &key,
                                                        const gui::slider_ptr &slider, double position)
{
	// The drag's distance goes into the base once, at its end: 100 and a last 8 make 108, where
	// the next drag starts.
	slider_base_values_[key] += slider_transform(float(position));
	slider->set_position(0.5);
	dragging_slider_ = false;
}

void custom_object_dialog::show_add_prototype_menu()
{
	std::vector<std::string> candidates;
	if(object_["prototype"].is_list()) {
		std::vector<std::string> chosen;
		for(const variant &p : object_["prototype"].as_list()) {
			if(p.is_string()) {
				chosen.push_back(p.as_string());
			}
		}
		// The other input, prototypes_, is sorted in the constructor. What remains is the
		// prototypes not chosen yet.
		std::sort(chosen.begin(), chosen.end());
		std::set_difference(prototypes_.begin(), prototypes_.end(), chosen.begin(), chosen.end(),
		                    std::back_inserter(candidates));
	} else {
		candidates = prototypes_;
	}
	int mx = 0, my = 0;
	mouse_position(&mx, &my);
	const gui::grid_ptr menu = make_choice_list(candidates, 10, true);
	menu->set_max_height(height() - my);
	// The handler keeps its own copy of the candidates, as it runs after this function has ended.
	// A row of -1 becomes a huge unsigned number, which the bound in add_prototype() turns away.
	menu->register_selection_callback(
	    [this, candidates](int row) { add_prototype(candidates, static_cast<unsigned int>(row)); });
	show_context_menu(*this, context_menu_, menu);
}

void custom_object_dialog::add_prototype(const std::vector<std::string> &choices, unsigned int index)
{
	close_context_menu(*this, context_menu_);
	if(index >= choices.size()) {
		return;
	}
	// A prototype that is not a list is not carried over; the new id then starts a list of its
	// own.
	std::vector<variant> list;
	if(object_["prototype"].is_list()) {
		list = object_["prototype"].as_list();
	}
	list.emplace_back(choices[index]);
	object_.add_attr(variant("prototype"), variant(&list));
	init();
}

void custom_object_dialog::remove_prototype(const std::string &name)
{
	if(object_["prototype"].is_list()) {
		std::vector<variant> list = object_["prototype"].as_list();
		// Takes out each entry equal to the name, so an id listed twice goes with one press.
		list.erase(std::remove(list.begin(), list.end(), variant(name)), list.end());
		object_.add_attr(variant("prototype"), variant(&list));
	}
	init();
}

bool custom_object_dialog::handle_event(const SDL_Event &event, bool claimed)
{
	// An unclaimed Return goes to the widgets, where the id box rebuilds on it, and then counts as
	// handled whatever they answer, so the base dialog does not act on it.
	if(!claimed && event.type == SDL_KEYDOWN &&
	   (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)) {
		handle_event_children(event, claimed);
		return true;
	}
	return editor_panels::custom_object_dialog::handle_event(event, claimed);
}
} // namespace editor_dialogs
