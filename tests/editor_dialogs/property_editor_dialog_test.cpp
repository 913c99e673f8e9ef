#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "dialog_fixture.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "editor_dialogs/choose_level_dialog.hpp"
#include "editor_dialogs/property_editor_dialog.hpp"
#include "formula/formula.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/font.hpp"
#include "graphics/gl_window.hpp"
#include "gui/button.hpp"
#include "gui/checkbox.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/grid.hpp"
#include "gui/gui_image_fixture.hpp"
#include "gui/gui_section.hpp"
#include "gui/label.hpp"
#include "gui/slider.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_events.hpp"
#include "values/json_parser.hpp"

namespace
{
using editor_dialogs::property_editor_dialog;

// Every text the panel shows, depth first: labels, button labels and the
// text editors' texts (as "[text]").
void collect(const gui::widget_ptr &w, std::vector<std::string> &out)
{
	if(!w) {
		return;
	}
	if(const gui::label *l = dynamic_cast<const gui::label *>(w.get())) {
		out.push_back(l->text());
	} else if(const gui::text_editor_widget *t = dynamic_cast<const gui::text_editor_widget *>(w.get())) {
		out.push_back("[" + t->text() + "]");
	} else if(const gui::button *b = dynamic_cast<const gui::button *>(w.get())) {
		collect(b->label(), out);
	} else if(const gui::grid *g = dynamic_cast<const gui::grid *>(w.get())) {
		for(const gui::widget_ptr &c : g->cells()) {
			collect(c, out);
		}
	}
}

std::string texts(const gui::dialog &d)
{
	std::vector<std::string> out;
	for(const gui::widget_ptr &w : d.children()) {
		collect(w, out);
	}
	std::string text;
	for(const std::string &s : out) {
		text += s + "|";
	}
	return text;
}

// The first widget of type T whose shown text (or whose button label) is
// `text`; with `text` empty, the n-th widget of type T.
template <typename T> T *find(const gui::widget_ptr &w, const std::string &text, int *n)
{
	if(!w) {
		return nullptr;
	}
	if(T *t = dynamic_cast<T *>(w.get())) {
		std::vector<std::string> shown;
		collect(w, shown);
		if(text.empty() ? (*n)-- == 0 : (!shown.empty() && shown.front() == text)) {
			return t;
		}
	}
	if(const gui::grid *g = dynamic_cast<const gui::grid *>(w.get())) {
		for(const gui::widget_ptr &c : g->cells()) {
			if(T *t = find<T>(c, text, n)) {
				return t;
			}
		}
	}
	return nullptr;
}

template <typename T> T *find(const gui::dialog &d, const std::string &text, int n = 0)
{
	for(const gui::widget_ptr &w : d.children()) {
		if(T *t = find<T>(w, text, &n)) {
			return t;
		}
	}
	return nullptr;
}

bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}
} // namespace

class PropertyPanelGl : public DialogFixture
{
protected:
	void SetUp() override
	{
		DialogFixture::SetUp();
		editor_panels::get_factories().property = [](editor &e) {
			return editor_panels::property_panel_ptr(new property_editor_dialog(e));
		};
		type_file("data/objects/thing.cfg", "thing",
		          "tmp: {log: []}, vars: {n: 4, d: 0.5, t: 'hi', b: 0, e: 'zz', lv: '', lb: '', pts: 3}, "
		          "on_editor_changing_variable: \"add(tmp.log, ['changing'])\", "
		          "on_editor_changed_variable: \"add(tmp.log, ['changed'])\", "
		          "editor_info: {category: 'things', events: ['create'], var: ["
		          "{name: 'n', type: 'int', min_value: 0, max_value: 10}, "
		          "{name: 'd', type: 'decimal', min_value: 0, max_value: 1}, "
		          "{name: 't', type: 'text'}, {name: 'b', type: 'boolean'}, "
		          "{name: 'e', type: 'enum', enum_values: 'a, b, c'}, {name: 'lv', type: 'level'}, "
		          "{name: 'lb', type: 'label'}, {name: 'pts', type: 'points'}]}");
		type_file("data/objects/an_object_type_of_thirty_chars.cfg", "an_object_type_of_thirty_chars",
		          "editor_info: {category: 'things'}");
	}
	void TearDown() override
	{
		editor_panels::get_factories().property = saved_;
		EditorFixture::TearDown();
	}

