// The code panel's frame step: when the text is applied, what the result
// line says, the tile way with its rollback, the preview at the cursor and
// the write-backs into the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "code_panel_fixture.hpp"
#include "core/filesystem.hpp"
#include "editor_dialogs/code_editor_dialog.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "objects/custom_object.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_file.hpp"

namespace
{
const char *const WALKER = R"doc({
	id: 'panel_walker',
	on_bump: "abs(label)",
	animation: [{
		id: 'stand',
		image: 'sheet6.png',
		// the first frame of the sheet
		rect: [1, 1, 10, 8], frames: 6, frames_per_row: 3, pad: 4, duration: 5,
		solid_area: [0, 0, 4],
	}],
})doc";

bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

// The texts applied stay in the document cache while their files are as
// they were: the files have names of their own. The tile definitions the
// applications made go when the fixture empties them.
class CodeEditorApplyGl : public code_panel_fixture
{
protected:
	void SetUp() override
	{
		code_panel_fixture::SetUp();
		file("data/objects/panel_walker.cfg", WALKER);
		file("data/tiles.cfg", "{panel_cave: 'panel_cave.cfg'}");
		file("data/tiles/panel_cave.cfg", "{}");
		custom_object_type::reload_file_paths();
		ASSERT_TRUE(custom_object_type::get("panel_walker"));
		testing::internal::CaptureStderr();
		dialog_.reset(new code_editor_dialog(rect(380, 30, 620, 570)));
		testing::internal::GetCapturedStderr();
	}
	void TearDown() override
	{
		dialog_.reset();
		custom_object::clear_last_event_error();
		code_editor_dialog::tiles_rebuilt_hook() = nullptr;
		tile_map::init(json::parse("{}"));
		code_panel_fixture::TearDown();
	}
	// One frame at the time given; its standard error.
	std::string frame_at(unsigned t)
	{
		now = t;
		testing::internal::CaptureStderr();
		dialog_->process();
		return testing::internal::GetCapturedStderr();
	}
	void open(const std::string &path)
	{
		testing::internal::CaptureStderr();
		dialog_->load_file(path, true);
		testing::internal::GetCapturedStderr();
	}
	// Types the text at the end of the first row, at the time given.
	void type_at(unsigned t, const std::string &text)
	{
		now = t;
		const gui::code_editor_widget_ptr &e = dialog_->editor_widget();
		e->set_row_contents(0, e->row_contents(0) + text);
	}
	std::string tooltip() const
	{
		return dialog_->error_label()->tooltip() ? dialog_->error_label()->tooltip()->text : "";
	}
	// The tooltip's text with the line breaks that fit it to the window
	// taken out.
	std::string unwrapped_tooltip() const
	{
		std::string text = tooltip();
		std::replace(text.begin(), text.end(), '\n', ' ');
		return text;
	}
	// The cursor on the first row holding the text.
	void cursor_on(const std::string &text)
	{
		const std::vector<std::string> &rows = dialog_->editor_widget()->get_data();
		for(size_t i = 0; i != rows.size(); ++i) {
			if(contains(rows[i], text)) {
				dialog_->editor_widget()->set_cursor(int(i), int(rows[i].find(text)));
				return;
			}
		}
		ADD_FAILURE() << "no row holds " << text;
	}

	code_editor_dialog_ptr dialog_;
};

TEST_F(CodeEditorApplyGl, TheTextIsAppliedOnTheFirstFrameAfterTheDelay)
{
	const std::string path = *custom_object_type::get_object_path("panel_walker.cfg");
	open(path);
	const unsigned t0 = 200000;
	type_at(t0, " ");
	EXPECT_EQ(dialog_->error_label()->text(), "Processing...");
	type_at(t0 + 100, " ");
	EXPECT_EQ(frame_at(t0 + 150).find("SET FILE"), std::string::npos);
	EXPECT_EQ(frame_at(t0 + 200).find("SET FILE"), std::string::npos);
	const std::string applied = frame_at(t0 + 201);
	EXPECT_TRUE(contains(applied, "SET FILE: " + path + "\n")) << applied;
	EXPECT_TRUE(contains(applied, "RELOAD OBJECT: panel_walker -> " + path)) << applied;
	EXPECT_EQ(dialog_->error_label()->text(), "Ok");
	EXPECT_EQ(json::get_file_contents(path), dialog_->editor_widget()->text());

	// A third change starts a new delay.
	type_at(t0 + 300, " ");
	EXPECT_FALSE(contains(frame_at(t0 + 500), "SET FILE"));
	EXPECT_TRUE(contains(frame_at(t0 + 501), "SET FILE"));
}

