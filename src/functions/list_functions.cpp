// The built-ins that make lists, take them apart and look things up in
// them: range, slice, zip, unzip, flatten, reverse, head, back, size,
// index, keys, values, mapping, list_str and shuffle.
//
// range refuses lengths that could not be held (MAX_RANGE_LENGTH), and
// shuffle draws from the engine's own seeded generator, so that it replays
// with the seed and is never folded into a constant.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/random.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/array_callable.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "functions/list_iteration_functions.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/list_filling.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace game_logic
{
namespace
{
// 256 MiB of values.
const int64_t MAX_RANGE_LENGTH = int64_t(1) << 24;

variant range_function(const function_expression &f, const formula_callable &variables)
{
	int64_t start = 0, finish;
	if(f.args().size() == 1) {
		finish = f.args()[0]->evaluate(variables).as_int();
	} else {
		start = f.args()[0]->evaluate(variables).as_int();
		finish = f.args()[1]->evaluate(variables).as_int();
	}
	const int64_t step = f.args().size() == 3 ? f.args()[2]->evaluate(variables).as_int() : 1;
	ASSERT_MSG(step >= 1, "ILLEGAL STEP VALUE IN RANGE: ", step);
	// A descending range is the ascending one from the other end, reversed,
	// so its values line up from the finish: range(10, 0, 4) is [9, 5, 1].
	const bool descending = finish < start;
	if(descending) {
		std::swap(start, finish);
		++start;
		++finish;
	}
	const int64_t length = (finish - start + step - 1) / step;
	ASSERT_MSG(length <= MAX_RANGE_LENGTH, "range would hold ", length, " elements; at most ", MAX_RANGE_LENGTH,
	           " are allowed");
	// Element j of a descending range is element length - 1 - j of the ascending one.
	return descending ? new_int_sequence(start + (length - 1) * step, -step, size_t(length))
	                  : new_int_sequence(start, step, size_t(length));
}

// Indices wrap modulo size + 1, negative ones taken as unsigned 32-bit numbers.
variant slice_function(const function_expression &f, const formula_callable &variables)
{
	const variant list = f.args()[0]->evaluate(variables);
	const int n = list.num_elements();
	if(n == 0) {
		return variant();
	}
	const uint32_t modulus = uint32_t(n) + 1;
	const uint32_t begin = uint32_t(f.args()[1]->evaluate(variables).as_int()) % modulus;
	const uint32_t end = uint32_t(f.args()[2]->evaluate(variables).as_int()) % modulus;
	if(begin > end) {
		return variant();
	}
	std::vector<variant> out;
	out.reserve(end - begin);
	for(uint32_t i = begin; i != end; ++i) {
		count_evaluation_work(1);
		out.push_back(list[i]);
	}
	return variant(&out);
}

variant zip_function(const function_expression &f, const formula_callable &variables)
{
	boost::intrusive_ptr<scope_map_callable> scope(new scope_map_callable(&variables));
	variant &a = scope->value_ref("a");
	variant &b = scope->value_ref("b");
	const variant first = f.args()[0]->evaluate(variables);
	const variant second = f.args()[1]->evaluate(variables);
	ASSERT_MSG(first.type() == second.type(), "zip function arguments must both be the same type.");
	ASSERT_MSG(first.is_list() || first.is_map(), "zip function arguments must be either lists or maps");
	if(first.is_list()) {
		const int n = std::min(first.num_elements(), second.num_elements());
		std::vector<variant> out;
		out.reserve(n);
		for(int i = 0; i != n; ++i) {
			a = first[i];
			b = second[i];
			out.push_back(f.args()[2]->evaluate(*scope));
		}
		return variant(&out);
	}
	// A key in both maps goes through the expression, unless the first
	// map's value is null; a key in one map keeps its value.
	variant_map_type out = first.as_map();
	for(const auto &entry : second.as_map()) {
		variant &slot = out[entry.first];
		if(slot.is_null()) {
			slot = entry.second;
			continue;
		}
		a = slot;
		b = entry.second;
		slot = f.args()[2]->evaluate(*scope);
	}
	return variant(std::move(out));
}

variant unzip_function(const function_expression &f, const formula_callable &variables)
{
	const variant rows = f.args()[0]->evaluate(variables);
	ASSERT_MSG(rows.is_list(), "unzip function arguments must be a list");
	const int n = rows.num_elements();
	int width = 0;
	for(int j = 0; j != n; ++j) {
		count_evaluation_work(1);
		ASSERT_MSG(rows[j].is_list(), "Item ", j, " on list isn't list");
		width = std::max(width, rows[j].num_elements());
	}
	// The columns are as long as the rows are many, short rows padded with
	// nulls: one long row among many short ones asks for far more values
	// than it gave.
	const uint64_t cells = uint64_t(width) * uint64_t(n);
	if(cells > preferences::max_value_size()) {
		raise_variant_error("unzip of " + std::to_string(n) + " rows of up to " + std::to_string(width) +
		                    " elements would make " + std::to_string(cells) +
		                    " values, more than the value size limit of " +
		                    std::to_string(preferences::max_value_size()));
	}
	std::vector<std::vector<variant>> columns;
	columns.reserve(width);
	for(int l = 0; l != width; ++l) {
		count_evaluation_work(size_t(n));
		columns.emplace_back(n);
	}
	for(int j = 0; j != n; ++j) {
		const variant &row = rows[j];
		for(int l = 0; l != row.num_elements(); ++l) {
			count_evaluation_work(1);
			columns[l][j] = row[l];
		}
	}
	std::vector<variant> out;
	out.reserve(width);
	for(std::vector<variant> &column : columns) {
		out.push_back(variant(&column));
	}
	return variant(&out);
}

// Lists that share their rows flatten to far more elements than they hold:
// the result is checked against the value size limit as it grows.
void flatten_into(const variant &list, std::vector<variant> &out)
{
	const int n = list.num_elements();
	for(int i = 0; i != n; ++i) {
		count_evaluation_work(1);
		const variant &element = list[i];
		if(element.is_list()) {
			flatten_into(element, out);
		} else {
			make_room_for_element(out);
			out.push_back(element);
		}
	}
}

variant flatten_function(const function_expression &f, const formula_callable &variables)
{
	std::vector<variant> out;
	flatten_into(f.args()[0]->evaluate(variables), out);
	return variant(&out);
}

variant reverse_function(const function_expression &f, const formula_callable &variables)
{
	std::vector<variant> out = f.args()[0]->evaluate(variables).as_list();
	std::reverse(out.begin(), out.end());
	return variant(&out);
}

variant head_function(const function_expression &f, const formula_callable &variables)
{
	const variant list = f.args()[0]->evaluate(variables);
	return list.num_elements() > 0 ? list[0] : variant();
}

variant back_function(const function_expression &f, const formula_callable &variables)
{
	const variant list = f.args()[0]->evaluate(variables);
	const int n = list.num_elements();
	return n > 0 ? list[n - 1] : variant();
}

variant size_function(const function_expression &f, const formula_callable &variables)
{
	const variant v = f.args()[0]->evaluate(variables);
	return variant(v.is_string() ? int(v.as_string().size()) : v.num_elements());
}

variant index_function(const function_expression &f, const formula_callable &variables)
{
	const variant value = f.args()[1]->evaluate(variables);
	const variant list = f.args()[0]->evaluate(variables);
	const int n = list.num_elements();
	for(int i = 0; i != n; ++i) {
		count_evaluation_work(1);
		if(value == list[i]) {
			return variant(i);
		}
	}
	return variant(-1);
}

// An object lists the names it reports as inputs.
variant keys_function(const function_expression &f, const formula_callable &variables)
{
	const variant v = f.args()[0]->evaluate(variables);
	if(!v.is_callable()) {
		return v.get_keys();
	}
	std::vector<callable_input> inputs;
	v.as_callable()->get_inputs(&inputs);
	std::vector<variant> names;
	names.reserve(inputs.size());
	for(const callable_input &input : inputs) {
		names.push_back(variant(input.name));
	}
	return variant(&names);
}

variant values_function(const function_expression &f, const formula_callable &variables)
{
	return f.args()[0]->evaluate(variables).get_values();
}

// Of each pair the value is evaluated before the key; a last key without
// a value is never evaluated.
variant mapping_function(const function_expression &f, const formula_callable &variables)
{
	map_formula_callable_ptr result(new map_formula_callable);
	for(size_t i = 0; i + 1 < f.args().size(); i += 2) {
		const variant value = f.args()[i + 1]->evaluate(variables);
		const variant key = f.args()[i]->evaluate(variables);
		result->add(key.as_string(), value);
	}
	return variant(result.get());
}

variant list_str_function(const function_expression &f, const formula_callable &variables)
{
	const variant text = f.args()[0]->evaluate(variables);
	const std::string &s = text.as_string();
	std::vector<variant> out;
	for(size_t i = 0; i != s.size() && s[i] != '\0'; ++i) {
		count_evaluation_work(1);
		out.push_back(variant(std::string(1, s[i])));
	}
	return variant(&out);
}

// A draw below n from the engine's generator, whose draws are 15 bits: two
// are joined for longer lists.
uint32_t draw_below(uint32_t n)
{
	uint32_t r = uint32_t(rng_generate());
	if(n > 32768) {
		r = (r << 15) | uint32_t(rng_generate());
	}
	return r % n;
}

template <typename T> void shuffle_values(std::vector<T> &values)
{
	for(size_t i = 1; i < values.size(); ++i) {
		std::swap(values[i], values[draw_below(uint32_t(i + 1))]);
	}
}

// A typed array gives a new array of the same kind with one component
// per item; anything else a new list. The argument never changes.
variant shuffle_function(const function_expression &f, const formula_callable &variables)
{
	fail_if_static_context();
	const variant v = f.args()[0]->evaluate(variables);
	if(v.is_callable()) {
		if(const auto *floats = dynamic_cast<const float_array_callable *>(v.as_callable())) {
			std::vector<float> values = floats->values();
			shuffle_values(values);
			return variant(new float_array_callable(std::move(values), 1));
		}
		if(const auto *shorts = dynamic_cast<const short_array_callable *>(v.as_callable())) {
			std::vector<int16_t> values = shorts->values();
			shuffle_values(values);
			return variant(new short_array_callable(std::move(values), 1));
		}
	}
	std::vector<variant> values = list_elements(v);
	shuffle_values(values);
	return variant(&values);
}

const function_table_entry list_table[] = {
    // mapping, range and head are in the module too, their help texts in the
    // module's order further down.
    {"mapping", -1, -1, plain_function<mapping_function>, nullptr, IN_BUILTIN_MAP},
    {"range", 1, 3, plain_function<range_function>, nullptr, IN_BUILTIN_MAP},
    {"head", 1, 1, plain_function<head_function>, nullptr, IN_BUILTIN_MAP},
    {"size", 1, 1, plain_function<size_function>, nullptr, IN_BUILTIN_MAP},
    {"slice", 3, 3, plain_function<slice_function>, nullptr, IN_BUILTIN_MAP},
    {"list_str", 1, 1, plain_function<list_str_function>, nullptr, IN_BUILTIN_MAP},
    {"keys", 1, 1, plain_function<keys_function>, "keys(map) -> list: gives the keys for a map"},
    {"values", 1, 1, plain_function<values_function>, "values(map) -> list: gives the values for a map"},
    {"unzip", 1, 1, plain_function<unzip_function>,
     "unzip(list of lists) -> list of lists: Converts [[1,4],[2,5],[3,6]] -> [[1,2,3],[4,5,6]]"},
    {"zip", 3, 3, plain_function<zip_function>, "zip(list1, list2, expr) -> list"},
    {"shuffle", 1, 1, plain_function<shuffle_function>,
     "shuffle(list) - Returns a shuffled version of the list. Like shuffling cards."},
    {"flatten", 1, 1, plain_function<flatten_function>,
     "flatten(list): Returns a list with a depth of 1 containing the elements of any list passed in."},
    {"mapping", -1, -1, plain_function<mapping_function>,
     "mapping(x): Turns the args passed in into a map. The first arg is a key, the second a value, "
     "the third a key, the fourth a value and so on and so forth."},
    {"range", 1, 3, plain_function<range_function>,
     "range([start, ]finish[, step]): Returns a list containing all numbers smaller than the finish "
     "value and and larger than or equal to the start value. The start value defaults to 0."},
    {"reverse", 1, 1, plain_function<reverse_function>, "reverse(list): reverses the given list"},
    {"head", 1, 1, plain_function<head_function>,
     "head(list): gives the first element of a list, or null for an empty list"},
    {"back", 1, 1, plain_function<back_function>,
     "back(list): gives the last element of a list, or null for an empty list"},
    {"index", 2, 2, plain_function<index_function>,
     "index(list, value) -> index of value in list: Returns the index of the value in the list or -1 "
     "if value wasn't found in the list."},
};
const int list_registered = register_function_table("core", list_table);
} // namespace
} // namespace game_logic
