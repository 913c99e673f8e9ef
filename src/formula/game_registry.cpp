/*
 * Holds the registry as one map value, which loading replaces whole and each write replaces with
 * an updated map.
 */
#include "formula/game_registry.hpp"

#include <iostream>

#include "core/reference_counted_object.hpp"
#include "values/variant_map_type.hpp"

namespace
{
variant empty_map()
{
	return variant(variant_map_type());
}
} // namespace

game_registry &game_registry::instance()
{
	// The static pointer holds a reference for good, so counted pointers taken and dropped
	// elsewhere cannot delete the object.
	static const boost::intrusive_ptr<game_registry> registry(new game_registry);
	return *registry;
}

game_registry::game_registry() : values_(empty_map()) {}

variant game_registry::write_contents() const
{
	return values_;
}

void game_registry::set_contents(const variant &node)
{
	if(node.is_null()) {
		values_ = empty_map();
		return;
	}
	if(!node.is_map()) {
		std::cerr << "ERROR: registry in preferences is not a map: " << node.write_json_for_message() << "\n";
		values_ = empty_map();
		return;
	}
	values_ = node;
}

variant game_registry::get_value(const std::string &key) const
{
	return values_[variant(key)];
}

void game_registry::set_value(const std::string &key, const variant &value)
{
	// add_attr returns the updated map, so the write takes effect only through this assignment.
	values_ = values_.add_attr(variant(key), value);
}
