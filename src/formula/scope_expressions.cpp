#include "formula/scope_expressions.hpp"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <utility>

#include <boost/container/small_vector.hpp>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "values/list_filling.hpp"
#include "values/type_error.hpp"

namespace game_logic
{
where_variables::where_variables(const formula_callable &enclosing,
                                 const boost::intrusive_ptr<const where_variables_info> &info)
    : enclosing_(&enclosing), info_(info)
{
}

void where_variables::reset(const formula_callable *enclosing)
{
	enclosing_ = callable_ref(enclosing);
	cache_.clear();
	computed_ = 0;
	set_direct_slots(nullptr);
}

variant where_variables::get_value(const std::string &key) const
{
	variant result =
	    enclosing_->answers_self() && key == "self" ? variant(enclosing_.get()) : enclosing_->get_value(key);
	if(!result.is_null()) {
		return result;
	}
	const std::vector<std::string> &names = info_->names;
	for(size_t i = 0; i != names.size(); ++i) {
		if(names[i] == key) {
			return get_value_by_slot(info_->base_slot + static_cast<int>(i));
		}
	}
	return result;
}

variant where_variables::get_value_by_slot(int slot) const
{
	if(slot < info_->base_slot) {
		return enclosing_->get_value_by_slot(slot);
	}
	const size_t i = static_cast<size_t>(slot - info_->base_slot);
	ASSERT_INDEX_INTO_VECTOR(i, info_->entries);
	if(i < cache_.size() && !cache_[i].is_null()) {
		return cache_[i];
	}
	// A where variable sees the enclosing names, not its siblings.
	variant value = info_->entries[i]->evaluate(*enclosing_);
	if(cache_.size() < i + 1) {
		cache_.resize(i + 1);
	}
	if(!value.is_null() && ++computed_ == info_->entries.size()) {
		// Every name is known: slot reads need not call in any more.
		const_cast<where_variables *>(this)->set_direct_slots(&cache_, info_->base_slot, enclosing_.get());
	}
	cache_[i] = value;
	return value;
}

std::shared_ptr<formula_callable_definition> build_where_definition(const where_clause_table &table,
                                                                    const formula_callable_definition *def)
{
	ASSERT_MSG(!table.empty(), "EMPTY WHERE CLAUSE");
	std::vector<std::string> names;
	for(const auto &clause : table) {
		names.push_back(clause.first);
	}
	return create_callable_definition(names.data(), names.data() + names.size(), def);
}

namespace nodes
{
namespace
{
// Takes the node's kept scope when nothing else holds it.
template <typename T> bool take_reusable(boost::intrusive_ptr<T> &kept, boost::intrusive_ptr<T> &out)
{
	if(kept && kept->refcount() == 1) {
		out.swap(kept);
		return true;
	}
	return false;
}
} // namespace

variant where_expression::execute(const formula_callable &variables) const
{
	boost::intrusive_ptr<where_variables> scope;
	if(take_reusable(scope_, scope)) {
		scope->reset(&variables);
	} else {
		scope = new where_variables(variables, info_);
	}
	variant result = body_->evaluate(*scope);
	// A function value made in the body may keep the scope, cache and all.
	if(scope->refcount() == 1) {
		scope->reset(nullptr);
		scope_.swap(scope);
	}
	return result;
}

list_comprehension_expression::list_comprehension_expression(
    const expression_ptr &result, const std::map<std::string, expression_ptr> &generators,
    const std::vector<expression_ptr> &filters, int base_slot,
    const std::shared_ptr<const formula_callable_definition> &def)
    : formula_expression("_list_compr"), result_(result), filters_(filters), base_slot_(base_slot), def_(def)
{
	for(const auto &g : generators) {
		names_.push_back(g.first);
		generators_.push_back(g.second);
	}
}

// Beyond this the result grows as it is collected, never by one huge request.
constexpr size_t RESERVE_LIMIT = size_t(1) << 20;

variant list_comprehension_expression::execute(const formula_callable &variables) const
{
	const size_t n = generators_.size();
	// Comprehensions rarely have more than a few generators: no allocation.
	boost::container::small_vector<variant, 4> lists;
	boost::container::small_vector<int, 4> sizes(n), positions(n, 0);
	for(size_t i = 0; i != n; ++i) {
		lists.push_back(generators_[i]->evaluate(variables));
		sizes[i] = lists[i].num_elements();
		if(sizes[i] == 0) {
			std::vector<variant> empty;
			return variant(&empty);
		}
	}

	// The result holds at most every combination: without filters a result
	// past the value size limit fails before any is made; a filtered one
	// that could pass it is checked as it grows.
	uint64_t total = 1;
	for(int size : sizes) {
		if(__builtin_mul_overflow(total, uint64_t(size), &total)) {
			total = UINT64_MAX;
		}
	}
	if(filters_.empty()) {
		check_value_size(total, "a list");
	}
	const bool checked = total > preferences::max_value_size();

	slot_formula_callable_ptr scope;
	if(!take_reusable(scope_, scope)) {
		scope = new slot_formula_callable;
	}
	scope->set_fallback(&variables);
	scope->set_base_slot(base_slot_);
	scope->values().assign(n, variant());

	std::vector<variant> result;
	if(filters_.empty()) {
		// Every combination is collected: one allocation for the elements.
		if(total <= RESERVE_LIMIT) {
			result.reserve(total);
		}
	}
	for(;;) {
		for(size_t i = 0; i != n; ++i) {
			scope->values()[i] = lists[i][static_cast<size_t>(positions[i])];
		}
		bool accepted = true;
		for(const expression_ptr &filter : filters_) {
			if(!filter->evaluate(*scope).as_bool()) {
				accepted = false;
				break;
			}
		}
		if(accepted) {
			if(checked) {
				make_room_for_element(result);
			}
			result.push_back(result_->evaluate(*scope));
		}
		// An odometer whose fastest digit is the first name.
		size_t i = 0;
		while(i != n && ++positions[i] == sizes[i]) {
			positions[i++] = 0;
		}
		if(i == n) {
			break;
		}
	}
	// Function values made in the result keep the scope; it is theirs then.
	if(scope->refcount() == 1) {
		scope->clear();
		scope_.swap(scope);
	}
	return variant(&result);
}

lambda_function_expression::lambda_function_expression(const std::vector<std::string> &args,
                                                       const const_formula_ptr &body, int base_slot,
                                                       const std::vector<variant> &default_args)
    : formula_expression(nullptr), args_(args), body_(body), base_slot_(base_slot), default_args_(default_args)
{
}

variant lambda_function_expression::execute(const formula_callable &variables) const
{
	return variant(body_, args_, &variables, base_slot_, default_args_);
}

variant function_call_expression::execute(const formula_callable &variables) const
{
	const variant callee = callee_->evaluate(variables);
	std::vector<variant> args;
	args.reserve(args_.size());
	for(const expression_ptr &arg : args_) {
		args.push_back(arg->evaluate(variables));
	}
	if(callee.is_function()) {
		return callee(args);
	}
	if(callee_->str() == "null" && args.empty()) {
		return variant();
	}
	std::cerr << "ERROR: " << callee_->str() << " IS NOT A VALID FUNCTION\n";
	return callee(args);
}
} // namespace nodes

variant call_function_value(const formula &body, const formula_callable *closure, int base_slot,
                            const std::vector<variant> &args)
{
	slot_formula_callable_ptr scope(new slot_formula_callable);
	scope->set_fallback(closure);
	scope->set_base_slot(base_slot);
	scope->values().assign(args.begin(), args.end());
	return body.execute(*scope);
}
} // namespace game_logic
