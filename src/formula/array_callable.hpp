#pragma once
// Typed arrays: numbers kept already converted in one contiguous block, so
// that the shader layer can hand them to GL as they are (vertex attribute
// data, `num_elements` components per item) without converting a list on
// every use.
//
// Scripts see "shorts" / "floats" and "value" (a new list each time they are
// read, so reading is not free) and "size" (the number of values, not of
// items). Writing "shorts" / "floats" / "value" replaces every value from a
// list; every other name is ignored. A write may move the values in memory:
// take their address again after one.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "values/formula_callable.hpp"
#include "values/variant.hpp"

class variant;

namespace game_logic
{
// T is int16_t (values read as ints and cut to their low 16 bits) or float
// (values read as decimals and rounded to single precision).
template <typename T> class typed_array_callable : public formula_callable
{
public:
	typed_array_callable(const variant &list, int num_elements);
	typed_array_callable(std::vector<T> values, int num_elements)
	    : num_elements_(num_elements), values_(std::move(values))
	{
	}

	int num_elements() const { return num_elements_; }
	const std::vector<T> &values() const { return values_; }

	variant get_value(const std::string &key) const override;
	void set_value(const std::string &key, const variant &value) override;

private:
	int num_elements_;
	std::vector<T> values_;
};

class short_array_callable : public typed_array_callable<int16_t>
{
public:
	using typed_array_callable::typed_array_callable;
};

class float_array_callable : public typed_array_callable<float>
{
public:
	using typed_array_callable::typed_array_callable;
};

typedef boost::intrusive_ptr<short_array_callable> short_array_callable_ptr;
typedef boost::intrusive_ptr<float_array_callable> float_array_callable_ptr;
} // namespace game_logic
