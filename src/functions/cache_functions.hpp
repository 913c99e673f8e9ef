#pragma once
// Formula caches: create_cache(max_entries=4096) makes a cache object, and
// query_cache(cache, key, expr) gives the value stored under the key or
// evaluates the expression, stores its value and gives it.
//
// A cache empties itself completely at the miss that would take it past
// max_entries (no least-recently-used order; a hit changes nothing), so it
// never holds more than max_entries values. A max_entries of 0 or below
// never empties. Keys are compared with the value ordering: the int 1 and
// the decimal 1.0 are one key. Scripts see nothing of the cache itself:
// every named value of it is null.

#include "values/formula_callable.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

#include <string>

namespace game_logic
{
class ksl_cache : public formula_callable
{
public:
	explicit ksl_cache(int max_entries) : max_entries_(max_entries) {}

	variant get_value(const std::string &key) const override;

	// The stored value, or null when the key is absent.
	const variant *find(const variant &key) const;
	// Stores a value, first emptying the cache when it is full.
	void store(const variant &key, const variant &value);

	size_t size() const { return entries_.size(); }
	int max_entries() const { return max_entries_; }

private:
	variant_map_type entries_;
	int max_entries_;
};
} // namespace game_logic
