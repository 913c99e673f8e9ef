/*
 * Checks how typed paths are resolved and how the file chooser dialog uses them to browse, filter,
 * create directories and finish. The fixture builds a small directory tree in a temporary place,
 * and the tests call the dialog's handlers directly or send Enter to its editors. They then read
 * the result back from the dialog's labels, lists and path editor. A dialog works in file mode,
 * where it needs a chosen file to close, or in directory mode, where the current directory is the
 * answer.
 */
#include "editing_widgets/file_chooser_dialog.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../gui/gui_image_fixture.hpp"
#include "../gui/test_widget.hpp"
#include "core/filesystem.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/grid.hpp"
#include "gui/gui_section.hpp"
#include "gui/label.hpp"
#include "support/failure_message.hpp"
#include "support/system_tools.hpp"
#include "text_editor_fixture.hpp"

namespace
{
using gui::file_chooser_dialog;
using text_editor_fixture::key;

std::string cwd()
{
	// Read at the time of the call, so expectations follow whatever directory the tests are
	// started from.
	return std::filesystem::current_path().string();
}

// An absolute path only has its separators tidied: backslashes become slashes, repeated ones merge
// and a final one goes, while "." and ".." stay. A relative path has those resolved against the
// given directory, or the process's own if none is given. Going up from "/home" yields an empty
// path, but going up from "/" stays at "/".
TEST(GetAbsolutePath, ResolvesAgainstTheCurrentDirectory)
{
	struct path_case {
		const char *path, *curdir;
		std::string expected;
	};
	const std::vector<path_case> cases = {
	    {"/a/./b/../c/", "", "/a/./b/../c"},
	    {"\\a\\\\b", "/x", "/a/b"},
	    {"", "", cwd()},
	    {".", "", cwd()},
	    {"a/", "/home/user", "/home/user/a"},
	    {"a//b", "/home", "/home/a/b"},
	    {"./a/../b", "/home//user/", "/home/user/b"},
	    {"..", "/home/user", "/home"},
	    {"..", "/home", ""},
	    {"../x", "/home", "/x"},
	    {"..", "/", "/"},
	    {"../../x", "/", "/x"},
	    {"/", "", "/"},
	    {"sub", "", cwd() + "/sub"},
	};
	for(const path_case &c : cases) {
		EXPECT_EQ(get_absolute_path(c.path, c.curdir), c.expected) << c.path << " in " << c.curdir;
	}
	// A relative curdir is an assertion failure, so callers must keep their current directory
	// absolute.
	const std::string failure = test_support::failure_of([] { get_absolute_path("a", "rel/dir"); });
	EXPECT_NE(failure.find("ASSERTION FAILED: get_absolute_path: curdir was specified but isn't absolute! rel/dir\n"),
	          std::string::npos)
	    << failure;
}

void touch(const std::string &path)
{
	// The temporary stream is closed at the end of the statement, so the file is complete when the
	// function returns.
	std::ofstream(path) << "x";
}

// The texts of the labels of a grid's cells.
std::vector<std::string> label_texts(const gui::widget_ptr &w)
{
	std::vector<std::string> texts;
	// The widget must be a grid, since the cast's result is used at once. Cells that are not
	// labels are passed over.
	const auto *g = dynamic_cast<const gui::grid *>(w.get());
	for(const gui::widget_ptr &cell : g->cells()) {
		if(const auto *l = dynamic_cast<const gui::label *>(cell.get())) {
			texts.push_back(l->text());
		}
	}
	return texts;
}

// A tree made by the test: base/ with two directories, three files and
// hidden entries, and other/ beside base/.
class FileChooserTest : public text_editor_fixture::text_editor_test
{
protected:
	void SetUp() override
	{
		// The frame and the button section are registered before a test constructs a dialog.
		text_editor_fixture::text_editor_test::SetUp();
		framed_gui_element::init(gui_image_fixture::gui_document());
		gui_section::get(widget_test::doc(
		    R"({"id": "dropdown_button", "rect": [16, 16, 27, 23], "image": "images/gui_64x64.png"})"));
		// With an empty root the names below would become "/base" and "/other" at the top of the
		// file system. A fatal failure in SetUp also keeps the test body from running.
		ASSERT_FALSE(root_.path().empty());
		// Parents are listed before their children, because create_directory makes just one level.
		// The later entry "/other/newdir" is a file on purpose, so that a directory of that name
		// cannot be made.
		for(const char *dir : {"/base", "/base/sub", "/base/x", "/base/.hidden_dir", "/other"}) {
			std::filesystem::create_directory(root_.path() + dir);
		}
		for(const char *file : {"/base/A.PNG", "/base/a.png.bak", "/base/b.txt", "/base/.hidden.png", "/base/sub/c.png",
		                        "/other/newdir"}) {
			touch(root_.path() + file);
		}
		base_ = root_.path() + "/base";
	}
	gui::widget_ptr child(const file_chooser_dialog &d, int index) { return d.children().at(index); }
	std::string label_text(const file_chooser_dialog &d, int index)
	{
		// A child index out of range or a child of another class throws, so a changed layout shows
		// up as a failed test. Index 0 is the title, 1 the current path and 3 the row with the
		// lists.
		return dynamic_cast<const gui::label &>(*child(d, index)).text();
	}
	// The directory and file lists: the cells of the list row.
	std::vector<std::string> dirs(const file_chooser_dialog &d)
	{
		return label_texts(dynamic_cast<const gui::grid &>(*child(d, 3)).cells().at(0));
	}
	std::vector<std::string> files(const file_chooser_dialog &d)
	{
		return label_texts(dynamic_cast<const gui::grid &>(*child(d, 3)).cells().at(1));
	}
	// Text typed into the path editor and confirmed with Enter.
	static void enter_path(file_chooser_dialog &d, const std::string &text)
	{
		// The text is only put into the editor; it is the Enter that makes the dialog act on it,
		// and the editor must claim that key.
		d.path_editor()->set_text(text);
		d.path_editor()->set_focus(true);
		EXPECT_TRUE(d.path_editor()->process_event(key(SDLK_RETURN), false));
	}
	// "Add", the name and Enter in the popup's editor.
	static void add_directory(file_chooser_dialog &d, const std::string &name)
	{
		d.open_new_directory_editor();
		ASSERT_TRUE(d.popup());
		// The name editor is the first cell of the popup's grid. Enter must close the popup
		// whether the directory was made, could not be made or had an empty name.
		auto *editor =
		    dynamic_cast<gui::text_editor_widget *>(dynamic_cast<const gui::grid &>(*d.popup()).cells().at(0).get());
		ASSERT_TRUE(editor);
		EXPECT_TRUE(editor->has_focus());
		editor->set_text(name);
		EXPECT_TRUE(editor->process_event(key(SDLK_RETURN), false));
		EXPECT_FALSE(d.popup());
	}

