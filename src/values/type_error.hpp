#pragma once
// How value and formula errors are worded and raised.
//
// Every wrong-kind use of a value, failed arithmetic or indexing check and
// failure inside a formula names what was expected and what was found,
// where the offending value came from in its document, and which formulas
// were running. raise_variant_error fails like an assertion: inside an
// assert_recover_scope it throws validation_failure_exception, otherwise the
// process reports and stops.

#include <cstdint>
#include <string>

#include "core/preferences.hpp"
#include "values/variant.hpp"

// Thrown by callables and script functions. Prints itself to standard error
// when it is made, whether or not anybody catches it.
class type_error
{
public:
	explicit type_error(const std::string &msg);
	std::string message;
};

[[noreturn]] void raise_variant_error(const std::string &msg);

// Fails with "<what> of <size> would pass the value size limit of <limit>".
[[noreturn]] void raise_value_size_error(uint64_t size, const char *what);

// A value a formula makes (`what`: "a string", "a list", "a map") may hold
// at most the value size limit of elements, or of bytes for a string
// (--max-value-size=N): past it the operation fails with its formula error
// instead of an allocation failure that ends the process. Builders that
// grow a value step by step ask as they grow, with the size so far.
inline void check_value_size(uint64_t size, const char *what)
{
	if(size > preferences::max_value_size()) {
		raise_value_size_error(size, what);
	}
}

// The last map lookups, kept so that a wrong or missing document attribute
// can be named. Each value holds a share of its record.
struct variant_lookup_state {
	// The map in which the last lookup found nothing, and the key.
	variant missing_key_map;
	variant missing_key;
	// The map in which the last lookup found its key; cleared by add_attr and
	// remove_attr, which may move entries.
	variant found_key_map;
	// The one null that every failed lookup returns by reference; it is
	// recognised by its address.
	const variant missing_key_value;
};

variant_lookup_state &variant_lookup_context();
