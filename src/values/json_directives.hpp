#pragma once
// The directives of preprocessed documents, as the reader applies them:
// "@base" (an object in a list that becomes the template of the list's
// later objects), "@derive" (a map whose members the object takes),
// "@flatten" (a list whose list elements are spliced in), "@macro NAME" (a
// body kept as text) and "@call" (an object replaced by a macro's body read
// again with the object's members as its variables).

#include <string>

#include "values/json_parser.hpp"
#include "values/variant.hpp"

// A macro: the text of its body, to be read again at every call, and the
// macros defined before it, which are all the body can call.
struct json_macro {
	std::string body_text;
	macro_table visible_macros;
};

namespace json
{
// The words that act when they are read as a key (or, "@flatten", as an
// element); "@macro NAME" keys are told apart before.
enum class directive_word { none, base, call, derive, flatten };
directive_word directive_of(const std::string &text);

// Members whose keys are not "@" strings are assigned over the entries.
void merge_members(variant_map_type &entries, const variant &map);
// A copy of the template with the added map's members assigned over it.
variant merge_with_template(const variant &base, const variant &added);

// Defines (or redefines) the macro with the text of its body; the macros
// defined so far are all it can call.
void define_macro(macro_table &macros, const std::string &name, const char *body_first, const char *body_last);
// The body of the macro named by the object's "@call" member, read again;
// false when there is no such member or no such macro.
bool call_macro(const variant &call, const macro_table &macros, variant &result);
} // namespace json