TEST_F(CodeEditorApplyGl, TheResultLineNamesWhatFailed)
{
	const std::string path = *custom_object_type::get_object_path("panel_walker.cfg");
	open(path);
	const struct {
		const char *name;
		std::string text;
		std::string label, tooltip;
	} cases[] = {
	    // Where in the document, and what is wrong there.
	    {"a syntax error", "{id: 'panel_walker', animation: [", "Error", "line 1 col 35: Unexpected end of input"},
	    {"a type that cannot be built", "{id: 'panel_walker', prototype: ['nowhere']}", "Error", "nowhere"},
	    {"the text back", WALKER, "Ok", ""},
	};
	unsigned t = 300000;
	for(const auto &c : cases) {
		now = t;
		dialog_->editor_widget()->set_text(c.text, false);
		frame_at(t + 201);
		t += 1000;
		EXPECT_EQ(dialog_->error_label()->text(), c.label) << c.name;
		EXPECT_TRUE(contains(unwrapped_tooltip(), c.tooltip)) << c.name << ": " << tooltip();
		// Not where the engine found it.
		EXPECT_FALSE(contains(tooltip(), "FAILED")) << c.name << ": " << tooltip();
		EXPECT_FALSE(contains(tooltip(), ".cpp:")) << c.name << ": " << tooltip();
	}

	// An event handler's runtime error shows every frame until the next
	// application.
	const custom_object_ptr panel_walker(new custom_object("panel_walker", 0, 0, true));
	testing::internal::CaptureStderr();
	panel_walker->handle_event("bump");
	testing::internal::GetCapturedStderr();
	ASSERT_TRUE(custom_object::last_event_error());
	for(int i = 0; i != 2; ++i) {
		frame_at(t + i);
		EXPECT_EQ(dialog_->error_label()->text(), "Runtime Error");
		EXPECT_TRUE(contains(unwrapped_tooltip(), "expected int but found string")) << tooltip();
		EXPECT_TRUE(contains(unwrapped_tooltip(), "abs(label)")) << tooltip();
		EXPECT_FALSE(contains(tooltip(), ".cpp:")) << tooltip();
	}
	dialog_->editor_widget()->set_text(WALKER, false);
	frame_at(t + 1000);
	EXPECT_EQ(dialog_->error_label()->text(), "Ok");
	EXPECT_FALSE(custom_object::last_event_error());
}

// A text that does not parse, or that the game refused, is not saved: the
// status line says why, the file keeps what it had, and saving the same
// text again writes it. A text not applied yet is applied by the save.
TEST_F(CodeEditorApplyGl, ABrokenDocumentIsSavedOnlyWhenAskedTwice)
{
	const std::string path = *custom_object_type::get_object_path("panel_walker.cfg");
	open(path);
	const std::string on_disk = sys::read_file(path);
	const struct {
		const char *name;
		std::string text;
		bool applied;
		const char *status, *tooltip;
	} cases[] = {
	    {"a syntax error", "{id: 'panel_walker', animation: [{id: 'stand',+*}]}", true,
	     "Not saved: it does not parse; save again to force", "line 1 col 48: "},
	    {"a syntax error not applied yet", "{id: 'panel_walker', animation: [", false,
	     "Not saved: it does not parse; save again to force", "line 1 col 35: "},
	    {"a type the game refuses", "{id: 'panel_walker', prototype: ['nowhere']}", true,
	     "Not saved: the game refuses it; save again to force", "nowhere"},
	    {"a refused type not applied yet", "{id: 'panel_walker', prototype: ['nowhere', 'else']}", false,
	     "Not saved: the game refuses it; save again to force", "nowhere"},
	};
	unsigned t = 500000;
	for(const auto &c : cases) {
		frame_at(t);
		now = t;
		dialog_->editor_widget()->set_text(c.text, false);
		if(c.applied) {
			frame_at(t + 201);
		}
		t += 1000;
		testing::internal::CaptureStderr();
		dialog_->save();
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(dialog_->status_label()->text(), c.status) << c.name;
		EXPECT_EQ(dialog_->error_label()->text(), "Error") << c.name;
		EXPECT_TRUE(contains(unwrapped_tooltip(), c.tooltip)) << c.name << ": " << tooltip();
		EXPECT_EQ(sys::read_file(path), on_disk) << c.name;
		EXPECT_TRUE(dialog_->modified()) << c.name;
		// Asked again, the author has it written.
		dialog_->save();
		EXPECT_EQ(dialog_->status_label()->text(), "Saved " + path) << c.name;
		EXPECT_EQ(sys::read_file(path), c.text) << c.name;
		file("data/objects/panel_walker.cfg", on_disk);
	}
	// A sound text is written at once.
	now = t;
	dialog_->editor_widget()->set_text(WALKER, false);
	frame_at(t + 201);
	dialog_->editor_widget()->set_text(std::string(WALKER) + " ", false);
	dialog_->save();
	EXPECT_EQ(dialog_->status_label()->text(), "Saved " + path);
	EXPECT_EQ(sys::read_file(path), std::string(WALKER) + " ");
	EXPECT_EQ(dialog_->error_label()->text(), "Ok");
}

