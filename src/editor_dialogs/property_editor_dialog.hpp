#pragma once
// The editor's property panel: the selected objects' preview, difficulty
// range, type, label, per-type counts and group commands, one text editor
// per editable event handler and one control per editor variable. Every
// edit reaches the matching object (by label) of each level the editor keeps
// in step, as one undoable command of the editor; the keystrokes of one
// text and the moves of one slider are one command until another control
// is used.
//
// Main thread only.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editing_widgets/text_editor_widget.hpp"
#include <boost/function.hpp>

#include "editor/editor_panels.hpp"
#include "gui/label.hpp"
#include "gui/slider.hpp"
#include "gui/widget.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "values/variant.hpp"

class custom_object;
class editor;
class editor_variable_info;

namespace editor_dialogs
{
class property_editor_dialog : public editor_panels::property_panel
{
public:
	explicit property_editor_dialog(editor &e);
	~property_editor_dialog() override;

	void init() override;
	void set_entity(const entity_ptr &e) override;
	void set_entity_group(const std::vector<entity_ptr> &group) override;
	const std::vector<entity_ptr> &get_entity_list() const override { return entities_; }

	// The object whose values are shown: the edited level's object with the
	// first selected object's label, else the first selected object.
	entity_ptr get_static_entity() const;
	entity_ptr get_entity() const { return entities_.empty() ? entity_ptr() : entities_.front(); }

	// The text editor and slider of a shown numeric variable (null when not
	// shown).
	typedef std::shared_ptr<std::pair<gui::text_editor_widget_ptr, gui::slider_ptr>> numeric_pair;
	numeric_pair numeric_editor(const std::string &name) const;

	// The shown pop-up choice list, if any.
	const gui::widget_ptr &context_menu() const { return context_menu_; }

	// The operations the panel's controls run.
	void mutate_value(const std::string &key, variant value);
	void change_numeric_property(const std::string &name, const numeric_pair &pair);
	void change_numeric_property_slider(const std::string &name, const numeric_pair &pair, double position);
	void change_text_property(const std::string &name, const gui::text_editor_widget_ptr &editor);
	void change_label(gui::text_editor_widget *editor);
	// The author leaves the label box (Enter, Tab, the focus elsewhere, a
	// save): a text the objects could not take gives way to the label they
	// had before it was typed, and the box shows what they carry.
	void leave_label(gui::text_editor_widget *editor);
	void change_event_handler(const std::string &event, gui::label *label, const gui::text_editor_widget_ptr &editor);
	void change_enum_property(const std::string &name);
	void change_label_property(const std::string &name);
	void set_enum_property(const std::string &name, const std::vector<std::string> &values, int index);
	void change_level_property(const std::string &name);
	void toggle_property(const std::string &name);
	void change_points_property(const std::string &name);
	void change_min_difficulty(int delta);
	void change_max_difficulty(int delta);
	void remove_object_from_group(entity_ptr e);
	void breakup_group(int group);
	void deselect_object_type(std::string type);

protected:
	// Ctrl+S leaves the label box before the editor saves.
	bool handle_event(const SDL_Event &event, bool claimed) override;

private:
	// Gives the selected objects the label in every level; false when they
	// do not carry it afterwards (an empty text, or one that another object
	// carries).
	bool rename_selection(const std::string &text);
	// The description of a variable in the static object's editor
	// information; null when the type has none or does not list it.
	const editor_variable_info *var_info(const std::string &name) const;
	// The parts of the panel, in the order init adds them: the shown
	// object's picture with the difficulty range of a custom object, the
	// label box, the count of each type when several are selected (the
	// number of types is returned), the group commands, one text editor per
	// event handler and one control per variable.
	void add_preview(const entity &shown, const custom_object *obj);
	void add_label_box(const std::string &label);
	size_t add_type_counts();
	void add_group_buttons(const entity_ptr &first);
	void add_event_handler_editor(const entity &first, const std::string &event);
	void add_variable_editor(const editor_variable_info &var, const entity_ptr &shown);
	void add_numeric_editor(const editor_variable_info &info, const entity_ptr &shown);
	// Moves one bound of every matching object's difficulty range; below 0
	// it is -1.
	void move_difficulty(int delta, int (custom_object::*get)() const, void (custom_object::*set)(int));
	// Each level's object matching each selected object, in that order.
	template <typename F> void for_each_match(F f);
	// Records an edit of one field (its control in this build of the panel)
	// as one command; nothing when no object took part.
	typedef std::vector<boost::function<void()>> action_list;
	void record(const std::string &field, const action_list &redo, const action_list &undo);

	editor &editor_;
	std::vector<entity_ptr> entities_;
	gui::widget_ptr context_menu_;
	std::map<std::string, numeric_pair> numerics_;
	// A slider move writes its value through the text editor once only.
	bool writing_from_slider_ = false;
	// Counts the builds of the panel: the controls of one build name their
	// edits with it.
	unsigned builds_ = 0;
	// The label box of this build (a child), or null; and the label the
	// objects had when the author last entered it.
	gui::text_editor_widget *label_box_ = nullptr;
	std::string label_before_typing_;
};
} // namespace editor_dialogs
