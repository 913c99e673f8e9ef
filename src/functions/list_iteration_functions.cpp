#include "functions/list_iteration_functions.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "core/reference_counted_object.hpp"
#include "formula/expression_nodes.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "values/evaluation_budget.hpp"
#include "values/list_filling.hpp"
#include "values/type_error.hpp"
#include "values/variant_callable.hpp"
#include "values/variant_map_type.hpp"

namespace game_logic
{
const std::vector<std::string> &element_scope_names()
{
	static const std::vector<std::string> names{"value", "index", "context", "key"};
	return names;
}

const std::vector<std::string> &fold_scope_names()
{
	static const std::vector<std::string> names{"a", "b"};
	return names;
}

map_callable::map_callable(const formula_callable &enclosing, int own_slot)
    : enclosing_(&enclosing), own_slot_(own_slot), own_{variant(), variant(0)}
{
	if(own_slot >= 0) {
		set_direct_slots(&own_, own_slot, &enclosing);
	}
}

variant map_callable::get_value(const std::string &key) const
{
	if(key_is(key, "value")) {
		return own_[0];
	}
	if(key_is(key, "index")) {
		return own_[1];
	}
	if(key_is(key, "context")) {
		return variant(enclosing_.get());
	}
	return query_enclosing(*enclosing_, key);
}

variant map_callable::get_value_by_slot(int slot) const
{
	if(own_slot_ < 0 || slot < own_slot_) {
		return enclosing_->get_value_by_slot(slot);
	}
	switch(slot - own_slot_) {
	case 0:
	case 1:
		return own_[slot - own_slot_];
	case 2:
		return variant(enclosing_.get());
	default:
		return query_enclosing(*enclosing_, "key");
	}
}

variant scope_map_callable::get_value_by_slot(int slot) const
{
	if(slot_names_ == nullptr || slot < own_slot_) {
		return map_formula_callable::get_value_by_slot(slot);
	}
	return get_value((*slot_names_)[slot - own_slot_]);
}

variant transform_callable::get_value(const std::string &key) const
{
	if(key_is(key, "v")) {
		return v_;
	}
	if(key_is(key, "i")) {
		return i_;
	}
	return query_enclosing(*enclosing_, key);
}

variant transform_callable::get_value_by_slot(int slot) const
{
	return enclosing_->get_value_by_slot(slot);
}

fold_callable::fold_callable(const formula_callable &enclosing, int own_slot)
    : enclosing_(&enclosing), own_slot_(own_slot), own_(2)
{
	if(own_slot >= 0) {
		set_direct_slots(&own_, own_slot, &enclosing);
	}
}

variant fold_callable::get_value(const std::string &key) const
{
	if(key_is(key, "a")) {
		return own_[0];
	}
	if(key_is(key, "b")) {
		return own_[1];
	}
	return query_enclosing(*enclosing_, key);
}

variant fold_callable::get_value_by_slot(int slot) const
{
	if(own_slot_ < 0 || slot < own_slot_) {
		return enclosing_->get_value_by_slot(slot);
	}
	return own_[slot - own_slot_];
}

void fold_callable::get_inputs(std::vector<callable_input> *inputs) const
{
	enclosing_->get_inputs(inputs);
	for(const char *name : {"a", "b"}) {
		callable_input input;
		input.name = name;
		inputs->push_back(input);
	}
}

std::vector<variant> list_elements(const variant &list)
{
	std::vector<variant> out;
	if(list.is_list()) {
		const auto range = list.element_range();
		out.reserve(size_t(range.second - range.first));
		append_counted(out, range.first, range.second);
		return out;
	}
	const int n = list.num_elements();
	out.reserve(n);
	for(int i = 0; i != n; ++i) {
		count_evaluation_work(1);
		out.push_back(list[i]);
	}
	return out;
}

void for_each_named_element(const variant &list, const formula_callable &variables, const std::string &name,
                            bool with_index, const expression_ptr &expr,
                            const std::function<bool(const variant &, const variant &)> &visit)
{
	boost::intrusive_ptr<scope_map_callable> scope(new scope_map_callable(nullptr));
	scope->add("context", variant(&variables));
	variant *index = with_index ? &scope->value_ref("index") : nullptr;
	variant &element = scope->value_ref(name);
	const int n = list.num_elements();
	for(int i = 0; i != n; ++i) {
		if(index) {
			*index = variant(i);
		}
		element = list[i];
		// Made per element: a function value made by the expression may keep them.
		boost::intrusive_ptr<element_members_callable> members(new element_members_callable(list[i], variables));
		boost::intrusive_ptr<scope_chain_callable> chain(new scope_chain_callable(*scope, *members));
		if(!visit(list[i], expr->evaluate(*chain))) {
			return;
		}
	}
}

std::string loop_name_of(const args_list &args)
{
	std::string name;
	if(args.size() != 3 || !args[1]->is_identifier(&name)) {
		name.clear();
	}
	return name;
}

std::string resolve_loop_name(const std::string &stored, const args_list &args, const formula_callable &variables)
{
	return stored.empty() ? args[1]->evaluate(variables).as_string() : stored;
}

namespace
{
typedef boost::intrusive_ptr<scope_map_callable> scope_map_callable_ptr;

scope_map_callable_ptr keyed_scope(const formula_callable &variables)
{
	scope_map_callable_ptr scope(new scope_map_callable(&variables));
	scope->add("context", variant(&variables));
	return scope;
}

// The named scope of the three-argument forms: no fallback; formulas see it
// through a chain.
scope_map_callable_ptr named_scope(const formula_callable &variables)
{
	scope_map_callable_ptr scope(new scope_map_callable(nullptr));
	scope->add("context", variant(&variables));
	return scope;
}

// Evaluates `expr` once per element in the element scope.
template <typename Visit>
void for_each_element(const variant &list, const formula_callable &variables, const expression_ptr &expr, int own_slot,
                      Visit visit)
{
	boost::intrusive_ptr<map_callable> scope(new map_callable(variables, own_slot));
	if(list.is_list()) {
		// The list's share keeps its storage, which appends never move.
		const auto range = list.element_range();
		const auto each = [&](auto evaluate) {
			int i = 0;
			for(const variant *element = range.first; element != range.second; ++element, ++i) {
				scope->set(*element, i);
				visit(*element, evaluate());
			}
		};
		// A map read «m[value]» is looked up here, without a call of
		// evaluation around it. Where the node reads the map and the key
		// from slots, their places are found once: they stay put, and show
		// the element just set, until the node is evaluated in full.
		if(const auto *lookup = dynamic_cast<const nodes::square_bracket_expression *>(expr.get())) {
			const variant *map = nullptr, *key = nullptr;
			const variant *element = range.first;
			int i = 0;
			while(element != range.second) {
				// Where the key is the element («m[value]»), a run of
				// elements is looked up as they stand in the list, the
				// scope left unset, until the clock check falls due or a
				// key is missing: the evaluation of such an element sets
				// the scope and goes on as below.
				if(map == nullptr && !lookup->shown_operands(*scope, map, key)) {
					map = nullptr;
				}
				if(map != nullptr && key == scope->value_place() &&
				   reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) >= formula_detail::stack_floor) {
					const size_t room = size_t(std::max(formula_detail::steps_until_clock_check - 1, 0));
					const variant *const run_end = element + std::min(size_t(range.second - element), room);
					for(; element != run_end; ++element, ++i) {
						const variant *found = map->get_attr_ptr(*element);
						if(found == nullptr) {
							break;
						}
						lookup->enter_inline<true>();
						visit(*element, variant(*found));
					}
					if(element == range.second) {
						break;
					}
				}
				scope->set(*element, i);
				const auto evaluated = [&] {
					if(map != nullptr) {
						const variant *found = map->get_attr_ptr(*key);
						if(found != nullptr && lookup->enter_inline()) {
							return *found;
						}
					}
					map = nullptr;
					return expr->evaluate(*scope);
				};
				visit(*element, evaluated());
				++element;
				++i;
			}
		} else {
			each([&] { return expr->evaluate(*scope); });
		}
		return;
	}
	const int n = list.num_elements();
	for(int i = 0; i != n; ++i) {
		const variant &element = list[i];
		scope->set(element, i);
		visit(element, expr->evaluate(*scope));
	}
}

// Evaluates `expr` once per entry of a map in the keyed scope, in key order.
template <typename Visit>
void for_each_entry(const variant &map, const formula_callable &variables, const expression_ptr &expr, bool with_index,
                    int own_slot, Visit visit)
{
	scope_map_callable_ptr scope = keyed_scope(variables);
	if(own_slot >= 0) {
		scope->set_slot_names(own_slot, &element_scope_names());
	}
	variant &key = scope->value_ref("key");
	variant &value = scope->value_ref("value");
	variant *index = with_index ? &scope->value_ref("index") : nullptr;
	int i = 0;
	for(const auto &entry : map.as_map()) {
		key = entry.first;
		value = entry.second;
		if(index) {
			*index = variant(i++);
		}
		visit(entry, expr->evaluate(*scope));
	}
}

// A built-in whose second argument is evaluated in an element scope: once
// the parser has handed it the scope's definition, the scope also answers
// its names by slot, from the definition's first own slot on.
class element_scope_function : public function_expression
{
public:
	using function_expression::function_expression;

