#pragma once
// The node of every parsed formula, and the bookkeeping around every
// evaluation of a node.
//
// Nodes are built by the parser, rewritten at most once (optimisation),
// given their source range and then never change, except for their
// evaluation counters. They are shared through expression_ptr.
//
// Every evaluation goes through evaluate(): count it, check that the native
// stack has room, push the node on the formula call stack, run execute(),
// pop (also when execute throws). A formula that recurses until the stack
// is nearly exhausted fails with "Formula recursion too deep" and the node's
// location instead of crashing the process; one that runs past the
// evaluation time limit fails with "Formula evaluation took longer than"
// and the location.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/reference_counted_object.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_call_stack.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace game_logic
{
class formula_callable;
class formula_callable_definition;
class formula_expression;

typedef boost::intrusive_ptr<formula_expression> expression_ptr;
typedef boost::intrusive_ptr<const formula_expression> const_expression_ptr;

namespace formula_detail
{
// The lowest frame address at which evaluation may still go deeper on this
// thread; UINTPTR_MAX until the thread's stack has been measured. Defined
// here with its constant initial value, so that every node evaluation reads
// it directly instead of through a thread-local initialisation wrapper.
inline thread_local uintptr_t stack_floor = UINTPTR_MAX;
// Measures the stack on first use; otherwise fails with the node's location.
void stack_exhausted(const formula_expression &node);

// The clock check of the time budget (values/evaluation_budget.hpp) for a
// node: out of line, so that the node's evaluation only counts its step.
void check_node_budget(const formula_expression &node);

// True when the native stack of this thread is nearly exhausted.
bool stack_nearly_exhausted();

// Takes the steps of `count` node evaluations that are sure to follow one
// another with no other evaluation between them (a call, its leaf
// arguments, the if of its body and the if's condition), at once, and
// answers true; those nodes are then evaluated Counted (see
// formula_expression::evaluate_in_frame). Answers false, taking nothing,
// when the clock check falls due among them: then each node takes its own
// step, so that the check comes at the node it always comes at.
__attribute__((always_inline)) inline bool take_steps(int count)
{
	int &steps = steps_until_clock_check;
	if(__builtin_expect(steps > count, 1)) {
		steps -= count;
		return true;
	}
	return false;
}
} // namespace formula_detail

struct command_list;
struct flat_command_form;
class flat_commands;

class formula_expression : public reference_counted_object, public call_stack_frame
{
public:
	// The debug name is fixed per node kind; it is not copied.
	explicit formula_expression(const char *name = nullptr);
	~formula_expression() override;

	// Inlined into every caller: a call of its own per node costs the
	// evaluator a fifth of its time.
	__attribute__((always_inline)) variant evaluate(const formula_callable &variables) const
	{
		return evaluate_in_frame<false>(variables);
	}
	// evaluate, for a parent that knows whether the native frame it runs in
	// was already measured against the stack floor (FrameChecked): such a
	// frame is not measured again. Neither the frame nor the floor (once
	// measured) changes while the frame runs, so the answer would be the same.
	// Counted: the parent took this evaluation's step from the time budget
	// already, together with those of the nodes next to it (see
	// formula_detail::take_steps), so the node takes none of its own.
	template <bool FrameChecked, bool Counted = false>
	__attribute__((always_inline)) variant evaluate_in_frame(const formula_callable &variables) const
	{
		enter_node(!Counted, !FrameChecked);
		call_stack_scope scope(this);
		return execute(variables);
	}

	// evaluate, for a parent that knows the node's kind: `compute` does
	// what the kind's execute does, and runs with the same bookkeeping
	// around it, without the virtual call. FrameChecked and Counted as for
	// evaluate_in_frame.
	template <bool FrameChecked = false, bool Counted = false, typename Compute>
	__attribute__((always_inline)) variant evaluate_as(Compute compute) const
	{
		enter_node(!Counted, !FrameChecked);
		call_stack_scope scope(this);
		return compute();
	}

	// `acc = <this node>`, for a loop that keeps its running value in `acc`
	// and lets the node's formula read it under a name. A node that adds to
	// that name («NAME + operand», see adds_to) extends acc in place while
	// acc holds the only share, so that the loop stays linear.
	void evaluate_into(const formula_callable &variables, variant &acc) const
	{
		enter_node(false);
		call_stack_scope scope(this);
		execute_into(variables, acc);
	}
	// `acc = <this node>` where the node is «operand + NAME» (see
	// adds_under): a map acc that nothing else holds takes the operand's
	// entries in place, keeping its own over them, so that a loop that adds
	// its running map on the right stays linear too.
	void evaluate_under(const formula_callable &variables, variant &acc) const
	{
		enter_node(false);
		call_stack_scope scope(this);
		execute_under(variables, acc);
	}
	// `acc += <this node>` for the in-place step above: nodes that can add
	// their value to a map without making it first (map literals) do so.
	void evaluate_added_to(const formula_callable &variables, variant &acc) const
	{
		enter_node();
		call_stack_scope scope(this);
		execute_added_to(variables, acc);
	}
	// Appends the node's value to `out` as the elements of a list, for a
	// caller that only walks them (and walks a list element the same way):
	// a list literal appends its items, each evaluated in order as when the
	// list is made, without making the list; any other node, a list folded
	// into a constant included, appends its one value.
	void evaluate_elements(const formula_callable &variables, command_list &out) const
	{
		enter_node();
		call_stack_scope scope(this);
		execute_elements(variables, out);
	}
	// Appends the node's value to `out` as one command to run, as evaluate
	// would make it; a node may instead append its command as deferred (see
	// execute_item).
	void evaluate_item(const formula_callable &variables, command_list &out) const
	{
		enter_node();
		call_stack_scope scope(this);
		execute_item(variables, out);
	}
	// Whether the node is «NAME + operand» with NAME read by name, or read
	// from `slot` when that is not -1, so that evaluate_into may add to the
	// value NAME reads as in place. (A NAME read from another slot is a
	// variable of an enclosing definition, not the loop's running value.)
	virtual bool adds_to(const std::string &name, int slot) const;
	// The same for «operand + NAME», NAME on the right, for evaluate_under.
	virtual bool adds_under(const std::string &name, int slot) const;

	// Identifier nodes write their name (when given somewhere to) and answer true.
	virtual bool is_identifier(std::string *id) const;
	// A literal's value, read by built-ins at parse time; null otherwise.
	virtual variant static_value() const;
	// A faster node to put in this one's place, or null.
	virtual expression_ptr optimize() const;
	// Only a folded constant answers true, filling in its value.
	virtual bool evaluates_to_constant(variant &result) const;
	// The definition describing the value this node yields, or null.
	virtual const formula_callable_definition *get_type_definition() const;
	// Remembers the whole formula text and the node's range [begin, end) in it.
	virtual void set_debug_info(const variant &formula_text, int begin, int end);
	// Resolves an assignment target: the object holding the member, and the
	// member's name. The default refuses ("Trying to set illegal value: ").
	virtual variant evaluate_with_member(const formula_callable &variables, std::string &id) const;
	// A command node that a handler's list may run in its flat form (see
	// flat_commands.hpp) describes that form and answers true; the default
	// answers false.
	virtual bool flat_form(flat_command_form &form) const;

	// The leaf kinds a parent may evaluate in its own code instead of through
	// evaluate (see nodes::evaluate_operand), and the call of a user-defined
	// function, which a parent calls directly (nodes::evaluate_user_call):
	// general for every other node.
	enum class node_shape : unsigned char { general, slot_read, integer_operator, constant, user_call };
	node_shape shape() const { return shape_; }
	// The kinds with operands that a parent may run in its own frame, with
	// evaluate's bookkeeping (see nodes::evaluate_branch_in and evaluate_root):
	// other for every other node.
	// A list literal is told apart for a caller walking its elements (see
	// formula::execute_elements).
	enum class compound_kind : unsigned char { other, binary_operator, conditional, list };
	compound_kind compound() const { return compound_; }

	// The bookkeeping evaluate does before running a node, for a parent that
	// computes a leaf itself: counts the evaluation and answers true, or
	// answers false, changing nothing, where evaluate must run instead (the
	// clock is due, or the stack is nearly exhausted: evaluate reports
	// those). Inlined into the parent, so that the stack is measured at the
	// frame evaluate would measure. The leaf is not pushed on the call stack:
	// only a leaf that cannot fail and calls nothing may be computed so.
	// FrameChecked and Counted as for evaluate_in_frame.
	template <bool FrameChecked = false, bool Counted = false> __attribute__((always_inline)) bool enter_inline() const
	{
		if(!FrameChecked && reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < formula_detail::stack_floor) {
			return false;
		}
		// One step taken and, when it was the last before the clock check,
		// given back: a decrement and a branch in the common case.
		if(!Counted && __builtin_expect(--formula_detail::steps_until_clock_check == 0, 0)) {
			formula_detail::steps_until_clock_check = 1;
			return false;
		}
		++evaluation_count_;
		return true;
	}

	void copy_debug_info_from(const formula_expression &other);
	bool has_debug_info() const;
	// "At FILE LINE:\n<line>\n<caret>\n", or "Unknown Location (<text>)\n".
	std::string debug_location() const;

	const char *name() const { return name_; }
	const std::string &str() const { return str_; }
	const variant &formula_text() const { return formula_text_; }
	int source_begin() const { return begin_; }
	int source_end() const { return end_; }
	int evaluation_count() const { return evaluation_count_; }

	// As the call stack describes the node.
	const variant &frame_formula_text() const override { return formula_text_; }
	std::string frame_location() const override { return debug_location(); }
	const std::string &frame_source() const override { return str_; }
	int frame_evaluation_count() const override { return evaluation_count_; }

protected:
	virtual variant execute(const formula_callable &variables) const = 0;
	// The default assigns execute's result.
	virtual void execute_into(const formula_callable &variables, variant &acc) const;
	// The default adds execute's result with +=.
	virtual void execute_added_to(const formula_callable &variables, variant &acc) const;
	// The default assigns execute's result.
	virtual void execute_under(const formula_callable &variables, variant &acc) const;
	// The default appends the node as one item.
	virtual void execute_elements(const formula_callable &variables, command_list &out) const;
	// The default appends execute's result. A node whose value is a command
	// that only the caller running `out` can see may append what it
	// evaluated as a deferred command instead, whose apply does exactly what
	// the command's execute would, with the same failures.
	virtual void execute_item(const formula_callable &variables, command_list &out) const;
	// For nodes whose name is only known after their own members exist.
	void set_name(const char *name) { name_ = name; }
	void set_shape(node_shape shape) { shape_ = shape; }
	void set_compound(compound_kind kind) { compound_ = kind; }

private:
	// Counts the nodes of a flat run (see flat_commands::evaluate).
	friend class flat_commands;

	// What every evaluation of a node does first: counts it, looks at the
	// clock every so many steps (when check_budget) and stops a recursion
	// that would exhaust the native stack (unless check_stack is false: the
	// frame was measured already).
	__attribute__((always_inline)) void enter_node(bool check_budget = true, bool check_stack = true) const
	{
		++evaluation_count_;
		if(check_budget && --formula_detail::steps_until_clock_check == 0) {
			formula_detail::check_node_budget(*this);
		}
		if(check_stack && reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < formula_detail::stack_floor) {
			formula_detail::stack_exhausted(*this);
		}
	}

	const char *name_;
	variant formula_text_;
	int begin_, end_;
	std::string str_;
	mutable int evaluation_count_;
	node_shape shape_ = node_shape::general;
	compound_kind compound_ = compound_kind::other;
};

// What a formula yields for a caller that runs the commands in it, in
// order: its values, and in their places the commands that were not made as
// values (see formula_expression::execute_item). Only such a caller walks
// it, and nothing else can see the commands in it.
struct command_list {
	// How a deferred command applies: from its node, its evaluated target
	// and value, against the object the commands run against.
	typedef void (*apply_function)(const formula_expression &owner, const variant &target, const variant &value,
	                               formula_callable &ob);

	// One place of the list: a value, or a command applied from its
	// evaluated operands when its turn comes (`apply`, the owner's, set).
	struct entry {
		explicit entry(variant &&value) : value(std::move(value)), apply(nullptr) {}
		// The value is made here, after the target was evaluated, straight
		// into its place.
		template <typename MakeValue>
		entry(const formula_expression *owner, apply_function apply, variant &&target, MakeValue &&make_value)
		    : value(make_value()), apply(apply), owner(owner), target(std::move(target))
		{
		}

		// The value to run, or the deferred command's operand.
		variant value;
		apply_function apply;
		const_expression_ptr owner;
		variant target;
	};

	// The entries in order, in storage kept from one use to the next: an
	// entry is made in place at the end and counted only once it is whole,
	// so one whose making fails leaves nothing behind.
	class entry_block
	{
	public:
		entry_block() = default;
		entry_block(const entry_block &) = delete;
		entry_block &operator=(const entry_block &) = delete;
		~entry_block();

		entry *begin() const { return begin_; }
		entry *end() const { return end_; }
		std::size_t size() const { return std::size_t(end_ - begin_); }
		bool empty() const { return end_ == begin_; }
		entry &back() const { return end_[-1]; }

		// Room for one more entry at end(), to be made there and then counted.
		entry *room()
		{
			if(__builtin_expect(end_ == cap_, 0)) {
				grow();
			}
			return end_;
		}
		void count_made() { ++end_; }
		// Destroys the entries from `from` on.
		void truncate(entry *from)
		{
			for(entry *e = end_; e != from;) {
				(--e)->~entry();
			}
			end_ = from;
		}

	private:
		void grow();
		entry *begin_ = nullptr;
		entry *end_ = nullptr;
		entry *cap_ = nullptr;
	};

	command_list() = default;
	command_list(const command_list &) = delete;
	command_list &operator=(const command_list &) = delete;

	entry_block entries;
	void push_value(variant &&value)
	{
		new(entries.room()) entry(std::move(value));
		entries.count_made();
	}
	// Appends a deferred command whose value make_value() evaluates, after
	// the target was.
	template <typename MakeValue>
	__attribute__((always_inline)) void push_deferred(const formula_expression *owner, apply_function apply,
	                                                  variant &&target, MakeValue &&make_value)
	{
		new(entries.room()) entry(owner, apply, std::move(target), make_value);
		entries.count_made();
	}
	std::size_t size() const { return entries.size(); }
	void clear() { entries.truncate(entries.begin()); }
	// Runs every entry in order against `ob`: a deferred command by its
	// apply, any other value by run_value(value), which answers false for a
	// command that asks to stop what comes after the list. Answers whether
	// none did.
	template <typename RunValue> bool run(formula_callable &ob, RunValue run_value) const
	{
		bool go_on = true;
		for(const entry &e : entries) {
			if(e.apply) {
				e.apply(*e.owner, e.target, e.value, ob);
			} else if(!run_value(e.value)) {
				go_on = false;
			}
		}
		return go_on;
	}
	// Drops every entry from place `size` on.
	void truncate(std::size_t size) { entries.truncate(entries.begin() + size); }
};

// A node that yields one value fixed when it is made; a parent may read
// it without evaluating it (see nodes::evaluate_operand).
class value_expression : public formula_expression
{
public:
	value_expression(const char *name, const variant &v) : formula_expression(name), v_(v)
	{
		set_shape(node_shape::constant);
	}
	const variant &value() const { return v_; }

private:
	variant execute(const formula_callable &) const override { return v_; }
	variant v_;
};

// A node holding one value: literals after constant folding, defaults.
class variant_expression : public value_expression
{
public:
	explicit variant_expression(const variant &v) : value_expression("_var", v) {}
	variant static_value() const override { return value(); }
	bool evaluates_to_constant(variant &result) const override
	{
		result = value();
		return true;
	}
};

// The location text of a range of a formula text: "At FILE LINE:\n", the
// line (cut to fit 78 columns), a caret line and "\n"; "Unknown location
// (<fragment>)\n" when the text carries no document position.
std::string describe_source_location(const variant &formula_text, int begin, int end);
inline std::string describe_source_location(const variant &formula_text, int pos)
{
	return describe_source_location(formula_text, pos, pos);
}

// Throws non_static_expression_exception while constant folding evaluates.
void fail_if_static_context();
} // namespace game_logic
