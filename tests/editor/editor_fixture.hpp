#pragma once
// A game folder for the editor's tests: "data/editor.cfg" with five
// tilesets, the types "hero" (a player, category "people"), "box" (solid,
// category "Props") and "plain" (no editor information), no hex tiles, the
// level "room.cfg" with the hero and a box; the editor dialogs' panels in the
// editor's factories, with the GUI sections they draw with. The editors a
// test opens close after it: the next test's first editor reads its
// documents and chooses its window size again, as the first of a run does.

#include <string>

#include "../gui/gui_image_fixture.hpp"
#include "editor/editor.hpp"
#include "editor/editor_panels.hpp"
#include "editor_dialogs/panel_setup.hpp"
#include "editor_panel_gui.hpp"
#include "gui/framed_gui_element.hpp"
#include "hex/hex_tile_rules.hpp"
#include "level/level_files.hpp"
#include "objects/object_type_fixture.hpp"

class EditorFixture : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		// The buttons of the menu bar and the tool palette.
		framed_gui_element::init(gui_image_fixture::gui_document());
		editor_panel_gui::load();
		saved_factories_ = editor_panels::get_factories();
		editor_dialogs::install_panels();
		file("data/editor.cfg", "{resolution: [1200, 700], tileset: ["
		                        "{category: 'ground', type: 'g', zorder: 1000, x_speed: 50, preview: {tiles: ''}},"
		                        "{category: 'ground', type: 'h', x_speed: 2.5},"
		                        "{category: 'back', type: 'b', zorder: -100, y_speed: 20},"
		                        "{category: 'back', type: 'c'},"
		                        "{category: 'back', type: 'd', zorder: 7}]}");
		type_file("data/objects/hero.cfg", "hero", "editor_info: {category: 'people', help: 'The hero.'}");
		type_file("data/objects/box.cfg", "box",
		          "solid_area: [0, 0, 15, 15], editor_info: {category: 'Props', classification: 'crate'}");
		type_file("data/objects/plain.cfg", "plain");
		// The hex tile panel's tiles: none (also when a suite before this one
		// read other rules).
		const char *const no_hex_tiles = "{rules: [], functions: [], handlers: {}, tiles: {}}";
		file("data/hex_tiles.cfg", no_hex_tiles);
		hex::load_tile_rules(json::parse(no_hex_tiles));
		level_file("room.cfg");
	}
	void TearDown() override
	{
		level::clear_current_level();
		editor::close_all();
		editor_panels::get_factories() = saved_factories_;
		ObjectTypeFixture::TearDown();
	}

	// A level of 2000 x 1000 pixels with the hero at (100, 100) and a box
	// at (500, 500); `keys` are added to it.
	void level_file(const std::string &name, const std::string &keys = "")
	{
		file("data/level/" + name,
		     "{preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, 1999, 999], character: ["
		     "{_addr: '0x1', type: 'hero', x: 100, y: 100, is_human: true, label: 'hero'},"
		     "{_addr: '0x2', type: 'box', x: 500, y: 500, label: 'box'}]" +
		         (keys.empty() ? "" : ", " + keys) + "}");
		reload_level_paths();
	}

	// The editor of a level file, opened with its standard error kept.
	editor *open(const std::string &name, std::string *err = nullptr)
	{
		// The labels of the menu bar and the tool palette.
		with_text_font();
		testing::internal::CaptureStderr();
		editor *e = nullptr;
		try {
			e = editor::get_editor(name.c_str());
		} catch(...) {
			last_failure_output_ = testing::internal::GetCapturedStderr();
			throw;
		}
		const std::string text = testing::internal::GetCapturedStderr();
		if(err) {
			*err = text;
		}
		return e;
	}
	// The editor of a level file with its playing copy beside the edited
	// level, as the runner gives it; with `edited_shown` the edited level is
	// the active one. What the opening writes is dropped.
	editor *open_with_playing_copy(const std::string &name, bool edited_shown)
	{
		editor *e = open(name);
		testing::internal::CaptureStderr();
		e->set_playing_level(level_ptr(load_level(name)));
		e->setup_for_editing();
		if(edited_shown) {
			e->toggle_active_level();
		}
		testing::internal::GetCapturedStderr();
		return e;
	}
	// What a failed opening wrote.
	std::string last_failure_output_;

private:
	editor_panels::factories saved_factories_;
};