	// The editor of a level with things "a", "b" (group 3, both) and "c",
	// and a long-named object "l", with its playing copy.
	editor *opened(const std::string &name)
	{
		return edited(name, "{preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, 1999, 999], character: ["
		                    "{_addr: '0x1', type: 'hero', x: 100, y: 100, is_human: true, label: 'hero'},"
		                    "{_addr: '0x2', type: 'thing', x: 300, y: 100, label: 'a', group: 0},"
		                    "{_addr: '0x3', type: 'thing', x: 340, y: 100, label: 'b', group: 0},"
		                    "{_addr: '0x4', type: 'thing', x: 380, y: 100, label: 'c'},"
		                    "{_addr: '0x5', type: 'an_object_type_of_thirty_chars', x: 600, y: 100, label: 'l'}],"
		                    "groups: [['a', 'b']]}");
	}
	property_editor_dialog &panel(editor &e)
	{
		return const_cast<property_editor_dialog &>(dynamic_cast<const property_editor_dialog &>(*e.property_dialog()));
	}
	// The panel showing these objects of the edited level.
	property_editor_dialog &showing(editor &e, const std::vector<std::string> &labels)
	{
		std::vector<entity_ptr> group;
		for(const std::string &l : labels) {
			group.push_back(e.get_level().get_entity_by_label(l));
		}
		property_editor_dialog &p = panel(e);
		p.set_entity_group(group);
		return p;
	}
	// A variable of an object in every level of the editor, as "4/4".
	static std::string in_levels(editor &e, const std::string &label, const std::string &var)
	{
		std::string text;
		for(const level_ptr &lvl : e.get_level_list()) {
			const entity_ptr o = lvl->get_entity_by_label(label);
			text += (text.empty() ? "" : "/") + (o ? o->get_value(var).write_json(false) : std::string("-"));
		}
		return text;
	}

	std::function<editor_panels::property_panel_ptr(editor &)> saved_ = editor_panels::get_factories().property;
};

// What the panel shows for several selections.
TEST_F(PropertyPanelGl, LayoutFollowsTheSelection)
{
	editor &e = *opened("layout.cfg");
	struct row {
		std::vector<std::string> labels;
		std::vector<std::string> shown, absent;
	} rows[] = {
	    {{"c"},
	     {" -1",
	      "thing",
	      "Label: ",
	      "[c]",
	      "create event handler",
	      "n:",
	      "[4]",
	      "0",
	      "10",
	      "d:",
	      "[0.5]",
	      "t:",
	      "[hi]|",
	      "e:|a|",
	      "lv: ''",
	      "(set level)|",
	      "lb: ''",
	      "(set label)|",
	      "pts: null",
	      "Add Points"},
	     {"Group Objects", "Remove from Group", "Deselect"}},
	    {{"a", "b"}, {"Group Objects", "Remove from Group", "Breakup Group"}, {"Deselect"}},
	    {{"a", "l"},
	     {"Group Objects", "an_object_type_of_th" + std::string("i..."), "thing", "Deselect"},
	     {"Remove from Group"}},
	};
	for(const row &r : rows) {
		const std::string shown = "|" + texts(showing(e, r.labels));
		for(const std::string &s : r.shown) {
			EXPECT_TRUE(contains(shown, "|" + s)) << s << " in " << shown;
		}
		for(const std::string &s : r.absent) {
			EXPECT_FALSE(contains(shown, "|" + s + "|")) << s << " in " << shown;
		}
	}

	EXPECT_TRUE(find<gui::checkbox>(showing(e, {"c"}), ""));

	// An object without a label shows no label row; nothing selected, an
	// empty panel.
	e.get_level().get_entity_by_label("c")->set_label("");
	property_editor_dialog &p = panel(e);
	p.set_entity(e.get_level().get_entity_by_label(""));
	p.set_entity(entity_ptr());
	EXPECT_TRUE(p.children().empty());
}

