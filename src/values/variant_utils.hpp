#pragma once
// Helpers that document readers and writers share on top of `variant`.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "values/formula_callable.hpp"
#include "values/variant.hpp"

// A comma-separated string (pieces trimmed, empty ones dropped), a list of
// strings, or null (no strings). Any other kind fails an assertion.
std::vector<std::string> string_list_from_variant(const variant &v);

// The entries of a document key that holds one node or a list of them: a
// list as it is, null as no entries, anything else as the one entry.
std::vector<variant> variant_as_node_list(const variant &v);

// A copy in which no map or list is shared with the original, so that
// copy-on-write edits of one never show in the other. Strings, objects and
// functions are shared.
variant deep_copy_variant(const variant &v);

// A map for formulas: an object value's own callable, a new map callable for
// a map (string keys only), null for any other kind.
game_logic::formula_callable_ptr callable_from_map(const variant &v);

// Calls the visitor on the value, then on everything inside it: list
// elements in order, map values in key order (keys are not visited). Each
// nested walk gets its own copy of the visitor, so a visitor keeps what it
// finds through a reference it holds.
void visit_variants(const variant &v, std::function<void(const variant &)> visitor);

// Assembles a map value key by key. A key added several times becomes a
// list of its values, in order; `set` makes a plain entry.
class variant_map_builder
{
public:
	variant_map_builder &add(const std::string &name, const variant &value);
	variant_map_builder &set(const std::string &name, const variant &value);
	// set() for every member of a map value, in key order.
	void merge_object(const variant &map);
	// The map. Lists of repeated keys are moved into it: a second build maps
	// such keys to empty lists.
	variant build();

private:
	std::map<variant, std::vector<variant>> attr_;
};
