#pragma once
// Document maps seen as objects, and the merging of documents.
//
// A variant_callable lets a formula read and write a map value as if it were
// an object: members are the map's entries, nested maps come back as further
// such objects, and assignments write straight into the shared map record,
// so the engine code that holds the map sees them.

#include <string>

#include "values/formula_callable.hpp"
#include "values/variant.hpp"

class variant_callable : public game_logic::formula_callable
{
public:
	// Wraps a copy of the value (one more share of its record).
	explicit variant_callable(const variant &v);

	// Makes *v unique, then returns an object value over a copy of it: from
	// then on the caller's value and the callable share one record.
	static variant create(variant *v);

	const variant &get_variant() const { return value_; }

	variant get_value(const std::string &key) const override;
	// Writes into the shared map record; does nothing when the value is not a map.
	void set_value(const std::string &key, const variant &value) override;

private:
	variant value_;
};

// The overlay b laid over the base a: lists of records are appended, scalar
// lists are replaced, two records become a list of both.
variant append_variants(variant a, variant b);

// Merges every entry of the source map into *target with append_variants.
void append_variant_map(variant *target, const variant &source);
