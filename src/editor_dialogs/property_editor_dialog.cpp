/*
 * Edits the properties of the selected objects: init() builds the controls for the first of
 * entities_, and their handlers turn a change into redo and undo actions. Objects are matched by
 * label in the editor's levels, so a change reaches their counterparts in several levels and not
 * just the selected ones. The actions go through record() to the editor as one command. Handlers
 * whose controls must show a new value call init() afterwards, which drops the old widgets; text
 * edits do not, so the box being typed in stays.
 */
#include "editor_dialogs/property_editor_dialog.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "editor_dialogs/choose_level_dialog.hpp"
#include "editor_dialogs/context_menu.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/checkbox.hpp"
#include "gui/grid.hpp"
#include "gui/image_widget.hpp"
#include "input/controls.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "object_functions/object_function_table.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/editor_variable_info.hpp"
#include "objects/frame.hpp"
#include "objects/object_events.hpp"
#include "values/difficulty.hpp"
#include "values/formula_fwd.hpp"

namespace editor_dialogs
{
namespace
{
const SDL_Color WHITE{255, 255, 255, 255};

gui::widget_ptr text_label(const std::string &text, int size = 14)
{
	return gui::widget_ptr(new gui::label(text, WHITE, size));
}

// Falls back to the number when the value has no name, so an unnamed 7 gives " 7". The leading
// space keeps the text off the button beside it.
std::string difficulty_text(int value)
{
	std::string text = difficulty_to_string(value);
	if(text.empty()) {
		text = std::to_string(value);
	}
	return " " + text;
}

// A decimal's text: up to six fraction digits, at least one.
std::string decimal_text(decimal d)
{
	std::ostringstream s;
	s << d;
	return s.str();
}

// The handlers' compile context, built on the first handler edit and kept
// for the rest of the run.
const custom_object_callable &handler_definition()
{
	static const custom_object_callable *const def = new custom_object_callable(false);
	return *def;
}

// The object's type name, its value "type".
std::string type_of(const entity_ptr &e)
{
	const variant type = e->get_value("type");
	return type.is_string() ? type.as_string() : std::string();
}

// The labels of a level's objects read from its document, without building
// the level or running any of its scripts.
std::vector<std::string> document_labels(const std::string &level_name)
{
	std::vector<std::string> labels;
	const variant doc = load_level_document(level_name);
	const variant chars = doc.is_map() ? doc["character"] : variant();
	if(chars.is_list()) {
		for(const variant &c : chars.as_list()) {
			if(c.is_map() && c["label"].is_string()) {
				labels.push_back(c["label"].as_string());
			}
		}
	}
	// std::unique drops only neighbouring duplicates, so the sort has to come first.
	std::sort(labels.begin(), labels.end());
	labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
	return labels;
}

// The actions moving an object of a level to a group (-1 for none) and back.
void regroup(const level_ptr &lvl, const entity_ptr &e, int group, editor::action_list &redo, editor::action_list &undo)
{
	// Read now, before the redo action runs, because afterwards the object would report the new
	// group.
	const int old = e->group();
	redo.push_back([lvl, e, group] { lvl->set_character_group(e, group); });
	undo.push_back([lvl, e, old] { lvl->set_character_group(e, old); });
}

// Keeps labels that start with an underscore, such as "_a1", and empty ones out of the label menu.
bool hidden_label(const std::string &label)
{
	return label.empty() || label[0] == '_';
}

// Where a value stands between the variable's bounds, 0 to 1.
float slider_position(decimal v, const editor_variable_info &info)
{
	// For bounds 0 and 10, a value of 2.5 gives 0.25, while 12 gives 1.2 and is cut to 1.
	const float p = float(((v - info.min_value()) / (info.max_value() - info.min_value())).as_float());
	return std::min(1.0f, std::max(0.0f, p));
}
} // namespace

// Sits against the right edge of the screen: on a screen 1024 wide the panel starts at x = 804. It
// starts with no objects, so init() leaves it empty until a selection is set.
property_editor_dialog::property_editor_dialog(editor &e)
    : editor_panels::property_panel(graphics::screen_width() - 220, 160, 220, 440), editor_(e)
{
	set_clear_bg_amount(255);
	init();
}

property_editor_dialog::~property_editor_dialog() = default;

// A null pointer empties the panel; init() then stops before it builds any control.
void property_editor_dialog::set_entity(const entity_ptr &e)
{
	entities_.clear();
	if(e) {
		entities_.push_back(e);
	}
	init();
}

void property_editor_dialog::set_entity_group(const std::vector<entity_ptr> &group)
{
	entities_ = group;
	init();
}

// Finds the counterpart of the first selected object in the front level of the list, by label, and
// falls back to the selected object itself when there is no such level or label. Values and
// variable infos are read from the result. The selection must not be empty.
entity_ptr property_editor_dialog::get_static_entity() const
{
	ASSERT_MSG(!entities_.empty(), "the property panel shows no object");
	const std::vector<level_ptr> &levels = editor_.get_level_list();
	if(!levels.empty() && levels.front()) {
		if(const entity_ptr e = levels.front()->get_entity_by_label(entities_.front()->label())) {
			return e;
		}
	}
	return entities_.front();
}

// Returns null for an empty selection, an object without editor info or an unknown name, so the
// handlers test the result before they use it.
const editor_variable_info *property_editor_dialog::var_info(const std::string &name) const
{
	if(entities_.empty()) {
		return nullptr;
	}
	const const_editor_entity_info_ptr info = get_static_entity()->editor_info();
	return info ? info->get_var_info(name) : nullptr;
}

// Calls f once for each pairing of a level with a selected object whose label that level knows.
// Levels without such an object are passed over, so f can run fewer times than there are levels,
// or not at all.
template <typename F> void property_editor_dialog::for_each_match(F f)
{
	for(const level_ptr &lvl : editor_.get_level_list()) {
		if(!lvl) {
			continue;
		}
		for(const entity_ptr &selected : entities_) {
			if(const entity_ptr e = lvl->get_entity_by_label(selected->label())) {
				f(lvl, e);
			}
		}
	}
}

// An empty pointer means that this build of the panel has no numeric control of that name.
property_editor_dialog::numeric_pair property_editor_dialog::numeric_editor(const std::string &name) const
{
	const auto found = numerics_.find(name);
	return found == numerics_.end() ? numeric_pair() : found->second;
}

// Rebuilds the whole panel from entities_. What appears depends on the first object: the preview
// and description come first, and the handler and variable editors only if it is a custom_object
// with editor info. It must run again after a change that the existing controls would not show by
// themselves.
void property_editor_dialog::init()
{
	// Raised first, so that the controls made below record their edits under a new number.
	++builds_;
	clear();
	// Dropping the pairs makes the weak pointers in the old handlers fail to lock, so a late call
	// from an old box or slider does nothing.
	numerics_.clear();
	// clear() has let go of the widgets, so the bare pointer to the label box has to go as well.
	label_box_ = nullptr;
	if(entities_.empty()) {
		return;
	}
	set_padding(5);
	const entity_ptr first = entities_.front();
	const entity_ptr shown = get_static_entity();
	const custom_object *obj = dynamic_cast<const custom_object *>(first.get());
	add_preview(*shown, obj);
	add_widget(text_label(first->debug_description()));
	if(!first->label().empty()) {
		add_label_box(first->label());
	}
	const size_t types = add_type_counts();
	if(entities_.size() > 1) {
		add_widget(gui::widget_ptr(new gui::button("Group Objects", [this] { editor_.group_selection(); })));
	}

	const const_editor_entity_info_ptr info = first->editor_info();
	// A mixed selection gets no group buttons, and a negative group number means that the object
	// is in no group.
	if(info && types == 1 && first->group() >= 0) {
		add_group_buttons(first);
	}
	if(!obj || !info) {
		// Nothing of the type to edit beyond what is shown.
		return;
	}
	for(const std::string &event : info->events()) {
		add_event_handler_editor(*first, event);
	}
	for(const editor_variable_info &var : info->vars()) {
		add_variable_editor(var, shown);
	}
}

// Puts the object's current frame on the left at the frame's own scale. On the right, a
// custom_object gets two rows of "-", "+" and the present difficulty bound.
void property_editor_dialog::add_preview(const entity &shown, const custom_object *obj)
{
	const gui::grid_ptr preview(new gui::grid(2));
	const frame &f = shown.current_frame();
	const boost::intrusive_ptr<gui::image_widget> image(new gui::image_widget(f.img()));
	image->set_dim(f.area().w() * f.scale(), f.area().h() * f.scale());
	image->set_area(f.area());
	preview->add_col(image);

	if(obj) {
		const gui::grid_ptr difficulty(new gui::grid(3));
		const auto add_bound = [&](const char *what, int value, boost::function<void(int)> change) {
			const char *names[] = {"Decrease ", "Increase "};
			for(int i = 0; i != 2; ++i) {
				// The handler outlives this function, so it copies change and i instead of
				// referring to them.
				const gui::button_ptr b(
				    new gui::button(text_label(i == 0 ? "-" : "+"), [change, i] { change(i == 0 ? -1 : 1); }));
				b->set_tooltip(std::string(names[i]) + what + " difficulty", 18);
				b->set_dim(b->width() - 10, b->height() - 4);
				difficulty->add_col(b);
			}
			difficulty->add_col(text_label(difficulty_text(value)));
		};
		add_bound("minimum", obj->min_difficulty(), [this](int d) { change_min_difficulty(d); });
		add_bound("maximum", obj->max_difficulty(), [this](int d) { change_max_difficulty(d); });
		preview->add_col(difficulty);
	} else {
		// An empty cell completes the two-column row when there is no difficulty range to show.
		preview->add_col();
	}
	add_widget(preview, 10, 10);
}

// Typing renames the objects at once through change_label(), while Enter, Tab and loss of focus
// settle the result through leave_label(). label_before_typing_ holds the label to return to if
// the typed one cannot be taken.
void property_editor_dialog::add_label_box(const std::string &label)
{
	const gui::grid_ptr row(new gui::grid(2));
	row->set_hpad(5);
	row->add_col(gui::widget_ptr(new gui::label("Label: ", 14)));
	const gui::text_editor_widget_ptr editor(new gui::text_editor_widget(120));
	// Set before the change handler is attached, so filling the box cannot count as an edit.
	editor->set_text(label);
	gui::text_editor_widget *raw = editor.get();
	editor->set_on_change_handler([this, raw] { change_label(raw); });
	editor->set_on_enter_handler([this, raw] { leave_label(raw); });
	editor->set_on_tab_handler([this, raw] { leave_label(raw); });
	editor->set_on_change_focus_handler([this, raw](bool focus) {
		if(!focus) {
			leave_label(raw);
		}
	});
	label_box_ = raw;
	label_before_typing_ = label;
	row->add_col(editor);
	add_widget(row);
}

// Counts the selected objects by type and lists the counts, ordered by type name, when there is
// more than one type. The result is the number of different types, which init() uses to decide on
// the group buttons.
size_t property_editor_dialog::add_type_counts()
{
	std::map<std::string, int> types;
	for(const entity_ptr &e : entities_) {
		++types[type_of(e)];
	}
	if(types.size() > 1) {
		const gui::grid_ptr counts(new gui::grid(3));
		counts->set_hpad(5);
		for(const auto &type : types) {
			// A name of 30 characters is shown as its first 21 and three dots, 24 in all. The
			// button below keeps the full name, because deselecting compares whole names.
			const std::string shown_name = type.first.size() > 24 ? type.first.substr(0, 21) + "..." : type.first;
			counts->add_col(gui::widget_ptr(new gui::label(std::to_string(type.second), 10)));
			counts->add_col(gui::widget_ptr(new gui::label(shown_name, 10)));
			const std::string name = type.first;
			counts->add_col(gui::widget_ptr(new gui::button("Deselect", [this, name] { deselect_object_type(name); })));
		}
		add_widget(counts);
	}
	return types.size();
}

void property_editor_dialog::add_group_buttons(const entity_ptr &first)
{
	const gui::grid_ptr group(new gui::grid(1));
	group->add_col(
	    gui::widget_ptr(new gui::button("Remove from Group", [this, first] { remove_object_from_group(first); })));
	const int g = first->group();
	group->add_col(gui::widget_ptr(new gui::button("Breakup Group", [this, g] { breakup_group(g); })));
	add_widget(group);
}

// The caption doubles as the error display: change_event_handler() rewrites it after each attempt.
// The box starts with the source of the first object's handler, or with no text if it has none.
void property_editor_dialog::add_event_handler_editor(const entity &first, const std::string &event)
{
	const boost::intrusive_ptr<gui::label> label(new gui::label(event + " event handler", WHITE, 14));
	add_widget(label);
	const gui::text_editor_widget_ptr editor(new gui::text_editor_widget(220, 90));
	const game_logic::const_formula_ptr handler = first.get_event_handler(object_event_id_from_name(event));
	editor->set_text(handler ? handler->str() : std::string());
	// The box holds its handler, so the handler holds the box by address.
	gui::label *raw = label.get();
	gui::text_editor_widget *const box = editor.get();
	// The address is turned back into an owning pointer for the length of the call; this works
	// because the reference count lives in the widget itself.
	editor->set_on_change_handler(
	    [this, event, raw, box] { change_event_handler(event, raw, gui::text_editor_widget_ptr(box)); });
	add_widget(editor);
}

void property_editor_dialog::add_variable_editor(const editor_variable_info &var, const entity_ptr &shown)
{
	const std::string &name = var.name();
	const variant value = shown->get_value(name);
	const auto value_line = [&](const std::string &text) { add_widget(text_label(name + ": " + text)); };
	// What the object's variable storage holds, which can differ from what get_value() reports.
	// The lines above the level, label and points buttons show this one; it is null for an object
	// without storage.
	const variant stored = shown->vars() ? shown->vars()->get_value(name) : variant();
	switch(var.type()) {
	// Position variables get no control in the panel.
	case editor_variable_info::VAR_X:
	case editor_variable_info::VAR_Y:
		break;
	case editor_variable_info::VAR_TEXT: {
		const gui::grid_ptr row(new gui::grid(2));
		const gui::widget_ptr caption = text_label(name + ":");
		row->add_col(caption);
		// The box takes what the caption leaves of 200: a caption 60 wide leaves 140, and one
		// wider than 199 still leaves a width of 1.
		const gui::text_editor_widget_ptr editor(new gui::text_editor_widget(std::max(1, 200 - caption->width())));
		editor->set_text(value.is_string() ? value.as_string() : std::string());
		gui::text_editor_widget *const box = editor.get();
		editor->set_on_change_handler(
		    [this, name, box] { change_text_property(name, gui::text_editor_widget_ptr(box)); });
		row->add_col(editor);
		add_widget(row);
		break;
	}
	case editor_variable_info::VAR_ENUM: {
		const gui::grid_ptr row(new gui::grid(2));
		row->add_col(text_label(name + ":"));
		const std::vector<std::string> &values = var.enum_values();
		// A value outside the list is shown as the first choice, but nothing is written to the
		// object until the user picks one.
		std::string current = values.empty() ? std::string() : values.front();
		if(value.is_string() && std::find(values.begin(), values.end(), value.as_string()) != values.end()) {
			current = value.as_string();
		}
		row->add_col(
		    gui::widget_ptr(new gui::button(text_label(current), [this, name] { change_enum_property(name); })));
		add_widget(row);
		break;
	}
	case editor_variable_info::VAR_BOOLEAN:
		// The checkbox's own state is ignored; toggle_property() reads the object's value and
		// inverts that.
		add_widget(
		    gui::widget_ptr(new gui::checkbox(name, value.as_bool(), [this, name](bool) { toggle_property(name); })));
		break;
	case editor_variable_info::VAR_LEVEL:
		value_line(stored.to_debug_string());
		add_widget(gui::widget_ptr(new gui::button(
		    text_label(value.is_string() && !value.as_string().empty() ? value.as_string() : "(set level)"),
		    [this, name] { change_level_property(name); })));
		break;
	case editor_variable_info::VAR_LABEL:
		value_line(stored.to_debug_string());
		add_widget(gui::widget_ptr(new gui::button(
		    text_label(value.is_string() && !value.as_string().empty() ? value.as_string() : "(set label)"),
		    [this, name] { change_label_property(name); })));
		break;
	case editor_variable_info::VAR_POINTS:
		value_line(stored.is_list() ? std::to_string(stored.num_elements()) + " points" : "null");
		// One button both starts and ends the adding of points, and its caption tells which of the
		// two the next press does.
		add_widget(gui::widget_ptr(new gui::button(editor_.adding_points() == name ? "Done Adding" : "Add Points",
		                                           [this, name] { change_points_property(name); })));
		break;
	case editor_variable_info::VAR_NUMBER:
		add_numeric_editor(var, shown);
		break;
	}
}

// Builds a text box and a slider for one number and ties them together as a pair in numerics_, so
// that a change in either can update the other. A value that is neither an integer nor a decimal
// is shown as "0".
void property_editor_dialog::add_numeric_editor(const editor_variable_info &var, const entity_ptr &shown)
{
	const std::string &name = var.name();
	const variant value = shown->get_value(name);
	std::string text = "0";
	decimal v;
	if(value.is_int()) {
		text = std::to_string(value.as_int());
		v = decimal::from_int(value.as_int());
	} else if(value.is_decimal()) {
		text = decimal_text(value.as_decimal());
		v = value.as_decimal();
	}

	const gui::grid_ptr row(new gui::grid(2));
	row->add_col(text_label(name + ":"));
	const gui::text_editor_widget_ptr editor(new gui::text_editor_widget(80));
	editor->set_text(text);
	row->add_col(editor);
	add_widget(row);

	const float position = slider_position(v, var);
	// Valid only once add_widget() has placed the row, since the position is read back from it. If
	// below is 100 and the taller range label is 12 high, the labels go to 106 and the slider to
	// 106 + 12 + 2 = 120.
	const int below = row->y() + row->height();
	// The panel holds the pair; the box and the slider, which the pair holds,
	// see it only while the panel does.
	const numeric_pair pair = std::make_shared<numeric_pair::element_type>();
	// Strong pointers in the handlers would close a ring from pair to widget to handler and back
	// to the pair, and none of them would be freed.
	const std::weak_ptr<numeric_pair::element_type> held = pair;
	const gui::slider_ptr slider(new gui::slider(
	    160,
	    [this, name, held](double p) {
		    if(const numeric_pair pair = held.lock()) {
			    change_numeric_property_slider(name, pair, p);
		    }
	    },
	    position));
	// The range labels stand over the slider's two ends, clear of its end
	// caps, which would cover them; the slider comes last, so the next
	// variable starts below it.
	const gui::widget_ptr low(new gui::label(std::to_string(int(var.min_value().value() / 1000000)), 10));
	// The division is between integers, so a bound of 12.75 is labelled 12.
	const gui::widget_ptr high(new gui::label(std::to_string(int(var.max_value().value() / 1000000)), 10));
	add_widget(low, row->x(), below + 6);
	add_widget(high, row->x() + slider->width() - high->width(), below + 6);
	add_widget(slider, row->x(), below + 6 + std::max(low->height(), high->height()) + 2);
	pair->first = editor;
	pair->second = slider;
	numerics_[name] = pair;
	// Attached last, when the box has its text and the pair has both members.
	editor->set_on_change_handler([this, name, held] {
		if(const numeric_pair pair = held.lock()) {
			change_numeric_property(name, pair);
		}
	});
}

// Hands the gathered actions to the editor as one undoable command; with nothing to do there is no
// command. In the seventh build, a change of the value "speed" is named "7:var:speed".
void property_editor_dialog::record(const std::string &field, const action_list &redo, const action_list &undo)
{
	if(redo.empty()) {
		return;
	}
	// Named by this build of the panel: a control of another build, or
	// another object's, never continues an edit.
	editor_.execute_panel_command(
	    std::to_string(builds_) + ":" + field, [redo] { editor::execute_functions(redo); },
	    [undo] { editor::execute_functions(undo); });
}

// Writes one value to the matching objects in all the listed levels. The old value is read per
// object, so an undo gives back differing values where the objects differed. The actions capture
// the editor and not the panel, so they do not depend on the panel still being there.
void property_editor_dialog::mutate_value(const std::string &key, variant value)
{
	editor *const ed = &editor_;
	editor::action_list redo, undo;
	for_each_match([&](const level_ptr &lvl, const entity_ptr &e) {
		const variant old = e->get_value(key);
		redo.push_back([ed, lvl, e, key, value] { ed->mutate_object_value(lvl, e, key, value); });
		undo.push_back([ed, lvl, e, key, old] { ed->mutate_object_value(lvl, e, key, old); });
	});
	record("var:" + key, redo, undo);
}

void property_editor_dialog::change_numeric_property(const std::string &name, const numeric_pair &pair)
{
	const editor_variable_info *info = var_info(name);
	// While the slider handler fills the box, this returns early; otherwise the same move would be
	// written twice.
	if(!info || writing_from_slider_) {
		return;
	}
	const std::string text = pair->first->text();
	variant value;
	decimal d;
	if(info->is_decimal()) {
		d = decimal::from_string(text);
		value = variant(d);
	} else {
		// Parsing stops at the first character that is no digit: "12abc" gives 12, and text
		// without a leading number gives 0.
		const long n = std::strtol(text.c_str(), nullptr, 10);
		value = variant(int(n));
		d = decimal::from_int(int(n));
	}
	// The slider is clamped to the bounds, but the value written below is not: with bounds 0 and
	// 10, typing 12 puts the slider at its end and stores 12.
	pair->second->set_position(slider_position(d, *info));
	mutate_value(name, value);
}

// Turns a position from 0 to 1 into a value, then updates the box, the slider and the objects in
// that order. Values are cut towards zero: for an integer between -3 and 3, position 0.25 gives
// -1.5 and so -1.
void property_editor_dialog::change_numeric_property_slider(const std::string &name, const numeric_pair &pair,
                                                            double position)
{
	const editor_variable_info *info = var_info(name);
	if(!info) {
		return;
	}
	// In double, so that 0.33 of 0..10 is 3.3 and not 3.2999.
	const double min = info->min_value().value() / 1000000.0, max = info->max_value().value() / 1000000.0;
	const double v = position * (max - min) + min;
	const variant value = info->is_decimal() ? variant(decimal::from_raw_value(int64_t(std::trunc(v * 1000000.0))))
	                                         : variant(int(std::trunc(v)));
	// The text follows without writing again: one move, one write.
	writing_from_slider_ = true;
	pair->first->set_text(value.write_json(true));
	writing_from_slider_ = false;
	// The slider moves to the value really stored, so an integer slider snaps: in the example
	// above, -1 puts it at 2/6, about 0.33.
	pair->second->set_position(slider_position(value.as_decimal(), *info));
	mutate_value(name, value);
}

void property_editor_dialog::change_text_property(const std::string &name, const gui::text_editor_widget_ptr &editor)
{
	mutate_value(name, variant(editor->text()));
}

// Runs while the user types. A refused text is left in the box, since the next key may make it
// acceptable; leave_label() deals with it otherwise.
void property_editor_dialog::change_label(gui::text_editor_widget *editor)
{
	rename_selection(editor->text());
}

// Gives the selected objects a new label in the listed levels and tells whether the first one now
// carries it. The panel is not rebuilt, because that would replace the box being typed in and
// change the build number in the command's name.
bool property_editor_dialog::rename_selection(const std::string &text)
{
	if(text.empty() || entities_.empty()) {
		return false;
	}
	// The old labels first, so that every level renames the same objects.
	std::set<std::string> old_labels;
	for(const entity_ptr &e : entities_) {
		old_labels.insert(e->label());
	}
	if(old_labels.count(text)) {
		// Nothing is renamed when a selected object has this label already; that is a success only
		// if it is their sole label.
		return old_labels.size() == 1;
	}
	// A label another object carries waits until the text is unique.
	for(const level_ptr &lvl : editor_.get_level_list()) {
		if(lvl && lvl->get_entity_by_label(text)) {
			// From "door" with "door1" taken, typing "1" changes nothing, and typing "0" after it
			// renames the object to "door10".
			return false;
		}
	}
	const auto rename = [](const level_ptr &lvl, const entity_ptr &e, const std::string &label) {
		// The label changes while the object is out of the level, so the level takes it in again
		// under the new label.
		lvl->remove_character(e);
		e->set_label(label);
		lvl->add_character(e);
	};
	editor::action_list redo, undo;
	for(const level_ptr &lvl : editor_.get_level_list()) {
		if(!lvl) {
			continue;
		}
		for(const std::string &old : old_labels) {
			if(const entity_ptr e = lvl->get_entity_by_label(old)) {
				redo.push_back([rename, lvl, e, text] { rename(lvl, e, text); });
				undo.push_back([rename, lvl, e, old] { rename(lvl, e, old); });
			}
		}
	}
	record("label", redo, undo);
	return entities_.front()->label() == text;
}

// Settles the label when the user is done with the box. If "door" was erased down to nothing, the
// object was last renamed to "d"; the empty text differs from that, so it is renamed back to
// "door" and the box follows.
void property_editor_dialog::leave_label(gui::text_editor_widget *editor)
{
	if(entities_.empty()) {
		return;
	}
	if(editor->text() != entities_.front()->label() || !rename_selection(editor->text())) {
		// What was typed is not a label the objects can take (it is empty,
		// or another object carries it): they go back to the one they had.
		rename_selection(label_before_typing_);
	}
	// The settled label becomes the one that the next round of typing falls back to.
	label_before_typing_ = entities_.front()->label();
	if(editor->text() != label_before_typing_) {
		editor->set_text(label_before_typing_);
	}
}

// Ctrl+S settles a half-typed label before the key is passed on. The key is not claimed for that,
// so whatever else handles it still gets it, after the label is final.
bool property_editor_dialog::handle_event(const SDL_Event &event, bool claimed)
{
	if(!claimed && label_box_ && event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_s &&
	   (event.key.keysym.mod & (KMOD_LCTRL | KMOD_RCTRL))) {
		leave_label(label_box_);
	}
	return gui::dialog::handle_event(event, claimed);
}

// Compiles the box's text once and installs the one resulting formula in the matching objects. The
// outcome is shown in the caption.
void property_editor_dialog::change_event_handler(const std::string &event, gui::label *label,
                                                  const gui::text_editor_widget_ptr &editor)
{
	std::cerr << "TRYING TO CHANGE EVENT HANDLER...\n";
	try {
		// Only the compile and the install may fail softly.
		const assert_recover_scope recover;
		// Text that does not compile throws here, before any action is gathered, so the objects
		// keep their old handlers and no command is recorded.
		const game_logic::const_formula_ptr handler(new game_logic::formula(
		    variant(editor->text()), get_custom_object_functions_symbol_table(), &handler_definition()));
		const int id = object_event_id_from_name(event);
		editor::action_list redo, undo;
		for(const level_ptr &lvl : editor_.get_level_list()) {
			if(!lvl) {
				continue;
			}
			for(const entity_ptr &selected : entities_) {
				if(const entity_ptr e = lvl->get_entity_by_label(selected->label())) {
					std::cerr << "SET EVENT HANDLER\n";
					const game_logic::const_formula_ptr old = e->get_event_handler(id);
					// Only the object, the event number and the formula are captured, so the
					// action needs neither the panel nor its text box.
					redo.push_back([e, id, handler] { e->set_event_handler(id, handler); });
					undo.push_back([e, id, old] { e->set_event_handler(id, old); });
				} else {
					std::cerr << "NO EVENT HANDLER FOUND\n";
				}
			}
		}
		record("event:" + event, redo, undo);
		std::cerr << "CHANGED EVENT HANDLER OKAY\n";
		label->set_text(event + " event handler");
	} catch(const validation_failure_exception &) {
		label->set_text(event + " event handler (Error)");
	}
}

void property_editor_dialog::change_enum_property(const std::string &name)
{
	const editor_variable_info *info = var_info(name);
	if(!info) {
		return;
	}
	// A copy, which the callback keeps, so a row number still refers to the list the menu was made
	// from.
	const std::vector<std::string> values = info->enum_values();
	const gui::grid_ptr list = make_choice_list(values);
	list->register_selection_callback([this, name, values](int row) { set_enum_property(name, values, row); });
	show_context_menu(*this, context_menu_, list);
}

// Offers the labels of a level as choices. The variable's info() may name another value of the
// object that holds a level name: if info() is "dest" and the object's "dest" is "cave", the
// labels come from the document of "cave". If that gives no other level with a file, those of the
// current level are used.
void property_editor_dialog::change_label_property(const std::string &name)
{
	const controls::control_backup_scope controls_kept;
	const editor_variable_info *info = var_info(name);
	if(!info) {
		return;
	}
	const level &current = editor_.get_level();
	std::vector<std::string> labels;
	std::string other;
	if(!info->info().empty() && info->info() != current.id()) {
		const variant named = get_static_entity()->get_value(info->info());
		if(named.is_string() && !named.as_string().empty() && named.as_string() != current.id()) {
			other = named.as_string();
		}
	}
	const std::vector<std::string> files = list_level_files();
	if(!other.empty() && std::find(files.begin(), files.end(), other) != files.end()) {
		labels = document_labels(other);
	} else {
		current.get_all_labels(labels);
	}
	labels.erase(std::remove_if(labels.begin(), labels.end(), hidden_label), labels.end());
	if(labels.empty()) {
		return;
	}
	const gui::grid_ptr list = make_choice_list(labels);
	list->register_selection_callback([this, name, labels](int row) { set_enum_property(name, labels, row); });
	show_context_menu(*this, context_menu_, list);
}

// Shared by the enum and label menus. A row outside the list, such as -1, writes nothing but still
// closes the menu and rebuilds the panel.
void property_editor_dialog::set_enum_property(const std::string &name, const std::vector<std::string> &values,
                                               int index)
{
	close_context_menu(*this, context_menu_);
	if(index >= 0 && index < int(values.size())) {
		mutate_value(name, variant(values[index]));
	}
	init();
}

void property_editor_dialog::change_level_property(const std::string &name)
{
	const std::string chosen = show_choose_level_dialog("Set " + name);
	// An empty name means that no level was chosen, so the value stays as it is.
	if(chosen.empty()) {
		return;
	}
	mutate_value(name, variant(chosen));
	init();
}

// The new value comes from the one object shown and is written to all the matching ones, so a
// mixed selection ends up uniform: if the shown object is on and another is off, both become 0.
void property_editor_dialog::toggle_property(const std::string &name)
{
	const variant value = get_static_entity()->get_value(name);
	// Integers, as saved levels and scripts read them.
	mutate_value(name, variant(value.as_bool() ? 0 : 1));
	init();
}

void property_editor_dialog::change_points_property(const std::string &name)
{
	// Pressing the button of the variable already being edited passes an empty name in place of
	// its own.
	editor_.start_adding_points(editor_.adding_points() == name ? std::string() : name);
}

void property_editor_dialog::change_min_difficulty(int delta)
{
	move_difficulty(delta, &custom_object::min_difficulty, &custom_object::set_min_difficulty);
}

void property_editor_dialog::change_max_difficulty(int delta)
{
	move_difficulty(delta, &custom_object::max_difficulty, &custom_object::set_max_difficulty);
}

// Shared by both bounds, which differ only in the getter and setter passed in. The range is not
// checked against the other bound.
void property_editor_dialog::move_difficulty(int delta, int (custom_object::*get)() const,
                                             void (custom_object::*set)(int))
{
	editor::action_list redo, undo;
	for_each_match([&](const level_ptr &, const entity_ptr &e) {
		// Objects that are not scripted ones have no difficulty range.
		if(custom_object *obj = dynamic_cast<custom_object *>(e.get())) {
			// Any result below zero becomes -1: from 0 a step down gives -1, another stays at -1,
			// and a step up from there gives 0.
			const int old = (obj->*get)(), v = old + delta < 0 ? -1 : old + delta;
			// The object is held by the actions through its entity pointer.
			redo.push_back([e, obj, set, v] { (obj->*set)(v); });
			undo.push_back([e, obj, set, old] { (obj->*set)(old); });
		}
	});
	record("difficulty", redo, undo);
	// Shows the new bound. It also raises the build number, so the next click is recorded under
	// another name.
	init();
}

// Takes one object out of its group, together with its counterparts of the same label in the other
// levels. The rest of the group keeps its number.
void property_editor_dialog::remove_object_from_group(entity_ptr e)
{
	editor::action_list redo, undo;
	for(const level_ptr &lvl : editor_.get_level_list()) {
		if(lvl) {
			if(const entity_ptr o = lvl->get_entity_by_label(e->label())) {
				regroup(lvl, o, -1, redo, undo);
			}
		}
	}
	record("group", redo, undo);
	init();
}

// Goes by group number and not by selection or label, so members that are not selected leave the
// group too, in the listed levels.
void property_editor_dialog::breakup_group(int group)
{
	editor::action_list redo, undo;
	for(const level_ptr &lvl : editor_.get_level_list()) {
		if(!lvl) {
			continue;
		}
		for(const entity_ptr &o : lvl->get_chars()) {
			if(o->group() == group) {
				// This only gathers actions; the groups change in record(), after the loop over
				// the level's objects is over.
				regroup(lvl, o, -1, redo, undo);
			}
		}
	}
	record("group", redo, undo);
	init();
}

// Changes the selection directly, without an undoable command. It clears the level's selection and
// selects again the shown objects of other types: with three of type "a" and two of type "b",
// deselecting "a" selects the two of type "b".
void property_editor_dialog::deselect_object_type(std::string type)
{
	level &current = editor_.get_level();
	current.editor_clear_selection();
	for(const entity_ptr &e : entities_) {
		if(type_of(e) != type) {
			current.editor_select_object(e);
		}
	}
	// Read back from the level, so that the panel and the level agree on what is selected.
	entities_ = current.editor_selection();
	init();
}
} // namespace editor_dialogs
