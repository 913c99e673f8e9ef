/*
 * Opens a level properties dialog on an editor that holds two loads of the same level file, the
 * edited one and its playing copy, and checks that what the dialog changes reaches both. The
 * fixture writes the game data first, then each test writes a level, opens it and drives the
 * dialog through its widgets and methods. Results are compared as flat strings: texts_of turns
 * widgets into text, and in_levels joins one value per level with a slash.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editing_widgets/text_editor_widget.hpp"
#include "editor/editor_fixture.hpp"
#include "editor_dialogs/editor_level_properties_dialog.hpp"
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
#include "values/json_parser.hpp"

namespace
{
using editor_dialogs::editor_level_properties_dialog;

// Appends to out, so one string can collect several widgets in order. Buttons and grids add
// nothing of their own and recurse into what they hold; a null or unknown widget fails every cast
// and is skipped.
void texts_of(const gui::widget_ptr &w, std::string &out)
{
	if(const gui::label *l = dynamic_cast<const gui::label *>(w.get())) {
		out += l->text() + "|";
	} else if(const gui::text_editor_widget *t = dynamic_cast<const gui::text_editor_widget *>(w.get())) {
		out += "[" + t->text() + "]|";
	} else if(const gui::checkbox *c = dynamic_cast<const gui::checkbox *>(w.get())) {
		out += std::string(c->checked() ? "x " : "o ") + "box|";
	} else if(const gui::button *b = dynamic_cast<const gui::button *>(w.get())) {
		texts_of(b->label(), out);
	} else if(const gui::grid *g = dynamic_cast<const gui::grid *>(w.get())) {
		for(const gui::widget_ptr &c : g->cells()) {
			if(c) {
				texts_of(c, out);
			}
		}
	}
}

std::string texts(const gui::dialog &d)
{
	std::string out;
	for(const gui::widget_ptr &w : d.children()) {
		texts_of(w, out);
	}
	return out;
}

// Counts direct children only: a checkbox inside a grid is not found here, nor by checkbox_at.
int checkboxes(const gui::dialog &d)
{
	int n = 0;
	for(const gui::widget_ptr &w : d.children()) {
		n += dynamic_cast<const gui::checkbox *>(w.get()) != nullptr;
	}
	return n;
}

// The nth checkbox in child order, from 0, or null when there are too few.
gui::checkbox *checkbox_at(const gui::dialog &d, int n)
{
	for(const gui::widget_ptr &w : d.children()) {
		if(gui::checkbox *c = dynamic_cast<gui::checkbox *>(w.get())) {
			if(n-- == 0) {
				return c;
			}
		}
	}
	return nullptr;
}
} // namespace

class LevelPropertiesGl : public EditorFixture
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		EditorFixture::SetUp();
		// copy_file throws if the target exists, so each test needs a working directory without
		// the font.
		std::filesystem::copy_file(std::string(TARNWICK_TEST_DATA) + "/../../UbuntuMono-R.ttf", "UbuntuMono-R.ttf");
		// Static, so it is built once, in the first SetUp, after the font file is in place, and
		// then outlives every test.
		static font::manager fonts;
		gui_section::init(gui_image_fixture::gui_document());
		framed_gui_element::init(gui_image_fixture::gui_document());
		graphical_font::init(json::parse("{font: [{id: 'door_label', texture: 'font_sheet.png', kerning: 0, "
		                                 "chars: [{chars: 'H', rect: [0, 0, 7, 7]}]}]}"));
		file("data/backgrounds/sky.cfg", "{top: '00ff00', bottom: '0000ff'}");
		file("data/backgrounds/dusk.cfg", "{top: 'ff0000', bottom: '0000ff'}");
	}
	// The editor of a level of that width (and segment sizes), with its
	// playing copy.
	editor *opened(const std::string &name, int width, const std::string &keys = "")
	{
		// The right edge is written as width - 1, so a width of 1000 gives 999. Extra keys bring
		// their own separating comma.
		file("data/level/" + name, "{preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, " +
		                               std::to_string(width - 1) +
		                               ", 999], title: 'Old', character: ["
		                               "{_addr: '0x1', type: 'hero', x: 100, y: 100, is_human: true, label: 'hero'}]" +
		                               (keys.empty() ? "" : ", " + keys) + "}");
		// The level file is new, so the paths are read again before it is opened by name.
		reload_level_paths();
		editor *e = open(name);
		testing::internal::CaptureStderr();
		// A second load from the same file, so the two levels are separate objects and a change to
		// one does not show in the other by itself.
		level_ptr playing(load_level(name));
		e->set_playing_level(playing);
		e->setup_for_editing();
		e->toggle_active_level();
		testing::internal::GetCapturedStderr();
		return e;
	}
	static std::string in_levels(editor &e, const std::function<std::string(const level &)> &f)
	{
		std::string text;
		for(const level_ptr &lvl : e.get_level_list()) {
			// The separator depends on the level's position, not on the text so far, so two empty
			// values still give "/".
			text += (lvl == e.get_level_list().front() ? "" : "/") + f(*lvl);
		}
		return text;
	}
};

// Ticking a way of segmenting rounds the level up to whole cells and makes
// one segment of it; clearing sets 0 and keeps the boundaries; a level cut
// one way offers only that way, both ways neither.
TEST_F(LevelPropertiesGl, SegmentingTable)
{
	struct row {
		const char *name;
		int width;
		const char *keys;
		// 0 marks a level cut both ways; its row ends after the count, as there is no box to tick.
		int boxes_before;
		// Segment width, then boundary width, expected in each level.
		const char *after_tick;
	} rows[] = {
	    {"seg_a.cfg", 1000, "", 2, "1024 1024"},
	    {"seg_b.cfg", 1024, "", 2, "1024 1024"},
	    {"seg_c.cfg", 1024, "segment_width: 512, segment_height: 256", 0, ""},
	};
	for(const row &r : rows) {
		editor &e = *opened(r.name, r.width, r.keys);
		const boost::intrusive_ptr<editor_level_properties_dialog> d(new editor_level_properties_dialog(e));
		EXPECT_EQ(checkboxes(*d), r.boxes_before) << r.name;
		if(r.boxes_before == 0) {
			continue;
		}
		checkbox_at(*d, 0)->toggle();
		const auto widths = [&](const level &lvl) {
			return std::to_string(lvl.segment_width()) + " " + std::to_string(lvl.boundaries().w());
		};
		EXPECT_EQ(in_levels(e, widths), std::string(r.after_tick) + "/" + r.after_tick) << r.name;
		EXPECT_EQ(checkboxes(*d), 1) << "only the way it is cut";
		EXPECT_TRUE(e.has_unsaved_changes());
		// Looked up again because the tick changed the dialog's boxes; box 0 is now the only one
		// left, and toggling it clears the segmenting.
		checkbox_at(*d, 0)->toggle();
		EXPECT_EQ(in_levels(e, widths), "0 1024/0 1024") << r.name;
		EXPECT_EQ(checkboxes(*d), 2);
	}
}

// The title follows every keystroke in both levels; the background list is
// sorted and a click outside its rows closes it without a change; leaving
// the chooser with Escape keeps the next level.
TEST_F(LevelPropertiesGl, TitleBackgroundAndNeighbours)
{
	editor &e = *opened("props.cfg", 800, "next_level: 'room.cfg'");
	const boost::intrusive_ptr<editor_level_properties_dialog> d(new editor_level_properties_dialog(e));
	std::string shown = texts(*d);
	EXPECT_NE(shown.find("Level Properties|Change Title|[Old]|Background|(no background)|Next Level|room.cfg|Set|"),
	          std::string::npos)
	    << shown;

	gui::text_editor_widget *title = nullptr;
	// The title field sits inside a grid, so the search goes one level down and keeps the first
	// text editor it meets.
	for(const gui::widget_ptr &w : d->children()) {
		if(const gui::grid *g = dynamic_cast<const gui::grid *>(w.get())) {
			for(const gui::widget_ptr &c : g->cells()) {
				if(!title) {
					title = dynamic_cast<gui::text_editor_widget *>(c.get());
				}
			}
		}
	}
	ASSERT_TRUE(title);
	title->set_text("New");
	EXPECT_EQ(in_levels(e, [](const level &l) { return l.title(); }), "New/New");
	title->set_text("");
	EXPECT_EQ(in_levels(e, [](const level &l) { return l.title(); }), "/");

	d->change_background();
	ASSERT_TRUE(d->context_menu());
	std::string listed;
	texts_of(d->context_menu(), listed);
	EXPECT_EQ(listed, "dusk|sky|");
	const size_t children = d->children().size();
	// -1 stands for a click outside the rows. The open menu counts as a child, so closing it
	// leaves one fewer.
	d->execute_change_background({"dusk", "sky"}, -1);
	EXPECT_FALSE(d->context_menu());
	EXPECT_EQ(d->children().size(), children - 1) << "closed, not rebuilt";
	d->change_background();
	// Index 1 picks "sky" from the list passed in.
	d->execute_change_background({"dusk", "sky"}, 1);
	EXPECT_EQ(in_levels(e, [](const level &l) { return l.get_background_id(); }), "sky/sky");
	EXPECT_NE(texts(*d).find("Background|sky|"), std::string::npos);

	SDL_Event escape{};
	escape.type = SDL_KEYDOWN;
	escape.key.keysym.sym = SDLK_ESCAPE;
	// Queued before the call, because the chooser takes its input from the event queue while
	// change_next_level is still running.
	SDL_PushEvent(&escape);
	d->change_next_level();
	EXPECT_EQ(in_levels(e, [](const level &l) { return l.next_level(); }), "room.cfg/room.cfg");
}
