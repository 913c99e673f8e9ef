/*
 * Numbers the names of a callable so that a name found once can afterwards be read by slot. Each
 * definition may stand on a base: the base keeps its slot numbers, the names added on top follow
 * them, and lookups that concern the base are passed down to it through a plain pointer. Element
 * scopes add ranges of slots that belong to temporary names, and hand out views that refuse to
 * resolve a name into those ranges while leaving the numbering alone. A separate registry maps ids
 * to definitions it does not own.
 */
#include "formula/formula_callable_definition.hpp"

#include <map>
#include <vector>

namespace game_logic
{
namespace
{
// Own names come first when searching, the base's slots first when numbering:
// a name in both resolves to the own entry.
class simple_definition : public formula_callable_definition
{
public:
	simple_definition(const std::string *begin, const std::string *end, const formula_callable_definition *base)
	    : base_(base)
	{
		for(; begin != end; ++begin) {
			entries_.emplace_back(*begin);
		}
	}

	int get_slot(const std::string &key) const override
	{
		// The first match wins. With the names a, b, a on a base of 3 slots, "a" gives 3, and the
		// duplicate in slot 5 is reached by number only.
		for(size_t i = 0; i != entries_.size(); ++i) {
			if(entries_[i].id == key) {
				return static_cast<int>(i) + base_slots();
			}
		}
		return base_ ? base_->get_slot(key) : -1;
	}

	entry *get_entry(int slot) override
	{
		if(base_ && slot < base_->num_slots()) {
			// A base given as const stays const: only own entries are writable.
			return nullptr;
		}
		return own_entry(slot);
	}

	const entry *get_entry(int slot) const override
	{
		if(base_ && slot < base_->num_slots()) {
			return base_->get_entry(slot);
		}
		// The cast only lets both overloads share the range check; the entry goes out as const
		// again.
		return const_cast<simple_definition *>(this)->own_entry(slot);
	}

	int num_slots() const override { return base_slots() + static_cast<int>(entries_.size()); }

private:
	int base_slots() const { return base_ ? base_->num_slots() : 0; }

	entry *own_entry(int slot)
	{
		// With 3 base slots and 2 own names, slot 4 becomes index 1, while slot 5 becomes index 2
		// and yields null.
		const int index = slot - base_slots();
		if(index < 0 || index >= static_cast<int>(entries_.size())) {
			return nullptr;
		}
		return &entries_[index];
	}

	const formula_callable_definition *base_;
	std::vector<entry> entries_;
};

std::map<std::string, const formula_callable_definition *> &registry()
{
	// Built on first use, so a registration made during static initialisation finds the map ready.
	static std::map<std::string, const formula_callable_definition *> r;
	return r;
}
} // namespace

formula_callable_definition_ptr create_callable_definition(const std::string *begin, const std::string *end,
                                                           const formula_callable_definition *base)
{
	return std::make_shared<simple_definition>(begin, end, base);
}

void register_callable_definition(const std::string &id, const formula_callable_definition *def)
{
	registry()[id] = def;
}

const formula_callable_definition *get_callable_definition(const std::string &id)
{
	const auto i = registry().find(id);
	return i == registry().end() ? nullptr : i->second;
}
} // namespace game_logic

namespace game_logic
{
class element_scope_definition::hiding_definition : public formula_callable_definition
{
public:
	hiding_definition(const formula_callable_definition *def, const std::vector<std::pair<int, int>> &hidden)
	    : def_(def), hidden_(hidden)
	{
	}

	int get_slot(const std::string &key) const override
	{
		const int slot = def_ ? def_->get_slot(key) : -1;
		// Only the name is hidden: get_entry still answers a slot in these ranges, so slots
		// already resolved stay usable.
		for(const auto &range : hidden_) {
			if(slot >= range.first && slot < range.second) {
				return -1;
			}
		}
		return slot;
	}
	entry *get_entry(int) override { return nullptr; }
	const entry *get_entry(int slot) const override { return def_ ? def_->get_entry(slot) : nullptr; }
	int num_slots() const override { return def_ ? def_->num_slots() : 0; }

	const formula_callable_definition *def() const { return def_; }

private:
	const formula_callable_definition *def_;
	// Refers to the list of the scope that owns this view. That list is complete once the scope is
	// constructed, and the view dies with the scope.
	const std::vector<std::pair<int, int>> &hidden_;
};

element_scope_definition::element_scope_definition(const std::vector<std::string> &names,
                                                   const formula_callable_definition *base,
                                                   const element_scope_definition *outer)
    : base_(base), base_slots_(base ? base->num_slots() : 0)
{
	for(const std::string &name : names) {
		entries_.emplace_back(name);
	}
	// Must follow the loop, because num_slots counts the entries: 3 base slots and 2 names give
	// the range [3, 5).
	hidden_.emplace_back(base_slots_, num_slots());
	// The outer list already includes the ranges of the scopes around it, so one copy covers the
	// whole nesting and the outer scope is not needed later.
	if(outer) {
		hidden_.insert(hidden_.end(), outer->hidden_.begin(), outer->hidden_.end());
	}
}

// Defined here because destroying the owned views needs hiding_definition as a complete type.
element_scope_definition::~element_scope_definition() {}

int element_scope_definition::get_slot(const std::string &key) const
{
	// Suppose an enclosing element scope owns [3, 4) and this one starts at 4. A name the base
	// puts in slot 1 stays 1; one it puts in slot 3 becomes 4 if this scope's first name matches,
	// and otherwise remains 3.
	const int inherited = base_ ? base_->get_slot(key) : -1;
	bool of_element_scope = false;
	for(const auto &range : hidden_) {
		of_element_scope = of_element_scope || (inherited >= range.first && inherited < range.second);
	}
	if(inherited != -1 && !of_element_scope) {
		return inherited;
	}
	for(size_t i = 0; i != entries_.size(); ++i) {
		if(entries_[i].id == key) {
			return base_slots_ + static_cast<int>(i);
		}
	}
	return inherited;
}

formula_callable_definition::entry *element_scope_definition::get_entry(int slot)
{
	const int index = slot - base_slots_;
	return index >= 0 && index < static_cast<int>(entries_.size()) ? &entries_[index] : nullptr;
}

const formula_callable_definition::entry *element_scope_definition::get_entry(int slot) const
{
	if(slot < base_slots_) {
		return base_ ? base_->get_entry(slot) : nullptr;
	}
	return const_cast<element_scope_definition *>(this)->get_entry(slot);
}

int element_scope_definition::num_slots() const
{
	return base_slots_ + static_cast<int>(entries_.size());
}

const formula_callable_definition *element_scope_definition::hiding(const formula_callable_definition *def) const
{
	for(const auto &h : hiding_) {
		if(h->def() == def) {
			return h.get();
		}
	}
	// The views are held by pointer, so growth of the vector leaves those handed out earlier
	// valid.
	hiding_.emplace_back(new hiding_definition(def, hidden_));
	return hiding_.back().get();
}
} // namespace game_logic
