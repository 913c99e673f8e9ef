/*
 * Converts script lists into typed vectors and back, and registers the two script functions that
 * create such arrays. Both element types share one template; array_kind supplies what differs,
 * namely the script name and the two conversions. Construction and writes go through convert_list,
 * so they treat elements alike, while reads build a fresh list from the stored values.
 */
#include "formula/array_callable.hpp"

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "values/variant.hpp"

namespace game_logic
{
namespace
{
// The script name of each kind's values, and the conversions from and to values.
template <typename T> struct array_kind;

template <> struct array_kind<int16_t> {
	static constexpr const char *NAME = "shorts";
	// Out-of-range values wrap instead of failing: 40000 becomes -25536, and 65535 becomes -1.
	static int16_t from(const variant &v) { return int16_t(uint16_t(uint32_t(v.as_int()))); }
	static variant to(int16_t v) { return variant(int(v)); }
};

template <> struct array_kind<float> {
	static constexpr const char *NAME = "floats";
	static float from(const variant &v) { return float(v.as_decimal().as_float()); }
	// The raw decimal counts millionths and the cast drops the rest, so a stored 0.7, which is
	// slightly less as a float, reads back as 0.699999.
	static variant to(float f) { return variant(decimal::from_raw_value(int64_t(double(f) * 1000000.0))); }
};

// Element i is read by position, so a value that is not a list fails the way
// indexing it fails.
template <typename T> std::vector<T> convert_list(const variant &list)
{
	const int n = list.num_elements();
	std::vector<T> out;
	out.reserve(n);
	for(int i = 0; i != n; ++i) {
		out.push_back(array_kind<T>::from(list[i]));
	}
	return out;
}
} // namespace

template <typename T>
typed_array_callable<T>::typed_array_callable(const variant &list, int num_elements)
    : num_elements_(num_elements), values_(convert_list<T>(list))
{
}

template <typename T> variant typed_array_callable<T>::get_value(const std::string &key) const
{
	if(key == array_kind<T>::NAME || key == "value") {
		std::vector<variant> out;
		out.reserve(values_.size());
		for(T v : values_) {
			out.push_back(array_kind<T>::to(v));
		}
		return variant(&out);
	}
	if(key == "size") {
		return variant(int(values_.size()));
	}
	return variant();
}

template <typename T> void typed_array_callable<T>::set_value(const std::string &key, const variant &value)
{
	if(key != array_kind<T>::NAME && key != "value") {
		// Unknown names leave before the list check, so writing a non-list to one of them raises
		// no assertion.
		return;
	}
	ASSERT_MSG(value.is_list(), "Must be a list type");
	// The new vector is complete before it replaces the old one, so an exception during conversion
	// leaves the old values. num_elements_ stays as constructed.
	values_ = convert_list<T>(value);
}

// The member definitions live in this source file, so other files can link only against these
// instantiations. A further element type needs its own array_kind and a line here.
template class typed_array_callable<int16_t>;
template class typed_array_callable<float>;

namespace
{
// Every evaluation makes a new, mutable array: never folded into a constant.
template <typename Array> variant array_function(const function_expression &f, const formula_callable &variables)
{
	fail_if_static_context();
	const variant list = f.args()[0]->evaluate(variables);
	// Without the second argument each item has one component. The count is not compared with the
	// list's length.
	const int num_elements = f.args().size() > 1 ? f.args()[1]->evaluate(variables).as_int() : 1;
	return variant(new Array(list, num_elements));
}

const function_table_entry array_table[] = {
    {"float_array", 1, 2, plain_function<array_function<float_array_callable>>,
     "float_array(list, (opt) num_elements) -> callable: Converts a list of floating point values "
     "into an efficiently accessible object."},
    {"short_array", 1, 2, plain_function<array_function<short_array_callable>>,
     "short_array(list) -> callable: Converts a list of integer values into an efficiently "
     "accessible object."},
};
// The initializer does the registering; the constant exists to make it run during static
// initialization.
const int array_registered = register_function_table("core", array_table);
} // namespace
} // namespace game_logic
