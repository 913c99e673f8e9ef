// The code panel driven in process: opening files and their prototypes,
// the column, saving, the status line, the keys, resizing and search.
#include "editor_dialogs/code_editor_dialog.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../editing_widgets/text_editor_fixture.hpp"
#include "code_panel_fixture.hpp"
#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "gui/image_widget.hpp"
#include "gui/label.hpp"

namespace
{
using text_editor_fixture::ctrl;
using text_editor_fixture::key;

const char *const WALKER = "{id: 'panel_hero', prototype: ['base'], animation: [{id: 'stand', image: 'sheet6.png', "
                           "rect: [1, 1, 10, 8], frames: 6, frames_per_row: 3, pad: 4, duration: 5}]}";

class CodeEditorDialogGl : public code_panel_fixture
{
protected:
	void SetUp() override
	{
		code_panel_fixture::SetUp();
		GTEST_ASSERT_TRUE(gl_window::set_mode(1000, 600));
		file("data/objects/panel_hero.cfg", WALKER);
		file("data/object_prototypes/base.cfg", "{id: 'base', hitpoints: 3}");
		file("data/object_prototypes/loop1.cfg", "{id: 'loop1', prototype: ['loop2']}");
		file("data/object_prototypes/loop2.cfg", "{id: 'loop2', prototype: ['loop1']}");
		file("data/tiles/cave.cfg", "{}");
		custom_object_type::reload_file_paths();
	}
	code_editor_dialog_ptr dialog()
	{
		testing::internal::CaptureStderr();
		code_editor_dialog_ptr d(new code_editor_dialog(rect(380, 30, 620, 570)));
		testing::internal::GetCapturedStderr();
		return d;
	}
	// The files of the column, by their row: the name shown, or "picture
	// w x h" for an object type's.
	static std::vector<std::string> column(const code_editor_dialog &d)
	{
		std::vector<std::string> rows;
		if(!d.files_grid()) {
			return rows;
		}
		for(const gui::widget_ptr &cell : d.files_grid()->cells()) {
			if(const auto *l = dynamic_cast<const gui::label *>(cell.get())) {
				rows.push_back(l->text());
			} else if(cell) {
				rows.push_back("picture " + std::to_string(cell->width()) + " x " + std::to_string(cell->height()));
			}
		}
		return rows;
	}
	static std::string load(code_editor_dialog &d, const std::string &path, bool focus = true)
	{
		testing::internal::CaptureStderr();
		d.load_file(path, focus);
		return testing::internal::GetCapturedStderr();
	}
};

TEST_F(CodeEditorDialogGl, OpensFilesWithTheirPrototypesAndKeepsThem)
{
	ASSERT_TRUE(custom_object_type::get("panel_hero"));
	const code_editor_dialog_ptr d = dialog();
	EXPECT_EQ(d->status_label()->text(), "Ok");
	EXPECT_EQ(d->error_label()->text(), "");
	EXPECT_FALSE(d->files_grid());

	// The prototypes open unseen.
	const std::string panel_hero = *custom_object_type::get_object_path("panel_hero.cfg");
	load(*d, panel_hero);
	GTEST_ASSERT_EQ(d->files().size(), 2u);
	EXPECT_EQ(d->fname(), panel_hero);
	EXPECT_EQ(d->files()[0].fname, panel_hero);
	EXPECT_TRUE(d->files()[0].anim);
	EXPECT_FALSE(d->files()[1].anim);
	EXPECT_EQ(column(*d), (std::vector<std::string>{"picture 42 x 42", "base.c"}));
	EXPECT_FALSE(d->modified());

	// A kept file comes back with its unsaved text, first in the column.
	d->editor_widget()->set_text("{id: 'panel_hero'} // edited");
	load(*d, "data/tiles/cave.cfg");
	EXPECT_EQ(column(*d), (std::vector<std::string>{"cave.c", "picture 42 x 42", "base.c"}));
	EXPECT_EQ(d->editor_widget()->text(), "{}");
	load(*d, panel_hero);
	EXPECT_EQ(d->editor_widget()->text(), "{id: 'panel_hero'} // edited");
	EXPECT_TRUE(d->modified());
	EXPECT_EQ(d->files().size(), 3u);

	// The file already shown: nothing, not even the font size.
	d->editor_widget()->set_font_size(20);
	load(*d, panel_hero);
	EXPECT_EQ(d->editor_widget()->get_font_size(), 20);
	EXPECT_EQ(d->files()[0].fname, panel_hero);

	// A file that is no document, or whose prototypes are no names, opens
	// with its text and without prototypes.
	file("data/objects/odd.cfg", "{id: 'odd', prototype: [1, ['base']]}");
	file("data/objects/broken.cfg", "{id: 'broken', prototype: [");
	for(const char *odd : {"data/objects/odd.cfg", "data/objects/broken.cfg"}) {
		const size_t before = d->files().size();
		load(*d, odd);
		EXPECT_EQ(d->files().size(), before + 1) << odd;
		EXPECT_EQ(d->editor_widget()->text(), sys::read_file(odd));
	}
	load(*d, panel_hero);

	// A chain of prototypes that leads back to a file being opened stops.
	const std::string log = load(*d, "data/object_prototypes/loop1.cfg");
	EXPECT_NE(log.find("PROTOTYPE CYCLE: "), std::string::npos) << log;
	EXPECT_EQ(column(*d), (std::vector<std::string>{"loop1.", "picture 42 x 42", "broken", "odd.cf", "cave.c", "base.c",
	                                                "loop2."}));
}

TEST_F(CodeEditorDialogGl, FailedChecksThrowWhileTheDialogLives)
{
	ASSERT_FALSE(assert_recover_scope_active());
	{
		const code_editor_dialog_ptr d = dialog();
		testing::internal::CaptureStderr();
		EXPECT_THROW(ASSERT_MSG(d->files().size() == 1, "a check outside the dialog's steps"),
		             validation_failure_exception);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find("a check outside the dialog's steps"), std::string::npos) << err;
	}
	EXPECT_FALSE(assert_recover_scope_active());
}

