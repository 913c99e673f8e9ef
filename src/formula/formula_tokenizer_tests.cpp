// Built-in test of splitting a formula into tokens, run by "--tests".

#include "formula/formula_tokenizer.hpp"

#include <string>

#include "core/test_registry.hpp"

namespace
{
using namespace formula_tokenizer;

UNIT_TEST(tokenizer_test)
{
	const std::string text = "q(def)+(abc + 0x4 * (5+3))*2 in [4,5]";
	// Joined together, these texts give back the whole input, spaces included, as the tokenizer
	// drops nothing. q(def) must stay one string although def is a keyword, and the word in must
	// come out as an operator.
	const struct {
		const char *text;
		int kind;
	} expected[] = {
	    {"q(def)", TOKEN_STRING_LITERAL},
	    {"+", TOKEN_OPERATOR},
	    {"(", TOKEN_LPARENS},
	    {"abc", TOKEN_IDENTIFIER},
	    {" ", TOKEN_WHITESPACE},
	    {"+", TOKEN_OPERATOR},
	    {" ", TOKEN_WHITESPACE},
	    {"0x4", TOKEN_INTEGER},
	    {" ", TOKEN_WHITESPACE},
	    {"*", TOKEN_OPERATOR},
	    {" ", TOKEN_WHITESPACE},
	    {"(", TOKEN_LPARENS},
	    {"5", TOKEN_INTEGER},
	    {"+", TOKEN_OPERATOR},
	    {"3", TOKEN_INTEGER},
	    {")", TOKEN_RPARENS},
	    {")", TOKEN_RPARENS},
	    {"*", TOKEN_OPERATOR},
	    {"2", TOKEN_INTEGER},
	    {" ", TOKEN_WHITESPACE},
	    {"in", TOKEN_OPERATOR},
	    {" ", TOKEN_WHITESPACE},
	    {"[", TOKEN_LSQUARE},
	    {"4", TOKEN_INTEGER},
	    {",", TOKEN_COMMA},
	    {"5", TOKEN_INTEGER},
	    {"]", TOKEN_RSQUARE},
	};
	iterator i = text.begin();
	for(const auto &e : expected) {
		// get_token reads the character at i straight away, so it must not be called at the end.
		CHECK(i != text.end(), "tokens end early");
		const token t = get_token(i, text.end());
		CHECK_EQ(t.text(), std::string(e.text));
		CHECK_EQ(t.type, e.kind);
	}
	// Catches extra tokens after the last expected one, which the loop would not notice.
	CHECK(i == text.end(), "tokens left over");
}
} // namespace
