#pragma once
// User-defined functions: the tables they live in and the node that calls
// one.
//
// A function_symbol_table holds the functions a formula's "def"s define
// (and those of object types); every scripted subsystem derives its own
// table from it, building its own functions in create_function before
// calling the base. A recursive_function_symbol_table is what a function's
// own body is parsed with, so that the body can call the function before
// it exists.
//
// formula_function_expression keeps its argument callables for the next
// calls and unrolls recursion whose self-call sits in the body's main
// expression: the levels' arguments are computed first, then the levels are
// evaluated from the deepest up, so deep recursion needs little native stack.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace game_logic
{
struct formula_function {
	std::string name;
	const_formula_ptr formula;
	// Null when none.
	const_formula_ptr precondition;
	// A name ending in '*' marks the star argument.
	std::vector<std::string> args;
	// Defaults of the last arguments, evaluated when the function was defined.
	std::vector<variant> default_args;
};

class function_symbol_table
{
public:
	function_symbol_table();
	virtual ~function_symbol_table();
	function_symbol_table(const function_symbol_table &) = delete;
	function_symbol_table &operator=(const function_symbol_table &) = delete;

	// Replaces an earlier function of the same name.
	virtual void add_function(const std::string &name, const_formula_ptr formula, const_formula_ptr precondition,
	                          const std::vector<std::string> &args, const std::vector<variant> &default_args);
	// A call node of a function of this table, else the backup's answer.
	virtual expression_ptr create_function(const std::string &name, const args_list &args,
	                                       const formula_callable_definition *def) const;

	// This table's own record (not the backup's), or null.
	const formula_function *get_function(const std::string &name) const;
	std::vector<std::string> get_function_names() const;
	// Not owned.
	void set_backup(const function_symbol_table *backup) { backup_ = backup; }
	const function_symbol_table *backup() const { return backup_; }

private:
	std::map<std::string, formula_function> functions_;
	const function_symbol_table *backup_;
};

class formula_function_expression;

class recursive_function_symbol_table : public function_symbol_table
{
public:
	// `closure_definition` (may be null) is the definition in force where an
	// anonymous function stands: its slots come before the arguments.
	recursive_function_symbol_table(const std::string &name, const std::vector<std::string> &args,
	                                const std::vector<variant> &default_args, function_symbol_table *backup,
	                                const formula_callable_definition *closure_definition);
	~recursive_function_symbol_table() override;

	expression_ptr create_function(const std::string &name, const args_list &args,
	                               const formula_callable_definition *def) const override;
	// Gives every self-call made while the body was parsed the finished body.
	void resolve_recursive_calls(const_formula_ptr f);

private:
	std::string name_;
	formula_function stub_;
	function_symbol_table *backup_table_;
	mutable std::vector<boost::intrusive_ptr<formula_function_expression>> expr_;
	const formula_callable_definition *closure_definition_;
};

// The call node of a user-defined function, completing the arguments with
// its defaults. A call that cannot be completed fails its argument count.
expression_ptr generate_function_expression(const formula_function &fn, const args_list &args);

class formula_function_expression : public function_expression
{
public:
	formula_function_expression(const std::string &name, const args_list &args, const_formula_ptr formula,
	                            const_formula_ptr precondition, const std::vector<std::string> &arg_names);
	~formula_function_expression() override;

	// A self-call sits inside the body it calls: it points at the body
	// without owning it, or the two would keep each other alive.
	void set_recursive_formula(const formula *f);
	void set_base_slot(int base);

	// The callable binding the arguments, evaluated against the caller's variables.
	slot_formula_callable_ptr calculate_args_callable(const formula_callable &variables) const;

private:
	friend variant nodes::evaluate_user_call(const formula_expression &node, const formula_callable &variables);
	friend variant nodes::evaluate_user_call(const formula_expression &node, const nodes::argument_scope &caller);
	variant execute(const formula_callable &variables) const override;
	// What execute does, against caller.variables(), whose slots a plain call's
	// arguments read through `caller` (a nodes::callable_scope or
	// nodes::argument_scope); FrameChecked and Counted as for
	// evaluate_in_frame, Counted meaning that the steps of counted_steps_
	// were taken.
	template <bool FrameChecked, bool Counted, typename Caller> variant run(const Caller &caller) const;
	// nodes::evaluate_user_call from a plain call's body where each node
	// takes its own step.
	__attribute__((noinline)) variant evaluate_uncounted(const nodes::argument_scope &caller) const;
	// What run does for a call that does not keep its arguments in its
	// native frame alone (see in_frame_); `room`: the frame was measured
	// and has room on the native stack.
	template <bool Counted, typename Caller>
	__attribute__((noinline)) variant run_in_kept_frame(const Caller &caller, bool room) const;
	// Every call run does not make itself.
	__attribute__((noinline)) variant execute_general(const formula_callable &variables) const;
	// False when the recursion is too shallow to be worth unrolling.
	bool unroll_recursion(const slot_formula_callable_ptr &first, variant &result) const;
	bool is_fed_evaluation(const formula_callable &variables) const;
	void report_failed_precondition(const formula_callable &variables) const;

	const_formula_ptr formula_;
	const formula *body_;
	const_formula_ptr precondition_;
	std::vector<std::string> arg_names_;
	int star_arg_;
	// Argument callables of finished calls, cleared, for the next calls; a
	// recursive call of this node takes one per level.
	mutable std::vector<slot_formula_callable_ptr> spare_callables_;
	mutable std::unique_ptr<variant> fed_result_;
	// The invocation whose main expression the fed result is meant for.
	mutable const formula_callable *fed_for_;
	int base_slot_;

	// Whether calls may take the plain path: no precondition, no star
	// argument, no closure slots below the arguments (plain_signature_), and
	// a body that is ready and has no base cases (so no recursion to unroll,
	// and no fed result).
	bool plain_signature_, plain_;
	// Whether a plain call keeps its arguments in its native frame alone: a
	// call of at most a few arguments whose body is an if that reads them
	// only in the call's own code (nodes::evaluate_root_in and what it runs
	// inline: leaves, operators over them, calls with such arguments),
	// never through a callable, but where a value takes a node the general
	// way (see nodes::call_arguments).
	bool in_frame_;
	// For a plain call whose arguments are leaves (see
	// nodes::evaluate_operand_in), and whose body's if, when its main
	// expression is one, has a leaf condition: the steps that come one
	// after another at the start of each call, which a call from a plain
	// call's body takes at once (formula_detail::take_steps): its own, its
	// arguments', its body's main expression's and that if's condition's.
	// 0 otherwise.
	int counted_steps_;
	// The argument callable of the plain call at each depth of nesting of
	// this node's plain calls, kept with its storage: one value per
	// argument, holding no share of anything between calls (the values that
	// do are dropped when the call ends; scalars are left to be overwritten).
	mutable std::vector<slot_formula_callable_ptr> plain_frames_;
	// Plain calls of this node running now.
	mutable size_t plain_depth_;
	slot_formula_callable &plain_frame(size_t depth) const;
	__attribute__((noinline)) slot_formula_callable &new_plain_frame(size_t depth) const;
	__attribute__((noinline)) void drop_plain_frame(size_t depth) const;
	// Enters a plain call's depth; on leaving, drops the frame's values, or
	// the frame itself when something made during the call holds it.
	class plain_call_scope
	{
	public:
		plain_call_scope(const formula_function_expression &call, slot_formula_callable &frame)
		    : call_(call), frame_(frame)
		{
			++call_.plain_depth_;
		}
		~plain_call_scope()
		{
			--call_.plain_depth_;
			if(__builtin_expect(frame_.refcount() == 1, 1)) {
				// Ints and the like stay until the next call overwrites them.
				for(variant &value : frame_.values()) {
					if(value.type() > variant::VARIANT_TYPE_DECIMAL) {
						value = variant();
					}
				}
			} else {
				// Something made during the call keeps the frame with its
				// values: the next call at this depth makes another.
				call_.drop_plain_frame(call_.plain_depth_);
			}
		}
		plain_call_scope(const plain_call_scope &) = delete;
		plain_call_scope &operator=(const plain_call_scope &) = delete;

	private:
		const formula_function_expression &call_;
		slot_formula_callable &frame_;
	};
};

// Answers from main first, then (also for names main answers with null)
// from backup. Both are plain pointers their creator keeps alive.
class formula_callable_with_backup : public formula_callable
{
public:
	formula_callable_with_backup(const formula_callable &main, const formula_callable &backup)
	    : main_(&main), backup_(&backup)
	{
	}
	variant get_value(const std::string &key) const override;
	variant get_value_by_slot(int slot) const override;
	void get_inputs(std::vector<callable_input> *inputs) const override;

private:
	const formula_callable *main_;
	const formula_callable *backup_;
};

// Answers a value's members (usually a map's entries) first, then backup.
class formula_variant_callable_with_backup : public formula_callable
{
public:
	formula_variant_callable_with_backup(const variant &v, const formula_callable &backup) : var_(v), backup_(&backup)
	{
	}
	variant get_value(const std::string &key) const override;
	variant get_value_by_slot(int slot) const override;
	void get_inputs(std::vector<callable_input> *inputs) const override;

private:
	variant var_;
	const formula_callable *backup_;
};
} // namespace game_logic
