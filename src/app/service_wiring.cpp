#include "app/service_wiring.hpp"

#include <SDL.h>

#include "app/level_runner.hpp"
#include "core/core_services.hpp"
#include "editing_widgets/x11_clipboard.hpp"
#include "editor/editor.hpp"
#include "editor/editor_resolution_manager.hpp"
#include "editor/editor_services.hpp"
#include "editor_dialogs/panel_setup.hpp"
#include "formula/formula_services.hpp"
#include "graphics/raster.hpp"
#include "gui/gui_services.hpp"
#include "gui/key_button.hpp"
#include "hex/hex_setup.hpp"
#include "ingame/debug_messages.hpp"
#include "ingame/draw_last_scene.hpp"
#include "ingame/level_scene_host.hpp"
#include "input/controls.hpp"
#include "level/level_services.hpp"
#include "net/stats.hpp"
#include "object_functions/object_function_table.hpp"
#include "object_functions/object_functions_services.hpp"
#include "objects/objects_services.hpp"
#include "values/formula_call_stack.hpp"

void wire_services()
{
	// The fatal road of a failed assertion prints the formula call stack and
	// records the crash in the play statistics.
	core_services &core = core_services::instance();
	core.call_stack_text = [] { return get_call_stack(); };
	core.record_crash = record_crash;

	// SCREEN_WIDTH and SCREEN_HEIGHT are the drawing space, zoom included;
	// the key constants name the bound keys.
	game_logic::formula_services &formula = game_logic::formula_services::instance();
	formula.screen_width = graphics::screen_width;
	formula.screen_height = graphics::screen_height;
	formula.control_key_name = [](int control) { return gui::get_key_name(SDLKey(controls::get_keycode(control))); };

	// Object types compile their formulas with the object script functions.
	objects_services::instance().function_symbols = get_custom_object_functions_symbol_table;

	// The scripts' clipboard is the windowing system's.
	object_functions_services &object_functions = object_functions_services::instance();
	object_functions.copy = copy_to_clipboard;
	object_functions.paste = paste_from_clipboard;

	// A level open in the editor is seen beside the editor's side panel and
	// above its code bar, and keeps the window as the editor's video mode
	// has it.
	level_services &lvl = level_services::instance();
	lvl.editor_video_mode_active = editor_resolution_manager::is_active;
	lvl.editor_sidebar_width = editor::sidebar_width;
	lvl.editor_codebar_height = editor::codebar_height;

	// The editor's "Pause Game" pauses the game that is running.
	editor_services::instance().pause_game = [] {
		if(level_runner *runner = level_runner::get_current()) {
			runner->toggle_pause();
		}
	};
}

void wire_game_services()
{
	// Levels and the hex functions reach the hex maps through interfaces.
	hex::install_hex_maps();
	// Object scripts reach the scene, the frame figures and the statistics
	// through it.
	static level_scene_host scene;
	install_scene_host(scene);
	// Dialogs draw the game's last scene under themselves.
	gui_services::instance().draw_last_scene = draw_last_scene;
	// Developer messages go to the screen while no console is open.
	core_services::instance().message_display = debug_console::show_message;
	// The editor's side panels are the editor dialogs'.
	editor_dialogs::install_panels();
}
