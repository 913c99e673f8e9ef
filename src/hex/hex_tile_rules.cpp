/*
 * Turns the hex rules document into shared registries of tile types and one record of rule names,
 * functions and compiled handlers. get_tile_rules reads the rules file on first use; passing a
 * document to load_tile_rules directly replaces the record and marks it as read, so the file is
 * not consulted afterwards. The registry accessors do not trigger loading, so callers that need
 * types must have the rules loaded first.
 */
#include "hex/hex_tile_rules.hpp"

#include "core/asserts.hpp"
#include "core/module.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "hex/hex_object.hpp"
#include "values/formula_callable.hpp"
#include "values/json_file.hpp"
#include "values/variant_map_type.hpp"

#include <utility>

namespace hex
{
namespace
{
const char RULES_FILE[] = "data/hex_tiles.cfg";

// The name is resolved each time the formula runs, not when it is compiled, and an unknown name
// yields a null pointer.
variant get_tile_function(const game_logic::function_expression &f, const game_logic::formula_callable &variables)
{
	const variant name = f.args()[0]->evaluate(variables);
	return variant(hex_object::get_hex_tile(name.as_string()).get());
}

const game_logic::function_table_entry hex_table[] = {
    {"get_tile", 1, 1, game_logic::plain_function<get_tile_function>, nullptr},
};

// What the handlers' own function tables fall back on: get_tile only.
class hex_function_symbol_table : public game_logic::function_symbol_table
{
public:
	game_logic::expression_ptr create_function(const std::string &name, const game_logic::args_list &args,
	                                           const game_logic::formula_callable_definition *def) const override
	{
		// A null node means the name is not in hex_table, and the base class then handles it.
		if(game_logic::expression_ptr node = game_logic::create_table_function(hex_table, name, args)) {
			return node;
		}
		return function_symbol_table::create_function(name, args, def);
	}
};

const hex_function_symbol_table &hex_functions()
{
	static const hex_function_symbol_table table;
	return table;
}

tile_rules &rules_record()
{
	static tile_rules record;
	return record;
}

bool &rules_read()
{
	static bool read = false;
	return read;
}

void load_tile_types(const variant &tiles)
{
	tiles_by_id().clear();
	for(const auto &entry : tiles.as_map()) {
		const std::string id = entry.first.as_string();
		tiles_by_id()[id] = new hex_tile(id, entry.second);
	}
	editor_tile_list().clear();
	tiles_by_editor_type().clear();
	// A second pass over the finished id map puts the editor list in id order. When two types
	// share an editor type, the one with the later id overwrites the other in the lookup.
	for(const auto &entry : tiles_by_id()) {
		const hex_tile::editor_info &info = entry.second->get_editor_info();
		if(!info.name.empty() && !info.type.empty()) {
			editor_tile_list().push_back(entry.second);
		}
		// Needs no editor name, so a type the editor does not offer can still be found by its
		// code.
		if(!info.type.empty()) {
			tiles_by_editor_type()[info.type] = entry.second;
		}
	}
}
} // namespace

std::map<std::string, hex_tile_ptr> &tiles_by_id()
{
	static std::map<std::string, hex_tile_ptr> tiles;
	return tiles;
}

std::map<std::string, hex_tile_ptr> &tiles_by_editor_type()
{
	static std::map<std::string, hex_tile_ptr> tiles;
	return tiles;
}

std::vector<hex_tile_ptr> &editor_tile_list()
{
	static std::vector<hex_tile_ptr> tiles;
	return tiles;
}

const tile_rules &load_tile_rules(const variant &doc)
{
	tile_rules &record = rules_record();
	// Starts from an empty record, so nothing from an earlier document remains when this one
	// leaves out a key.
	record = tile_rules();
	record.rules = doc["rules"].as_list_string();

	const variant &tiles = doc["tiles"];
	// Required, whereas "functions" and "handlers" may be absent.
	ASSERT_MSG(tiles.is_map(), "\"tiles\" must be a map type.");
	load_tile_types(tiles);

	record.functions = doc["functions"];
	const variant &functions = record.functions;
	ASSERT_MSG(functions.is_null() || functions.is_string() || functions.is_list(),
	           "\"functions must\" be specified as a string or list.");
	if(!functions.is_null()) {
		record.symbols = std::make_shared<game_logic::function_symbol_table>();
		// The table exists only when the document has functions; without them the handlers below
		// are compiled with a null table.
		record.symbols->set_backup(&hex_functions());
		// All texts compile into one table in their order, so a later text can use the functions
		// of an earlier one.
		for(const variant &text : functions.is_list() ? functions.as_list() : std::vector<variant>(1, functions)) {
			// Compiling the definitions enters them into the table.
			game_logic::formula(text, record.symbols.get());
		}
	}

	const variant &handlers = doc["handlers"];
	ASSERT_MSG(handlers.is_null() || handlers.is_map(), "\"handlers\" must be specified by a map.");
	// Handlers come after the functions because compiling them needs the filled table.
	for(const auto &entry : handlers.as_map()) {
		record.handlers[entry.first.as_string()] =
		    game_logic::make_optional_formula(entry.second, record.symbols.get());
	}
	// Set last, so a first load that is broken off by an exception does not count as read.
	rules_read() = true;
	return record;
}

const tile_rules &get_tile_rules()
{
	if(!rules_read()) {
		load_tile_rules(json::parse_from_file(module::map_file(RULES_FILE)));
	}
	return rules_record();
}
} // namespace hex