	test_support::temp_dir root_;
	std::string base_;
};

// Patterns must match the whole name and ignore case: ".*\.png" takes A.PNG but not a.png.bak.
// Hidden entries are left out even where the pattern would fit, as with .hidden.png.
TEST_F(FileChooserTest, FileModeListsFilteredFiles)
{
	file_chooser_dialog all(0, 0, 600, 450, {}, false, base_);
	EXPECT_EQ(label_text(all, 0), "Choose File To Open");
	EXPECT_EQ(label_text(all, 1), "Current Path: " + base_);
	const SDL_Color green = dynamic_cast<const gui::label &>(*child(all, 1)).color();
	EXPECT_EQ(std::vector<int>({green.r, green.g, green.b}), std::vector<int>({0, 255, 0}));
	ASSERT_TRUE(all.filter_dropdown());
	EXPECT_EQ(all.filter_dropdown()->items(), std::vector<std::string>({"All files"}));
	EXPECT_EQ(dirs(all), std::vector<std::string>({"sub", "x"}));
	EXPECT_EQ(files(all), std::vector<std::string>({"A.PNG", "a.png.bak", "b.txt"}));

	file_chooser_dialog png(0, 0, 600, 450, {{"Images", ".*\\.png"}, {"Text", ".*\\.txt"}}, false, base_);
	EXPECT_EQ(png.filter_dropdown()->items(), std::vector<std::string>({"Images", "Text"}));
	EXPECT_EQ(files(png), std::vector<std::string>({"A.PNG"}));
	png.on_filter_selected(1, "Text");
	EXPECT_EQ(files(png), std::vector<std::string>({"b.txt"}));
	EXPECT_EQ(png.filter_dropdown()->selection(), 1);
	// An index of -1 is ignored and the filter already chosen remains.
	png.on_filter_selected(-1, "");
	EXPECT_EQ(png.filter_index(), 1);

	// A file picked from the list: absolute; the editor shows its name.
	png.on_file_row({"b.txt"}, 0);
	EXPECT_EQ(png.chosen_file(), base_ + "/b.txt");
	EXPECT_EQ(png.path_editor()->text(), "b.txt");
	// The list has one row, so row 1 is past its end and the earlier choice has to survive.
	png.on_file_row({"b.txt"}, 1);
	EXPECT_EQ(png.chosen_file(), base_ + "/b.txt");
}

TEST_F(FileChooserTest, DirectoryModeNavigates)
{
	file_chooser_dialog d(0, 0, 600, 450, {}, true, base_ + "/sub");
	// Names are now shown relative to base_, so base/sub appears as "sub".
	d.use_relative_paths(true, base_);
	EXPECT_EQ(label_text(d, 0), "Choose Directory");
	EXPECT_FALSE(d.filter_dropdown());
	EXPECT_EQ(d.get_file_name(), "sub");
	EXPECT_EQ(d.path_editor()->text(), "sub");

	// Against the current directory first, then against the base.
	enter_path(d, "../x");
	EXPECT_EQ(d.current_path(), base_ + "/x");
	// From base/x the next entry, "../other", first gives base/other, which does not exist.
	// Resolved against base it gives the directory beside it, and that one is taken.
	EXPECT_EQ(d.path_editor()->text(), "x");
	enter_path(d, "../other");
	EXPECT_EQ(d.current_path(), root_.path() + "/other");
	testing::internal::CaptureStderr();
	enter_path(d, "../nowhere");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid Path: " + root_.path() + "/nowhere\n");
	EXPECT_EQ(d.current_path(), root_.path() + "/other");

	// Home is the directory given to use_relative_paths, not base/sub where the dialog was opened.
	// Relative to itself its name is empty.
	d.go_home();
	EXPECT_EQ(d.current_path(), base_);
	EXPECT_EQ(d.get_file_name(), "");
	d.on_directory_row({"sub", "x"}, 1);
	EXPECT_EQ(d.current_path(), base_ + "/x");
	// Row 2 is one past the two names, so nothing changes.
	d.on_directory_row({"sub", "x"}, 2);
	EXPECT_EQ(d.current_path(), base_ + "/x");

	// Up to the root's child, then to the empty path with empty lists.
	enter_path(d, "/tmp");
	EXPECT_EQ(d.current_path(), "/tmp");
	// The parent of "/tmp" comes out as the empty path, not "/". Going up again must stay there,
	// and going home must still lead out of it.
	d.go_up();
	EXPECT_EQ(d.current_path(), "");
	EXPECT_EQ(label_text(d, 1), "Current Path: ");
	EXPECT_TRUE(dirs(d).empty());
	d.go_up();
	EXPECT_EQ(d.current_path(), "");
	d.go_home();
	EXPECT_EQ(d.current_path(), base_);
	EXPECT_EQ(dirs(d), std::vector<std::string>({"sub", "x"}));
	enter_path(d, "/");
	EXPECT_EQ(d.current_path(), "/");
	d.go_up();
	EXPECT_EQ(d.current_path(), "/");
}

TEST_F(FileChooserTest, NewDirectories)
{
	file_chooser_dialog d(0, 0, 600, 450, {}, true, root_.path() + "/other");
	// A file of that name is in the way.
	testing::internal::CaptureStderr();
	add_directory(d, "newdir");
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("Failed to create directory newdir in " + root_.path() + "/other\n"), std::string::npos) << err;
	EXPECT_EQ(d.current_path(), root_.path() + "/other");

