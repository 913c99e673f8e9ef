#include "values/json_tokenizer.hpp"

#include <cstring>

namespace json
{
namespace
{
const char* const END_OF_FILE_IN_STRING = "Unexpected end of file while parsing string";

// C-locale classes by hand: the hot loop should not call into the library.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word_char(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

const char* skip_line(const char* i, const char* end)
{
	const void* newline = std::memchr(i, '\n', static_cast<size_t>(end - i));
	return newline ? static_cast<const char*>(newline) : end;
}

// `open` is the "/" of the outermost "/*".
const char* skip_block_comment(const char* open, const char* end)
{
	const char* i = open + 2;
	int depth = 1;
	// Adjacent pairs overlap: "/*/" opens and closes.
	for(; i + 1 < end; ++i) {
		if(i[0] == '/' && i[1] == '*') {
			++depth;
		} else if(i[0] == '*' && i[1] == '/') {
			if(--depth == 0) {
				return i + 2;
			}
		}
	}
	throw TokenizerError{END_OF_FILE_IN_STRING, open};
}

const char* skip_space_and_comments(const char* i, const char* end)
{
	for(;;) {
		while(i != end && is_space(*i)) {
			++i;
		}
		if(i == end) {
			return i;
		}
		if(*i == '#') {
			i = skip_line(i, end);
		} else if(*i == '/' && i + 1 != end && i[1] == '/') {
			i = skip_line(i, end);
		} else if(*i == '/' && i + 1 != end && i[1] == '*') {
			i = skip_block_comment(i, end);
		} else {
			return i;
		}
	}
}

lex_token make(lex_token::TYPE kind, const char* first, const char* last, bool translatable = false)
{
	lex_token token;
	token.kind = kind;
	token.first = first;
	token.last = last;
	token.translatable = translatable;
	return token;
}

lex_token read_string(const char*& cursor, const char* end)
{
	const char quote = *cursor;
	const char* first = cursor + 1;
	bool escaped = false;
	for(const char* i = first; i != end; ++i) {
		if(*i == '\\') {
			escaped = true;
			if(++i == end) {
				break;
			}
		} else if(*i == quote) {
			cursor = i + 1;
			lex_token token = make(lex_token::STRING_TOKEN, first, i, quote == '~');
			token.escaped = escaped;
			return token;
		}
	}
	throw TokenizerError{END_OF_FILE_IN_STRING, first};
}

lex_token read_word(const char*& cursor, const char* end)
{
	const char* first = cursor;
	const char* i = first + 1;
	while(i != end && is_word_char(*i)) {
		++i;
	}
	cursor = i;
	const size_t length = static_cast<size_t>(i - first);
	lex_token::TYPE kind = lex_token::WORD_TOKEN;
	if(length == 4 && std::memcmp(first, "true", 4) == 0) {
		kind = lex_token::TRUE_TOKEN;
	} else if(length == 4 && std::memcmp(first, "null", 4) == 0) {
		kind = lex_token::NULL_TOKEN;
	} else if(length == 5 && std::memcmp(first, "false", 5) == 0) {
		kind = lex_token::FALSE_TOKEN;
	}
	return make(kind, first, i);
}

lex_token read_number(const char*& cursor, const char* end)
{
	const char* first = cursor;
	bool seen_point = false;
	const char* i = first;
	for(; i != end && (is_digit(*i) || *i == '.' || *i == '-'); ++i) {
		if(*i == '.') {
			if(seen_point) {
				throw TokenizerError{"Two decimal points found in number", i};
			}
			seen_point = true;
		} else if(*i == '-' && i != first) {
			throw TokenizerError{"- found in illegal position in number", i};
		}
	}
	cursor = i;
	lex_token token = make(lex_token::NUMBER_TOKEN, first, i);
	token.decimal_point = seen_point;
	return token;
}
} // namespace

lex_token get_token(const char*& cursor, const char* end)
{
	cursor = skip_space_and_comments(cursor, end);
	if(cursor == end) {
		return make(lex_token::END_TOKEN, nullptr, nullptr);
	}
	const char c = *cursor;
	switch(c) {
	case '{': ++cursor; return make(lex_token::LEFT_BRACE, cursor - 1, cursor);
	case '}': ++cursor; return make(lex_token::RIGHT_BRACE, cursor - 1, cursor);
	case '[': ++cursor; return make(lex_token::LEFT_BRACKET, cursor - 1, cursor);
	case ']': ++cursor; return make(lex_token::RIGHT_BRACKET, cursor - 1, cursor);
	case ',': ++cursor; return make(lex_token::COMMA_TOKEN, cursor - 1, cursor);
	case ':': ++cursor; return make(lex_token::COLON_TOKEN, cursor - 1, cursor);
	case '"':
	case '\'':
	case '~': return read_string(cursor, end);
	default: break;
	}
	if(is_letter(c) || c == '_') {
		return read_word(cursor, end);
	}
	if(is_digit(c) || c == '-' || c == '.') {
		return read_number(cursor, end);
	}
	throw TokenizerError{"Unexpected character found", cursor};
}

lex_token get_token_full(const char*& cursor, const char* end)
{
	lex_token token = get_token(cursor, end);
	if(token.kind == lex_token::STRING_TOKEN) {
		--token.first;
		++token.last;
	}
	return token;
}
} // namespace json