// The result line's tooltip and the status line stay inside the window.
TEST_F(CodeEditorApplyGl, TheMessagesFitTheWindow)
{
	const std::string path = *custom_object_type::get_object_path("panel_walker.cfg");
	open(path);
	now = 600000;
	dialog_->editor_widget()->set_text(
	    "{id: 'panel_walker', prototype: ['a_prototype_that_no_module_holds_under_any_name_at_all', 'nowhere']}",
	    false);
	frame_at(600201);
	const std::string tip = tooltip();
	ASSERT_FALSE(tip.empty());
	const size_t columns = size_t((graphics::screen_width() - 40) / font::char_width(18));
	std::istringstream lines(tip);
	for(std::string line; std::getline(lines, line);) {
		EXPECT_LE(line.size(), columns) << line;
	}
	const gui::label_ptr &status = dialog_->status_label();
	// Placed in the dialog's own coordinates.
	EXPECT_LE(status->y() + status->height(), dialog_->height());
	EXPECT_LE(dialog_->editor_widget()->y() + dialog_->editor_widget()->height(), status->y());
	// The document cache keeps what was applied: the type's text back.
	now = 601000;
	dialog_->editor_widget()->set_text(WALKER, false);
	frame_at(601201);
	EXPECT_EQ(dialog_->error_label()->text(), "Ok");
}

TEST_F(CodeEditorApplyGl, TileDocumentsRebuildTheTilesOrRollBack)
{
	int rebuilt = 0;
	code_editor_dialog::tiles_rebuilt_hook() = [&rebuilt]() { ++rebuilt; };
	open("data/tiles/panel_cave.cfg");
	const unsigned t = 400000;

	now = t;
	dialog_->editor_widget()->set_text("{ }", false);
	std::string log = frame_at(t + 201);
	std::string::size_type at = 0;
	for(const char *line : {"INIT TILE MAP\n", "tile_map::init()\n", "done tile_map::init()\n", "INIT TILE MAP OK\n"}) {
		at = log.find(line, at);
		EXPECT_NE(at, std::string::npos) << line << " in\n" << log;
	}
	EXPECT_EQ(dialog_->error_label()->text(), "Ok");
	EXPECT_EQ(json::get_file_contents("data/tiles/panel_cave.cfg"), "{ }");
	EXPECT_EQ(rebuilt, 1);

	// A layer that cannot be read back with the new text: the rebuild is
	// not done, and says so by not saying it is.
	{
		file("data/tiles.cfg", "{panel_cave: 'panel_cave.cfg', pc: 'panel_cave.cfg'}");
		testing::internal::CaptureStderr();
		const tile_map layer(json::parse("{tiles: 'pc'}"));
		testing::internal::GetCapturedStderr();
		now = t + 500;
		dialog_->editor_widget()->set_text("{tile_pattern: [{pattern: 'pc', image: ''}]}", false);
		log = frame_at(t + 701);
		EXPECT_EQ(dialog_->error_label()->text(), "Error");
		EXPECT_TRUE(contains(log, "tile_map::init()\n")) << log;
		EXPECT_FALSE(contains(log, "done tile_map::init()")) << log;
		EXPECT_EQ(json::get_file_contents("data/tiles/panel_cave.cfg"), "{ }");
	}

	// A syntax error changes nothing.
	now = t + 1000;
	dialog_->editor_widget()->set_text("{ ", false);
	frame_at(t + 1201);
	EXPECT_EQ(dialog_->error_label()->text(), "Error");
	EXPECT_EQ(unwrapped_tooltip(), "line 1 col 4: Unexpected end of input");
	EXPECT_EQ(json::get_file_contents("data/tiles/panel_cave.cfg"), "{ }");

	// A failure after the new text entered the cache (here reading the
	// tiles list) puts the old text back.
	file("data/tiles.cfg", "{panel_cave: ");
	now = t + 2000;
	dialog_->editor_widget()->set_text("{  }", false);
	log = frame_at(t + 2201);
	EXPECT_EQ(dialog_->error_label()->text(), "Error");
	EXPECT_EQ(json::get_file_contents("data/tiles/panel_cave.cfg"), "{ }");
	EXPECT_FALSE(contains(log, "INIT TILE MAP OK")) << log;
}

