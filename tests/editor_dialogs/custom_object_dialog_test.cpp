// The object type dialog on a module with templates and prototypes: the
// blank panel and its check, the id box, templates (one broken, one not a
// map), the attribute rows with their jog sliders and prototype buttons,
// the sub-dialogs' results, and "Create".
#include "editor_dialogs/custom_object_dialog.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/filesystem.hpp"
#include "dialog_fixture.hpp"
#include "editing_widgets/dropdown_widget.hpp"
#include "editor_dialogs/panel_setup.hpp"
#include "gui/button.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "gui/slider.hpp"
#include "input/input.hpp"
#include "support/sdl_events.hpp"
#include "values/json_parser.hpp"

namespace
{
using editor_dialogs::custom_object_dialog;
typedef boost::intrusive_ptr<custom_object_dialog> dialog_ptr;

SDL_Event key(SDLKey sym, char typed = 0)
{
	SDL_Event e = test_support::key_event(sym);
	e.key.keysym.unicode = Uint16(typed);
	return e;
}

// A widget as the author reads it: labels by their text, buttons in
// brackets, text boxes in angle brackets, sliders as "~", the drop-down by
// its current item, grids by their cells.
std::string shown(const gui::widget_ptr &w)
{
	if(const auto *l = dynamic_cast<const gui::label *>(w.get())) {
		return l->text();
	}
	if(const auto *b = dynamic_cast<const gui::button *>(w.get())) {
		return "[" + shown(b->label()) + "]";
	}
	if(const auto *t = dynamic_cast<const gui::text_editor_widget *>(w.get())) {
		return "<" + t->text() + ">";
	}
	if(dynamic_cast<const gui::slider *>(w.get())) {
		return "~";
	}
	if(const auto *d = dynamic_cast<const gui::dropdown_widget *>(w.get())) {
		return "(" + d->items()[size_t(d->selection())] + ")";
	}
	if(const auto *g = dynamic_cast<const gui::grid *>(w.get())) {
		std::string text;
		for(const gui::widget_ptr &cell : g->cells()) {
			if(cell) {
				text += (text.empty() ? "" : " ") + shown(cell);
			}
		}
		return text;
	}
	return "?";
}

class CustomObjectDialogGl : public DialogFixture
{
protected:
	void SetUp() override
	{
		DialogFixture::SetUp();
		framed_gui_element::init(json::parse("{framed_gui_element: [{id: 'empty_window', rect: [0, 0, 63, 63], "
		                                     "corner_height: 8, image: 'images/gui_64x64.png'}]}",
		                                     json::JSON_PARSE_PLAIN));
		gui_section::get(
		    json::parse(R"({"id": "dropdown_button", "rect": [16, 16, 27, 23], "image": "images/gui_64x64.png"})"));
		const std::string templates = "modules/mymod/data/object_templates/";
		file(templates + "walker.cfg", std::string("{id: 'walker', mass: 2.5, friction: true, vars: {speed: 2}, "
		                                           "hitpoints: 3, animation: [") +
		                                   object_type_fixture::STAND + "]}");
		file(templates + "broken.cfg", "{id: 'broken',, }");
		file(templates + "listed.cfg", "[1, 2]");
		for(const char *p : {"gamma", "alpha", "beta"}) {
			file(std::string("modules/mymod/data/object_prototypes/") + p + ".cfg", std::string("{id: '") + p + "'}");
		}
		saved_asker_ = custom_object_dialog::asker();
		saved_factories_ = editor_panels::get_factories();
		test_support::drain_found_quit();
	}
	void TearDown() override
	{
		custom_object_dialog::asker() = saved_asker_;
		editor_panels::get_factories() = saved_factories_;
		DialogFixture::TearDown();
	}