// A numeric variable's range labels stand clear of its slider (whose end
// caps would cover them), over its two ends.
TEST_F(PropertyPanelGl, RangeLabelsStandClearOfTheSlider)
{
	editor &e = *opened("range.cfg");
	const property_editor_dialog &p = showing(e, {"c"});
	const gui::slider *s = find<gui::slider>(p, "");
	const gui::label *low = find<gui::label>(p, "0"), *high = find<gui::label>(p, "10");
	GTEST_ASSERT_TRUE(s && low && high);
	for(const gui::label *l : {low, high}) {
		EXPECT_GT(l->height(), 0) << l->text();
		EXPECT_LE(l->y() + l->height(), s->y()) << l->text();
	}
	EXPECT_EQ(low->x(), s->x());
	EXPECT_EQ(high->x() + high->width(), s->x() + s->width());
}

// Edits reach the matching object of every level, fire the editor events
// once per write and count as unsaved changes.
TEST_F(PropertyPanelGl, EditsFanOutByLabel)
{
	editor &e = *opened("edits.cfg");
	const auto log_size = [&](const level_ptr &lvl) {
		return lvl->get_entity_by_label("c")->get_value("tmp").as_callable()->get_value("log").num_elements();
	};

	struct slider_row {
		const char *var;
		double position;
		const char *written, *text;
		double slider_after;
	} sliders[] = {
	    {"n", 0.5, "5/5", "5", 0.5},
	    {"n", 0.33, "3/3", "3", 0.3},
	    {"d", 0.123456789, "0.123456/0.123456", "0.123456", 0.123456},
	};
	for(const slider_row &r : sliders) {
		property_editor_dialog &p = showing(e, {"c"});
		const property_editor_dialog::numeric_pair pair = p.numeric_editor(r.var);
		ASSERT_TRUE(pair);
		const int before = log_size(e.get_level_list()[1]);
		p.change_numeric_property_slider(r.var, pair, r.position);
		EXPECT_EQ(in_levels(e, "c", r.var), r.written) << r.var << " " << r.position;
		EXPECT_EQ(pair->first->text(), r.text);
		EXPECT_NEAR(pair->second->position(), r.slider_after, 1e-6);
		// One write: "changing" and "changed" once.
		EXPECT_EQ(log_size(e.get_level_list()[1]), before + 2);
	}

	struct text_row {
		const char *var, *typed, *written;
		double slider_after;
	} typed[] = {
	    {"n", "12abc", "12/12", 1.0},
	    {"n", "abc", "0/0", 0.0},
	    {"d", "0.25", "0.25/0.25", 0.25},
	};
	for(const text_row &r : typed) {
		property_editor_dialog &p = showing(e, {"c"});
		const property_editor_dialog::numeric_pair pair = p.numeric_editor(r.var);
		pair->first->set_text(r.typed);
		EXPECT_EQ(in_levels(e, "c", r.var), r.written) << r.typed;
		EXPECT_NEAR(pair->second->position(), r.slider_after, 1e-6) << r.typed;
	}

	// The boolean box writes the integers 1 and 0; a non-empty string is
	// true.
	property_editor_dialog &p = showing(e, {"c"});
	p.toggle_property("b");
	EXPECT_EQ(in_levels(e, "c", "b"), "1/1");
	p.toggle_property("b");
	EXPECT_EQ(in_levels(e, "c", "b"), "0/0");
	p.mutate_value("b", variant("x"));
	p.toggle_property("b");
	EXPECT_EQ(in_levels(e, "c", "b"), "0/0");

	// Enum choices: a second list replaces the first; a click outside the
	// rows only closes it.
	p.change_enum_property("e");
	const gui::widget_ptr first = p.context_menu();
	ASSERT_TRUE(first);
	p.change_enum_property("e");
	EXPECT_NE(p.context_menu(), first);
	EXPECT_EQ(std::count(p.children().begin(), p.children().end(), first), 0);
	p.set_enum_property("e", {"a", "b", "c"}, 1);
	EXPECT_EQ(in_levels(e, "c", "e"), "\"b\"/\"b\"");
	p.change_enum_property("e");
	p.set_enum_property("e", {"a", "b", "c"}, -1);
	EXPECT_EQ(in_levels(e, "c", "e"), "\"b\"/\"b\"");
	EXPECT_FALSE(p.context_menu());

	// Labels offered leave out the automatic ones.
	p.change_label_property("lb");
	ASSERT_TRUE(p.context_menu());
	std::vector<std::string> offered;
	collect(p.context_menu(), offered);
	EXPECT_EQ(offered, (std::vector<std::string>{"a", "b", "c", "hero", "l"}));

	// Difficulty: "-" at 0 gives -1 and stays there.
	EXPECT_TRUE(e.has_unsaved_changes());
	e.save_level();
	EXPECT_FALSE(e.has_unsaved_changes());
	const auto min_difficulty = [&] {
		std::string text;
		for(const level_ptr &lvl : e.get_level_list()) {
			text += (text.empty() ? "" : "/") +
			        std::to_string(static_cast<custom_object &>(*lvl->get_entity_by_label("c")).min_difficulty());
		}
		return text;
	};
	p.change_min_difficulty(+1);
	EXPECT_EQ(min_difficulty(), "0/0");
	p.change_min_difficulty(-1);
	p.change_min_difficulty(-1);
	EXPECT_EQ(min_difficulty(), "-1/-1");
	EXPECT_TRUE(e.has_unsaved_changes()) << "a panel edit is saved with the level";
}

