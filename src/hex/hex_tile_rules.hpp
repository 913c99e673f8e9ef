#pragma once
// The hex tile rules: the rules file "data/hex_tiles.cfg" with its ordered
// rule names, the handler formulas that implement them, the functions the
// handlers may call (get_tile among them), and the process-wide registries
// of the hex tile types the same file defines.
//
// The file is read once, on first use, through the module file lookup.
// Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formula/function_symbol_table.hpp"
#include "hex/hex_tile.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace hex
{
struct tile_rules {
	variant functions;
	// Null when the file has no "functions": handlers then cannot call get_tile.
	std::shared_ptr<game_logic::function_symbol_table> symbols;
	std::map<std::string, game_logic::const_formula_ptr> handlers;
	std::vector<std::string> rules;
};

// Reads "data/hex_tiles.cfg" the first time.
const tile_rules &get_tile_rules();
// Replaces the rules and the tile types by those of a rules document, as the
// first read of the file does.
const tile_rules &load_tile_rules(const variant &doc);

std::map<std::string, hex_tile_ptr> &tiles_by_id();
std::map<std::string, hex_tile_ptr> &tiles_by_editor_type();
std::vector<hex_tile_ptr> &editor_tile_list();
} // namespace hex