	bool adopt_element_scope(const std::shared_ptr<const element_scope_definition> &scope) override
	{
		scope_ = scope;
		own_slot_ = scope->base_slots();
		return true;
	}

protected:
	// -1 before a definition was adopted: the scope answers by name only.
	int own_slot() const { return own_slot_; }

private:
	std::shared_ptr<const element_scope_definition> scope_;
	int own_slot_ = -1;
};

class map_function : public element_scope_function
{
public:
	explicit map_function(const args_list &args)
	    : element_scope_function("map", args, 2, 3), loop_name_(loop_name_of(args))
	{
	}

	// For sum(map(list, expr)), which needs the results only to add them
	// up: the node evaluated as evaluate does it, with its bookkeeping and
	// frame and the same work counted, but a leading run of int results is
	// added up in `total` (wrapping, as a sum does) and `ints` counts it,
	// and only the results after it are kept, in `rest`. False, with
	// nothing done, where the caller must evaluate the node.
	bool add_up_results(const formula_callable &variables, uint32_t &total, size_t &ints,
	                    std::vector<variant> &rest) const
	{
		if(args().size() == 3 || !enter_inline()) {
			return false;
		}
		call_stack_scope frame(this);
		const variant list = args()[0]->evaluate(variables);
		if(list.is_map()) {
			rest = execute_on(list, variables).as_list();
			return true;
		}
		// The work new_filled_list counts for the list the results go into.
		const size_t n = size_t(list.num_elements());
		for(size_t counted = 0; counted != n;) {
			const size_t chunk = std::min(n - counted, EVALUATION_WORK_CHUNK);
			count_evaluation_work(chunk);
			counted += chunk;
		}
		for_each_element(list, variables, args()[1], own_slot(), [&](const variant &, variant &&r) {
			if(rest.empty() && r.is_int()) {
				total += uint32_t(r.int_payload());
				++ints;
			} else {
				rest.push_back(std::move(r));
			}
		});
		return true;
	}

private:
	variant execute(const formula_callable &variables) const override
	{
		return execute_on(args()[0]->evaluate(variables), variables);
	}

