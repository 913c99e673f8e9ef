/*
 * Splits a string literal, once at construction, into stored text and a list of compiled formulas,
 * so that evaluation only computes values and joins them to the text. A literal with nothing
 * interpolated evaluates to its stored variant directly. The verbatim flag is shared by the whole
 * process and read only in the constructor, so switching it leaves expressions already built
 * unchanged.
 */
#include "formula/string_expression.hpp"

#include <algorithm>

#include "formula/formula.hpp"
#include "values/formula_callable.hpp"

namespace game_logic
{
namespace
{
bool &verbatim_strings()
{
	static bool verbatim = false;
	return verbatim;
}
} // namespace

void set_verbatim_string_expressions(bool verbatim)
{
	verbatim_strings() = verbatim;
}

namespace nodes
{
namespace
{
void unescape_newlines(std::string &s)
{
	// Resuming at i cannot match the replacement again: the character there is now a newline, not
	// a backslash.
	for(size_t i = s.find("\\n"); i != std::string::npos; i = s.find("\\n", i)) {
		s.replace(i, 2, "\n");
	}
}
} // namespace

string_expression::string_expression(const std::string &text, bool translate, function_symbol_table *symbols)
    : formula_expression("_string")
{
	if(verbatim_strings()) {
		str_ = variant(translate ? "~" + text + "~" : text);
		return;
	}
	std::string s = text;
	unescape_newlines(s);
	s.erase(std::remove(s.begin(), s.end(), '\t'), s.end());
	if(translate) {
		s = variant::create_translated_string(s).as_string();
	}
	// Each position is taken after the earlier substitutions were erased. "a${x}b${y}" gives x at
	// 1, then "ab${y}" gives y at 2, leaving "ab". A "${" that is never closed stays in the text.
	for(size_t dollar = s.find("${"); dollar != std::string::npos; dollar = s.find("${")) {
		const size_t close = s.find('}', dollar);
		if(close == std::string::npos) {
			break;
		}
		const std::string formula_text = s.substr(dollar + 2, close - dollar - 2);
		s.erase(dollar, close - dollar + 1);
		subs_.push_back(
		    substitution{static_cast<int>(dollar), std::make_shared<formula>(variant(formula_text), symbols)});
	}
	std::reverse(subs_.begin(), subs_.end());
	str_ = translate ? variant::create_translated_string(text, s) : variant(s);
}

string_expression::~string_expression() {}

variant string_expression::static_value() const
{
	return subs_.empty() ? str_ : variant();
}

namespace
{
// Substitutions whose values are held on the stack while the text is put
// together; more take a vector.
constexpr size_t HELD_VALUES = 8;
} // namespace

// The substitutions are evaluated in their stored order (the last in the
// text first), then the text is put together from the front.
variant string_expression::execute(const formula_callable &variables) const
{
	if(subs_.empty()) {
		return str_;
	}
	variant held[HELD_VALUES];
	std::vector<variant> more;
	if(subs_.size() > HELD_VALUES) {
		more.resize(subs_.size());
	}
	variant *values = subs_.size() > HELD_VALUES ? more.data() : held;
	for(size_t i = 0; i != subs_.size(); ++i) {
		values[i] = subs_[i].calculation->execute(variables);
	}
	const std::string &text = str_.as_string();
	std::string s;
	s.reserve(text.size() + 12 * subs_.size());
	size_t at = 0;
	// Walking subs_ backwards visits the positions in ascending order. With text "ab", x = 5 at 1
	// and y = 7 at 2, this appends "a", "5", "b", "7".
	for(size_t i = subs_.size(); i-- != 0;) {
		const size_t pos = static_cast<size_t>(subs_[i].pos);
		s.append(text, at, pos - at);
		at = pos;
		values[i].append_string_cast(s);
	}
	s.append(text, at, std::string::npos);
	return variant(s);
}
} // namespace nodes
} // namespace game_logic
