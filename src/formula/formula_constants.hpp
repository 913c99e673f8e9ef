#pragma once
// Constants: identifiers without a lower-case letter, replaced by their
// values when a formula is compiled. The built-in names report the
// environment; user constants come from the innermost constants_scope (an
// object type's "consts" while its formulas compile) and never override a
// built-in name. The environment comes from formula_services.

#include <string>

#include "values/variant.hpp"

namespace game_logic
{
// The constant's value, or null when the name is neither built in nor
// defined by the innermost scope.
variant get_constant(const std::string &id);

// Pushes the constants of a map value (keys without lower-case letters;
// values stored unevaluated) for its lifetime. Scopes nest strictly.
class constants_scope
{
public:
	explicit constants_scope(const variant &constants);
	~constants_scope();
	constants_scope(const constants_scope &) = delete;
	constants_scope &operator=(const constants_scope &) = delete;

	// The new scope holds exactly the constants of the enclosing one.
	bool same_as_enclosing() const { return same_as_enclosing_; }

private:
	bool same_as_enclosing_;
};

// The debug text of a value for error reports, with the player's password
// replaced: errors are logged, and the password must never be.
std::string printable_debug_string(const variant &v);
} // namespace game_logic
