/*
 * Checks how get_token splits formula text into typed tokens and how token_pattern searches a
 * token list. Both helpers walk the text with an iterator that get_token moves forward, and stop
 * when it reaches the end of the text. One writes the tokens, spaces included, into a string that
 * is compared with a table; the other drops the spaces, so that the pattern tests can count
 * positions by token.
 */
#include <gtest/gtest.h>

#include <vector>

#include "formula/formula_tokenizer.hpp"

namespace
{
using namespace formula_tokenizer;

// Tokens as "text kind" pairs joined by "|", or "ERROR: message".
std::string tokens_of(const std::string &text)
{
	std::string out;
	try {
		for(iterator i = text.begin(); i != text.end();) {
			const token t = get_token(i, text.end());
			// The left side is the offset of the token's end, so the iterator must stand exactly
			// there: for "<-" in "a<-1" that is 1 + 2 = 3.
			EXPECT_EQ(t.begin - text.begin() + (t.end - t.begin), i - text.begin()) << text;
			if(!out.empty()) {
				out += "|";
			}
			out += t.type == TOKEN_WHITESPACE ? std::string("space") : t.text();
			out += " " + std::to_string(t.type);
		}
	} catch(const token_error &e) {
		// Tokens read before the error stay in the result, as in "a 3|space 15|ERROR: ...".
		out += (out.empty() ? "" : "|") + std::string("ERROR: ") + e.msg;
	}
	return out;
}

TEST(FormulaTokenizer, Cases)
{
	const struct {
		const char *input;
		const char *expected;
	} cases[] = {
	    {"a<-1", "a 3|<- 19|1 4"},
	    {"a<=1", "a 3|<= 0|1 4"},
	    {"a<1", "a 3|< 0|1 4"},
	    {"a<", "a 3|< 0"},
	    {"a>=b>c", "a 3|>= 0|b 3|> 0|c 3"},
	    {"x!=y", "x 3|!= 0|y 3"},
	    {"!x", "ERROR: Unexpected character in formula: '!'"},
	    {"3d6", "3 4|d 0|6 4"},
	    {"x d", "x 3|space 15|d 3"},
	    {"dx d_x", "dx 3|space 15|d_x 3"},
	    {"0x1F", "0x1F 4"},
	    {"0X1F", "0 4|X1F 2"},
	    {"0x", "0x 4"},
	    {"1.5.2", "1.5 5|. 0|2 4"},
	    {".5", ". 0|5 4"},
	    {"1.", "1. 5"},
	    {"a->b", "a 3|-> 18|b 3"},
	    {"-1", "- 0|1 4"},
	    {"q{a{b}c}", "q{a{b}c} 1"},
	    {"q(a[b)", "q(a[b) 1"},
	    {"q#abc# q^x^ q~y~", "q#abc# 1|space 15|q^x^ 1|space 15|q~y~ 1"},
	    {"q(abc", "ERROR: Unterminated q string"},
	    {"q", "q 3"},
	    {"qx", "qx 3"},
	    {"/* a /* b */ c */", "/* a /* b */ c */ 17"},
	    {"/**/x", "/**/ 17|x 3"},
	    {"/* a", "ERROR: Unterminated comment"},
	    {"/*", "ERROR: Unterminated comment"},
	    {"/*/", "ERROR: Unterminated comment"},
	    {"a/b", "a 3|/ 0|b 3"},
	    {"a/", "a 3|/ 0"},
	    {"// c\nx", "// c 17|space 15|x 3"},
	    {"#note# x", "#note# 17|space 15|x 3"},
	    {"'abc", "ERROR: Unterminated string or comment"},
	    {"#abc", "ERROR: Unterminated string or comment"},
	    {"'it''s'", "'it' 1|'s' 1"},
	    {"\"a\" ~b~", "\"a\" 1|space 15|~b~ 1"},
	    {"where def WHERE Where", "where 0|space 15|def 16|space 15|WHERE 2|space 15|Where 3"},
	    {"not and or in", "not 0|space 15|and 0|space 15|or 0|space 15|in 0"},
	    {"functions null true false base recursive",
	     "functions 16|space 15|null 16|space 15|true 16|space 15|false 16|space 15|base 16|space 15|recursive 16"},
	    {"_ X1 MAX_SPEED", "_ 2|space 15|X1 2|space 15|MAX_SPEED 2"},
	    {"(){}[],;:|", "( 6|) 7|{ 10|} 11|[ 8|] 9|, 12|; 13|: 14|| 20"},
	    {"+-*/=%^", "+ 0|- 0|* 0|/ 0|= 0|% 0|^ 0"},
	    {"\t \n x", "space 15|x 3"},
	    {"a ? b", "a 3|space 15|ERROR: Unrecognized token: '? b'"},
	    {"\xc3\xa9", "ERROR: Unrecognized token: '\xc3\xa9'"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(tokens_of(c.input), c.expected) << c.input;
	}
}

TEST(FormulaTokenizer, ErrorsAreReportedOnStandardError)
{
	// The constructor itself writes the message, so the capture has to start before the object is
	// made; nothing is thrown here.
	testing::internal::CaptureStderr();
	token_error e("Unterminated q string");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tokenizer error: Unterminated q string\n");
}

TEST(FormulaTokenizer, EmbeddedNulIsNotAQString)
{
	// The explicit length keeps the NUL in the text; without it the string would end after "q".
	const std::string text("q\0", 2);
	EXPECT_EQ(tokens_of(text), "q 3|ERROR: Unrecognized token: '" + std::string("\0'", 2));
}

std::vector<token> all_tokens(const std::string &text)
{
	std::vector<token> out;
	for(iterator i = text.begin(); i != text.end();) {
		const token t = get_token(i, text.end());
		if(t.type != TOKEN_WHITESPACE) {
			out.push_back(t);
		}
	}
	return out;
}

TEST(FormulaTokenizer, PatternMatching)
{
	const std::string text = "f(a, b), c";
	const std::vector<token> tokens = all_tokens(text);
	std::vector<token>::const_iterator i = tokens.begin();
	// The tokens are f ( a , b ) , c: the comma at 3 lies inside the parentheses and is passed
	// over, so the match is at 6.
	EXPECT_TRUE(token_pattern(TOKEN_COMMA).find_next(i, tokens.end()));
	EXPECT_EQ(i - tokens.begin(), 6);

	const std::string closing = ") , x";
	const std::vector<token> tokens2 = all_tokens(closing);
	i = tokens2.begin();
	// A closer without its opener ends the search, and the iterator is left just past it, even
	// though a comma stands right there.
	EXPECT_FALSE(token_pattern(TOKEN_COMMA).find_next(i, tokens2.end()));
	EXPECT_EQ(i - tokens2.begin(), 1);

	i = tokens.begin();
	EXPECT_FALSE(token_pattern(TOKEN_SEMICOLON).find_next(i, tokens.end()));
	EXPECT_TRUE(i == tokens.end());

	// An opener is found at depth zero; a closer from just inside its own pair.
	i = tokens.begin();
	EXPECT_TRUE(token_pattern(TOKEN_LPARENS).find_next(i, tokens.end()));
	EXPECT_EQ(i - tokens.begin(), 1);
	i = tokens.begin() + 2;
	EXPECT_TRUE(token_pattern(TOKEN_RPARENS).find_next(i, tokens.end()));
	EXPECT_EQ(i - tokens.begin(), 5);

	token_pattern words;
	// Kind and text must both fit: "or" is an operator but not one of the texts, while a pattern
	// with no conditions accepts even "x".
	words.add_kind(TOKEN_OPERATOR).add_kind(TOKEN_KEYWORD).add_text("where").add_text("base");
	// The tokens point into the text, which must outlive them.
	const std::string text3 = "x where base or";
	const std::vector<token> t3 = all_tokens(text3);
	EXPECT_FALSE(words.matches(t3[0]));
	EXPECT_TRUE(words.matches(t3[1]));
	EXPECT_TRUE(words.matches(t3[2]));
	EXPECT_FALSE(words.matches(t3[3]));
	EXPECT_TRUE(token_pattern().matches(t3[0]));
}
} // namespace
