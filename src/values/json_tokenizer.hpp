#pragma once
// The lexer of the engine's extended-JSON documents. Stateless: each call
// skips white space and comments ("#" and "//" to the end of the line,
// nesting "/* */") and returns the next token as a range of the caller's
// text. Nothing is copied or allocated; string tokens keep their escapes,
// which the document reader decodes. Never reads at or beyond `end`.

namespace json
{
struct lex_token
{
	// ORDER: the values are part of the interface.
	enum TYPE {
		NUMBER_TOKEN,
		STRING_TOKEN,
		LEFT_BRACE,
		RIGHT_BRACE,
		LEFT_BRACKET,
		RIGHT_BRACKET,
		COMMA_TOKEN,
		COLON_TOKEN,
		TRUE_TOKEN,
		FALSE_TOKEN,
		NULL_TOKEN,
		WORD_TOKEN,
		END_TOKEN,
	};
	TYPE kind;
	const char* first; // for strings, just inside the opening quote
	const char* last;  // one past the token; for strings, at the closing quote
	bool translatable; // written between tildes
	// What the scan already saw, so the reader need not look again: a
	// backslash in a string, a decimal point in a number.
	bool escaped = false;
	bool decimal_point = false;
};

// Malformed input. `location` points into the caller's text, so it must be
// turned into a line and column while that text is alive.
struct TokenizerError
{
	const char* message;
	const char* location;
};

// Reads the next token and moves `cursor` past it; END_TOKEN (null range)
// with cursor == end when the text is used up. Throws TokenizerError.
lex_token get_token(const char*& cursor, const char* end);
// The same, but a string token's range includes its quotes.
lex_token get_token_full(const char*& cursor, const char* end);
} // namespace json
