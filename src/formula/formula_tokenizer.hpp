#pragma once
// Cuts formula text into tokens, one per call, in place: a token is a kind
// and two iterators into the caller's text; nothing is copied. White space
// and comments are tokens too; the parser drops them, editors that colour
// formula text keep them.
//
// Every lexical fault raises token_error; after one the caller's iterator
// has no defined position and the text is abandoned.

#include <string>
#include <vector>

namespace formula_tokenizer
{
using iterator = std::string::const_iterator;

// The numbers are fixed: the parser and editors test them, and the parser
// relies on each closing bracket being its opener plus one.
enum FFL_TOKEN_TYPE {
	TOKEN_OPERATOR,
	TOKEN_STRING_LITERAL,
	TOKEN_CONST_IDENTIFIER,
	TOKEN_IDENTIFIER,
	TOKEN_INTEGER,
	TOKEN_DECIMAL,
	TOKEN_LPARENS,
	TOKEN_RPARENS,
	TOKEN_LSQUARE,
	TOKEN_RSQUARE,
	TOKEN_LBRACE,
	TOKEN_RBRACE,
	TOKEN_COMMA,
	TOKEN_SEMICOLON,
	TOKEN_COLON,
	TOKEN_WHITESPACE,
	TOKEN_KEYWORD,
	TOKEN_COMMENT,
	TOKEN_POINTER,
	TOKEN_LEFT_POINTER,
	TOKEN_PIPE,
	TOKEN_NONE,
};

struct token {
	int type;
	iterator begin, end;

	std::string text() const { return std::string(begin, end); }
	bool equals(const char *s) const;
};

// Writes "Tokenizer error: " and the message to standard error when made.
struct token_error {
	explicit token_error(const std::string &m);
	std::string msg;
};

// The token starting at i (which must be before end); moves i past it.
token get_token(iterator &i, iterator end);

// Accepts tokens by kind and by text; an empty list accepts everything.
class token_pattern
{
public:
	token_pattern() {}
	explicit token_pattern(int kind) { kinds_.push_back(kind); }
	token_pattern &add_kind(int kind);
	token_pattern &add_text(const std::string &text);

	bool matches(const token &t) const;

	// Moves i to the next matching token at bracket depth zero or below,
	// starting with i itself. True only for a match at depth exactly zero;
	// false at a match at negative depth and at the end of the sequence.
	bool find_next(const token *&i, const token *end) const;
	bool find_next(std::vector<token>::const_iterator &i, std::vector<token>::const_iterator end) const;

private:
	std::vector<int> kinds_;
	std::vector<std::string> texts_;
};
} // namespace formula_tokenizer
