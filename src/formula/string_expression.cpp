#include "formula/string_expression.hpp"

#include <algorithm>

#include "formula/formula.hpp"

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

variant string_expression::execute(const formula_callable &variables) const
{
	if(subs_.empty()) {
		return str_;
	}
	std::string s = str_.as_string();
	for(const substitution &sub : subs_) {
		const variant v = sub.calculation->execute(variables);
		s.insert(static_cast<size_t>(sub.pos), v.string_cast());
	}
	return variant(s);
}
} // namespace nodes
} // namespace game_logic