	variant execute_on(const variant &list, const formula_callable &variables) const
	{
		if(args().size() != 3 && !list.is_map()) {
			// One result per element, written straight into the list.
			variant *out = nullptr;
			variant results = new_filled_list(size_t(list.num_elements()), &out);
			for_each_element(list, variables, args()[1], own_slot(),
			                 [&](const variant &, variant &&r) { *out++ = std::move(r); });
			return results;
		}
		std::vector<variant> results;
		if(args().size() == 3) {
			named_form(list, variables, results);
		} else {
			results.reserve(list.num_elements());
			for_each_entry(list, variables, args()[1], true, own_slot(),
			               [&](const std::pair<const variant, variant> &, const variant &r) { results.push_back(r); });
		}
		return variant(&results);
	}

	// Only the loop name, "index" and "context" are the function's own: the
	// element's members are not visible, and nothing is made per element.
	void named_form(const variant &list, const formula_callable &variables, std::vector<variant> &results) const
	{
		const std::string name = resolve_loop_name(loop_name_, args(), variables);
		const int n = list.num_elements();
		results.reserve(n);
		scope_map_callable_ptr scope = named_scope(variables);
		variant &index = scope->value_ref("index");
		variant &element = scope->value_ref(name);
		boost::intrusive_ptr<scope_chain_callable> chain(new scope_chain_callable(*scope, variables));
		for(int i = 0; i != n; ++i) {
			index = variant(i);
			element = list[i];
			results.push_back(args()[2]->evaluate(*chain));
		}
	}

