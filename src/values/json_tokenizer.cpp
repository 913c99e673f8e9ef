/*
 * Runs scan_token for callers that need no line numbers, with an observer that ignores what it is
 * told, and throws the scanner's errors.
 */
#include "values/json_tokenizer.hpp"

namespace json
{
namespace
{
struct ignore_lines {
	void newline(const char *) {}
	void token_start(const char *) {}
};
} // namespace

namespace tokenizer_detail
{
const char *const END_OF_FILE_IN_STRING = "Unexpected end of file while parsing string";

void raise(const char *message, const char *location)
{
	throw TokenizerError{message, location};
}
} // namespace tokenizer_detail

lex_token get_token(const char *&cursor, const char *end)
{
	ignore_lines lines;
	return scan_token(cursor, end, lines);
}

lex_token get_token_full(const char *&cursor, const char *end)
{
	lex_token token = get_token(cursor, end);
	if(token.kind == lex_token::STRING_TOKEN) {
		// The quotes lie just outside the range; the cursor is already past the closing one.
		--token.first;
		++token.last;
	}
	return token;
}
} // namespace json