TEST_F(PropertyPanelGl, GroupsAndDeselect)
{
	editor &e = *opened("groups.cfg");
	const auto groups = [&](const std::string &label) {
		std::string text;
		for(const level_ptr &lvl : e.get_level_list()) {
			text += (text.empty() ? "" : "/") + std::to_string(lvl->get_entity_by_label(label)->group());
		}
		return text;
	};
	ASSERT_EQ(groups("a"), "0/0");
	// Only "a" is selected; "b" leaves the group too.
	property_editor_dialog &p = showing(e, {"a"});
	p.breakup_group(0);
	EXPECT_EQ(groups("a") + " " + groups("b"), "-1/-1 -1/-1");

	showing(e, {"a", "l", "c"}).deselect_object_type("thing");
	std::vector<std::string> left;
	for(const entity_ptr &o : p.get_entity_list()) {
		left.push_back(o->label());
	}
	EXPECT_EQ(left, std::vector<std::string>{"l"});
}

// Every edit of the panel is one step of the editor's history in every
// level: the keystrokes of one text and the moves of one slider together,
// undone and redone as one.
TEST_F(PropertyPanelGl, EveryEditIsOneUndoableStep)
{
	editor &e = *opened("undo.cfg");
	// The values of the object first labelled "c", in every level, as one
	// text; objects are followed by their pointers, so that a rename shows.
	std::vector<entity_ptr> objects;
	const auto state = [&] {
		std::string text;
		for(const entity_ptr &o : objects) {
			const custom_object &c = static_cast<const custom_object &>(*o);
			text += o->label() + " " + std::to_string(c.min_difficulty()) + ".." + std::to_string(c.max_difficulty()) +
			        " g" + std::to_string(o->group());
			for(const char *var : {"n", "t", "b", "e"}) {
				text += " " + o->get_value(var).write_json(false);
			}
			const game_logic::const_formula_ptr h = o->get_event_handler(object_event_id_from_name("create"));
			text += " {" + (h ? h->str() : std::string()) + "}; ";
		}
		return text;
	};
	const auto box = [&](property_editor_dialog &p, const std::string &shown) {
		gui::text_editor_widget *b = find<gui::text_editor_widget>(p, shown);
		EXPECT_TRUE(b) << shown;
		return b;
	};
	struct edit_case {
		const char *what;
		std::function<void(property_editor_dialog &)> make;
	};
	const std::vector<edit_case> cases = {
	    {"label, typed",
	     [&](property_editor_dialog &p) {
		     gui::text_editor_widget *b = box(p, "[c]");
		     b->set_text("cr");
		     b->set_text("crate");
	     }},
	    {"minimum difficulty", [](property_editor_dialog &p) { p.change_min_difficulty(+1); }},
	    {"maximum difficulty", [](property_editor_dialog &p) { p.change_max_difficulty(+1); }},
	    {"numeric, slid",
	     [](property_editor_dialog &p) {
		     const property_editor_dialog::numeric_pair pair = p.numeric_editor("n");
		     p.change_numeric_property_slider("n", pair, 0.2);
		     p.change_numeric_property_slider("n", pair, 0.7);
	     }},
	    {"numeric, typed", [&](property_editor_dialog &p) { box(p, "[4]")->set_text("9"); }},
	    {"text, typed",
	     [&](property_editor_dialog &p) {
		     gui::text_editor_widget *b = box(p, "[hi]");
		     b->set_text("h");
		     b->set_text("ho");
	     }},
	    {"boolean", [](property_editor_dialog &p) { p.toggle_property("b"); }},
	    {"enum",
	     [](property_editor_dialog &p) {
		     p.set_enum_property("e", {"a", "b", "c"}, 2);
	     }},
	    {"event handler, typed",
	     [&](property_editor_dialog &p) {
		     gui::text_editor_widget *b = box(p, "[]");
		     b->set_text("set(vars.n, ");
		     b->set_text("set(vars.n, 2)");
	     }},
	    {"ungrouped", [](property_editor_dialog &p) { p.remove_object_from_group(p.get_entity()); }},
	};
	for(const edit_case &c : cases) {
		e.get_level().get_entity_by_label("c")->set_label("c");
		objects.clear();
		for(const level_ptr &lvl : e.get_level_list()) {
			objects.push_back(lvl->get_entity_by_label("c"));
		}
		e.get_level_list()[0]->set_character_group(objects[0], 0);
		e.get_level_list()[1]->set_character_group(objects[1], 0);
		property_editor_dialog &p = showing(e, {"c"});
		const std::string before = state();
		const size_t steps = e.undo_depth();
		c.make(p);
		const std::string after = state();
		EXPECT_NE(after, before) << c.what;
		EXPECT_EQ(e.undo_depth(), steps + 1) << c.what << ": one step";
		e.undo_command();
		EXPECT_EQ(state(), before) << c.what << ": undone";
		e.redo_command();
		EXPECT_EQ(state(), after) << c.what << ": redone";
		e.undo_command();
	}

	// Another control begins another step; so does the same box after the
	// panel was built again.
	property_editor_dialog &p = showing(e, {"c"});
	const size_t steps = e.undo_depth();
	box(p, "[hi]")->set_text("x");
	box(p, "[4]")->set_text("5");
	box(p, "[x]")->set_text("xy");
	EXPECT_EQ(e.undo_depth(), steps + 3);
	p.init();
	box(p, "[xy]")->set_text("xyz");
	EXPECT_EQ(e.undo_depth(), steps + 4);
	// The panel shows what an undo brought back.
	e.undo_command();
	EXPECT_TRUE(box(p, "[xy]"));
}

