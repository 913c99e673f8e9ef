#pragma once
// The editor's game folder with what the editor's dialogs draw with (the
// text font, button frames, slider pieces, the check boxes' bitmap font),
// and editors of levels with their playing copy, the edited level shown.

#include <string>

#include "../editor/editor_fixture.hpp"
#include "../gui/gui_image_fixture.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/gl_window.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_section.hpp"
#include "values/json_parser.hpp"

class DialogFixture : public EditorFixture
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		EditorFixture::SetUp();
		with_text_font();
		gui_section::init(gui_image_fixture::gui_document());
		framed_gui_element::init(gui_image_fixture::gui_document());
		graphical_font::init(json::parse("{font: [{id: 'door_label', texture: 'font_sheet.png', kerning: 0, "
		                                 "chars: [{chars: 'b', rect: [0, 0, 7, 7]}]}]}"));
	}

	// The editor of a level file written with that text, with its playing
	// copy; the edited level is the one shown.
	editor *edited(const std::string &name, const std::string &text)
	{
		file("data/level/" + name, text);
		reload_level_paths();
		editor *e = open_with_playing_copy(name, true);
		return e;
	}
};
