/*
 * Converts variants into the shapes that document code reads, and assembles map values key by key.
 * The conversions test the value's kind in turn and end in a fallback: an assertion, a one-entry
 * list, the value itself or a null pointer. Copying and visiting recurse, so their stack depth
 * follows the value's nesting. The builder gathers a vector of values per key, and build() alone
 * decides which keys become lists.
 */
#include "values/variant_utils.hpp"

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant_map_type.hpp"

#include <cstddef>
#include <utility>

std::vector<std::string> string_list_from_variant(const variant &v)
{
	if(v.is_string()) {
		return split(v.as_string(), ',', REMOVE_EMPTY | STRIP_SPACES);
	}
	if(v.is_list()) {
		return v.as_list_string();
	}
	ASSERT_MSG(v.is_null(), "Unexpected value when expecting a string list: ", v);
	return std::vector<std::string>();
}

std::vector<variant> variant_as_node_list(const variant &v)
{
	if(v.is_null()) {
		return {};
	}
	if(v.is_list()) {
		return v.as_list();
	}
	return {v};
}

variant deep_copy_variant(const variant &v)
{
	if(v.is_map()) {
		variant_map_type copy;
		for(const auto &entry : v.as_map()) {
			// The source is walked in key order, so each entry belongs at the end and the hint
			// spares a search.
			copy.emplace_hint(copy.end(), entry.first, deep_copy_variant(entry.second));
		}
		return variant(std::move(copy));
	}
	if(v.is_list()) {
		std::vector<variant> copy;
		copy.reserve(static_cast<std::size_t>(v.num_elements()));
		for(const variant *e = v.element_range().first; e != v.element_range().second; ++e) {
			copy.push_back(deep_copy_variant(*e));
		}
		return variant(&copy);
	}
	return v;
}

game_logic::formula_callable_ptr callable_from_map(const variant &v)
{
	if(v.is_callable()) {
		return game_logic::formula_callable_ptr(v.mutable_callable());
	}
	if(!v.is_map()) {
		return game_logic::formula_callable_ptr();
	}
	game_logic::map_formula_callable_ptr callable(new game_logic::map_formula_callable);
	// Only the top level is converted; a nested map stays a map value.
	for(const auto &entry : v.as_map()) {
		callable->add(entry.first.as_string(), entry.second);
	}
	return callable;
}

void visit_variants(const variant &v, std::function<void(const variant &)> visitor)
{
	visitor(v);
	if(v.is_list()) {
		for(const variant *e = v.element_range().first; e != v.element_range().second; ++e) {
			visit_variants(*e, visitor);
		}
	} else if(v.is_map()) {
		for(const auto &entry : v.as_map()) {
			visit_variants(entry.second, visitor);
		}
	}
}

variant_map_builder &variant_map_builder::add(const std::string &name, const variant &value)
{
	attr_[variant(name)].push_back(value);
	return *this;
}

variant_map_builder &variant_map_builder::set(const std::string &name, const variant &value)
{
	std::vector<variant> &values = attr_[variant(name)];
	// Drops what earlier calls gathered; an add() after this one still turns the key into a list.
	values.clear();
	values.push_back(value);
	return *this;
}

void variant_map_builder::merge_object(const variant &map)
{
	if(!map.is_map()) {
		map.throw_type_error(variant::VARIANT_TYPE_MAP);
	}
	for(const auto &entry : map.as_map()) {
		set(entry.first.as_string(), entry.second);
	}
}

variant variant_map_builder::build()
{
	variant_map_type result;
	for(auto &entry : attr_) {
		// After add("a", 1) and add("a", 2) the key holds two values and becomes [1, 2]; after one
		// add it stays plain.
		if(entry.second.size() == 1) {
			result.emplace_hint(result.end(), entry.first, entry.second.front());
		} else {
			std::vector<variant> values;
			values.swap(entry.second);
			result.emplace_hint(result.end(), entry.first, variant(&values));
		}
	}
	return variant(std::move(result));
}
