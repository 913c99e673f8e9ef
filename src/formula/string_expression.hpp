#pragma once
// String literals. The constructor turns "\n" (backslash, n) into a
// newline, drops tabs, translates "~" strings and cuts out interpolations
// ("${formula}"), each compiled into a formula of its own whose value is
// spliced in at evaluation time. Verbatim mode turns all of that off, so
// that tools which write formulas back keep literals as written.

#include <memory>
#include <string>
#include <vector>

#include "formula/formula_expression.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace game_logic
{
class function_symbol_table;

void set_verbatim_string_expressions(bool verbatim);

namespace nodes
{
class string_expression : public formula_expression
{
public:
	// `text` is the literal without its delimiters; `translate` for "~" strings.
	string_expression(const std::string &text, bool translate, function_symbol_table *symbols);
	~string_expression() override;

	// The text when nothing is interpolated; null otherwise.
	variant static_value() const override;

	struct substitution {
		int pos;
		const_formula_ptr calculation;
	};
	const std::vector<substitution> &substitutions() const { return subs_; }

private:
	variant execute(const formula_callable &variables) const override;
	variant str_;
	// In descending position order: each position is where its value goes
	// in the text without the substitutions after it.
	std::vector<substitution> subs_;
};
} // namespace nodes
} // namespace game_logic
