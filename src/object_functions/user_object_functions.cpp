/*
 * Compiles functions written in game content and adds them to a symbol table one by one, so that a
 * later entry can call an earlier one.
 */
#include "object_functions/user_object_functions.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"

namespace
{
void add_user_function(const variant &entry, game_logic::function_symbol_table &table)
{
	const std::string &name = entry["name"].as_string();
	const std::vector<std::string> args = split(entry["args"].as_string());
	const variant &body_text = entry["formula"];
	// Numbers and booleans are accepted as bodies too, so a formula of 5 makes a constant
	// function. Other kinds raise the error before the table is touched.
	if(!body_text.is_string() && !body_text.is_int() && !body_text.is_decimal() && !body_text.is_bool()) {
		body_text.throw_type_error(variant::VARIANT_TYPE_STRING);
	}

	std::shared_ptr<game_logic::formula_callable_definition> def;
	if(!args.empty()) {
		def = game_logic::create_callable_definition(args.data(), args.data() + args.size());
	}
	const std::vector<variant> no_defaults;
	// Stands in for the function's own name while the body is parsed, as the finished formula does
	// not exist yet; resolve_recursive_calls connects those calls afterwards.
	game_logic::recursive_function_symbol_table recursive(name, args, no_defaults, &table, nullptr);
	auto body = std::make_shared<game_logic::formula>(body_text, &recursive, def.get());
	// The formula was given a bare pointer to the definition; this hands it the shared one.
	// Without arguments both are null.
	body->keep_definition(def);
	table.add_function(name, body, nullptr, args, no_defaults);
	recursive.resolve_recursive_calls(body);
}
} // namespace

void init_custom_object_functions(const variant &document, game_logic::function_symbol_table *table)
{
	if(document.is_list()) {
		for(auto r = document.element_range(); r.first != r.second; ++r.first) {
			add_user_function(*r.first, *table);
		}
	} else if(!document.is_null()) {
		add_user_function(document, *table);
	}
}