// Renaming renames the same objects in every level; a label another object
// carries waits until the text is unique.
TEST_F(PropertyPanelGl, RenameReachesEveryLevel)
{
	editor &e = *opened("rename.cfg");
	property_editor_dialog &p = showing(e, {"c"});
	gui::text_editor_widget *label = find<gui::text_editor_widget>(p, "[c]");
	ASSERT_TRUE(label);
	label->set_text("a");
	for(const level_ptr &lvl : e.get_level_list()) {
		EXPECT_EQ(lvl->get_entity_by_label("a")->get_value("x").as_int(), 300) << "not applied while taken";
	}
	label->set_text("crate");
	for(const level_ptr &lvl : e.get_level_list()) {
		EXPECT_TRUE(lvl->get_entity_by_label("crate"));
		EXPECT_FALSE(lvl->get_entity_by_label("c"));
	}
}

// Each keystroke compiles the handler; an incomplete one changes nothing.
// Leaving the label box, in each way an author does, leaves it showing the
// label the objects carry in every level: a typed label they could not take
// gives way to the one they had before it was typed.
TEST_F(PropertyPanelGl, LeavingTheLabelBoxShowsWhatIsStored)
{
	const auto key = [](SDLKey sym, int mod = 0) {
		SDL_Event event{};
		event.type = SDL_KEYDOWN;
		event.key.keysym.sym = sym;
		event.key.keysym.mod = SDLMod(mod);
		return event;
	};
	const struct {
		const char *way;
		std::vector<std::string> typed;
		const char *stored;
	} cases[] = {
	    {"Enter", {"cr", "a"}, "c"},  {"Tab", {"cr", "a"}, "c"}, {"click", {"cr", "a"}, "c"},
	    {"Ctrl+S", {"cr", "a"}, "c"}, {"Enter", {""}, "c"},      {"Enter", {"cr", "crate"}, "crate"},
	};
	int n = 0;
	for(const auto &c : cases) {
		editor &e = *opened("leave" + std::to_string(n++) + ".cfg");
		property_editor_dialog &p = showing(e, {"c"});
		gui::text_editor_widget *box = find<gui::text_editor_widget>(p, "[c]");
		GTEST_ASSERT_TRUE(box);
		box->set_focus(true);
		for(const std::string &text : c.typed) {
			box->set_text(text);
		}
		const std::string way = c.way;
		SDL_Event event = key(SDLK_RETURN);
		if(way == "Tab") {
			event = key(SDLK_TAB);
		} else if(way == "Ctrl+S") {
			event = key(SDLK_s, KMOD_LCTRL);
		} else if(way == "click") {
			event = SDL_Event{};
			event.type = SDL_MOUSEBUTTONDOWN;
			event.button.button = SDL_BUTTON_LEFT;
			event.button.x = Uint16(p.x() + 100);
			event.button.y = Uint16(p.y() + p.height() - 10);
		}
		p.process_event(event, false);
		const std::string where = way + " after " + c.typed.back();
		EXPECT_EQ(box->text(), c.stored) << where;
		for(const level_ptr &lvl : e.get_level_list()) {
			const entity_ptr o = lvl->get_entity_by_label(c.stored);
			EXPECT_TRUE(o && o->get_value("x").as_int() == 380) << where;
		}
	}
}