	// An empty name only closes the popup.
	add_directory(d, "");
	EXPECT_EQ(d.current_path(), root_.path() + "/other");

	d.go_home();
	// An absolute path leads to base wherever the dialog was before, so the next directory is made
	// in a known place.
	enter_path(d, base_);
	testing::internal::CaptureStderr();
	add_directory(d, "newdir");
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(d.current_path(), base_ + "/newdir");
	EXPECT_EQ(d.path_editor()->text(), base_ + "/newdir");
	struct stat st;
	ASSERT_EQ(::stat((base_ + "/newdir").c_str(), &st), 0);
	// The process's mask can only be read by setting it, so it is set to 0 and put back at once. A
	// mask of 022, for example, turns the requested 0770 into 0750.
	const mode_t mask = ::umask(0);
	::umask(mask);
	EXPECT_EQ(st.st_mode & 0777, 0770u & ~mask);

	// A popup closes on a press outside its rows and lives through a
	// rebuild while it is open.
	d.open_new_directory_editor();
	// Going home rebuilds the children while the popup is open. The popup has to be kept and to
	// remain the last child.
	d.go_home();
	ASSERT_TRUE(d.popup());
	EXPECT_EQ(d.children().back(), d.popup());
	// A row of 0 or more leaves the popup open; -1 stands for a press outside the rows and closes
	// it.
	d.on_popup_row(0);
	EXPECT_TRUE(d.popup());
	d.on_popup_row(-1);
	EXPECT_FALSE(d.popup());
}