// The editor shows a tile document by its resolved path; the tile
// definitions read it by its name under "data/tiles/".
TEST_F(CodeEditorApplyGl, ATileDocumentShownByItsPathReachesTheTileDefinitions)
{
	file("data/tiles/panel_shown.cfg", "{}");
	const std::string shown = std::filesystem::absolute("data/tiles/panel_shown.cfg").string();
	open(shown);
	const unsigned t = 450000;
	now = t;
	dialog_->editor_widget()->set_text("{ }", false);
	frame_at(t + 201);
	EXPECT_EQ(dialog_->error_label()->text(), "Ok");
	EXPECT_EQ(json::get_file_contents("data/tiles/panel_shown.cfg"), "{ }");
	EXPECT_EQ(json::get_file_contents(shown), "{ }");

	// The rollback restores the text under both names.
	file("data/tiles.cfg", "{panel_cave: ");
	now = t + 1000;
	dialog_->editor_widget()->set_text("{  }", false);
	frame_at(t + 1201);
	EXPECT_EQ(dialog_->error_label()->text(), "Error");
	EXPECT_EQ(json::get_file_contents("data/tiles/panel_shown.cfg"), "{ }");
	EXPECT_EQ(json::get_file_contents(shown), "{ }");
}

// A tile pattern has an "image" but is no animation: its preview fails to
// build once, and is not tried (nor reported) again every frame.
TEST_F(CodeEditorApplyGl, APreviewThatCannotBeBuiltIsTriedOnceForItsObject)
{
	file("data/tiles/panel_patterns.cfg", "{tile_pattern: [{image: 'sheet6.png', tiles: '+0', solid: true}]}");
	open("data/tiles/panel_patterns.cfg");
	cursor_on("solid");
	const std::string first = frame_at(460000);
	EXPECT_FALSE(dialog_->preview());
	EXPECT_TRUE(contains(first, "ASSERT")) << first;
	EXPECT_EQ(frame_at(460020), "");
	EXPECT_FALSE(dialog_->preview());

	// Edited into an animation, the object at the cursor is tried again.
	now = 461000;
	dialog_->editor_widget()->set_text("{tile_pattern: [{id: 'stand', image: 'sheet6.png', rect: [1, 1, 10, 8]}]}",
	                                   false);
	cursor_on("rect");
	const std::string again = frame_at(461001);
	EXPECT_TRUE(dialog_->preview()) << again;
}

TEST_F(CodeEditorApplyGl, ThePreviewFollowsTheCursorAndWritesBackOnlyTheValue)
{
	open(*custom_object_type::get_object_path("panel_walker.cfg"));
	cursor_on("on_bump");
	frame_at(500000);
	EXPECT_FALSE(dialog_->preview());
	cursor_on("image");
	frame_at(500001);
	GTEST_ASSERT_TRUE(dialog_->preview());
	EXPECT_EQ(dialog_->preview()->x(), 380 - 520);
	EXPECT_EQ(dialog_->preview()->y(), 130);

	// A new rectangle replaces the text of "rect" only.
	dialog_->set_animation_rect(rect(2, 2, 8, 6));
	const std::string text = dialog_->editor_widget()->text();
	EXPECT_TRUE(contains(text, "rect: [2, 2, 9, 7], frames: 6")) << text;
	EXPECT_TRUE(contains(text, "// the first frame of the sheet")) << text;
	EXPECT_EQ(dialog_->preview()->animation().area(), rect(2, 2, 8, 6));
	EXPECT_EQ(dialog_->error_label()->text(), "Processing...");

	dialog_->set_animation_value("pad", 5);
	EXPECT_TRUE(contains(dialog_->editor_widget()->text(), "pad: 5,")) << dialog_->editor_widget()->text();

	// A "solid_area" of three numbers is left alone.
	const std::string before = dialog_->editor_widget()->text();
	dialog_->move_solid_rect(3, 4);
	EXPECT_EQ(dialog_->editor_widget()->text(), before);

	cursor_on("on_bump");
	frame_at(500002);
	EXPECT_FALSE(dialog_->preview());
}
} // namespace
