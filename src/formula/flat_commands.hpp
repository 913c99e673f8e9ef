#pragma once
// A handler's list of plain commands in a flatter form, such as
// «[add(vars.n, 1), if(is_standing, set(velocity_y, -600))]»: each element
// is an assignment (add or set) whose target and value are constants or
// fields the object answers itself, or an if that chooses between such
// assignments by such a field.
//
// The list runs as the general way runs it (formula::execute_elements, then
// command_list::run): every operand is read, in order, before the first
// command applies, and each command applies through the apply its deferred
// entry would hold. Only the nodes' frames on the formula call stack and
// their virtual calls are left out, and nothing could see them:
//
// - the reads evaluate nothing and cannot fail (the definitions' entries
//   say so: formula_callable_definition::entry::plain_read), so no error
//   can name a node while the operands are read;
// - the profiler's sampler reads the frames, so while profiling is on the
//   general way runs;
// - every node is counted and takes its step of the time budget as in the
//   general way. Where the clock check would fall due among them, or the
//   native stack is nearly exhausted, the general way runs instead, so
//   that the check and the failure come at the nodes they always come at.
//
// While a null holder refusal scope is open, a list that writes through
// a member target runs the general way too: that way refuses a target that
// is neither an object nor a map, with the node's location.

#include <memory>
#include <new>
#include <vector>

#include "formula/formula_expression.hpp"

namespace game_logic
{
class formula;
class formula_callable;

// What a node answers when asked for its flat form (formula_expression::
// flat_form): an assignment, or an if between assignments.
struct flat_command_form {
	// An assignment: the leaf its target is read from (null: the command
	// runs against the object itself), the leaf of its value, and the apply
	// of the deferred entry its execute_item makes.
	const formula_expression *target = nullptr;
	const formula_expression *value = nullptr;
	command_list::apply_function apply = nullptr;
	// An if instead: the leaf of its condition and its branches, each a node
	// with an assignment's form (the second may be null).
	const formula_expression *condition = nullptr;
	const formula_expression *then_branch = nullptr;
	const formula_expression *else_branch = nullptr;
};

class flat_commands
{
public:
	// The most elements a flat list has.
	static constexpr int MAX_ITEMS = 8;

	// The commands of one run, evaluated and waiting to apply. Kept in the
	// runner's frame, since a command may run another handler, and holding
	// all that applying them needs: a command may let go of the formula.
	class operands
	{
	public:
		operands() = default;
		operands(const operands &) = delete;
		operands &operator=(const operands &) = delete;
		~operands() { clear(); }

		// Applies every command, in order, against `ob`.
		void run(formula_callable &ob) const
		{
			for(int i = 0; i != size_; ++i) {
				const command &c = at(i);
				c.apply(*c.node, c.target, *c.value, ob);
			}
		}
		void clear()
		{
			while(size_ != 0) {
				at(--size_).~command();
			}
			root_.reset();
		}

	private:
		friend class flat_commands;
		// An evaluated command: its target, and its value, a constant of its
		// node or read.
		struct command {
			command_list::apply_function apply;
			const formula_expression *node;
			variant target;
			const variant *value;
			variant read;
		};
		command &at(int i) const
		{
			return *std::launder(reinterpret_cast<command *>(const_cast<unsigned char *>(storage_)) + i);
		}
		// Keeps every node of the list alive while its commands apply.
		const_expression_ptr root_;
		alignas(command) unsigned char storage_[MAX_ITEMS * sizeof(command)];
		int size_ = 0;
	};

	// The flat form of a formula's root expression, or null where it has
	// none.
	static std::unique_ptr<const flat_commands> compile(const formula_expression &root);

	// The general way's evaluation of the list, for formula f against
	// variables: reads every command's operands into `out` and answers true.
	// Answers false, with nothing read or counted, where the general way
	// must run instead.
	bool evaluate(const formula &f, const formula_callable &variables, operands &out) const;

private:
	// A leaf read for an operand: a constant, or a slot.
	struct leaf {
		const formula_expression *node = nullptr;
		const variant *constant = nullptr;
		int slot = -1;
	};
	struct command {
		const formula_expression *node = nullptr;
		leaf target, value;
		command_list::apply_function apply = nullptr;
	};
	// An assignment (choice null), or an if: its condition, its first
	// branch as `then` and its second, which `chosen_otherwise` points to
	// (null when it has none).
	struct item {
		const formula_expression *choice = nullptr;
		leaf condition;
		command then, otherwise;
		const command *chosen_otherwise = nullptr;
	};

	static bool make_leaf(const formula_expression *node, leaf &out);
	static bool make_command(const formula_expression &node, command &out);

	const formula_expression *list_ = nullptr;
	std::vector<item> items_;
	// The most nodes one run counts.
	int most_steps_ = 0;
	// Whether a command reads its target (which a null holder refusal
	// scope may refuse).
	bool reads_targets_ = false;
};
} // namespace game_logic
