#pragma once
// The bundled game "tarnwick" loaded as start-up loads it, for the tests
// that run from the repository root under Xvfb: its module on top of the
// core one, and the documents start-up reads (fonts, object functions, tile
// types, GUI frames and sections) with the hex maps and the level list. The game's 800 x 600
// window is opened first, the texture manager made before it as at
// start-up.

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "core/module.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/gl_window.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_section.hpp"
#include "hex/hex_setup.hpp"
#include "hex/hex_tile_rules.hpp"
#include "level/level_files.hpp"
#include "object_functions/user_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/module_loader.hpp"

namespace bundled_game
{
inline variant module_document(const std::string &name)
{
	return json::parse_from_file(module::map_file(name));
}

// Fails the calling set-up when the window does not open.
inline void load()
{
	GTEST_ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
	gl_window::ensure_texture_manager();
	GTEST_ASSERT_TRUE(gl_window::set_mode(800, 600));
	module::loaded_modules().assign(1, module::core_module());
	module::load("tarnwick");
	// The object types of this module stack, whatever stack a suite before
	// this one read them from.
	custom_object_type::reload_file_paths();
	graphical_font::init(module_document("data/fonts.cfg"));
	init_custom_object_functions(module_document("data/functions.cfg"));
	tile_map::init(module_document("data/tiles.cfg"));
	const variant gui = module_document("data/gui.cfg");
	gui_section::init(gui);
	framed_gui_element::init(gui);
	// The hex level's maps, with the engine's hex tile rules (a suite before
	// this one may have read others).
	hex::install_hex_maps();
	hex::load_tile_rules(module_document("data/hex_tiles.cfg"));
	reload_level_paths();
}
} // namespace bundled_game
