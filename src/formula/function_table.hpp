#pragma once
// Plain built-ins, declared as a table instead of a class each.
//
// A plain built-in is a name, its argument counts, a help text and a body:
// a function of the call node (its arguments and name) and the variables
// that evaluates the arguments itself, only those it needs, as the contract
// in formula_function.hpp says. A built-in that keeps state from parse time,
// has a parse step of its own or overrides another hook of the node
// (optimize, adopt_element_scope, execute_item, set_debug_info, ...) stays
// a class of its own.
//
//   variant abs_function(const function_expression &f, const formula_callable &variables)
//   {
//       const variant v = f.args()[0]->evaluate(variables);
//       ...
//   }
//
//   const function_table_entry math_table[] = {
//       {"abs", 1, 1, plain_function<abs_function>, "abs(value) -> value: ..."},
//       {"mod", 2, 2, plain_function<mod_function>, nullptr, IN_BUILTIN_MAP},
//   };
//   const int math_registered = register_function_table("core", math_table);
//
// Each body is a template argument of the node class made for it, so a call
// costs the one virtual execute that a class of its own costs, with the body
// inlined into it. Entries register in table order, as the registrations
// they replace did: per entry the help text, then the creator.

#include <cstddef>
#include <string>

#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace game_logic
{
typedef variant (*function_body)(const function_expression &call, const formula_callable &variables);

template <function_body Body> class table_function final : public function_expression
{
public:
	table_function(const char *name, const args_list &args, int min_args, int max_args)
	    : function_expression(name, args, min_args, max_args)
	{
	}

private:
	variant execute(const formula_callable &variables) const override { return Body(*this, variables); }
};

typedef function_expression *(*function_node_maker)(const char *name, const args_list &args, int min_args,
                                                    int max_args);

template <function_body Body>
function_expression *make_table_function(const char *name, const args_list &args, int min_args, int max_args)
{
	return new table_function<Body>(name, args, min_args, max_args);
}

// What an entry makes its nodes with: plain_function<body>.
template <function_body Body> constexpr function_node_maker plain_function = &make_table_function<Body>;

// Where an entry is found: in the table's module (with its help text), in
// the core built-in map (without one), or in both.
enum function_reach { IN_MODULE = 1, IN_BUILTIN_MAP = 2, IN_MODULE_AND_BUILTIN_MAP = 3 };

struct function_table_entry {
	const char *name;
	// A negative bound means no bound.
	int min_args, max_args;
	function_node_maker make;
	// Null only for an entry that is not in the module.
	const char *help;
	function_reach reach = IN_MODULE;
};

// Makes the nodes of one entry; the creator the registries keep.
class table_function_creator : public function_creator
{
public:
	explicit table_function_creator(const function_table_entry &entry) : entry_(entry) {}
	function_expression *create(const args_list &args) const override
	{
		return entry_.make(entry_.name, args, entry_.min_args, entry_.max_args);
	}

private:
	function_table_entry entry_;
};

// For a symbol table that makes functions of its own: the node of the
// entry called `name`, or null when no entry is. Such entries need no help
// text.
expression_ptr create_table_function(const function_table_entry *entries, size_t count, const std::string &name,
                                     const args_list &args);
template <size_t N>
expression_ptr create_table_function(const function_table_entry (&entries)[N], const std::string &name,
                                     const args_list &args)
{
	return create_table_function(entries, N, name, args);
}

// Registers every entry, in order, where its reach says. Returns the number
// of entries, for a static initialiser to hold.
int register_function_table(const char *module, const function_table_entry *entries, size_t count);
template <size_t N> int register_function_table(const char *module, const function_table_entry (&entries)[N])
{
	return register_function_table(module, entries, N);
}
} // namespace game_logic
