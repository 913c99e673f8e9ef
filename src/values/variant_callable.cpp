/*
 * Presents a map value to formulas as an object, and lays one document over another. Reads wrap
 * nested maps on the way out, while writes edit the held value in place. Separately,
 * append_variant_map walks the source's keys and lets append_variants settle each value.
 */
#include "values/variant_callable.hpp"

#include <utility>
#include <vector>

variant_callable::variant_callable(const variant &v) : value_(v) {}

variant variant_callable::create(variant *v)
{
	// Must come before the copy below; otherwise writes through the object would also reach other
	// holders of the old record.
	v->make_unique();
	return variant(new variant_callable(*v));
}

namespace
{
// Maps become objects over the same record, so writes through them reach the
// map inside its parent; lists are converted element by element.
variant wrap_for_formula(const variant &v)
{
	if(v.is_map()) {
		return variant(new variant_callable(v));
	}
	if(!v.is_list()) {
		return v;
	}
	std::vector<variant> items;
	items.reserve(size_t(v.num_elements()));
	for(auto range = v.element_range(); range.first != range.second; ++range.first) {
		items.push_back(wrap_for_formula(*range.first));
	}
	return variant(&items);
}

// A list that is not empty and begins with an int, a decimal or a string.
bool is_scalar_list(const variant &v)
{
	if(!v.is_list() || v.num_elements() == 0) {
		return false;
	}
	// Only the first element decides, so a list such as [1, {}] counts as scalar.
	const variant &first = *v.element_range().first;
	return first.is_int() || first.is_decimal() || first.is_string();
}

variant one_element_list(const variant &v)
{
	std::vector<variant> items(1, v);
	return variant(&items);
}
} // namespace

variant variant_callable::get_value(const std::string &key) const
{
	if(key == "self" || key == "me") {
		return variant(this);
	}
	return wrap_for_formula(value_[key]);
}

void variant_callable::set_value(const std::string &key, const variant &value)
{
	value_.add_attr_in_place(variant(key), value);
}

variant append_variants(variant a, variant b)
{
	if(a.is_null()) {
		return b;
	}
	if(b.is_null()) {
		return a;
	}
	if(a.is_list() && b.is_list()) {
		// An empty overlay still replaces a scalar base: [1, 2] with [] gives [], whereas [{}]
		// with [] stays [{}].
		return is_scalar_list(b) || is_scalar_list(a) ? b : a + b;
	}
	if(a.is_list()) {
		// No scalar test here: [1, 2] with 3 gives [1, 2, 3].
		return a + one_element_list(b);
	}
	if(b.is_list()) {
		return one_element_list(a) + b;
	}
	if(a.is_map() && b.is_map()) {
		std::vector<variant> both = {a, b};
		return variant(&both);
	}
	return b;
}

void append_variant_map(variant *target, const variant &source)
{
	const variant keys = source.get_keys();
	for(auto range = keys.element_range(); range.first != range.second; ++range.first) {
		const variant &key = *range.first;
		// Not recursive: two maps under one key become a two-element list, and their fields are
		// not merged.
		const variant merged = append_variants((*target)[key], source[key]);
		*target = target->add_attr(key, merged);
	}
	if(target->get_debug_info() == nullptr && source.get_debug_info() != nullptr) {
		target->set_debug_info(*source.get_debug_info());
	}
}