	// A dialog shown as the editor shows it; its standard error is kept.
	dialog_ptr made(std::string *err = nullptr)
	{
		testing::internal::CaptureStderr();
		dialog_ptr d(new custom_object_dialog(40, 30, 720, 540));
		const std::string text = testing::internal::GetCapturedStderr();
		if(err) {
			*err = text;
		}
		d->show();
		return d;
	}
	// Runs an action of the dialog with its standard error kept.
	template <typename F> std::string quietly(F f)
	{
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}
	// The same while the key is pressed in the modal dialog the action
	// opens, once that runs.
	template <typename F> std::string answering(SDLKey k, F f)
	{
		std::thread press([k] {
			std::this_thread::sleep_for(std::chrono::milliseconds(300));
			test_support::push_event(key(k));
		});
		const std::string err = quietly(f);
		press.join();
		return err;
	}
	// The rows of the main grid after the template row and the buttons.
	static std::vector<std::string> attribute_rows(const custom_object_dialog &d)
	{
		std::vector<std::string> rows;
		const auto *grid = dynamic_cast<const gui::grid *>(d.main_grid().get());
		for(size_t i = 2; grid && i < grid->cells().size(); ++i) {
			rows.push_back(shown(grid->cells()[i]));
		}
		return rows;
	}
	// The numeric row of a key: its box and its slider.
	static std::pair<gui::text_editor_widget_ptr, gui::slider_ptr> numeric_row(const custom_object_dialog &d,
	                                                                           const std::string &k)
	{
		const auto *grid = dynamic_cast<const gui::grid *>(d.main_grid().get());
		for(const gui::widget_ptr &row : grid->cells()) {
			const auto *g = dynamic_cast<const gui::grid *>(row.get());
			if(g && g->ncols() == 3 && shown(g->cells()[0]) == k + ": ") {
				return {boost::dynamic_pointer_cast<gui::text_editor_widget>(g->cells()[1]),
				        boost::dynamic_pointer_cast<gui::slider>(g->cells()[2])};
			}
		}
		ADD_FAILURE() << "no row " << k;
		return {};
	}
	static std::string json_of(const variant &v) { return v.write_json(false); }
	static std::string path_text(const custom_object_dialog &d) { return shown(d.path_label()); }