TEST_F(PropertyPanelGl, EventHandlerEdits)
{
	editor &e = *opened("handlers.cfg");
	property_editor_dialog &p = showing(e, {"c"});
	gui::label *caption = find<gui::label>(p, "create event handler");
	gui::text_editor_widget *text = find<gui::text_editor_widget>(p, "[]");
	ASSERT_TRUE(caption && text);

	testing::internal::CaptureStderr();
	text->set_text("set(vars.n, ");
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(caption->text(), "create event handler (Error)");
	EXPECT_TRUE(contains(err, "TRYING TO CHANGE EVENT HANDLER...")) << err;
	EXPECT_FALSE(contains(err, "SET EVENT HANDLER")) << err;

	testing::internal::CaptureStderr();
	text->set_text("set(vars.n, 9)");
	err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(caption->text(), "create event handler");
	EXPECT_TRUE(contains(err, "CHANGED EVENT HANDLER OKAY")) << err;
	const int id = object_event_id_from_name("create");
	const game_logic::const_formula_ptr edited = e.get_level_list()[0]->get_entity_by_label("c")->get_event_handler(id);
	ASSERT_TRUE(edited);
	EXPECT_EQ(edited->str(), "set(vars.n, 9)");
	EXPECT_EQ(e.get_level_list()[1]->get_entity_by_label("c")->get_event_handler(id), edited) << "one formula";
}