	std::string loop_name_;
};

class filter_function : public element_scope_function
{
public:
	explicit filter_function(const args_list &args)
	    : element_scope_function("filter", args, 2, 3), loop_name_(loop_name_of(args))
	{
	}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant list = args()[0]->evaluate(variables);
		if(args().size() == 3) {
			return named_form(list, variables);
		}
		if(list.is_map()) {
			variant_map_type kept;
			for_each_entry(list, variables, args()[1], false, own_slot(),
			               [&](const std::pair<const variant, variant> &entry, const variant &r) {
				               if(r.as_bool()) {
					               kept.insert(kept.end(), entry);
				               }
			               });
			return variant(std::move(kept));
		}
		std::vector<variant> kept;
		for_each_element(list, variables, args()[1], own_slot(), [&](const variant &element, const variant &r) {
			if(r.as_bool()) {
				kept.push_back(element);
			}
		});
		return variant(&kept);
	}

	variant named_form(const variant &list, const formula_callable &variables) const
	{
		std::vector<variant> kept;
		for_each_named_element(list, variables, resolve_loop_name(loop_name_, args(), variables), true, args()[2],
		                       [&](const variant &element, const variant &r) {
			                       if(r.as_bool()) {
				                       kept.push_back(element);
			                       }
			                       return true;
		                       });
		return variant(&kept);
	}

	std::string loop_name_;
};

variant transform_function(const function_expression &f, const formula_callable &variables)
{
	const variant list = f.args()[0]->evaluate(variables);
	const int n = list.num_elements();
	std::vector<variant> results;
	results.reserve(n);
	boost::intrusive_ptr<transform_callable> scope(new transform_callable(variables));
	for(int i = 0; i != n; ++i) {
		scope->set(list[i], i);
		results.push_back(f.args()[1]->evaluate(*scope));
	}
	return variant(&results);
}

// The map literal a step «a + {k: v}» adds, or null.
const nodes::map_expression *added_entry(const formula_expression &step)
{
	const auto *sum = dynamic_cast<const nodes::operator_expression *>(&step);
	return sum != nullptr ? dynamic_cast<const nodes::map_expression *>(sum->right().get()) : nullptr;
}

