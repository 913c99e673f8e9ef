/*
 * Gives formulas mutable arrays of 16-bit integers or floats, built from a list by short_array and
 * float_array. Elements are converted to the compact type when a list comes in, at construction or
 * assignment, and converted back whenever the list is read. Both array types share the same
 * conversion templates and differ only in the element converters and the name of their data key.
 */
#include "functions/array_callable.hpp"

#include "core/asserts.hpp"
#include "functions/formula_function.hpp"
#include "values/variant.hpp"

namespace game_logic
{
namespace
{
// Keeps the low 16 bits, so values outside the short range wrap: 40000 becomes -25536 and 65536
// becomes 0.
int16_t to_short(const variant& v) { return int16_t(uint16_t(uint32_t(v.as_int()))); }

// A float has 24 significant bits, so longer values are rounded: 16777217 is stored as 16777216.
float to_float(const variant& v) { return float(v.as_decimal().as_float()); }

// The raw decimal value counts millionths, and the cast drops what is left below one. 0.5 gives
// exactly 500000, while 0.7, held as a float slightly under 0.7, gives 699999.
variant from_float(float f) { return variant(decimal::from_raw_value(int64_t(double(f) * 1000000.0))); }

// Element i is read by position, so a value that is not a list fails the way
// indexing it fails.
template <typename T, typename Convert> std::vector<T> convert_list(const variant& list, Convert convert)
{
	const int n = list.num_elements();
	std::vector<T> out;
	out.reserve(n);
	for(int i = 0; i != n; ++i) {
		out.push_back(convert(list[i]));
	}
	return out;
}

template <typename T, typename Convert> variant to_list(const std::vector<T>& values, Convert convert)
{
	std::vector<variant> out;
	out.reserve(values.size());
	for(T v : values) {
		out.push_back(convert(v));
	}
	return variant(&out);
}

// The data names take a list and replace every value; other names are ignored.
template <typename T, typename Convert>
void assign_list(std::vector<T>& values, const std::string& key, const char* data_name, const variant& value,
                 Convert convert)
{
	if(key != data_name && key != "value") {
		return;
	}
	ASSERT_MSG(value.is_list(), "Must be a list type");
	// The new vector is complete before it replaces the old one, so an element that throws during
	// conversion leaves the array as it was. The list may have another length; "size" follows it.
	values = convert_list<T>(value, convert);
}
} // namespace

// num_elements is stored as given and takes no part in the conversion or in "size": six values
// with num_elements 2 still report a size of 6.
short_array_callable::short_array_callable(const variant& list, int num_elements)
    : num_elements_(num_elements), values_(convert_list<int16_t>(list, to_short))
{
}

short_array_callable::short_array_callable(std::vector<int16_t> values, int num_elements)
    : num_elements_(num_elements), values_(std::move(values))
{
}

variant short_array_callable::get_value(const std::string& key) const
{
	// Every read builds a new list of the whole array, so code that needs many elements does
	// better to read it once and keep the result.
	if(key == "shorts" || key == "value") {
		return to_list(values_, [](int16_t v) { return variant(int(v)); });
	}
	if(key == "size") {
		return variant(int(values_.size()));
	}
	return variant();
}

void short_array_callable::set_value(const std::string& key, const variant& value)
{
	assign_list(values_, key, "shorts", value, to_short);
}

float_array_callable::float_array_callable(const variant& list, int num_elements)
    : num_elements_(num_elements), values_(convert_list<float>(list, to_float))
{
}

float_array_callable::float_array_callable(std::vector<float> values, int num_elements)
    : num_elements_(num_elements), values_(std::move(values))
{
}

variant float_array_callable::get_value(const std::string& key) const
{
	if(key == "floats" || key == "value") {
		return to_list(values_, from_float);
	}
	if(key == "size") {
		return variant(int(values_.size()));
	}
	return variant();
}

void float_array_callable::set_value(const std::string& key, const variant& value)
{
	assign_list(values_, key, "floats", value, to_float);
}

namespace
{
// Every evaluation makes a new, mutable array: never folded into a constant.
template <typename Array> variant make_array(const args_list& args, const formula_callable& variables)
{
	// Comes before the arguments are evaluated, so an attempt at constant folding stops without
	// running them.
	fail_if_static_context();
	const variant list = args[0]->evaluate(variables);
	// num_elements is 1 when the second argument is left out.
	const int num_elements = args.size() > 1 ? args[1]->evaluate(variables).as_int() : 1;
	return variant(new Array(list, num_elements));
}

class float_array_function : public function_expression
{
public:
	explicit float_array_function(const args_list& args) : function_expression("float_array", args, 1, 2) {}

private:
	variant execute(const formula_callable& variables) const override
	{
		return make_array<float_array_callable>(args(), variables);
	}
};

// Shares all argument handling with float_array; only the array type differs, and with it the
// wrapping of integers that do not fit.
class short_array_function : public function_expression
{
public:
	explicit short_array_function(const args_list& args) : function_expression("short_array", args, 1, 2) {}

private:
	variant execute(const formula_callable& variables) const override
	{
		return make_array<short_array_callable>(args(), variables);
	}
};

FUNCTION_REGISTRATION("core", float_array,
                      "float_array(list, (opt) num_elements) -> callable: Converts a list of floating point values "
                      "into an efficiently accessible object.");
FUNCTION_REGISTRATION("core", short_array,
                      "short_array(list) -> callable: Converts a list of integer values into an efficiently "
                      "accessible object.");
} // namespace
} // namespace game_logic
