/*
 * Runs the module properties dialog on a small game folder and checks what it writes, returns and
 * shows. The fixture lays out an empty level and one installed module, and made() fills a dialog
 * through the handlers its boxes and menu use, leaving the confirmation to the test. Other tests
 * build the dialog directly, to load an existing module or to send it real key events. Paths are
 * relative to the working directory, so files_below() and the dialog look at the same modules
 * folder. Calls expected to log run with stderr captured.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/filesystem.hpp"
#include "dialog_fixture.hpp"
#include "editor_dialogs/editor_module_properties_dialog.hpp"
#include "graphics/font.hpp"
#include "graphics/gl_window.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_image_fixture.hpp"
#include "gui/gui_section.hpp"

namespace
{
using editor_dialogs::editor_module_properties_dialog;

// Folders end in a slash, so that an empty one shows up too and cannot be mistaken for a file of
// the same name.
std::vector<std::string> files_below(const std::string &dir)
{
	std::vector<std::string> found;
	// The directory iterator throws on a folder that does not exist; here that counts as a folder
	// without files.
	if(!std::filesystem::exists(dir)) {
		return found;
	}
	for(const auto &entry : std::filesystem::recursive_directory_iterator(dir)) {
		found.push_back(std::filesystem::relative(entry.path(), dir).string() + (entry.is_directory() ? "/" : ""));
	}
	// The iterator's order is unspecified, so lists can only be compared once sorted. The sort is
	// by character: '.' comes before '/', which puts "data/gui.cfg" ahead of "data/gui/".
	std::sort(found.begin(), found.end());
	return found;
}
} // namespace

class ModulePropertiesGl : public DialogFixture
{
protected:
	void SetUp() override
	{
		DialogFixture::SetUp();
		// The title screen of a new module is made from this level; RefusedIdentifiers deletes it
		// to see the creation fail.
		file("data/level/empty.cfg", "{id: 'empty.cfg', dimensions: [0, 0, 799, 599]}");
		std::filesystem::create_directories("modules/other");
		// Serves both as a dependency to choose and as an identifier that is already in use.
		file("modules/other/module.cfg", "{id: 'other', name: 'Other', min_engine_version: 1.2}");
	}
	// Returns a filled dialog that is not confirmed yet, so a test can look at refusal() before it
	// calls on_exit().
	boost::intrusive_ptr<editor_module_properties_dialog> made(const std::string &id, const std::string &prefix,
	                                                           const std::vector<std::string> &deps = {})
	{
		editor &e = *open("room.cfg");
		const boost::intrusive_ptr<editor_module_properties_dialog> d(new editor_module_properties_dialog(e));
		const gui::text_editor_widget_ptr box(new gui::text_editor_widget(200, 30));
		// One box serves all three handlers in turn: each call has to take the text that the box
		// holds at that moment.
		box->set_text(id);
		d->change_id(box);
		box->set_text(prefix);
		d->change_prefix(box);
		box->set_text("New Module");
		d->change_name(box);
		for(const std::string &dep : deps) {
			d->change_module_includes();
			// Picks entry 0 of a list that holds just this dependency, so the index does not
			// depend on which modules are installed.
			d->execute_change_module_includes({dep}, 0);
		}
		return d;
	}
};

// A new module without dependencies: eight folders, the title screen from
// the empty level with its own id, and the seven start-up documents byte for
// byte; with a dependency, no start-up documents.
TEST_F(ModulePropertiesGl, NewModuleSkeleton)
{
	const boost::intrusive_ptr<editor_module_properties_dialog> d = made("e2enew", "en");
	testing::internal::CaptureStderr();
	const std::string level = d->on_exit();
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(level, "en:titlescreen.cfg") << d->message();
	// The second call has to return the same level although the module's folder exists by now,
	// which would refuse the identifier if it were checked afresh.
	EXPECT_EQ(d->on_exit(), level) << "applied once";
	EXPECT_EQ(
	    files_below("modules/e2enew"),
	    (std::vector<std::string>{"data/", "data/fonts.cfg", "data/functions.cfg", "data/gui.cfg", "data/gui/",
	                              "data/gui/null.cfg", "data/level/", "data/level/titlescreen.cfg", "data/music.cfg",
	                              "data/object_prototypes/", "data/objects/", "data/preload.cfg", "data/tiles.cfg",
	                              "images/", "module.cfg", "music/", "sounds/"}));
	struct doc {
		const char *path, *text;
	} docs[] = {
	    {"data/fonts.cfg", "{font:[\"@flatten\",\"@include data/dialog_font.cfg\",\"@include data/label_font.cfg\"]}"},
	    {"data/functions.cfg", "{\n}"},
	    {"data/music.cfg", "{\n}"},
	    {"data/tiles.cfg", "{\n}"},
	    {"data/gui/null.cfg", "{\n}"},
	    {"data/preload.cfg", "{\npreload: [\n],\n}"},
	    {"data/gui.cfg", "{\nsection:[\n\t\"@flatten\",\n\t\"@include data/editor-tools.cfg\",\n\t\"@include "
	                     "data/gui-elements.cfg\"\n],framed_gui_element: [\n\t\"@flatten\",\n\t\"@include "
	                     "data/framed-gui-elements.cfg\"\n]\n}"},
	};
	for(const doc &d : docs) {
		EXPECT_EQ(sys::read_file(std::string("modules/e2enew/") + d.path), d.text) << d.path;
	}
	EXPECT_EQ(sys::read_file("modules/e2enew/data/functions.cfg").size(), 3u);
	const std::string title = sys::read_file("modules/e2enew/data/level/titlescreen.cfg");
	// The level copied has the id "empty.cfg", so this finds the new id only if the copy was
	// renamed inside as well as on disk.
	EXPECT_NE(title.find("\"id\": \"titlescreen.cfg\""), std::string::npos) << title;
	EXPECT_EQ(
	    sys::read_file("modules/e2enew/module.cfg"),
	    "{\n\t\"abbreviation\": \"en\",\n\t\"id\": \"e2enew\",\n\t\"min_engine_version\": 1.2,\n\t\"name\": \"New "
	    "Module\"\n}");

	const boost::intrusive_ptr<editor_module_properties_dialog> with = made("e2edep", "", {"other"});
	testing::internal::CaptureStderr();
	// With an empty prefix the module's id stands before the colon; above, the prefix "en" took
	// that place.
	EXPECT_EQ(with->on_exit(), "e2edep:titlescreen.cfg");
	testing::internal::GetCapturedStderr();
	EXPECT_FALSE(sys::file_exists("modules/e2edep/data/fonts.cfg"));
	EXPECT_TRUE(sys::file_exists("modules/e2edep/data/level/titlescreen.cfg"));
	EXPECT_NE(sys::read_file("modules/e2edep/module.cfg").find("\"dependencies\": [\"other\"]"), std::string::npos)
	    << sys::read_file("modules/e2edep/module.cfg");
}

// Identifiers that are refused keep the dialog open with the reason and
// write nothing anywhere.
TEST_F(ModulePropertiesGl, RefusedIdentifiers)
{
	std::filesystem::create_directories("modules/taken_dir");
	// In order: no name, a path out of the modules folder, a nested path, a leading dot, the id of
	// an installed module, and a folder that exists without a module.cfg.
	const char *refused[] = {"", "../x", "a/b", ".hidden", "other", "taken_dir"};
	for(const char *id : refused) {
		// Listed before the dialog is made, so that a file written while it is opened or filled
		// would be noticed as well.
		const std::vector<std::string> before = files_below(".");
		const boost::intrusive_ptr<editor_module_properties_dialog> d = made(id, "p");
		EXPECT_FALSE(d->refusal().empty()) << id;
		testing::internal::CaptureStderr();
		EXPECT_EQ(d->on_exit(), "") << id;
		testing::internal::GetCapturedStderr();
		EXPECT_FALSE(d->message().empty()) << id;
		EXPECT_EQ(files_below("."), before) << id;
	}
	// Without the empty level no module is made.
	std::filesystem::remove("data/level/empty.cfg");
	// The identifier itself is acceptable, so the empty result comes from the missing level alone.
	const boost::intrusive_ptr<editor_module_properties_dialog> d = made("fine", "p");
	testing::internal::CaptureStderr();
	EXPECT_EQ(d->on_exit(), "");
	testing::internal::GetCapturedStderr();
	EXPECT_FALSE(sys::file_exists("modules/fine"));
}

// Writing an existing module's description keeps the keys the dialog does
// not show and drops the ones it empties.
TEST_F(ModulePropertiesGl, ExistingModuleCfgMerges)
{
	std::filesystem::create_directories("modules/kept");
	file("modules/kept/module.cfg", "{id: 'kept', name: 'Kept', abbreviation: 'kp', version: '1.0.3', dependencies: "
	                                "['other'], extra: 5, min_engine_version: 1.0}");
	editor &e = *open("room.cfg");
	testing::internal::CaptureStderr();
	// Given a module's id, the constructor loads that module and logs it, which is why the capture
	// surrounds the construction.
	const boost::intrusive_ptr<editor_module_properties_dialog> d(new editor_module_properties_dialog(e, "kept"));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("MOD: kept:kept"), std::string::npos) << err;
	const gui::text_editor_widget_ptr box(new gui::text_editor_widget(200, 30));
	box->set_text("");
	d->change_prefix(box);
	// This was the only dependency, so the whole key has to go from the file instead of staying as
	// an empty list.
	d->remove_module_include("other");
	ASSERT_TRUE(d->save_module_properties());
	// "extra" and "version" come through untouched, "abbreviation" and "dependencies" are gone,
	// and min_engine_version is not kept but rises from 1.0 to 1.2.
	EXPECT_EQ(sys::read_file("modules/kept/module.cfg"),
	          "{\n\t\"extra\": 5,\n\t\"id\": \"kept\",\n\t\"min_engine_version\": 1.2,\n\t\"name\": \"Kept\",\n\t"
	          "\"version\": \"1.0.3\"\n}");
}

// A refused confirmation rebuilds the dialog with its red line; the box that
// had the keyboard keeps it, so that the next keys mend the refused text.
TEST_F(ModulePropertiesGl, ARefusalKeepsTheKeyboardInTheBox)
{
	editor &e = *open("room.cfg");
	const boost::intrusive_ptr<editor_module_properties_dialog> d(new editor_module_properties_dialog(e));
	const auto key = [&d](SDLKey sym, char c) {
		SDL_Event event = {};
		event.type = SDL_KEYDOWN;
		event.key.type = SDL_KEYDOWN;
		event.key.keysym.sym = sym;
		event.key.keysym.unicode = Uint16(c);
		d->process_event(event, false);
	};
	ASSERT_EQ(d->text_boxes().size(), 3u);
	d->text_boxes().front()->set_focus(true);
	for(const char c : std::string("other")) {
		// SDL 1.2 numbers its letter keys by their lowercase ASCII codes, so the character can be
		// cast to its key.
		key(SDLKey(c), c);
	}
	ASSERT_EQ(d->module_record().name, "other");
	testing::internal::CaptureStderr();
	key(SDLK_RETURN, '\r');
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(d->message(), "A module named other is installed already.");
	// The refusal rebuilt the dialog, so the boxes are looked up and counted again before front()
	// is used.
	ASSERT_EQ(d->text_boxes().size(), 3u);
	EXPECT_TRUE(d->text_boxes().front()->has_focus());
	key(SDLK_2, '2');
	// The new character lands behind the old text, so the cursor's place survives the rebuild
	// along with the focus.
	EXPECT_EQ(d->module_record().name, "other2");
	EXPECT_EQ(d->text_boxes().front()->text(), "other2");
	EXPECT_TRUE(d->refusal().empty()) << d->refusal();
}

// The dialog's text boxes go with it: their change handlers do not keep
// them alive.
TEST_F(ModulePropertiesGl, TheBoxesGoWithTheDialog)
{
	editor &e = *open("room.cfg");
	boost::intrusive_ptr<editor_module_properties_dialog> d(new editor_module_properties_dialog(e));
	// These copies hold one reference to each box. Once the dialog is gone the count must be 1; a
	// handler that held its own box would form a cycle and leave it at 2.
	const std::vector<gui::text_editor_widget_ptr> boxes(d->text_boxes().begin(), d->text_boxes().end());
	ASSERT_EQ(boxes.size(), 3u);
	d.reset();
	for(const gui::text_editor_widget_ptr &box : boxes) {
		EXPECT_EQ(box->refcount(), 1);
	}
}