TEST_F(CodeEditorDialogGl, SavingWritesTheShownTextOrSaysWhyNot)
{
	const code_editor_dialog_ptr d = dialog();
	d->save();
	EXPECT_EQ(d->status_label()->text(), "No file to save");

	file("data/notes.cfg", "{a: 1}");
	load(*d, "data/notes.cfg");
	d->editor_widget()->set_cursor(0, 4);
	EXPECT_EQ(d->status_label()->text(), "Line 1 Col 5");
	d->editor_widget()->set_text("{a: 2}\n\n\n\n\n\n\n\n\n\n\n    x", false);
	d->editor_widget()->set_cursor(11, 4);
	EXPECT_EQ(d->status_label()->text(), "Line 12 Col 5 (Modified)");

	// Not a document: the first Ctrl+S writes nothing and says so, the
	// second writes it as it is.
	testing::internal::CaptureStderr();
	d->process_event(ctrl(SDLK_s), false);
	EXPECT_EQ(d->status_label()->text(), "Not saved: it does not parse; save again to force");
	EXPECT_EQ(sys::read_file("data/notes.cfg"), "{a: 1}");
	EXPECT_TRUE(d->modified());
	d->process_event(ctrl(SDLK_s), false);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(d->status_label()->text(), "Saved data/notes.cfg");
	EXPECT_EQ(sys::read_file("data/notes.cfg"), d->editor_widget()->text());
	EXPECT_FALSE(d->modified());

	// A write that fails (a file stands where its directory should be)
	// keeps the text modified and says why.
	file("data/blocker", "x");
	load(*d, "data/blocker/notes.cfg");
	d->editor_widget()->set_text("{a: 3}");
	testing::internal::CaptureStderr();
	d->save();
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(d->status_label()->text().rfind("Could not save data/blocker/notes.cfg: ", 0), 0u)
	    << d->status_label()->text();
	EXPECT_TRUE(d->modified());
	EXPECT_EQ(sys::read_file("data/blocker"), "x");
}

