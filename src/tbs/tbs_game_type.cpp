#include "tbs/tbs_game_type.hpp"

#include <iostream>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/module.hpp"
#include "formula/formula.hpp"
#include "values/json_file.hpp"
#include "values/variant_map_type.hpp"

namespace tbs
{
namespace
{
const std::string GAME_TYPE_DIR = "data/tbs/";
const std::string GAME_TYPE_SUFFIX = ".cfg";

typedef std::map<std::string, const_game_type_ptr> game_type_map;

struct registry {
	bool loaded = false;
	game_type_map types;
};

registry &game_type_registry()
{
	static registry record;
	return record;
}

// Every type file under every module path. A name that several modules
// hold is listed once per module, and read through the module lookup each
// time, so it is the same file every time.
game_type_map load_game_types()
{
	// A faulty file fails the load, never the process: its check throws.
	const assert_recover_scope recover;
	std::vector<std::string> files;
	module::get_files_in_dir(GAME_TYPE_DIR, &files, nullptr, 1);
	game_type_map types;
	for(const std::string &file : files) {
		if(file.size() <= GAME_TYPE_SUFFIX.size() ||
		   file.compare(file.size() - GAME_TYPE_SUFFIX.size(), GAME_TYPE_SUFFIX.size(), GAME_TYPE_SUFFIX) != 0) {
			continue;
		}
		const std::string name = file.substr(0, file.size() - GAME_TYPE_SUFFIX.size());
		types[name] = std::make_shared<const game_type>(json::parse_from_file(GAME_TYPE_DIR + file));
		std::cerr << "LOADED TBS GAME TYPE: " << name << "\n";
	}
	return types;
}
} // namespace

game_type::game_type() = default;

game_type::game_type(const variant &doc)
{
	const variant &text = doc["functions"];
	if(text.is_string()) {
		functions = std::make_shared<game_logic::function_symbol_table>();
		// Compiling the definitions enters them into the table.
		game_logic::formula(text, functions.get());
	}
	const variant &handler_texts = doc["handlers"];
	if(handler_texts.is_map()) {
		for(const auto &entry : handler_texts.as_map()) {
			handlers[entry.first.as_string()] = game_logic::make_optional_formula(entry.second, functions.get());
		}
	}
}

const game_logic::formula *game_type::handler(const std::string &event) const
{
	const auto found = handlers.find(event);
	return found == handlers.end() ? nullptr : found->second.get();
}

const std::map<std::string, const_game_type_ptr> &game_types()
{
	registry &record = game_type_registry();
	if(!record.loaded) {
		record.types = load_game_types();
		record.loaded = true;
	}
	return record.types;
}

const_game_type_ptr get_game_type(const std::string &name)
{
	game_types();
	const_game_type_ptr &type = game_type_registry().types[name];
	if(!type) {
		type = std::make_shared<const game_type>();
	}
	return type;
}

void reload_game_types()
{
	registry &record = game_type_registry();
	record.types = load_game_types();
	record.loaded = true;
}
} // namespace tbs
