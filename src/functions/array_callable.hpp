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
#include <vector>

#include "formula/formula_callable.hpp"

class variant;

namespace game_logic
{
class short_array_callable : public formula_callable
{
public:
	// Values are cut to their low 16 bits.
	short_array_callable(const variant& list, int num_elements);
	short_array_callable(std::vector<int16_t> values, int num_elements);

	int num_elements() const { return num_elements_; }
	const std::vector<int16_t>& values() const { return values_; }

	variant get_value(const std::string& key) const override;
	void set_value(const std::string& key, const variant& value) override;

private:
	int num_elements_;
	std::vector<int16_t> values_;
};

class float_array_callable : public formula_callable
{
public:
	// Values are read as decimals and rounded to single precision.
	float_array_callable(const variant& list, int num_elements);
	float_array_callable(std::vector<float> values, int num_elements);

	int num_elements() const { return num_elements_; }
	const std::vector<float>& values() const { return values_; }

	variant get_value(const std::string& key) const override;
	void set_value(const std::string& key, const variant& value) override;

private:
	int num_elements_;
	std::vector<float> values_;
};

typedef boost::intrusive_ptr<short_array_callable> short_array_callable_ptr;
typedef boost::intrusive_ptr<float_array_callable> float_array_callable_ptr;
} // namespace game_logic