TEST_F(FileChooserTest, TypedDirectoryInFileModeIsStoredAbsolute)
{
	file_chooser_dialog d(0, 0, 600, 450, {}, false, base_);
	const std::string relative = sys::compute_relative_path(cwd(), base_ + "/sub");
	// If this path were already absolute, the test would pass without showing that the dialog
	// converts it.
	ASSERT_FALSE(sys::is_path_absolute(relative));
	enter_path(d, relative);
	EXPECT_EQ(d.current_path(), base_ + "/sub");
	// In file mode the editor is cleared after a directory is entered, since it holds the name of
	// a file and none is chosen yet.
	EXPECT_EQ(d.path_editor()->text(), "");
	EXPECT_EQ(files(d), std::vector<std::string>({"c.png"}));
	// Later steps take it as their curdir without failing.
	testing::internal::CaptureStderr();
	add_directory(d, "made");
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(d.current_path(), base_ + "/sub/made");
	// A typed file is chosen as typed; a name that is neither changes
	// nothing.
	enter_path(d, "missing.png");
	EXPECT_EQ(d.chosen_file(), "");
	enter_path(d, base_ + "/A.PNG");
	EXPECT_EQ(d.chosen_file(), base_ + "/A.PNG");
}

// Confirming first applies the text in the path editor and then closes the dialog only if it has
// an answer. Without a chosen file it stays open and is not cancelled.
TEST_F(FileChooserTest, OkAppliesTheTypedPathAndWaitsForAFile)
{
	file_chooser_dialog files_dialog(0, 0, 600, 450, {}, false, base_);
	files_dialog.show();
	files_dialog.confirm();
	EXPECT_TRUE(files_dialog.opened()) << "no file chosen yet";
	files_dialog.path_editor()->set_text(base_ + "/b.txt");
	files_dialog.confirm();
	EXPECT_FALSE(files_dialog.opened());
	EXPECT_FALSE(files_dialog.cancelled());
	EXPECT_EQ(files_dialog.chosen_file(), base_ + "/b.txt");

	// An Enter that no child claims is "OK".
	file_chooser_dialog by_key(0, 0, 600, 450, {}, false, base_);
	by_key.show();
	// The key is claimed even though the dialog cannot close yet.
	EXPECT_TRUE(by_key.process_event(key(SDLK_RETURN), false));
	EXPECT_TRUE(by_key.opened()) << "no file chosen yet";
	by_key.on_file_row({"A.PNG"}, 0);
	EXPECT_TRUE(by_key.process_event(key(SDLK_RETURN), false));
	EXPECT_FALSE(by_key.opened());
	EXPECT_FALSE(by_key.cancelled());

	file_chooser_dialog dirs_dialog(0, 0, 600, 450, {}, true, base_);
	dirs_dialog.use_relative_paths(true, base_);
	dirs_dialog.show();
	dirs_dialog.path_editor()->set_text("sub");
	dirs_dialog.confirm();
	EXPECT_FALSE(dirs_dialog.opened());
	EXPECT_EQ(dirs_dialog.get_file_name(), "sub");
	// A confirmed text is not applied again: "sub" from base/sub would be
	// base/sub/sub.
	std::filesystem::create_directory(base_ + "/sub/sub");
	// With base/sub/sub now present, applying "sub" a second time would succeed and change the
	// name to "sub/sub". Without that directory the fallback to base would lead to base/sub again
	// and hide the difference.
	dirs_dialog.show();
	dirs_dialog.confirm();
	EXPECT_EQ(dirs_dialog.get_file_name(), "sub");
}
} // namespace