class fold_function : public element_scope_function
{
public:
	explicit fold_function(const args_list &args) : element_scope_function("fold", args, 2, 3) {}

private:
	// The default stands only for an empty list; it never joins the fold.
	variant execute(const formula_callable &variables) const override
	{
		const variant list = args()[0]->evaluate(variables);
		const int n = list.num_elements();
		if(n == 0) {
			return args().size() == 3 ? args()[2]->evaluate(variables) : variant();
		}
		if(n == 1) {
			return list[0];
		}
		boost::intrusive_ptr<fold_callable> scope(new fold_callable(variables, own_slot()));
		variant &a = scope->running();
		variant &b = scope->element();
		a = list[0];
		const expression_ptr &step = args()[1];
		// The scope holds the running value; «a + x» extends it in place.
		if(step->adds_to("a", own_slot())) {
			if(list.is_list()) {
				// The list's share keeps its storage, which appends never move.
				const auto range = list.element_range();
				const variant *element = range.first + 1;
				b = *element;
				step->evaluate_into(*scope, a);
				// A map the first step made its own gets room for an entry
				// per remaining step at once rather than by doubling; what
				// the steps leave unused is given back after the last.
				a.reserve_entries_in_place(size_t(range.second - element - 1));
				const nodes::map_expression *entry = added_entry(*step);
				// Steps whose key and value are read straight from the
				// element are taken a run at a time.
				const bool in_runs = entry != nullptr && own_slot() >= 0 && entry->adds_elements_from(own_slot() + 1);
				for(++element; element != range.second; ++element) {
					if(in_runs) {
						const size_t taken = entry->add_elements_here(*step, element, range.second, a);
						if(taken != 0) {
							element += taken - 1;
							b = *element;
							continue;
						}
					}
					b = *element;
					// «a + {(k): v}» building a map: the step's node, and
					// the literal's, are done here, with their bookkeeping
					// and frames, and the entry goes straight into the map.
					if(entry != nullptr && a.is_map() && step->enter_inline()) {
						call_stack_scope frame(step.get());
						if(!entry->add_entry_here(*scope, a)) {
							entry->evaluate_added_to(*scope, a);
						}
					} else {
						step->evaluate_into(*scope, a);
					}
				}
				a.trim_entries_in_place();
				return a;
			}
			for(int i = 1; i != n; ++i) {
				b = list[i];
				step->evaluate_into(*scope, a);
			}
		} else if(step->adds_under("a", own_slot())) {
			// «x + a»: a map takes x's entries beneath its own in place.
			for(int i = 1; i != n; ++i) {
				b = list[i];
				step->evaluate_under(*scope, a);
			}
		} else {
			for(int i = 1; i != n; ++i) {
				b = list[i];
				a = step->evaluate(*scope);
			}
		}
		return a;
	}
};

// sum += element, as sum() adds (inline: it is the body of the sums' loops).
__attribute__((always_inline)) inline void add_to_sum(variant &sum, const variant &element)
{
	// Ints, the usual sum, wrap as += does, without its call.
	if(sum.is_int() && element.is_int()) {
		sum = variant(int(uint32_t(sum.int_payload()) + uint32_t(element.int_payload())));
	} else {
		sum += element;
	}
}

// Adds the elements [element, end) to sum as sum() does, counting the work
// a chunk at a time. The `added` ints before them are in sum already, and
// their work is counted here, in the same chunks as if they were added here.
void add_elements(variant &sum, size_t added, const variant *element, const variant *end)
{
	while(added != 0 || element != end) {
		const size_t chunk = std::min(added + size_t(end - element), EVALUATION_WORK_CHUNK);
		count_evaluation_work(chunk);
		const size_t counted_before = std::min(added, chunk);
		added -= counted_before;
		const variant *chunk_end = element + (chunk - counted_before);
		if(sum.is_int()) {
			// A run of ints is added in a register, wrapping the same way.
			uint32_t total = uint32_t(sum.int_payload());
			for(; element != chunk_end && element->is_int(); ++element) {
				total += uint32_t(element->int_payload());
			}
			sum = variant(int(total));
		}
		for(; element != chunk_end; ++element) {
			add_to_sum(sum, *element);
		}
	}
}

// sum(map(...)): the results are added up as they come, not kept. False,
// with nothing done, where the map must be evaluated. Apart from the other
// sums, so that the map's loop is laid out on its own.
__attribute__((noinline)) bool sum_map_results(const map_function &results, const formula_callable &variables,
                                               variant &sum)
{
	uint32_t total = 0;
	size_t ints = 0;
	std::vector<variant> rest;
	if(!results.add_up_results(variables, total, ints, rest)) {
		return false;
	}
	sum = variant(int(total));
	add_elements(sum, ints, rest.data(), rest.data() + rest.size());
	return true;
}

