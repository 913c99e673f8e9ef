#pragma once
// The scopes that built-ins evaluate a per-element expression in: small
// callables that answer the element and its position under fixed names and
// pass every other name on to the callable the built-in was evaluated
// against (the enclosing callable), "self" included in the standard way.
// Reads by slot always go to the enclosing callable.
//
// A scope is made once per call and overwritten for each element. It holds
// a share of the enclosing callable (see callable_ref), so that a value made
// during the call that keeps the scope - a function value closing over it -
// can still read through it after the call has returned.

#include <functional>
#include <string>
#include <vector>

#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_symbol_table.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"

namespace game_logic
{
// The names of the element scopes of map and filter and of fold, in the order
// of their slots, from a node's first own slot on.
const std::vector<std::string> &element_scope_names();
const std::vector<std::string> &fold_scope_names();

// The element scope: "value", "index" and "context" (the enclosing callable).
// With a first own slot (see element_scope_definition) it also answers the
// element scope names by slot, "key" from the enclosing callable by name;
// from slot 0 "value" and "index" are direct slots.
class map_callable : public formula_callable
{
public:
	explicit map_callable(const formula_callable &enclosing, int own_slot = -1);

	void set(const variant &value, int index)
	{
		own_[0] = value;
		own_[1] = variant(index);
	}

	// Where "value" is held.
	const variant *value_place() const { return &own_[0]; }

	variant get_value(const std::string &key) const override;
	variant get_value_by_slot(int slot) const override;

private:
	callable_ref enclosing_;
	int own_slot_;
	// "value" and "index".
	slot_values own_;
};

// The scope of transform: "v" and "i", no "context".
class transform_callable : public formula_callable
{
public:
	explicit transform_callable(const formula_callable &enclosing) : enclosing_(&enclosing) {}

	void set(const variant &v, int i)
	{
		v_ = v;
		i_ = variant(i);
	}

	variant get_value(const std::string &key) const override;
	variant get_value_by_slot(int slot) const override;

private:
	callable_ref enclosing_;
	variant v_;
	variant i_;
};

// The scope of fold: "a" (the running value) and "b" (the element).
// With a first own slot it answers them by slot too (direct slots from 0).
class fold_callable : public formula_callable
{
public:
	explicit fold_callable(const formula_callable &enclosing, int own_slot = -1);

	variant &running() { return own_[0]; }
	variant &element() { return own_[1]; }

	variant get_value(const std::string &key) const override;
	variant get_value_by_slot(int slot) const override;
	void get_inputs(std::vector<callable_input> *inputs) const override;

private:
	callable_ref enclosing_;
	int own_slot_;
	// "a" and "b".
	slot_values own_;
};

// The keyed, named and pair scopes: names stored in a map, the rest from the
// fallback (none for a named scope), which the scope keeps a share of. Given
// names for the slots from a first own slot on, it answers those slots as
// it answers the names.
class scope_map_callable : public map_formula_callable
{
public:
	explicit scope_map_callable(const formula_callable *fallback) : map_formula_callable(fallback), keep_(fallback) {}

	void set_slot_names(int own_slot, const std::vector<std::string> *names)
	{
		own_slot_ = own_slot;
		slot_names_ = names;
	}
	variant get_value_by_slot(int slot) const override;

private:
	callable_ref keep_;
	int own_slot_ = -1;
	const std::vector<std::string> *slot_names_ = nullptr;
};

// The lookup chain of the named forms: the named scope, then the backup.
// Unlike its base it keeps shares of both, so it may outlive the call.
class scope_chain_callable : public formula_callable_with_backup
{
public:
	scope_chain_callable(const formula_callable &main, const formula_callable &backup)
	    : formula_callable_with_backup(main, backup), held_main_(&main), held_backup_(&backup)
	{
	}

private:
	callable_ref held_main_, held_backup_;
};

// An element's own members, then the backup (kept like the chain's).
class element_members_callable : public formula_variant_callable_with_backup
{
public:
	element_members_callable(const variant &element, const formula_callable &backup)
	    : formula_variant_callable_with_backup(element, backup), held_backup_(&backup)
	{
	}

private:
	callable_ref held_backup_;
};

// A name from the enclosing callable as a formula identifier reads it.
inline variant query_enclosing(const formula_callable &enclosing, const std::string &key)
{
	return enclosing.answers_self() && key == "self" ? variant(&enclosing) : enclosing.get_value(key);
}

// The elements of a list argument, copied: null is empty, an object is a
// list of itself, a value that is neither list nor map fails its count, and
// a non-empty map fails when its first element is read.
std::vector<variant> list_elements(const variant &list);

// The named forms of filter and find: for each element, the loop name (and
// "index" when asked for) and "context", then the element's own members,
// then the enclosing callable; `visit` gets the element and the expression's
// value and answers whether to go on.
void for_each_named_element(const variant &list, const formula_callable &variables, const std::string &name,
                            bool with_index, const expression_ptr &expr,
                            const std::function<bool(const variant &, const variant &)> &visit);

// The loop name of map(list, name, expr), filter and find: stored when the
// second of three arguments is a bare identifier, else "" (evaluated then).
std::string loop_name_of(const args_list &args);
// The stored loop name, or the second argument evaluated as text.
std::string resolve_loop_name(const std::string &stored, const args_list &args, const formula_callable &variables);
} // namespace game_logic
