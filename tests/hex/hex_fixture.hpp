#pragma once
// The hex maps installed, with the rules and tile types of the repository's
// "data/hex_tiles.cfg" freshly loaded and the repository root (where that
// file and its images lie) the working directory for the test's lifetime.
//
// The bundled rules: codes "Gg" (grass), "Ww" (water) and "Xv" (void, not
// offered by the editor); rule "base" gives every cell its code's type (void
// for unknown codes), rule "shore" adds the overlay "water"/"n" to grass
// below water.
//
// The tile types load their images, so the scope keeps a texture manager
// alive too; tests with a window (which has its own) load the rules
// themselves instead.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "graphics/gl_window.hpp"
#include "graphics/texture.hpp"
#include "hex/hex_setup.hpp"
#include "hex/hex_tile_rules.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"

namespace test_support
{
class hex_rules_scope
{
public:
	hex_rules_scope() : old_cwd_(std::filesystem::current_path())
	{
		gl_window::ensure_texture_manager();
		std::filesystem::current_path(std::string(TARNWICK_TEST_DATA) + "/../..");
		hex::install_hex_maps();
		hex::load_tile_rules(json::parse_from_file("data/hex_tiles.cfg"));
	}
	~hex_rules_scope() { std::filesystem::current_path(old_cwd_); }
	hex_rules_scope(const hex_rules_scope &) = delete;
	hex_rules_scope &operator=(const hex_rules_scope &) = delete;

	// Replaces the rules by a document's, as reading the rules file does.
	static void load(const std::string &text) { hex::load_tile_rules(json::parse(text)); }

private:
	std::filesystem::path old_cwd_;
};
} // namespace test_support
