/*
 * Cuts one token at a time by its first character, looking at the next where one is not enough.
 * get_token tries slash comments first, then a table of one-character tokens, then a switch over
 * the characters with several readings, and last white space, numbers and words. The helpers share
 * the caller's iterator and leave it just past the token they return. token_pattern works on
 * tokens already cut, testing them or searching a sequence while it counts bracket depth.
 */
#include "formula/formula_tokenizer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>

namespace formula_tokenizer
{
namespace
{
// C-locale character classes; the program never changes the locale, and
// bytes above 127 belong to no class.
bool is_space(char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_digit(char c)
{
	return c >= '0' && c <= '9';
}
bool is_alpha(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_lower(char c)
{
	return c >= 'a' && c <= 'z';
}
bool is_xdigit(char c)
{
	return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_word_char(char c)
{
	return is_alpha(c) || is_digit(c) || c == '_';
}

// One-character tokens, decided by one lookup. The minus sign, <, >, ! and
// the quotes are absent: they need a look at the next character.
using class_table = std::array<signed char, 256>;

class_table make_character_class()
{
	class_table t;
	// A character left at TOKEN_NONE falls through to the switch in get_token.
	t.fill(TOKEN_NONE);
	const struct {
		char c;
		int kind;
	} entries[] = {
	    {'(', TOKEN_LPARENS},  {')', TOKEN_RPARENS},  {'[', TOKEN_LSQUARE},  {']', TOKEN_RSQUARE},
	    {'{', TOKEN_LBRACE},   {'}', TOKEN_RBRACE},   {',', TOKEN_COMMA},    {';', TOKEN_SEMICOLON},
	    {':', TOKEN_COLON},    {'|', TOKEN_PIPE},     {'.', TOKEN_OPERATOR}, {'+', TOKEN_OPERATOR},
	    {'*', TOKEN_OPERATOR}, {'/', TOKEN_OPERATOR}, {'=', TOKEN_OPERATOR}, {'%', TOKEN_OPERATOR},
	    {'^', TOKEN_OPERATOR},
	};
	for(const auto &e : entries) {
		// Plain char may be signed, so without the cast a byte above 127 could give a negative
		// index.
		t[static_cast<unsigned char>(e.c)] = static_cast<signed char>(e.kind);
	}
	return t;
}

const class_table character_class = make_character_class();

const char *const KEYWORDS[] = {"functions", "def", "null", "true", "false", "base", "recursive"};
const char *const WORD_OPERATORS[] = {"not", "and", "or", "where", "in"};

template <size_t N> bool in_list(const char *const (&list)[N], iterator b, iterator e)
{
	const size_t len = static_cast<size_t>(e - b);
	for(const char *word : list) {
		// The lengths are compared first, so that "de" does not match "def" and a long word is not
		// compared past the end of a short one.
		if(std::strlen(word) == len && std::equal(b, e, word)) {
			return true;
		}
	}
	return false;
}

token make(int kind, iterator b, iterator e)
{
	return token{kind, b, e};
}

token block_comment(iterator &i, iterator end)
{
	const iterator begin = i;
	int depth = 1;
	for(iterator p = i + 2; p != end && p + 1 != end; ++p) {
		if(*p == '/' && p[1] == '*') {
			++depth;
		} else if(*p == '*' && p[1] == '/') {
			if(--depth == 0) {
				i = p + 2;
				return make(TOKEN_COMMENT, begin, i);
			}
		}
	}
	throw token_error("Unterminated comment");
}

token q_string(iterator &i, iterator end)
{
	const iterator begin = i;
	const char open = i[1];
	char close = open;
	switch(open) {
	case '(':
		close = ')';
		break;
	case '{':
		close = '}';
		break;
	case '[':
		close = ']';
		break;
	default:
		break;
	}
	int depth = 1;
	for(iterator p = i + 2; p != end; ++p) {
		// Only bracket pairs nest: q(a(b)c) goes through depths 1, 2, 1 and 0. With ~, # or ^ the
		// opener is also the closer, and without the first test its repeat would count as one
		// level deeper.
		if(close != open && *p == open) {
			++depth;
		} else if(*p == close && --depth == 0) {
			i = p + 1;
			return make(TOKEN_STRING_LITERAL, begin, i);
		}
	}
	throw token_error("Unterminated q string");
}

token word(iterator &i, iterator end)
{
	const iterator begin = i;
	bool lower = false;
	while(i != end && is_word_char(*i)) {
		lower = lower || is_lower(*i);
		++i;
	}
	if(in_list(KEYWORDS, begin, i)) {
		return make(TOKEN_KEYWORD, begin, i);
	}
	if(in_list(WORD_OPERATORS, begin, i)) {
		return make(TOKEN_OPERATOR, begin, i);
	}
	// One lower-case letter is enough for a plain identifier: "Max" is one, while "MAX_2" and "_"
	// are constant identifiers.
	return make(lower ? TOKEN_IDENTIFIER : TOKEN_CONST_IDENTIFIER, begin, i);
}

token number(iterator &i, iterator end)
{
	const iterator begin = i;
	while(i != end && is_digit(*i)) {
		++i;
	}
	// The point needs no digit after it, so "5." is a decimal. "1.2.3" gives 1.2, then a point
	// operator, then 3.
	if(i == end || *i != '.') {
		return make(TOKEN_INTEGER, begin, i);
	}
	++i;
	while(i != end && is_digit(*i)) {
		++i;
	}
	return make(TOKEN_DECIMAL, begin, i);
}

// The classes of the last step: white space, numbers, words.
token classified(iterator &i, iterator end)
{
	const iterator begin = i;
	if(is_space(*i)) {
		while(i != end && is_space(*i)) {
			++i;
		}
		return make(TOKEN_WHITESPACE, begin, i);
	}
	if(is_digit(*i)) {
		return number(i, end);
	}
	if(is_alpha(*i) || *i == '_') {
		return word(i, end);
	}
	throw token_error("Unrecognized token: '" + std::string(i, end) + "'");
}
} // namespace

bool token::equals(const char *s) const
{
	const size_t len = static_cast<size_t>(end - begin);
	return std::strlen(s) == len && std::equal(begin, end, s);
}

token_error::token_error(const std::string &m) : msg(m)
{
	std::cerr << "Tokenizer error: " << msg << "\n";
}

token get_token(iterator &i, iterator end)
{
	const iterator begin = i;
	const char c = *i;
	const bool has_next = i + 1 != end;
	const char next = has_next ? i[1] : '\0';

	// Comes before the table lookup, which would return the slash as an operator.
	if(c == '/' && has_next) {
		if(next == '/') {
			// The newline is not part of the comment; the next call returns it as white space.
			while(i != end && *i != '\n') {
				++i;
			}
			return make(TOKEN_COMMENT, begin, i);
		}
		if(next == '*') {
			return block_comment(i, end);
		}
	}

	const int kind = character_class[static_cast<unsigned char>(c)];
	if(kind != TOKEN_NONE) {
		++i;
		return make(kind, begin, i);
	}

	switch(c) {
	case '!':
	case '>':
		if(next == '=') {
			i += 2;
		} else if(c == '!') {
			throw token_error("Unexpected character in formula: '!'");
		} else {
			++i;
		}
		return make(TOKEN_OPERATOR, begin, i);
	case '"':
	case '\'':
	case '~':
	case '#':
		// There are no escapes: the next character equal to the opener ends the token, and both
		// stay in its text.
		for(iterator p = i + 1; p != end; ++p) {
			if(*p == c) {
				i = p + 1;
				return make(c == '#' ? TOKEN_COMMENT : TOKEN_STRING_LITERAL, begin, i);
			}
		}
		throw token_error("Unterminated string or comment");
	case '-':
		i += next == '>' ? 2 : 1;
		return make(next == '>' ? TOKEN_POINTER : TOKEN_OPERATOR, begin, i);
	case '<':
		// The arrow wins over a comparison: "x<-1" is cut as x, <- and 1, so comparing with -1
		// takes a space after the <.
		if(next == '-') {
			i += 2;
			return make(TOKEN_LEFT_POINTER, begin, i);
		}
		i += next == '=' ? 2 : 1;
		return make(TOKEN_OPERATOR, begin, i);
	case '0':
		// Left to number(), "0x4" would become the integer 0 and the identifier x4.
		if(next == 'x') {
			i += 2;
			while(i != end && is_xdigit(*i)) {
				++i;
			}
			return make(TOKEN_INTEGER, begin, i);
		}
		break;
	// This sees a d only where a token starts: "d2" is cut into d and 2, while "ad2" stays one
	// word.
	case 'd':
		// "3d6" is 3, d, 6; "dx" and a final "d" are identifiers.
		if(has_next && !is_alpha(next) && next != '_') {
			++i;
			return make(TOKEN_OPERATOR, begin, i);
		}
		break;
	case 'q':
		// strchr also finds the terminating zero, so without the first test a q that ends the text
		// would be taken for a q-string.
		if(next != '\0' && std::strchr("~#^({[", next) != nullptr) {
			return q_string(i, end);
		}
		break;
	default:
		break;
	}
	return classified(i, end);
}

token_pattern &token_pattern::add_kind(int kind)
{
	kinds_.push_back(kind);
	return *this;
}

token_pattern &token_pattern::add_text(const std::string &text)
{
	texts_.push_back(text);
	return *this;
}

bool token_pattern::matches(const token &t) const
{
	// One hit in each non-empty list is needed: the lists are alternatives within themselves but
	// both must agree.
	if(!kinds_.empty()) {
		bool found = false;
		for(int k : kinds_) {
			found = found || k == t.type;
		}
		if(!found) {
			return false;
		}
	}
	if(texts_.empty()) {
		return true;
	}
	for(const std::string &s : texts_) {
		if(t.equals(s.c_str())) {
			return true;
		}
	}
	return false;
}

bool token_pattern::find_next(const token *&i, const token *end) const
{
	int depth = 0;
	for(; i != end; ++i) {
		// The match is tested before the token changes the depth, so a bracket can itself be
		// found. Looking for a comma in "f(a,b),c" skips the one at depth 1 and stops at the
		// second.
		if(depth <= 0 && matches(*i)) {
			return depth == 0;
		}
		switch(i->type) {
		case TOKEN_LPARENS:
		case TOKEN_LSQUARE:
		case TOKEN_LBRACE:
			++depth;
			break;
		case TOKEN_RPARENS:
		case TOKEN_RSQUARE:
		case TOKEN_RBRACE:
			--depth;
			break;
		default:
			break;
		}
	}
	return false;
}

bool token_pattern::find_next(std::vector<token>::const_iterator &i, std::vector<token>::const_iterator end) const
{
	// Needed before the dereference below, which is not allowed on the end iterator.
	if(i == end) {
		return false;
	}
	const token *p = &*i;
	const token *e = p + (end - i);
	const bool found = find_next(p, e);
	// Carries the position back even when nothing was found, as the pointer version moves i in
	// that case too.
	i += p - &*i;
	return found;
}
} // namespace formula_tokenizer