// A rebuilt panel lets its old text boxes go: their change handlers do not
// keep them alive.
TEST_F(PropertyPanelGl, RebuildingLetsTheOldBoxesGo)
{
	editor &e = *opened("freed.cfg");
	property_editor_dialog &p = showing(e, {"c"});
	std::vector<gui::widget_ptr> boxes;
	while(gui::text_editor_widget *box = find<gui::text_editor_widget>(p, "", int(boxes.size()))) {
		boxes.emplace_back(box);
	}
	ASSERT_GE(boxes.size(), 3u); // the label, the text variable and the event handler
	showing(e, {"a"});
	for(const gui::widget_ptr &box : boxes) {
		EXPECT_EQ(box->refcount(), 1);
	}
}

// The chooser lists the level files; Escape leaves it without a choice, a
// click below the rows is ignored and a click on a row returns that row.
TEST_F(PropertyPanelGl, ChooseLevelDialog)
{
	opened("chooser.cfg");
	const auto push = [](Uint8 type, int x, int y, SDLKey key = SDLK_UNKNOWN) {
		SDL_Event event{};
		event.type = type;
		if(type == SDL_KEYDOWN) {
			event.key.keysym.sym = key;
		} else {
			event.button.button = SDL_BUTTON_LEFT;
			event.button.x = Uint16(x);
			event.button.y = Uint16(y);
		}
		SDL_PushEvent(&event);
	};
	push(SDL_KEYDOWN, 0, 0, SDLK_ESCAPE);
	EXPECT_EQ(editor_dialogs::show_choose_level_dialog("Open Level"), "");

	// The title, then the list one padding below it.
	const int list_y = gui::label("Open Level", SDL_Color{255, 255, 255, 255}, 48).height() + 10;
	const std::vector<std::string> names = list_level_files();
	ASSERT_GE(names.size(), 2u);
	push(SDL_MOUSEBUTTONDOWN, 20, list_y + 200);
	push(SDL_MOUSEBUTTONDOWN, 20, list_y + 3);
	EXPECT_EQ(editor_dialogs::show_choose_level_dialog("Open Level"), names.front());
}

// Rebuilding for an object with twenty variables, and compiling and
// installing a 1 KB handler, as one keystroke does; the figures are printed.
TEST_F(PropertyPanelGl, RebuildAndKeystrokeTimes)
{
	std::string vars = "{name: 'n', type: 'int', min_value: 0, max_value: 10}";
	for(int i = 1; i != 20; ++i) {
		vars += ", {name: 'v" + std::to_string(i) + "', type: 'int', min_value: 0, max_value: 10}";
	}
	type_file("data/objects/wide.cfg", "wide",
	          "editor_info: {category: 'things', events: ['create'], var: [" + vars + "]}");
	file("data/level/timed.cfg", "{preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, 999, 999], character: ["
	                             "{_addr: '0x1', type: 'hero', x: 100, y: 100, is_human: true, label: 'hero'},"
	                             "{_addr: '0x2', type: 'wide', x: 300, y: 100, label: 'w'}]}");
	reload_level_paths();
	editor &e = *open("timed.cfg");
	property_editor_dialog &p = panel(e);
	const entity_ptr w = e.get_level().get_entity_by_label("w");
	p.set_entity(w);
	const int rounds = 20;
	auto start = std::chrono::steady_clock::now();
	for(int i = 0; i != rounds; ++i) {
		p.init();
	}
	const double rebuild_ms =
	    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;

	std::string handler = "[";
	while(handler.size() < 1000) {
		handler += "set(vars.n, " + std::to_string(handler.size()) + "), ";
	}
	handler += "null]";
	gui::text_editor_widget *text = find<gui::text_editor_widget>(p, "[]");
	ASSERT_TRUE(text);
	testing::internal::CaptureStderr();
	start = std::chrono::steady_clock::now();
	for(int i = 0; i != rounds; ++i) {
		text->set_text(handler);
	}
	const double keystroke_ms =
	    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(contains(err, "CHANGED EVENT HANDLER OKAY"));
	std::cout << "PANEL REBUILD, 20 VARIABLES: " << rebuild_ms << " ms; 1 KB HANDLER KEYSTROKE: " << keystroke_ms
	          << " ms\n";
}
