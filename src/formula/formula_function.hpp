#pragma once
// Built-in functions: how a call written as a name and arguments becomes a
// node when a formula is parsed.
//
// A plain built-in is a row of a table (formula/function_table.hpp). One
// that keeps state or overrides another hook of the node is a class:
//
//   class find_function : public game_logic::function_expression {
//   public:
//       explicit find_function(const args_list& args) : function_expression("find", args, 2, 3) {...}
//   private:
//       variant execute(const game_logic::formula_callable& variables) const override
//       {
//           const variant list = args()[0]->evaluate(variables);
//           ...
//       }
//       std::string loop_name_;
//   };
//   FUNCTION_REGISTRATION("core", find, "find(...) -> ...");   // module registry
//   BUILTIN_FUNCTION(find);                                     // core built-in map
//
// The contract: execute evaluates its arguments itself, only those it needs;
// wrong kinds raise the value's type error, other failures are assertions
// with the function's own text; effects on the world are returned as
// command objects, not done during evaluation; a result that must not be
// computed once at parse time calls fail_if_static_context() first.
// Argument counts are checked once, at parse time.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/reference_counted_object.hpp"
#include "formula/expression_nodes.hpp"
#include "formula/formula_expression.hpp"
#include "formula/function_registry.hpp"
#include "values/variant.hpp"

namespace game_logic
{
class element_scope_definition;
class formula_callable_definition;
class function_symbol_table;

typedef std::vector<expression_ptr> args_list;

class function_expression : public formula_expression
{
public:
	// A negative bound means no bound.
	function_expression(const std::string &name, const args_list &args, int min_args, int max_args);
	~function_expression() override;

	// Also checks the argument count, reporting the call's location.
	void set_debug_info(const variant &formula_text, int begin, int end) override;

	// Called by the parser on the node it made for a call of a function that
	// has an element scope (see find_element_scope), after parsing the
	// scoped argument against `scope`. The built-in that makes that scope
	// keeps `scope`, answers its names at the slots from scope->base_slots()
	// on, and returns true; any other node (a function of the same name from
	// a symbol table) returns false, and its arguments are parsed again.
	virtual bool adopt_element_scope(const std::shared_ptr<const element_scope_definition> &scope);

	const std::string &function_name() const { return name_; }
	const args_list &args() const { return args_; }
	int min_args() const { return min_args_; }
	int max_args() const { return max_args_; }

private:
	std::string name_;
	args_list args_;
	int min_args_, max_args_;
};

// if(condition, then[, else]), which evaluates only the branch it picks.
// The built-in derives from it; it lives here so that a formula whose main
// expression is an if (the body of most recursive functions) runs it in its
// own frame (evaluate_root).
class conditional_expression : public function_expression
{
public:
	explicit conditional_expression(const args_list &args) : function_expression("if", args, 2, 3)
	{
		set_compound(compound_kind::conditional);
	}

	// Counted: the condition's step was taken for it (see
	// formula_expression::evaluate_in_frame); the branch takes its own.
	template <bool Counted = false, typename Scope>
	__attribute__((always_inline)) variant choose_in(const Scope &scope) const
	{
		if(nodes::evaluate_condition_in<Counted>(*args()[0], scope)) {
			return nodes::evaluate_branch_in(*args()[1], scope);
		}
		return args().size() == 3 ? nodes::evaluate_branch_in(*args()[2], scope) : variant();
	}

protected:
	variant execute(const formula_callable &variables) const override
	{
		return choose_in(nodes::callable_scope<false>{variables});
	}
};

// node.evaluate(scope.variables()), for the main expression of a formula: an
// if is run here, with evaluate's bookkeeping but without its call.
// Counted: the steps of the node and, for an if, of its condition were
// taken for them (see formula_expression::evaluate_in_frame).
template <bool Counted = false, typename Scope>
__attribute__((always_inline)) inline variant evaluate_root_in(const formula_expression &node, const Scope &scope)
{
	if(node.compound() == formula_expression::compound_kind::conditional) {
		const auto &conditional = static_cast<const conditional_expression &>(node);
		return node.evaluate_as<Scope::frame_checked, Counted>([&]() __attribute__((always_inline)) {
			return conditional.choose_in<Counted>(scope);
		});
	}
	return node.evaluate_in_frame<Scope::frame_checked, Counted>(scope.variables());
}

__attribute__((always_inline)) inline variant evaluate_root(const formula_expression &node,
                                                            const formula_callable &variables)
{
	return evaluate_root_in(node, nodes::callable_scope<false>{variables});
}

class function_creator
{
public:
	virtual ~function_creator() {}
	virtual function_expression *create(const args_list &args) const = 0;
};

template <typename T> class specific_function_creator : public function_creator
{
public:
	function_expression *create(const args_list &args) const override { return new T(args); }
};

// The core built-in map, by name (byte-wise order).
std::map<std::string, function_creator *> &builtin_function_map();
// Its names in map order.
std::vector<std::string> builtin_function_names();
int register_builtin_function(const std::string &name, function_creator *creator);

// "set" and "add" are made before any table is asked; their creators also
// get the callable definition, to resolve an assignment target to a slot.
class assignment_function_creator
{
public:
	virtual ~assignment_function_creator() {}
	virtual function_expression *create(const args_list &args, const formula_callable_definition *def) const = 0;
};
int register_assignment_function(const std::string &name, assignment_function_creator *creator);

// A built-in that evaluates one of its arguments once per element in a
// scope answering `names` ahead of the caller's (fold's "a" and "b"), in
// the form with min_args to max_args arguments.
struct element_scope_form {
	int argument;
	int min_args, max_args;
	std::vector<std::string> names;
};
int register_element_scope(const std::string &function, const element_scope_form &form);
// Null when the function has no element scope in a call with num_args arguments.
const element_scope_form *find_element_scope(const std::string &function, int num_args);

// The node for a call by name, or null when no source knows the name:
// "set" and "add", then the symbol table (may be null), then module "core",
// then the core built-in map.
expression_ptr create_function(const std::string &name, const args_list &args, const function_symbol_table *symbols,
                               const formula_callable_definition *def);
} // namespace game_logic

#define TARNWICK_CONCAT2(a, b) a##b
#define TARNWICK_CONCAT(a, b) TARNWICK_CONCAT2(a, b)

// Registers <name>_function under its name in a module, with its help text.
#define FUNCTION_REGISTRATION(module, name, help)                                                                      \
	static const int TARNWICK_CONCAT(name##_function_help_, __LINE__) =                                                \
	    game_logic::register_function_helpstring(module, help);                                                        \
	static const int TARNWICK_CONCAT(name##_function_creator_, __LINE__) = game_logic::register_function_creator(      \
	    module, #name, new game_logic::specific_function_creator<name##_function>())

// Registers <name>_function in the core built-in map.
#define BUILTIN_FUNCTION(name)                                                                                         \
	static const int TARNWICK_CONCAT(name##_builtin_, __LINE__) =                                                      \
	    game_logic::register_builtin_function(#name, new game_logic::specific_function_creator<name##_function>())
