#include "formula/flat_commands.hpp"

#include <cstdint>

#include "formula/expression_nodes.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/profiler.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_callable_utils.hpp"

namespace game_logic
{
namespace
{
// The room on the native stack a flat run asks for beyond the floor: its
// reads go no deeper than an object's field.
constexpr uintptr_t STACK_ROOM = 64 * 1024;
} // namespace

bool flat_commands::make_leaf(const formula_expression *node, leaf &out)
{
	if(node == nullptr) {
		return false;
	}
	out.node = node;
	if(node->shape() == formula_expression::node_shape::constant) {
		out.constant = &static_cast<const value_expression &>(*node).value();
		return true;
	}
	if(node->shape() == formula_expression::node_shape::slot_read) {
		const auto &read = static_cast<const nodes::slot_identifier_expression &>(*node);
		out.slot = read.slot();
		return read.plain_read();
	}
	return false;
}

bool flat_commands::make_command(const formula_expression &node, command &out)
{
	flat_command_form form;
	if(!node.flat_form(form) || form.apply == nullptr) {
		return false;
	}
	out.node = &node;
	out.apply = form.apply;
	return (form.target == nullptr || make_leaf(form.target, out.target)) && make_leaf(form.value, out.value);
}

std::unique_ptr<const flat_commands> flat_commands::compile(const formula_expression &root)
{
	if(root.compound() != formula_expression::compound_kind::list) {
		return nullptr;
	}
	const nodes::expression_list &elements = static_cast<const nodes::list_expression &>(root).items();
	if(elements.empty() || elements.size() > size_t(MAX_ITEMS)) {
		return nullptr;
	}
	std::unique_ptr<flat_commands> flat(new flat_commands);
	flat->list_ = &root;
	flat->items_.resize(elements.size());
	// The list and, for each element, the most nodes it counts: an
	// assignment with its leaves, or an if with its condition and a branch.
	int steps = 1;
	for(size_t i = 0; i != elements.size(); ++i) {
		const formula_expression &element = *elements[i];
		item &it = flat->items_[i];
		flat_command_form form;
		if(!element.flat_form(form)) {
			return nullptr;
		}
		if(form.condition == nullptr) {
			if(!make_command(element, it.then)) {
				return nullptr;
			}
			steps += 3;
		} else {
			it.choice = &element;
			if(!make_leaf(form.condition, it.condition) || it.condition.constant != nullptr ||
			   form.then_branch == nullptr || !make_command(*form.then_branch, it.then) ||
			   (form.else_branch != nullptr && !make_command(*form.else_branch, it.otherwise))) {
				return nullptr;
			}
			it.chosen_otherwise = it.otherwise.node ? &it.otherwise : nullptr;
			steps += 2 + 3;
		}
		flat->reads_targets_ = flat->reads_targets_ || it.then.target.node || it.otherwise.target.node;
	}
	flat->most_steps_ = steps;
	return flat;
}

bool flat_commands::evaluate(const formula &f, const formula_callable &variables, operands &out) const
{
	// The floor is the highest address until the stack was first measured:
	// then the general way measures it. (A frame lies far above address 0.)
	if(instrument::profiling() ||
	   reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - STACK_ROOM < formula_detail::stack_floor ||
	   formula_detail::steps_until_clock_check <= most_steps_ ||
	   (reads_targets_ && nodes::null_holder_refusal_scope::active())) {
		return false;
	}
	// What formula::execute_elements leaves behind: the formula is the one
	// executing, or last executed. (Its budget scope would only restart a
	// clock that no step here reads.)
	if(formula_detail::execution_depth == 0) {
		formula_detail::executing_formula = &f;
	}
	out.root_ = list_;
	int steps = 1;
	++list_->evaluation_count_;
	for(const item *it = items_.data(), *end = it + items_.size(); it != end; ++it) {
		const command *c = &it->then;
		if(it->choice) {
			++it->choice->evaluation_count_;
			++it->condition.node->evaluation_count_;
			steps += 2;
			if(!read_slot(variables, it->condition.slot).as_bool()) {
				c = it->chosen_otherwise;
				if(c == nullptr) {
					continue;
				}
			}
		}
		++c->node->evaluation_count_;
		++c->value.node->evaluation_count_;
		steps += 2;
		if(c->target.node) {
			++c->target.node->evaluation_count_;
			++steps;
		}
		// The target read first, then the value, as the entry would be made.
		operands::command &made = *new(&out.at(out.size_)) operands::command{
		    c->apply, c->node, c->target.node ? read_slot(variables, c->target.slot) : variant(), c->value.constant,
		    c->value.constant ? variant() : read_slot(variables, c->value.slot)};
		++out.size_;
		if(made.value == nullptr) {
			made.value = &made.read;
		}
	}
	formula_detail::steps_until_clock_check -= steps;
	return true;
}
} // namespace game_logic
