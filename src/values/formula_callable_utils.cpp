/*
 * Implements name and slot lookup for the map and positional scopes. Each looks in its own values
 * first and passes what it lacks to its fallback, so inner names hide outer ones. read_lower_slot
 * follows a chain of scopes for slots that the first one does not hold, avoiding virtual calls
 * where values are shown directly.
 */
#include "values/formula_callable_utils.hpp"

#include "core/asserts.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_utils.hpp"

#include <algorithm>

namespace game_logic
{
map_formula_callable::map_formula_callable(const formula_callable *fallback) : fallback_(fallback) {}

map_formula_callable::map_formula_callable(const std::map<std::string, variant> &values)
    : values_(values), fallback_(nullptr)
{
}

map_formula_callable::map_formula_callable(const variant &map_value) : fallback_(nullptr)
{
	for(const auto &entry : map_value.as_map()) {
		// Keys that give the same string collapse into one entry, the last one visited winning.
		values_[entry.first.as_string()] = entry.second;
	}
}

map_formula_callable &map_formula_callable::add(const std::string &key, const variant &value)
{
	values_[key] = value;
	return *this;
}

variant &map_formula_callable::value_ref(const std::string &key)
{
	// The reference stays valid while other names are added, since std::map does not move its
	// elements.
	return values_[key];
}

variant map_formula_callable::write() const
{
	variant_map_builder out;
	for(const auto &entry : values_) {
		out.add(entry.first, entry.second);
	}
	return out.build();
}

variant map_formula_callable::get_value(const std::string &key) const
{
	const auto i = values_.find(key);
	if(i != values_.end()) {
		return i->second;
	}
	if(fallback_ == nullptr) {
		return variant();
	}
	// The fallback's get_value is not relied on for "self"; the flag is tested here. A stored
	// value named "self" has already won above.
	if(fallback_->answers_self() && key == "self") {
		return variant(fallback_);
	}
	return fallback_->get_value(key);
}

variant map_formula_callable::get_value_by_slot(int slot) const
{
	// Only callables with a slotted fallback are compiled for slot access.
	ASSERT_MSG(fallback_ != nullptr, "Could not get value by slot from formula callable ", slot);
	return fallback_->get_value_by_slot(slot);
}

void map_formula_callable::set_value(const std::string &key, const variant &value)
{
	add(key, value);
}

void map_formula_callable::get_inputs(std::vector<callable_input> *inputs) const
{
	// Fallback names come first and are not merged with the map's own, so a name held by both is
	// listed twice.
	if(fallback_) {
		fallback_->get_inputs(inputs);
	}
	for(const auto &entry : values_) {
		callable_input input;
		input.name = entry.first;
		inputs->push_back(input);
	}
}

variant slot_formula_callable::get_value_by_slot(int requested) const
{
	if(requested < base_slot_) {
		ASSERT_MSG(fallback_, "Could not get value by slot from formula callable ", requested);
		return fallback_->get_value_by_slot(requested);
	}
	// The failure names the index into the values, not the requested slot.
	const int slot = requested - base_slot_;
	// With base_slot_ 4 and three values, slot 6 reads values_[2], and slot 7 gives index 3, which
	// is out of range.
	ASSERT_INDEX_INTO_VECTOR(slot, values_);
	return values_[slot];
}

variant slot_formula_callable::get_value(const std::string &key) const
{
	if(names_) {
		// The two lengths may differ, as names and values are set separately; surplus names go on
		// to the fallback and surplus values are reachable by slot only.
		const size_t n = std::min(names_->size(), values_.size());
		for(size_t i = 0; i != n; ++i) {
			if((*names_)[i] == key) {
				return values_[i];
			}
		}
	}
	ASSERT_MSG(fallback_, "GET VALUE ", key, " FROM SLOT CALLABLE");
	if(fallback_->answers_self() && key == "self") {
		return variant(fallback_.get());
	}
	return fallback_->get_value(key);
}
variant read_lower_slot(const formula_callable &variables, int slot)
{
	const formula_callable *scope = &variables;
	// Goes down one scope per turn until one has a base at or below the slot, or nothing lies
	// beneath it. For slot 1, a scope with base 5 hands on to its lower scope; if that has base 0
	// and three direct values, element 1 is returned.
	while(slot < scope->direct_base() && scope->lower_slots() != nullptr) {
		scope = scope->lower_slots();
		const slot_values *direct = scope->direct_slots();
		// A slot below the base gives a negative difference, which the cast turns into a huge
		// number, so one comparison checks both ends.
		if(direct != nullptr && static_cast<unsigned>(slot - scope->direct_base()) < direct->size()) {
			return (*direct)[slot - scope->direct_base()];
		}
	}
	// Reached when the last scope does not show the slot directly; it must answer by its own
	// virtual method.
	return scope->get_value_by_slot(slot);
}
} // namespace game_logic
