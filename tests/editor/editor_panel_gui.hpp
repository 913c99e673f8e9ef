#pragma once
// What the editor dialogs' panels draw with, over the 64 x 64 image of the
// GUI test data: the sections of the test data's GUI document (check boxes
// among them), the layers panel's check boxes, the code panel's drag
// handles and the drop-down button of the new object dialog.

#include "../gui/gui_image_fixture.hpp"
#include "gui/gui_section.hpp"
#include "values/json_parser.hpp"

namespace editor_panel_gui
{
inline void load()
{
	gui_section::init(gui_image_fixture::gui_document());
	gui_section::init(json::parse("{section: ["
	                              "{id: 'checkbox-filled', rect: [8, 8, 17, 17], image: 'images/gui_64x64.png'},"
	                              "{id: 'checkbox-empty', rect: [40, 0, 53, 15], image: 'images/gui_64x64.png'},"
	                              "{id: 'drag-widget-horizontal', rect: [0, 0, 15, 15], image: 'images/gui_64x64.png'},"
	                              "{id: 'drag-widget-vertical', rect: [0, 0, 15, 15], image: 'images/gui_64x64.png'},"
	                              "{id: 'dropdown_button', rect: [16, 16, 27, 23], image: 'images/gui_64x64.png'}]}",
	                              json::JSON_PARSE_PLAIN));
}
} // namespace editor_panel_gui
