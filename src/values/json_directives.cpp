/*
 * Supplies the steps by which the general reader applies directives: naming the directive word,
 * merging maps, and storing and calling macros. Nothing is kept here between calls; the macro
 * table belongs to the caller. A macro is stored as text, and each call parses that text afresh
 * with the calling object as its variables.
 */
#include "values/json_directives.hpp"

#include <iostream>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

#include "values/formula_callable.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_utils.hpp"

namespace json
{
namespace
{
bool is_string_beginning_with_at(const variant &key)
{
	return key.is_string() && !key.as_string().empty() && key.as_string()[0] == '@';
}
} // namespace

directive_word directive_of(const std::string &text)
{
	if(text == "@call") {
		return directive_word::call;
	} else if(text == "@derive") {
		return directive_word::derive;
	} else if(text == "@base") {
		return directive_word::base;
	} else if(text == "@flatten") {
		return directive_word::flatten;
	}
	return directive_word::none;
}

// A non-string key such as 1 passes the test too, so just the directives of the merged map stay
// behind.
void merge_members(variant_map_type &entries, const variant &map)
{
	for(const auto &member : map.as_map()) {
		if(!is_string_beginning_with_at(member.first)) {
			entries[member.first] = member.second;
		}
	}
}

// With base {x: 5, y: 4} and added {a: 9, y: 2} the result is {x: 5, y: 2, a: 9}, positioned where
// the added map was read.
variant merge_with_template(const variant &base, const variant &added)
{
	variant_map_type merged = base.as_map();
	for(const auto &member : added.as_map()) {
		merged[member.first] = member.second;
	}
	variant result(std::move(merged));
	if(const variant::debug_info *info = added.get_debug_info()) {
		result.set_debug_info(*info);
	}
	return result;
}

void define_macro(macro_table &macros, const std::string &name, const char *body_first, const char *body_last)
{
	auto macro = std::make_shared<json_macro>();
	macro->body_text.assign(body_first, body_last);
	// Copied before the name is entered, so a body cannot call itself; a redefined macro still
	// sees the earlier one of its name.
	macro->visible_macros = macros;
	macros[name] = std::move(macro);
}

bool call_macro(const variant &call, const macro_table &macros, variant &result)
{
	static const variant CALL_KEY("@call");
	const auto member = call.as_map().find(CALL_KEY);
	if(member == call.as_map().end()) {
		return false;
	}
	const std::string &name = member->second.as_string();
	std::cerr << "CALLING " << name << "...\n";
	const auto found = macros.find(name);
	if(found == macros.end()) {
		// The result is left untouched here, and the reader turns false into an error.
		return false;
	}
	const std::shared_ptr<const json_macro> macro = found->second;
	const game_logic::formula_callable_ptr members = callable_from_map(call);
	// Macros the body defines live only as long as this call.
	macro_table visible = macro->visible_macros;
	result = parse_internal(macro->body_text, "", JSON_PARSE_PREPROCESS, &visible, members.get());
	return true;
}
} // namespace json
