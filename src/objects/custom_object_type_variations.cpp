// custom_object_type: types derived from a base type by its variations.

#include "objects/custom_object_type.hpp"

#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_constants.hpp"
#include "values/formula_callable.hpp"
#include "values/variant_callable.hpp"
#include "values/variant_map_type.hpp"

namespace
{
// A copy sharing no list or map record with the original, so that edits
// through a document object at any depth leave the original alone.
variant deep_copy(const variant &v)
{
	variant result;
	if(v.is_map()) {
		variant_map_type items;
		for(const auto &item : v.as_map()) {
			items.emplace(item.first, deep_copy(item.second));
		}
		result = variant(std::move(items));
	} else if(v.is_list()) {
		std::vector<variant> items;
		for(auto r = v.element_range(); r.first != r.second; ++r.first) {
			items.push_back(deep_copy(*r.first));
		}
		result = variant(&items);
	} else {
		// Values that are neither map nor list are returned as they are, callables included.
		return v;
	}
	// The rebuilt map or list starts without a source position, so the original's is copied at
	// every level.
	if(v.get_debug_info() != nullptr) {
		result.set_debug_info(*v.get_debug_info());
	}
	return result;
}

// Lists element by element, commands against the target; anything else is
// ignored.
void execute_variation_commands(const variant &value, game_logic::formula_callable &target)
{
	// Recursion lets a formula return lists nested to any depth; the commands run in list order.
	if(value.is_list()) {
		for(auto r = value.element_range(); r.first != r.second; ++r.first) {
			execute_variation_commands(*r.first, target);
		}
		return;
	}
	if(!value.is_callable()) {
		return;
	}
	if(const auto *cmd = dynamic_cast<const game_logic::command_callable *>(value.as_callable())) {
		cmd->execute(target);
	}
}
} // namespace

const_custom_object_type_ptr custom_object_type::get_variation(const std::vector<std::string> &names) const
{
	ASSERT_MSG(!node_.is_null(), "tried to set variation in object ", id_, " which has no variations");
	// Keyed by the whole list in order, so [a, b] and [b, a] are separate types. The lookup
	// creates an empty entry; if building fails it stays empty, and the next call tries again.
	const_custom_object_type_ptr &entry = variations_cache_[names];
	if(entry) {
		return entry;
	}

	// The commands write into this copy through "doc", so node_ stays as it was for the next
	// variation.
	variant doc = deep_copy(node_);
	const game_logic::map_formula_callable_ptr callable(new game_logic::map_formula_callable);
	callable->add("doc", variant_callable::create(&doc));
	for(const std::string &name : names) {
		const auto v = variations_.find(name);
		ASSERT_MSG(v != variations_.end() && v->second, "COULD NOT FIND VARIATION ", name, " IN ", id_);
		// Each formula is evaluated after the commands of the names before it have run, so it sees
		// their edits.
		execute_variation_commands(v->second->execute(*callable), *callable);
	}

	custom_object_type_ptr derived;
	{
		// Must surround the constructor call, which builds the type while these constants are in
		// force. They come from the base document, not the edited copy.
		const game_logic::constants_scope constants(node_["consts"]);
		derived.reset(new custom_object_type(doc, this));
	}
	// Whatever the commands did to the document, the derived type keeps the base type's id. It is
	// set before the type is stored as const.
	derived->id_ = id_;
	entry = derived;
	return entry;
}

// Builds the listed variations ahead of use; the results are kept in variations_cache_. Each name
// is built alone, so "a, b" prepares [a] and [b] but not [a, b].
void custom_object_type::load_variations() const
{
	if(node_.is_null() || variations_.empty() || !node_.has_key("load_variations")) {
		return;
	}
	for(const std::string &name : split(node_["load_variations"].as_string(), ',', REMOVE_EMPTY | STRIP_SPACES)) {
		get_variation(std::vector<std::string>(1, name));
	}
}
