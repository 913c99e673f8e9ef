/*
 * Builds the texts of value and formula errors and raises them. A failure gathers the message, the
 * location of the innermost running expression, the call stack and the current formula, and ends
 * in a failed assertion; type_error instead carries a shorter message as an exception. For
 * wrong-kind errors, throw_type_error also consults the shared record of the last map lookups, so
 * that it can name the attribute the value came from.
 */
#include "values/type_error.hpp"

#include <cstdlib>
#include <iostream>
#include <utility>

#include "core/asserts.hpp"
#include "core/secrets.hpp"
#include "values/formula_call_stack.hpp"
#include "values/formula_runtime.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_records.hpp"

namespace
{
// "\n" and the location text of the innermost running expression, if any.
std::string innermost_location()
{
	const formula_call_stack_frames &frames = formula_call_stack();
	if(frames.empty() || frames.back() == nullptr) {
		return std::string();
	}
	return "\n" + frames.back()->frame_location();
}

std::string current_formula_message()
{
	const game_logic::formula_runtime *runtime = game_logic::get_formula_runtime();
	return runtime ? runtime->current_formula_message() : std::string();
}
} // namespace

// The message keeps only the text and the innermost location. The call stack and formula text are
// printed but not stored, so they go through redaction separately.
type_error::type_error(const std::string &msg) : message(redact_secrets(msg + innermost_location()))
{
	if(!failure_held_back(message)) {
		std::cerr << "ERROR: " << message << "\n" << redact_secrets(get_call_stack() + current_formula_message());
	}
}

void raise_variant_error(const std::string &msg)
{
	const std::string report =
	    "ERROR: " + msg + innermost_location() + "\n" + get_call_stack() + current_formula_message() + "\ntype error";
	ASSERT_MSG(false, report);
	std::abort(); // not reached: a failed assertion never returns
}

void raise_value_size_error(uint64_t size, const char *what)
{
	raise_variant_error(std::string(what) + " of " + std::to_string(size) + " would pass the value size limit of " +
	                    std::to_string(preferences::max_value_size()));
}

variant_lookup_state &variant_lookup_context()
{
	// Never deleted, so the address of missing_key_value, by which a failed lookup is recognised,
	// stays valid until the process ends.
	static auto *state = new variant_lookup_state;
	return *state;
}

std::string json_for_error(const variant &v)
{
	// The writers refuse some kinds and callables may refuse to be written;
	// the error being built must still be raised.
	try {
		// Inside this scope a failed assertion in the writers throws instead of stopping the
		// process, which lets the handler below supply a substitute text.
		assert_recover_scope scope;
		return v.write_json_for_message();
	} catch(...) {
		return "(COULD NOT SERIALIZE TYPE)";
	}
}

std::string string_position_suffix(const variant &v)
{
	const variant::debug_info *info = v.is_string() ? v.get_debug_info() : nullptr;
	return info != nullptr ? " at " + info->message() + "\n" : std::string();
}

// The bracket opened before the value's text is not closed here, so after_json has to bring the
// closing one.
void raise_not_list_or_map_error(const variant &v, const char *after_json)
{
	raise_variant_error(std::string("type error: ") + " expected a list or a map but found " +
	                    variant_type_to_string(v.type()) + " (" + json_for_error(v) + after_json +
	                    string_position_suffix(v));
}

void variant::throw_type_error(TYPE expected) const
{
	const variant_lookup_state &context = variant_lookup_context();
	const std::string expected_name = variant_type_to_string(expected);

	// Compared by address, so this matches only the reference a failed lookup returned; a copy of
	// that null gets the general message at the end. So does a map without a position.
	if(this == &context.missing_key_value) {
		if(const debug_info *info = context.missing_key_map.get_debug_info()) {
			raise_variant_error("In object at " + info->message() + " did not find attribute " +
			                    json_for_error(context.missing_key) + " which was expected to be a " + expected_name);
		}
	}

	if(context.found_key_map.is_map()) {
		if(const debug_info *map_info = context.found_key_map.get_debug_info()) {
			for(const auto &entry : variant_access::map(context.found_key_map)->elements) {
				// The entry is found by address, not by equality, since another attribute may hold
				// an equal value.
				if(&entry.second != this) {
					continue;
				}
				// The key's own position is closer to the fault than the map's, which serves only
				// when the key has none.
				const debug_info *key_info = entry.first.get_debug_info();
				raise_variant_error("In object at " + (key_info ? key_info : map_info)->message() + " attribute for " +
				                    json_for_error(entry.first) + " was " + json_for_error(*this) + ", which is a " +
				                    variant_type_to_string(type_) + ", must be a " + expected_name);
			}
		}
	}

	const debug_info *info = has_record_debug_info() ? get_debug_info() : nullptr;
	raise_variant_error(std::string("type error: ") + " expected " + expected_name + " but found " +
	                    variant_type_to_string(type_) + " " + json_for_error(*this) +
	                    (info != nullptr ? " at " + info->message() + "\n" : std::string()));
}