// The counter decides the kind of sum: '' joins strings, [] joins lists.
variant sum_function(const function_expression &f, const formula_callable &variables)
{
	if(f.args().size() == 1) {
		if(const auto *results = dynamic_cast<const map_function *>(f.args()[0].get())) {
			variant sum;
			if(sum_map_results(*results, variables, sum)) {
				return sum;
			}
		}
	}
	const variant list = f.args()[0]->evaluate(variables);
	variant sum = f.args().size() == 2 ? f.args()[1]->evaluate(variables) : variant(0);
	if(list.is_list()) {
		// The list's share keeps its storage, which appends never move.
		const auto range = list.element_range();
		add_elements(sum, 0, range.first, range.second);
		return sum;
	}
	const int n = list.num_elements();
	for(int i = 0; i != n; ++i) {
		count_evaluation_work(1);
		add_to_sum(sum, list[i]);
	}
	return sum;
}

// Depth first, in pre-order. A map can be made to hold itself (an
// in-place edit); such a value has no finite answer and is an error
// rather than an endless walk.
void visit(const variant &v, std::vector<variant> &found, std::vector<const void *> &path)
{
	count_evaluation_work(1);
	const void *identity = nullptr;
	const auto *wrapper = v.is_callable() ? dynamic_cast<const variant_callable *>(v.as_callable()) : nullptr;
	if(v.is_map()) {
		identity = &v.as_map();
	} else if(wrapper) {
		identity = wrapper;
	} else if(v.is_list()) {
		for(const variant *e = v.element_range().first; e != v.element_range().second; ++e) {
			visit(*e, found, path);
		}
		return;
	} else {
		return;
	}
	if(std::find(path.begin(), path.end(), identity) != path.end()) {
		raise_variant_error("visit_objects: the value contains itself");
	}
	found.push_back(v);
	path.push_back(identity);
	if(wrapper) {
		for(const auto &entry : wrapper->get_variant().as_map()) {
			visit(query_enclosing(*wrapper, entry.first.as_string()), found, path);
		}
	} else {
		for(const auto &entry : v.as_map()) {
			visit(entry.second, found, path);
		}
	}
	path.pop_back();
}

variant visit_objects_function(const function_expression &f, const formula_callable &variables)
{
	std::vector<variant> found;
	std::vector<const void *> path;
	visit(f.args()[0]->evaluate(variables), found, path);
	return variant(&found);
}

BUILTIN_FUNCTION(filter);
BUILTIN_FUNCTION(map);
FUNCTION_REGISTRATION("core", fold, "fold(list, expr, [default]) -> value");
const int map_scope = register_element_scope("map", {1, 2, 2, element_scope_names()});
const int filter_scope = register_element_scope("filter", {1, 2, 2, element_scope_names()});
const int fold_scope = register_element_scope("fold", {1, 2, 3, fold_scope_names()});

const function_table_entry list_iteration_table[] = {
    {"visit_objects", 1, 1, plain_function<visit_objects_function>, nullptr, IN_BUILTIN_MAP},
    {"transform", 2, 2, plain_function<transform_function>,
     "transform(list,ksl): calls the ksl for each item on the given list, returning a list of the "
     "results. Inside the transform v is the value of the list item and i is the index. e.g. "
     "transform([1,2,3], v+2) = [3,4,5] and transform([1,2,3], i) = [0,1,2]"},
    {"sum", 1, 2, plain_function<sum_function>,
     "sum(list[, counter]): Adds all elements of the list together. If counter is supplied, all "
     "elements of the list are added to the counter instead of to 0.",
     IN_MODULE_AND_BUILTIN_MAP},
};
const int list_iteration_registered = register_function_table("core", list_iteration_table);
} // namespace
} // namespace game_logic