TEST_F(CodeEditorDialogGl, KeysFindSaveAndCycleTheFiles)
{
	const code_editor_dialog_ptr d = dialog();
	file("data/a.cfg", "{}");
	file("data/b.cfg", "{}");
	file("data/c.cfg", "{}");
	for(const char *f : {"data/a.cfg", "data/b.cfg", "data/c.cfg"}) {
		load(*d, f);
	}
	GTEST_ASSERT_EQ(column(*d), (std::vector<std::string>{"c.cfg", "b.cfg", "a.cfg"}));
	EXPECT_TRUE(d->has_keyboard_focus());

	EXPECT_TRUE(d->process_event(ctrl(SDLK_f), false));
	EXPECT_TRUE(d->search_box()->has_focus());
	EXPECT_FALSE(d->editor_widget()->has_focus());
	EXPECT_TRUE(d->has_keyboard_focus());

	// Ctrl+Tab twice highlights the file two back; releasing Ctrl shows it.
	EXPECT_FALSE(d->process_event(ctrl(SDLK_TAB), false));
	EXPECT_EQ(d->files_grid()->selected_row(), 1);
	EXPECT_FALSE(d->process_event(ctrl(SDLK_TAB), false));
	EXPECT_EQ(d->files_grid()->selected_row(), 2);
	EXPECT_EQ(d->fname(), "data/c.cfg");
	SDL_Event up = key(SDLK_LCTRL);
	up.type = SDL_KEYUP;
	testing::internal::CaptureStderr();
	d->process_event(up, false);
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(log, "select file 2 -> data/a.cfg\n");
	EXPECT_EQ(d->fname(), "data/a.cfg");
	EXPECT_EQ(column(*d), (std::vector<std::string>{"a.cfg", "c.cfg", "b.cfg"}));
	// The rebuilt column ends the cycle: releasing Ctrl again selects nothing.
	EXPECT_FALSE(d->process_event(up, false));
	EXPECT_EQ(d->fname(), "data/a.cfg");
}

TEST_F(CodeEditorDialogGl, ResizingKeepsTheRightEdgeWithinItsBounds)
{
	const code_editor_dialog_ptr d = dialog();
	load(*d, "data/tiles/cave.cfg");
	const int right = d->x() + d->width();
	d->search_box()->set_text("x");
	d->on_drag(1000);
	EXPECT_EQ(d->width(), 830);
	EXPECT_EQ(d->x() + d->width(), right);
	// The editor keeps 20 pixels of its width for the scroll bar.
	EXPECT_EQ(d->editor_widget()->width(), 830 - 40 - 20);
	d->on_drag(-2000);
	EXPECT_EQ(d->width(), 170);
	EXPECT_EQ(d->x() + d->width(), right);
	d->on_drag_end(0, 0);
	EXPECT_EQ(d->search_box()->text(), "");
	EXPECT_EQ(d->editor_widget()->text(), "{}");
}

TEST_F(CodeEditorDialogGl, SearchShowsTheReplaceRowAndReplaces)
{
	const code_editor_dialog_ptr d = dialog();
	file("data/notes.cfg", "{a: 'foo', b: 'foo'}");
	load(*d, "data/notes.cfg");
	testing::internal::CaptureStderr();
	d->process();
	EXPECT_FALSE(d->replace_box()->visible());
	d->search_box()->set_text("foo");
	d->process();
	EXPECT_TRUE(d->replace_box()->visible());
	EXPECT_TRUE(d->replace_label()->visible());
	d->replace_box()->set_text("bar");
	d->process_event(ctrl(SDLK_f), false);
	d->search_box()->set_focus(false);
	d->replace_box()->set_focus(true);
	d->replace_box()->process_event(key(SDLK_RETURN), false);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(d->editor_widget()->text(), "{a: 'bar', b: 'bar'}");
}
} // namespace
