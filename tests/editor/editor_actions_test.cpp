/*
 * Drives the editor's menu actions the way a user would and checks what they leave on disk, in the
 * palette and in the editor's state. Modal dialogs block the thread that opens them, so keys and
 * clicks come from a second thread through SDL's event queue while the action runs on the test's
 * thread. Outcomes are read back from files under the working directory, from captured standard
 * error or from a recording console. Several tests change settings that outlive the editor, such
 * as module records, preferences, dialog factories and the object palette, and put them back
 * themselves.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "core/module.hpp"
#include "core/preferences.hpp"
#include "editor/editor_panels.hpp"
#include "editor_dialogs/character_editor_dialog.hpp"
#include "editor_dialogs/custom_object_dialog.hpp"
#include "editor_menu_test_support.hpp"
#include "gui/button.hpp"
#include "objects/custom_object_type.hpp"
#include "support/fake_http_server.hpp"
#include "support/recording_console.hpp"
#include "support/system_tools.hpp"
#include "values/json_parser.hpp"

using namespace editor_menu_test;

namespace
{
// Queues a key press without a release. The unicode value stays 0 for keys that carry no text,
// such as Escape.
void push_key(SDLKey sym, Uint16 unicode = 0)
{
	SDL_Event e = {};
	e.type = SDL_KEYDOWN;
	e.key.type = SDL_KEYDOWN;
	e.key.keysym.sym = sym;
	e.key.keysym.unicode = unicode;
	SDL_PushEvent(&e);
}

// Press and release at the same point, queued in that order so that they read as one click.
void push_click(const point &p)
{
	SDL_Event down = button_event(SDL_MOUSEBUTTONDOWN, p.x, p.y), up = button_event(SDL_MOUSEBUTTONUP, p.x, p.y);
	SDL_PushEvent(&down);
	SDL_PushEvent(&up);
}

// Typed into the field that has the keyboard, then the key that ends it.
void type(const std::string &text, SDLKey end)
{
	// The key symbol of a letter is its lower-case form, while the unicode value keeps the case:
	// 'L' is sent as the symbol 'l' with unicode 'L'. Characters outside A to Z serve as their own
	// symbol, so '\b' arrives as the backspace key.
	for(char c : text) {
		push_key(SDLKey(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c), Uint16(c));
	}
	push_key(end);
}

// Runs the action while the inputs are typed, each once the modal dialog
// it is for has had time to open.
void while_typing(const std::vector<std::pair<std::string, SDLKey>> &inputs, const std::function<void()> &action)
{
	// The pause comes before each input, the first one included, because the action starts only
	// after the thread does. An input sent too early would reach whatever polls events before its
	// dialog is open.
	std::thread typing([inputs] {
		for(const auto &input : inputs) {
			std::this_thread::sleep_for(std::chrono::milliseconds(250));
			type(input.first, input.second);
		}
	});
	action();
	// Joined before returning, so no key from this call can arrive during the next one.
	typing.join();
}

// True for a directory as well as a file, since only the success of stat counts.
bool exists(const std::string &path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}
} // namespace

// Adds the source tree's empty level to the files of the menu fixture, at the same relative path,
// for the actions that start a new level from it.
class EditorActionsGl : public EditorMenuFixture
{
protected:
	void SetUp() override
	{
		EditorMenuFixture::SetUp();
		file("data/level/empty.cfg",
		     test_support::file_contents(std::string(TARNWICK_SOURCE_ROOT) + "/data/level/empty.cfg"));
	}
};

TEST_F(EditorActionsGl, NewLevelWritesTheTemplateAndAsksForTheLevel)
{
	editor *e = opened("maker.cfg");
	testing::internal::CaptureStderr();
	while_typing({{"new_one.cfg", SDLK_RETURN}}, [e] { e->menu_dialog().new_level(); });
	testing::internal::GetCapturedStderr();
	// The prefix expected on the new level's id: "core" when no other module is on top, otherwise
	// the abbreviation of the first loaded module.
	const std::string top = module::get_module_name() == "core" ? "core" : module::loaded_modules()[0].abbreviation;
	EXPECT_TRUE(e->done());
	EXPECT_EQ(editor::last_edited_level(), top + ":new_one.cfg");
	const std::string path = editor::level_save_path(top + ":new_one.cfg");
	// 22 is the length of "data/level/new_one.cfg"; what precedes it depends on the module's
	// folder.
	EXPECT_EQ(path.substr(path.size() - 22), "data/level/new_one.cfg");
	const variant doc = json::parse(test_support::file_contents(path), json::JSON_PARSE_PLAIN);
	EXPECT_EQ(doc["id"].as_string(), "new_one.cfg");
	EXPECT_TRUE(doc["character"].as_list().empty());
	EXPECT_TRUE(level_file_exists(top + ":new_one.cfg"));

	// Escape makes nothing, also with a name typed.
	editor::get_editor(e->filename().c_str());
	while_typing({{"other.cfg", SDLK_ESCAPE}}, [e] { e->menu_dialog().new_level(); });
	EXPECT_FALSE(e->done());
	EXPECT_FALSE(level_file_exists(top + ":other.cfg"));

	// An existing file is only replaced when the question agrees.
	const std::string kept = editor::level_save_path(top + ":kept.cfg");
	// The dimensions ending in 99, 99 mark the old content, so finding them later tells whether
	// the file was replaced.
	file(kept, "{id: 'kept.cfg', dimensions: [0, 0, 99, 99]}");
	reload_level_paths();
	// The first input answers the name dialog. The second has no text and only presses a key,
	// which answers the question about replacing the file.
	while_typing({{"kept.cfg", SDLK_RETURN}, {"", SDLK_ESCAPE}}, [e] { e->menu_dialog().new_level(); });
	EXPECT_FALSE(e->done());
	EXPECT_TRUE(contains(test_support::file_contents(kept), "99, 99"));
	testing::internal::CaptureStderr();
	while_typing({{"kept.cfg", SDLK_RETURN}, {"", SDLK_RETURN}}, [e] { e->menu_dialog().new_level(); });
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(e->done());
	EXPECT_FALSE(contains(test_support::file_contents(kept), "99, 99"));
}

// With the save-to-preferences option, the new level goes into the user
// data of the module the typed name gives, not the top module's.
TEST_F(EditorActionsGl, NewLevelSavedToPreferencesGoesToTheNamedModule)
{
	// The record's second base path is the user one: the level is expected below "user/other/",
	// not below "modules/other/".
	module::module_record other;
	other.name = other.pretty_name = "other";
	other.abbreviation = "ot";
	other.base_path[0] = "modules/other/";
	other.base_path[1] = "user/other/";
	// Inserted behind the first entry, so the top module stays the same and only the typed "ot:"
	// can lead to this one.
	module::loaded_modules().insert(module::loaded_modules().begin() + 1, other);
	// Switches the option off again in its destructor, also when a fatal assertion leaves the test
	// early.
	struct option_on {
		option_on() { preferences::set_editor_save_to_user_preferences(true); }
		~option_on() { preferences::set_editor_save_to_user_preferences(false); }
	} on;
	editor *e = opened("maker.cfg");
	testing::internal::CaptureStderr();
	while_typing({{"ot:fresh.cfg", SDLK_RETURN}}, [e] { e->menu_dialog().new_level(); });
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(e->done());
	EXPECT_TRUE(exists("user/other/data/level/fresh.cfg"));
	EXPECT_FALSE(exists("user/mymod/data/level/fresh.cfg"));
	EXPECT_EQ(editor::new_level_save_path("ot:fresh.cfg"), "user/other/data/level/fresh.cfg");
	// Without a module part: the top module's user data, as saving does.
	EXPECT_EQ(editor::new_level_save_path("plain.cfg"), editor::level_save_path("plain.cfg"));
}

TEST_F(EditorActionsGl, NewLevelTakesOnlyAFileNameOfALoadedModule)
{
	struct name_case {
		std::string name;
		bool good;
	};
	// The good names cover both ways of naming a module, by abbreviation and by full name. The bad
	// ones cover a missing stem or extension, folders, a space, and a module part that is empty or
	// unknown. "core:../a.cfg" shows that a module part does not excuse a path behind it.
	const std::vector<name_case> cases = {
	    {"a.cfg", true},
	    {"Level_2-b.cfg", true},
	    {module::loaded_modules()[0].abbreviation + ":a.cfg", true},
	    {module::loaded_modules()[0].name + ":a.cfg", true},
	    {"", false},
	    {".cfg", false},
	    {"a", false},
	    {"a.txt", false},
	    {"../a.cfg", false},
	    {"sub/a.cfg", false},
	    {"/tmp/a.cfg", false},
	    {"a b.cfg", false},
	    {"nowhere:a.cfg", false},
	    {":a.cfg", false},
	    {"core:../a.cfg", false},
	};
	// An empty fault means that the name is accepted.
	for(const name_case &c : cases) {
		EXPECT_EQ(editor::new_level_name_fault(c.name).empty(), c.good) << c.name;
	}

	// A refused name keeps the dialog open with the fault shown; a good one
	// is then taken.
	editor *e = opened("refusing.cfg");
	testing::internal::CaptureStderr();
	// The refused text is still in the field, so nine backspaces, one for each character of
	// "../up.cfg", clear it before the good name is typed.
	while_typing({{"../up.cfg", SDLK_RETURN}, {std::string(9, '\b') + "fine.cfg", SDLK_RETURN}},
	             [e] { e->menu_dialog().new_level(); });
	testing::internal::GetCapturedStderr();
	// Had the refused name been used, "data/level/../up.cfg" would have landed in "data".
	EXPECT_FALSE(exists("up.cfg"));
	EXPECT_FALSE(exists("data/up.cfg"));
	EXPECT_TRUE(level_file_exists(module::make_module_id("fine.cfg")));
	EXPECT_TRUE(e->done());
}

TEST_F(EditorActionsGl, TheCodeButtonOpensAndClosesTheCodePanel)
{
	editor *e = opened("coding.cfg");
	mouse_at mouse;
	const boost::intrusive_ptr<gui::button> button = e->menu_dialog().code_button();
	const point p(button->x() + button->width() / 2, button->y() + button->height() / 2);
	click(*e, mouse, p.x, p.y);
	EXPECT_EQ(editor::sidebar_width(), 620);
	click(*e, mouse, p.x, p.y);
	EXPECT_EQ(editor::sidebar_width(), 180);
	e->toggle_code();
	EXPECT_EQ(editor::sidebar_width(), 620);
	// Closes the panel again, so the sidebar ends at its narrow width.
	e->toggle_code();
}

TEST_F(EditorActionsGl, TheSelectedTypesDocumentIsFoundOrTheReasonShown)
{
	editor *e = opened("documents.cfg");
	test_support::recording_console console;
	struct document_case {
		const char *what;
		std::vector<std::string> selected;
		std::string path_end, message;
	};
	file("data/objects/ghostly.cfg", "{}");
	const entity_ptr box = e->get_level().get_entity_by_label("box");
	const std::vector<document_case> cases = {
	    {"nothing selected", {}, "", ""},
	    {"the last selected", {"hero", "box"}, "data/objects/box.cfg", ""},
	};
	for(const document_case &c : cases) {
		// Each case starts from an empty selection; otherwise the objects of the previous case
		// would still count.
		e->get_level().editor_clear_selection();
		for(const std::string &label : c.selected) {
			e->get_level().editor_select_object(e->get_level().get_entity_by_label(label));
		}
		testing::internal::CaptureStderr();
		const std::string path = e->selected_type_document();
		const std::string err = testing::internal::GetCapturedStderr();
		if(c.path_end.empty()) {
			EXPECT_EQ(path, "") << c.what;
			EXPECT_TRUE(contains(err, "no object selected to open code for")) << c.what;
		} else {
			EXPECT_EQ(path.substr(path.size() - c.path_end.size()), c.path_end) << c.what;
		}
	}
	// A type whose document is gone is reported, and the editor goes on.
	e->get_level().editor_clear_selection();
	e->get_level().editor_select_object(box);
	// The object is already loaded and selected, so only its document goes missing. The paths are
	// reloaded afterwards because a remembered path would still point at the removed file.
	std::remove("data/objects/box.cfg");
	custom_object_type::reload_file_paths();
	testing::internal::CaptureStderr();
	EXPECT_EQ(e->selected_type_document(), "");
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(contains(console.log, "Could not find path for object box")) << console.log;
	e->get_level().editor_clear_selection();
}

TEST_F(EditorActionsGl, ANewObjectTypeIsChosenOrNothingChanges)
{
	editor *e = opened("objects.cfg");
	framed_gui_element::init(json::parse("{framed_gui_element: [{id: 'empty_window', rect: [0, 0, 63, 63], "
	                                     "corner_height: 8, image: 'images/gui_64x64.png'}]}",
	                                     json::JSON_PARSE_PLAIN));
	e->change_tool(editor::TOOL_SELECT_OBJECT);
	e->get_level().editor_select_object(e->get_level().get_entity_by_label("box"));
	// The size before the action is also the index that an appended entry gets, which the check of
	// the chosen object relies on.
	const size_t palette = editor::all_characters().size();

	testing::internal::CaptureStderr();
	while_typing({{"", SDLK_ESCAPE}}, [e] { e->create_new_object(); });
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(e->chosen_tool(), editor::TOOL_SELECT_OBJECT);
	EXPECT_EQ(e->get_level().editor_selection().size(), 1u);
	EXPECT_EQ(editor::all_characters().size(), palette);

	// A template with editor information chosen, the id typed, "Create".
	file("data/object_templates/crate.cfg",
	     std::string("{editor_info: {category: 'Crates'}, animation: [") + object_type_fixture::STAND + "]}");
	const auto make = editor_panels::get_factories().custom_object;
	point id_box, create;
	// Wraps the real factory to choose the template and note where the id field and "Create" lie.
	// Both points are filled in while the dialog is being made, before the typing thread uses
	// them.
	editor_panels::get_factories().custom_object = [&](editor &ed, const rect &area) {
		const editor_panels::custom_object_dialog_ptr made = make(ed, area);
		auto &d = dynamic_cast<editor_dialogs::custom_object_dialog &>(*made);
		d.change_template(1, "crate.cfg");
		EXPECT_EQ(d.template_name(), "crate");
		// The id field is the fourth cell of the main grid's first row. Casting to references
		// makes a changed layout throw here instead of yielding a wrong click position.
		const gui::grid &top = dynamic_cast<const gui::grid &>(*d.main_grid());
		const gui::grid &row = dynamic_cast<const gui::grid &>(*top.cells().front());
		const gui::widget &box = *row.cells()[3];
		// Positions are relative to the parent, so the offsets of dialog, grid and row are added
		// up before half the field's size gives its middle.
		id_box = point(d.x() + top.x() + row.x() + box.x() + box.width() / 2,
		               d.y() + top.y() + row.y() + box.y() + box.height() / 2);
		// Looks for a child grid whose first cell is a button labelled "Create"; children of
		// another kind give a null pointer and are passed over.
		for(const gui::widget_ptr &w : d.children()) {
			const gui::grid *g = dynamic_cast<const gui::grid *>(w.get());
			const gui::button *b = g ? dynamic_cast<const gui::button *>(g->cells().front().get()) : nullptr;
			if(b && label_text(b->label()) == "Create") {
				create = centre(d, *g, *b);
			}
		}
		return made;
	};
	const std::string made_path = module::get_module_path("") + "data/objects/crate2.cfg";
	testing::internal::CaptureStderr();
	std::thread user([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(250));
		push_click(id_box);
		type("crate2", SDLK_RETURN);
		std::this_thread::sleep_for(std::chrono::milliseconds(250));
		push_click(create);
		// A missed "Create" dismisses the dialog rather than leave it open.
		for(int n = 0; n != 40 && !exists(made_path); ++n) {
			// Waits at most 40 times 50 ms, about two seconds, and stops as soon as the new file
			// is there.
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		if(!exists(made_path)) {
			push_key(SDLK_ESCAPE);
		}
	});
	// Returns only once the dialog has closed, which the other thread brings about.
	e->create_new_object();
	user.join();
	const std::string err = testing::internal::GetCapturedStderr();
	// Put back before the fatal assertions below, which could otherwise leave a factory holding
	// references to this test's locals.
	editor_panels::get_factories().custom_object = make;
	EXPECT_EQ(e->chosen_tool(), editor::TOOL_ADD_OBJECT);
	EXPECT_TRUE(e->get_level().editor_selection().empty());
	GTEST_ASSERT_EQ(editor::all_characters().size(), palette + 1) << err;
	EXPECT_EQ(editor::all_characters().back().node["type"].as_string(), "crate2");
	// The object palette shows the new type's category and has it chosen.
	const auto *objects = dynamic_cast<const editor_dialogs::character_editor_dialog *>(e->character_dialog());
	GTEST_ASSERT_NE(objects, nullptr);
	EXPECT_EQ(objects->category(), "Crates");
	EXPECT_EQ(e->get_object(), int(palette));
	EXPECT_NE(custom_object_type::get_object_path("crate2.cfg"), nullptr);
	EXPECT_EQ(e->current_dialog(), e->character_dialog());
	// The palette is shared beyond this editor, so the added entry is taken out again.
	editor::all_characters().pop_back();
}

TEST_F(EditorActionsGl, RefreshStatsSaysWhetherTheDownloadWorked)
{
	editor *e = opened("stats_level.cfg");
	// One canned answer is enough, as only the first case names the server's host. Its body "{}\n"
	// is the three bytes that the length announces.
	test_support::fake_http_server server({{{"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n{}\n"}}});
	ASSERT_TRUE(server.listening());
	const std::string saved_path = preferences::user_data_path();
	preferences::set_user_data_path(".");
	test_support::recording_console console;
	struct stats_case {
		std::string host, message;
	};
	preferences::set_stats_download_port(server.port_text());
	for(const stats_case &c :
	    std::vector<stats_case>{{"127.0.0.1", "Got latest stats from the server"}, {"", "Download of stats failed"}}) {
		preferences::set_stats_download_host(c.host);
		// The wait below ends at the first text in the log, so the previous case's message has to
		// go first.
		console.log.clear();
		testing::internal::CaptureStderr();
		// The download runs on a worker; the editor's frames go on and say
		// how it went once it has ended.
		e->refresh_stats();
		// At most 500 rounds with a 10 ms pause, so a download that never reports fails the
		// comparison after some five seconds instead of hanging.
		for(int i = 0; i != 500 && console.log.empty(); ++i) {
			e->process();
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		testing::internal::GetCapturedStderr();
		// Comparing the whole log also rules out a second message.
		EXPECT_EQ(console.log, c.message + "\n") << c.host;
	}
	preferences::set_stats_download_host("");
	preferences::set_stats_download_port("80");
	preferences::set_user_data_path(saved_path);
}
