#pragma once
// The two general-purpose scopes of formula evaluation.
//
// map_formula_callable: a named scope, a map from names to values with an
// optional fallback that answers every name the map lacks. The fallback is
// not counted: its creator guarantees it outlives the map callable.
//
// slot_formula_callable: a positional scope. Value i answers slot
// base_slot + i and, when a names list is set, name i; lower slots and
// other names go to the (counted) fallback. Function calls and list
// comprehensions bind their arguments in one, reusing it between calls.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace game_logic
{
// A reference to a callable that shares it when it is shared (its count is
// above 0) and otherwise only points at it: a callable that lives on the
// stack or in a static without ever entering a handle must not be deleted
// by a count that it never had.
class callable_ref
{
public:
	callable_ref() : p_(nullptr), counted_(false) {}
	explicit callable_ref(const formula_callable *p) : p_(p), counted_(p && p->refcount() > 0)
	{
		if(counted_) {
			p_->add_ref();
		}
	}
	callable_ref(const callable_ref &o) : callable_ref(o.p_) {}
	callable_ref &operator=(const callable_ref &o)
	{
		callable_ref copy(o);
		swap(copy);
		return *this;
	}
	~callable_ref() { reset(); }

	void reset()
	{
		if(counted_) {
			p_->release();
		}
		p_ = nullptr;
		counted_ = false;
	}
	void swap(callable_ref &o)
	{
		std::swap(p_, o.p_);
		std::swap(counted_, o.counted_);
	}

	const formula_callable *get() const { return p_; }
	const formula_callable &operator*() const { return *p_; }
	const formula_callable *operator->() const { return p_; }
	explicit operator bool() const { return p_ != nullptr; }

private:
	const formula_callable *p_;
	bool counted_;
};

class map_formula_callable : public formula_callable
{
public:
	explicit map_formula_callable(const formula_callable *fallback = nullptr);
	explicit map_formula_callable(const std::map<std::string, variant> &values);
	// The value must be a map whose keys are strings.
	explicit map_formula_callable(const variant &map_value);

	// Inserts or overwrites; returns the callable so that calls chain.
	map_formula_callable &add(const std::string &key, const variant &value);
	// A missing key is first inserted with null.
	variant &value_ref(const std::string &key);
	// A map value with one string key per stored name.
	variant write() const;

	variant get_value(const std::string &key) const override;
	variant get_value_by_slot(int slot) const override;
	void set_value(const std::string &key, const variant &value) override;
	void get_inputs(std::vector<callable_input> *inputs) const override;

	const std::map<std::string, variant> &values() const { return values_; }
	const formula_callable *fallback() const { return fallback_; }
	void set_fallback(const formula_callable *fallback) { fallback_ = fallback; }

private:
	std::map<std::string, variant> values_;
	const formula_callable *fallback_;
};

typedef boost::intrusive_ptr<map_formula_callable> map_formula_callable_ptr;
typedef boost::intrusive_ptr<const map_formula_callable> const_map_formula_callable_ptr;

// Slot reads of function arguments are the commonest reads of all: from
// slot 0 they come straight out of the values (direct_slots). Final, so
// that no override of get_value_by_slot can be bypassed.
class slot_formula_callable final : public formula_callable
{
public:
	slot_formula_callable() : names_(nullptr), base_slot_(0) { set_direct_slots(&values_); }
	slot_formula_callable(const slot_formula_callable &o)
	    : formula_callable(o), names_(o.names_), values_(o.values_), fallback_(o.fallback_), base_slot_(o.base_slot_)
	{
		set_base_slot(base_slot_);
	}
	slot_formula_callable &operator=(const slot_formula_callable &) = delete;

	// Names are owned elsewhere (usually by the node that made the callable).
	void set_names(const std::vector<std::string> *names) { names_ = names; }
	void set_fallback(const formula_callable *fallback) { fallback_ = callable_ref(fallback); }
	void set_base_slot(int base)
	{
		base_slot_ = base;
		set_direct_slots(&values_, base);
	}
	void reserve(size_t n) { values_.reserve(n); }
	void add(const variant &value) { values_.push_back(value); }
	// Written in place between evaluations; keeps the storage.
	slot_values &values() { return values_; }
	const slot_values &values() const { return values_; }
	// Drops the values, names and fallback, keeping the storage for reuse.
	void clear()
	{
		values_.clear();
		names_ = nullptr;
		fallback_.reset();
	}

	const formula_callable *fallback() const { return fallback_.get(); }
	int base_slot() const { return base_slot_; }

	variant get_value(const std::string &key) const override;
	variant get_value_by_slot(int slot) const override;

private:
	const std::vector<std::string> *names_;
	slot_values values_;
	callable_ref fallback_;
	int base_slot_;
};

typedef boost::intrusive_ptr<slot_formula_callable> slot_formula_callable_ptr;

// The rest of read_slot: the scopes lower slots are handed on to, then the
// virtual call.
variant read_lower_slot(const formula_callable &variables, int slot);

// The value of the slot where the callable itself shows it directly, or
// null; nothing is evaluated either way. Valid until the callable runs code.
inline const variant *direct_slot(const formula_callable &variables, int slot)
{
	const slot_values *direct = variables.direct_slots();
	if(direct != nullptr && static_cast<unsigned>(slot - variables.direct_base()) < direct->size()) {
		return &(*direct)[slot - variables.direct_base()];
	}
	return nullptr;
}

// variables.get_value_by_slot(slot), without a virtual call where the
// callable, or the scope it hands lower slots on to, shows them directly.
inline variant read_slot(const formula_callable &variables, int slot)
{
	if(const variant *direct = direct_slot(variables, slot)) {
		return *direct;
	}
	// A slot the callable answers itself (an object's own field) is one
	// virtual call away: read_lower_slot would make that call too.
	if(slot >= variables.direct_base() || variables.lower_slots() == nullptr) {
		return variables.get_value_by_slot(slot);
	}
	return read_lower_slot(variables, slot);
}
} // namespace game_logic
