/*
 * Keeps the values in a vector in slot order and finds a name's slot through a name table that
 * copies may share. Access by name goes through the table, access by slot straight to the vector.
 * New names enter only through add, which has own_slots split off a shared table before changing
 * it, so the other storages' names and slots stay as they were.
 */
#include "formula/formula_variable_storage.hpp"

#include "core/asserts.hpp"
#include "core/record_arena.hpp"
#include "values/variant_map_type.hpp"

#include <utility>

namespace game_logic
{
// From the record arena: made with a game object, a storage lies beside
// its record, and the two are worked together every cycle.
void *formula_variable_storage::operator new(std::size_t size)
{
	return record_arena::take(size);
}

void formula_variable_storage::operator delete(void *p, std::size_t size)
{
	record_arena::give_back(p, size);
}

formula_variable_storage::formula_variable_storage()
{
	set_direct_slots(&values_);
}

formula_variable_storage::formula_variable_storage(const formula_variable_storage &other)
    : formula_callable(other), values_(other.values_), slots_(other.slots_)
{
	// The base must point at this object's own vector; with the source's address, direct slot
	// reads would see the source's variables.
	set_direct_slots(&values_);
}

formula_variable_storage::formula_variable_storage(const std::map<std::string, variant> &m) : formula_variable_storage()
{
	for(const auto &entry : m) {
		add(entry.first, entry.second);
	}
}

const std::map<std::string, int> &formula_variable_storage::names() const
{
	// Stands in for the missing table, so callers can loop over the names without a null test.
	static const std::map<std::string, int> none;
	return slots_ ? slots_->slots : none;
}

std::map<std::string, int> &formula_variable_storage::own_slots()
{
	if(!slots_) {
		// A sole owner changes its table in place; a shared one is copied first. If B is a copy of
		// A with {hp: 0} and adds mp, B gets {hp: 0, mp: 1} and A keeps its table.
		slots_.reset(new name_table);
	} else if(slots_->refcount() > 1) {
		boost::intrusive_ptr<name_table> own(new name_table);
		own->slots = slots_->slots;
		slots_ = std::move(own);
	}
	return slots_->slots;
}

void formula_variable_storage::add(const std::string &key, const variant &value)
{
	if(slots_) {
		const auto it = slots_->slots.find(key);
		if(it != slots_->slots.end()) {
			// Overwriting needs no change to the names, so the table stays shared.
			values_[it->second] = value;
			return;
		}
	}
	// The size before the push is the new value's index, so the name has to be entered first.
	own_slots().emplace(key, static_cast<int>(values_.size()));
	values_.push_back(value);
}

void formula_variable_storage::add(const formula_variable_storage &other)
{
	// The other's table stays alive, whatever this storage's add does.
	const boost::intrusive_ptr<name_table> held = other.slots_;
	for(const auto &entry : other.names()) {
		add(entry.first, other.values_[entry.second]);
	}
}

void formula_variable_storage::read(const variant &node)
{
	if(node.is_null()) {
		return;
	}
	if(!node.is_map()) {
		node.throw_type_error(variant::VARIANT_TYPE_MAP);
	}
	for(const auto &entry : node.as_map()) {
		// Entries added before a key that raises an error stay in the storage.
		add(entry.first.as_string(), entry.second);
	}
}

variant formula_variable_storage::write() const
{
	variant_map_type m;
	for(const auto &entry : names()) {
		// The names come in sorted order, so the end is a good hint for the insertion.
		m.emplace_hint(m.end(), variant(entry.first), values_[entry.second]);
	}
	return variant(std::move(m));
}

std::vector<std::string> formula_variable_storage::keys() const
{
	std::vector<std::string> result;
	result.reserve(names().size());
	for(const auto &entry : names()) {
		result.push_back(entry.first);
	}
	return result;
}

bool formula_variable_storage::equal_to(const std::map<std::string, variant> &m) const
{
	// With equal sizes, the two name-ordered maps can be walked in step without testing mine for
	// its end.
	if(m.size() != names().size()) {
		return false;
	}
	auto mine = names().begin();
	for(const auto &entry : m) {
		if(entry.first != mine->first || entry.second != values_[mine->second]) {
			return false;
		}
		++mine;
	}
	return true;
}

variant formula_variable_storage::get_value(const std::string &key) const
{
	if(!slots_) {
		return variant();
	}
	const auto it = slots_->slots.find(key);
	// An unknown name reads as null, just like a variable that holds null.
	return it == slots_->slots.end() ? variant() : values_[it->second];
}

// Slots are checked: a stray slot is a clear failure rather than a read of
// memory outside the storage.
variant formula_variable_storage::get_value_by_slot(int slot) const
{
	ASSERT_INDEX_INTO_VECTOR(slot, values_);
	return values_[slot];
}

void formula_variable_storage::set_value(const std::string &key, const variant &value)
{
	add(key, value);
}

void formula_variable_storage::set_value_by_slot(int slot, const variant &value)
{
	ASSERT_INDEX_INTO_VECTOR(slot, values_);
	values_[slot] = value;
}

void formula_variable_storage::get_inputs(std::vector<callable_input> *inputs) const
{
	for(const auto &entry : names()) {
		inputs->push_back(callable_input{entry.first, 2});
	}
}
} // namespace game_logic