	std::function<int(const std::string &, const std::vector<std::string> &)> saved_asker_;
	editor_panels::factories saved_factories_;
};

// Opens an editor, which lives to the end of the process.
class CustomObjectFactoryGl : public CustomObjectDialogGl
{
};

// A new dialog: "Blank", an empty id, the default rows, the path of no id,
// and the failed check of the empty document in red and on standard error.
TEST_F(CustomObjectDialogGl, ABlankDialog)
{
	std::string err;
	const dialog_ptr d = made(&err);
	EXPECT_EQ(shown(d->children().front()), "Object Properties");
	const auto *grid = dynamic_cast<const gui::grid *>(d->main_grid().get());
	GTEST_ASSERT_TRUE(grid);
	EXPECT_EQ(shown(grid->cells()[0]), "Template   (Blank) id:  <>");
	EXPECT_EQ(shown(grid->cells()[1]), "[Animations] [Variables] [Properties] [Editor Info]");
	EXPECT_EQ(attribute_rows(*d),
	          (std::vector<std::string>{"prototype:  [Add...]", "hitpoints:  <0> ~", "mass:  <0> ~", "friction:  <0> ~",
	                                    "traction:  <0> ~", "traction_in_air:  <0> ~"}));
	EXPECT_NE(err.find("Unhandled attribute vars\n"), std::string::npos) << err;
	EXPECT_EQ(path_text(*d), "modules/mymod/data/objects/<no id>.cfg");
	// What is wrong in the document, not where the engine found it.
	EXPECT_EQ(d->error_text(), "The id is missing");
	EXPECT_EQ(d->shown_error(), "The id is missing");
	EXPECT_TRUE(err.find("error parsing formula: ") != std::string::npos ||
	            err.find("error executing formula: ") != std::string::npos)
	    << err;
	EXPECT_FALSE(d->preview());
	quietly([&] { d->draw(); });
	EXPECT_EQ(d->prototypes(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
	// Every rebuild reports the unhandled key again.
	EXPECT_NE(quietly([&] { d->init(); }).find("Unhandled attribute vars\n"), std::string::npos);
}

// The red line: one line with "\n" for each break, cut to what fits.
TEST_F(CustomObjectDialogGl, TheErrorLineFitsOneLine)
{
	const dialog_ptr d = made();
	const std::string id(300, 'x');
	const gui::text_editor_widget_ptr box(new gui::text_editor_widget(200, 28));
	box->set_text("not valid\nid " + id);
	d->change_text_attribute(box, "id");
	quietly([&] { d->create_object(); });
	const int n = (720 - 60) / font::char_width(14);
	EXPECT_EQ(int(d->shown_error().size()), n) << d->shown_error();
	EXPECT_EQ(d->shown_error().substr(d->shown_error().size() - 3), "...");
	EXPECT_EQ(d->shown_error().find('\n'), std::string::npos);
	EXPECT_NE(d->shown_error().find("not valid\\nid x"), std::string::npos) << d->shown_error();
}

// Typing changes the document at once and the path line at the rebuild,
// which Enter, Tab, Escape and leaving the box each make (leaving it, at
// the next frame with no mouse button held, so that the press that took
// the focus away still finds its widget).
TEST_F(CustomObjectDialogGl, TheIdBox)
{
	const SDLKey ends[] = {SDLK_RETURN, SDLK_TAB, SDLK_ESCAPE, SDLK_UNKNOWN};
	for(const SDLKey end : ends) {
		const dialog_ptr d = made();
		d->id_box()->set_focus(true);
		for(const char c : std::string("ab")) {
			d->process_event(key(SDLKey(c), c), false);
		}
		EXPECT_EQ(json_of(d->get_object()["id"]), "\"ab\"");
		EXPECT_EQ(path_text(*d), "modules/mymod/data/objects/<no id>.cfg");
		quietly([&] {
			if(end == SDLK_UNKNOWN) {
				d->id_box()->set_focus(false);
				EXPECT_EQ(path_text(*d), "modules/mymod/data/objects/<no id>.cfg");
				input::mouse_button_state() = [] { return int(SDL_BUTTON(SDL_BUTTON_LEFT)); };
				d->process();
				EXPECT_EQ(path_text(*d), "modules/mymod/data/objects/<no id>.cfg") << "a button held";
				input::mouse_button_state() = [] { return 0; };
				d->process();
				input::mouse_button_state() = nullptr;
			} else {
				d->process_event(key(end), false);
			}
		});
		EXPECT_EQ(path_text(*d), "modules/mymod/data/objects/ab.cfg") << end;
		EXPECT_EQ(d->id_box()->text(), "ab");
		EXPECT_TRUE(d->opened()) << end;
	}
}

// A template replaces the whole document and gives rows for the handled
// keys it holds, in its order; "Blank" empties it again. A template that
// cannot be used is shown and changes nothing.
TEST_F(CustomObjectDialogGl, Templates)
{
	const dialog_ptr d = made();
	const auto &row = dynamic_cast<const gui::grid &>(*dynamic_cast<const gui::grid &>(*d->main_grid()).cells()[0]);
	const auto *list = dynamic_cast<const gui::dropdown_widget *>(row.cells()[1].get());
	GTEST_ASSERT_TRUE(list);
	EXPECT_EQ(list->items(), (std::vector<std::string>{"Blank", "mm:broken.cfg", "mm:listed.cfg", "mm:walker.cfg"}));

	const gui::text_editor_widget_ptr box(new gui::text_editor_widget(200, 28));
	box->set_text("typed");
	d->change_text_attribute(box, "id");
	std::string err = quietly([&] { d->change_template(3, "mm:walker.cfg"); });
	EXPECT_EQ(d->template_name(), "walker");
	EXPECT_EQ(json_of(d->get_object()["id"]), "\"walker\"");
	EXPECT_EQ(attribute_rows(*d), (std::vector<std::string>{"friction:  <1> ~", "hitpoints:  <3> ~", "mass:  <2> ~"}))
	    << "the document's order";
	EXPECT_NE(err.find("Unhandled attribute vars\n"), std::string::npos);
	EXPECT_NE(err.find("Unhandled attribute animation\n"), std::string::npos);
	EXPECT_NE(err.find("Unhandled attribute id\n"), std::string::npos);
	EXPECT_EQ(d->shown_error(), "");
	EXPECT_TRUE(d->preview());
	EXPECT_TRUE(d->object_type());
	quietly([&] { d->draw(); });
	EXPECT_EQ(path_text(*d), "modules/mymod/data/objects/walker.cfg");
	const std::string walker = json_of(d->get_object());

	struct bad_case {
		int index;
		const char *name, *shown;
	} bad[] = {
	    {1, "mm:broken.cfg", "OBJECT TEMPLATE NOT READ: "},
	    {2, "mm:listed.cfg", "OBJECT TEMPLATE READ FROM FILE IS NOT MAP: modules/mymod/data/object_templ"},
	    {4, "mm:gone.cfg", "OBJECT TEMPLATE FILE NOT FOUND: mm:gone.cfg"},
	};
	for(const bad_case &c : bad) {
		quietly([&] { d->change_template(c.index, c.name); });
		EXPECT_EQ(d->shown_error().find(c.shown), 0u) << d->shown_error();
		EXPECT_EQ(json_of(d->get_object()), walker) << c.name;
		EXPECT_EQ(d->template_name(), "walker") << c.name;
		// The message goes with the next rebuild.
		quietly([&] { d->init(); });
		EXPECT_EQ(d->shown_error(), "");
	}

	// A document the type refuses: the refusal without the engine's source
	// locations.
	quietly([&] { d->add_prototype({"nowhere"}, 0); });
	EXPECT_FALSE(d->shown_error().empty());
	EXPECT_EQ(d->shown_error().find("FAILED"), std::string::npos) << d->shown_error();
	EXPECT_EQ(d->shown_error().find(".cpp:"), std::string::npos) << d->shown_error();

	quietly([&] { d->change_template(0, "Blank"); });
	EXPECT_EQ(json_of(d->get_object()), "{}");
	EXPECT_EQ(d->template_name(), "");
	EXPECT_EQ(attribute_rows(*d).size(), 6u);
}

// The numeric rows: what a value shows, what typed text stores, and the jog
// slider: an end gives the base +-100, the slider springs back and the next
// drag starts from there; typing during a drag changes nothing. Values of
// the wrong kind show "0" and their fault.
TEST_F(CustomObjectDialogGl, NumericRows)
{
	const dialog_ptr d = made();
	file("modules/mymod/data/object_templates/walker.cfg",
	     "{id: 'walker', mass: 2.5, friction: true, hitpoints: 'many', traction: [1]}");
	quietly([&] { d->change_template(3, "mm:walker.cfg"); });
	EXPECT_EQ(attribute_rows(*d),
	          (std::vector<std::string>{"friction:  <1> ~", "hitpoints:  <0> ~", "mass:  <2> ~", "traction:  <0> ~"}));
	EXPECT_EQ(d->shown_error().find("hitpoints is not a number: \"many\"\\ntraction is not a number: [1]"), 0u)
	    << d->shown_error();
	EXPECT_EQ(json_of(d->get_object()["mass"]), "2.5") << "kept until edited";

	auto mass = numeric_row(*d, "mass");
	struct typed_case {
		const char *text;
		int stored;
	} typed[] = {{"12abc", 12}, {"abc", 0}, {"  -7", -7}, {"", 0}, {"40", 40}};
	for(const typed_case &c : typed) {
		mass.first->set_text(c.text);
		EXPECT_EQ(json_of(d->get_object()["mass"]), std::to_string(c.stored)) << c.text;
		EXPECT_EQ(d->slider_base_values().at("mass"), c.stored);
	}

	d->on_attribute_slider_move(mass.first, "mass", 1.0);
	EXPECT_TRUE(d->dragging_slider());
	EXPECT_EQ(mass.first->text(), "140");
	EXPECT_EQ(json_of(d->get_object()["mass"]), "140");
	mass.first->set_text("3");
	EXPECT_EQ(json_of(d->get_object()["mass"]), "140") << "typing during a drag";
	d->on_attribute_slider_drag_end(mass.first, "mass", mass.second, 1.0);
	EXPECT_FALSE(d->dragging_slider());
	EXPECT_EQ(mass.second->position(), 0.5);
	EXPECT_EQ(d->slider_base_values().at("mass"), 140);
	d->on_attribute_slider_move(mass.first, "mass", 0.0);
	d->on_attribute_slider_drag_end(mass.first, "mass", mass.second, 0.0);
	EXPECT_EQ(json_of(d->get_object()["mass"]), "40");
	EXPECT_EQ(mass.first->text(), "40");
}

// The slider of a row dragged with the mouse to its right end: +100.
TEST_F(CustomObjectDialogGl, DraggingASliderWithTheMouse)
{
	const dialog_ptr d = made();
	const auto hitpoints = numeric_row(*d, "hitpoints");
	const gui::slider &s = *hitpoints.second;
	// In the coordinates the slider gets its events in: its button is in
	// the middle of its track.
	SDL_Event down{};
	down.type = SDL_MOUSEBUTTONDOWN;
	down.button.button = SDL_BUTTON_LEFT;
	down.button.x = Uint16(s.x() + s.width() / 2);
	down.button.y = Uint16(s.y() + s.height() / 2);
	EXPECT_TRUE(hitpoints.second->process_event(down, false));
	SDL_Event motion{};
	motion.type = SDL_MOUSEMOTION;
	motion.motion.x = Uint16(s.x() + s.width() + 50);
	motion.motion.y = down.button.y;
	motion.motion.state = SDL_BUTTON(SDL_BUTTON_LEFT);
	hitpoints.second->process_event(motion, false);
	EXPECT_EQ(hitpoints.first->text(), "100");
	SDL_Event up = down;
	up.type = SDL_MOUSEBUTTONUP;
	up.button.x = motion.motion.x;
	hitpoints.second->process_event(up, false);
	EXPECT_EQ(json_of(d->get_object()["hitpoints"]), "100");
	EXPECT_EQ(hitpoints.second->position(), 0.5);
	EXPECT_FALSE(d->dragging_slider());
}

// "Add..." lists the prototypes not chosen; a choice goes to the end; a
// chosen one's button removes every occurrence; a value of the wrong kind
// shows no buttons and its fault.
TEST_F(CustomObjectDialogGl, Prototypes)
{
	const dialog_ptr d = made();
	const auto menu_items = [&] {
		quietly([&] { d->show_add_prototype_menu(); });
		std::vector<std::string> items;
		for(const gui::widget_ptr &cell : dynamic_cast<const gui::grid &>(*d->context_menu()).cells()) {
			items.push_back(shown(cell));
		}
		return items;
	};
	EXPECT_EQ(menu_items(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
	quietly([&] { d->add_prototype({"alpha", "beta", "gamma"}, 2); });
	EXPECT_FALSE(d->context_menu());
	quietly([&] { d->show_add_prototype_menu(); });
	quietly([&] { d->add_prototype({"alpha", "beta"}, 0); });
	EXPECT_EQ(json_of(d->get_object()["prototype"]), "[\"gamma\",\"alpha\"]");
	EXPECT_EQ(menu_items(), (std::vector<std::string>{"beta"}));
	// A click off the menu's rows closes it and changes nothing.
	quietly([&] { d->add_prototype({"beta"}, static_cast<unsigned int>(-1)); });
	EXPECT_FALSE(d->context_menu());
	EXPECT_EQ(attribute_rows(*d).front(), "prototype:  [Add...] [gamma] [alpha]");

	file("modules/mymod/data/object_templates/walker.cfg", "{id: 'walker', prototype: ['beta', 'alpha', 'beta']}");
	quietly([&] { d->change_template(3, "mm:walker.cfg"); });
	quietly([&] { d->remove_prototype("beta"); });
	EXPECT_EQ(json_of(d->get_object()["prototype"]), "[\"alpha\"]");

	file("modules/mymod/data/object_templates/walker.cfg", "{id: 'walker', prototype: 'alpha'}");
	quietly([&] { d->change_template(3, "mm:walker.cfg"); });
	EXPECT_EQ(attribute_rows(*d).front(), "prototype:  [Add...]");
	EXPECT_EQ(d->shown_error().find("prototype is not a list of ids: \"alpha\""), 0u) << d->shown_error();
}

// Many prototypes wrap into rows of one column count; each row stays 100
// pixels short of the right edge and none is empty.
TEST_F(CustomObjectDialogGl, ManyPrototypesWrap)
{
	const dialog_ptr d = made();
	for(const int count : {1, 9, 40}) {
		std::string list;
		for(int i = 0; i != count; ++i) {
			list += (list.empty() ? "'p" : ", 'p") + std::string(size_t(i % 5 + 1), 'x') + "'";
		}
		file("modules/mymod/data/object_templates/walker.cfg", "{id: 'walker', prototype: [" + list + "]}");
		quietly([&] { d->change_template(3, "mm:walker.cfg"); });
		const auto *grid = dynamic_cast<const gui::grid *>(d->main_grid().get());
		int buttons = 0, columns = -1;
		for(size_t i = 2; i < grid->cells().size(); ++i) {
			const auto &row = dynamic_cast<const gui::grid &>(*grid->cells()[i]);
			columns = columns == -1 ? row.ncols() : columns;
			EXPECT_EQ(row.ncols(), columns) << count;
			int width = 0, filled = 0;
			for(const gui::widget_ptr &cell : row.cells()) {
				if(cell) {
					width += cell->width();
					++filled;
					buttons += dynamic_cast<const gui::button *>(cell.get()) ? 1 : 0;
				}
			}
			EXPECT_GT(filled, 0) << count;
			EXPECT_LT(width, d->width() - 100) << count << " row " << i;
		}
		EXPECT_EQ(buttons, count + 1) << "the prototypes and \"Add...\"";
		EXPECT_EQ(grid->cells().size() > 3, count == 40);
	}
}

// The four sub-dialogs store their key only when accepted; "Set Path..."
// cancelled keeps the directory.
TEST_F(CustomObjectDialogGl, SubDialogsStoreOnlyWhenAccepted)
{
	const dialog_ptr d = made();
	for(const char *k : {"vars", "properties", "editor_info"}) {
		answering(SDLK_ESCAPE, [&] { d->show_item_edit_dialog("Editor", k, false); });
		EXPECT_FALSE(d->get_object().has_key(k)) << k;
		answering(SDLK_RETURN, [&] { d->show_item_edit_dialog("Editor", k, false); });
		EXPECT_EQ(json_of(d->get_object()[k]), "{}") << k;
	}
	answering(SDLK_ESCAPE, [&] { d->edit_animations(); });
	EXPECT_FALSE(d->get_object().has_key("animation"));
	const std::string dir = d->object_dir();
	answering(SDLK_ESCAPE, [&] { d->set_object_path(); });
	EXPECT_EQ(d->object_dir(), dir);
	EXPECT_TRUE(d->opened());
	test_support::drain_found_quit();
}

// "Create" takes only a valid id, asks before replacing a file, shows a
// failed write, and only it accepts the dialog: a plain Enter does not.
TEST_F(CustomObjectDialogGl, Create)
{
	std::vector<std::string> asked;
	int answer = 1;
	custom_object_dialog::asker() = [&](const std::string &q, const std::vector<std::string> &) {
		asked.push_back(q);
		return answer;
	};
	const dialog_ptr d = made();
	d->process_event(key(SDLK_RETURN), false);
	EXPECT_TRUE(d->opened()) << "an unclaimed Enter";

	const gui::text_editor_widget_ptr box(new gui::text_editor_widget(200, 28));
	struct refused_case {
		const char *id, *shown;
	} refused[] = {
	    {nullptr, "The id is missing"},
	    {"", "The id takes letters, digits, '_' and '-' only: \"\""},
	    {"a/../b", "The id takes letters, digits, '_' and '-' only: \"a/../b\""},
	};
	for(const refused_case &c : refused) {
		if(c.id) {
			box->set_text(c.id);
			d->change_text_attribute(box, "id");
		}
		quietly([&] { d->create_object(); });
		EXPECT_EQ(d->shown_error().find(c.shown), 0u) << d->shown_error();
		EXPECT_TRUE(d->opened());
	}
	// A type without animations does not load: this one has one.
	file("modules/mymod/data/object_templates/walker.cfg",
	     std::string("{id: 5, animation: [") + object_type_fixture::STAND + "]}");
	quietly([&] { d->change_template(3, "mm:walker.cfg"); });
	quietly([&] { d->create_object(); });
	EXPECT_EQ(d->shown_error().find("The id must be a text: 5"), 0u) << d->shown_error();

	box->set_text("made");
	d->change_text_attribute(box, "id");
	const std::string path = "modules/mymod/data/objects/made.cfg";
	quietly([&] { d->create_object(); });
	EXPECT_FALSE(d->opened()) << d->shown_error();
	EXPECT_FALSE(d->cancelled());
	EXPECT_TRUE(asked.empty());
	EXPECT_EQ(json_of(json::parse(sys::read_file(path))), json_of(d->get_object()));

	d->show();
	const std::string first = sys::read_file(path);
	const gui::text_editor_widget_ptr mass(new gui::text_editor_widget(200, 28));
	d->on_attribute_slider_move(mass, "hitpoints", 1.0);
	quietly([&] { d->create_object(); });
	EXPECT_EQ(asked, (std::vector<std::string>{"The file " + path + " exists. Replace it?"}));
	EXPECT_EQ(sys::read_file(path), first) << "declined";
	EXPECT_TRUE(d->opened());
	answer = 0;
	quietly([&] { d->create_object(); });
	EXPECT_NE(sys::read_file(path).find("\"hitpoints\": 100"), std::string::npos) << sys::read_file(path);
	EXPECT_FALSE(d->opened());

	// A directory that cannot be made: the write fails and is shown.
	d->show();
	std::filesystem::remove_all("modules/mymod/data/objects");
	file("modules/mymod/data/objects", "a file where the directory goes");
	box->set_text("other");
	d->change_text_attribute(box, "id");
	quietly([&] { d->create_object(); });
	EXPECT_EQ(d->shown_error().find("The file modules/mymod/data/objects/other.cfg could not be written"), 0u)
	    << d->shown_error();
	EXPECT_TRUE(d->opened());
}

// "Create" writes only a document the type loader takes: an animation
// without an id (the animation creator's placeholder, dropped as a
// default) is refused with the loader's reason, and the file already there
// stays as it was.
TEST_F(CustomObjectDialogGl, CreateWritesOnlyATypeThatLoads)
{
	std::vector<std::string> asked;
	custom_object_dialog::asker() = [&](const std::string &q, const std::vector<std::string> &) {
		asked.push_back(q);
		return 0;
	};
	file("modules/mymod/data/object_templates/nameless.cfg",
	     "{id: 'nameless', animation: [{image: 'frames/sheet.png', collide_x: 0, collide_w: 10, collide_h: 20}]}");
	const std::string path = "modules/mymod/data/objects/nameless.cfg";
	file(path, "{id: 'nameless', animation: [" + std::string(object_type_fixture::STAND) + "]}");
	const std::string before = sys::read_file(path);
	const dialog_ptr d = made();
	quietly([&] { d->change_template(1, "mm:nameless.cfg"); });
	quietly([&] { d->create_object(); });
	EXPECT_EQ(d->shown_error().find("The type does not load, nothing is written: "), 0u) << d->shown_error();
	EXPECT_EQ(d->shown_error().find(".cpp:"), std::string::npos) << d->shown_error();
	EXPECT_EQ(sys::read_file(path), before);
	EXPECT_TRUE(asked.empty()) << "nothing to replace the file with";
	EXPECT_TRUE(d->opened());
}

// The editor's factory makes this dialog once the panels are installed.
TEST_F(CustomObjectFactoryGl, TheEditorsFactoryMakesIt)
{
	editor_dialogs::install_panels();
	level_file("factory.cfg");
	editor *e = open("factory.cfg");
	testing::internal::CaptureStderr();
	const editor_panels::custom_object_dialog_ptr d =
	    editor_panels::get_factories().custom_object(*e, rect(1, 2, 700, 500));
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(dynamic_cast<custom_object_dialog *>(d.get()));
	EXPECT_EQ(d->x(), 1);
	EXPECT_EQ(d->width(), 700);
}
} // namespace
