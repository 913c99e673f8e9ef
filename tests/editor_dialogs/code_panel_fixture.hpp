#pragma once
// A game folder for the code panel and the animation preview: the object
// type fixture's window, modules and images, the engine's font, the GUI
// sections and frames of the test data, a sheet of six bordered frames
// under "images/sheet6.png", and the clock and mouse buttons made up by the
// test.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../gui/gui_image_fixture.hpp"
#include "../objects/object_type_fixture.hpp"
#include "core/png_writer.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "graphics/font.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_section.hpp"
#include "input/input.hpp"
#include "sheet_fixture.hpp"

// The GUI sections and frames of the test data, with the drag handles'.
inline void load_panel_gui()
{
	gui_section::init(gui_image_fixture::gui_document());
	framed_gui_element::init(gui_image_fixture::gui_document());
	for(const char *id : {"drag-widget-horizontal", "drag-widget-vertical"}) {
		gui_section::get(json::parse(std::string(R"({"id": ")") + id +
		                             R"(", "rect": [0, 0, 15, 15], "image": "images/gui_64x64.png"})"));
	}
}

class code_panel_fixture : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		with_text_font();
		load_panel_gui();
		const graphics::surface sheet = sheet_fixture::bordered_grid(3, 2, 10, 8, 4).surface();
		GTEST_ASSERT_EQ(save_png_file("images/sheet6.png", sheet.get(), 1), 0);
		gui::text_editor_widget::ticks_source() = [this]() { return now; };
		input::mouse_button_state() = [this]() { return buttons; };
	}
	void TearDown() override
	{
		gui::text_editor_widget::ticks_source() = nullptr;
		input::mouse_button_state() = nullptr;
		ObjectTypeFixture::TearDown();
	}

	unsigned now = 100000;
	int buttons = 0;
};
