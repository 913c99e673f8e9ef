#pragma once
// The lexer of the engine's extended-JSON documents. Stateless: each call
// skips white space and comments ("#" and "//" to the end of the line,
// nesting "/* */") and returns the next token as a range of the caller's
// text. Nothing is copied or allocated; string tokens keep their escapes,
// which the document reader decodes. Never reads at or beyond `end`.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json
{
struct lex_token {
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
	const char *first; // for strings, just inside the opening quote
	const char *last;  // one past the token; for strings, at the closing quote
	bool translatable; // written between tildes
	// What the scan already saw, so the reader need not look again: a
	// backslash in a string, a decimal point in a number.
	bool escaped = false;
	bool decimal_point = false;
	// Set by the document reader when a JSON exponent follows a number:
	// where the "e" is (the number then ends at `last`).
	const char *exponent = nullptr;
};

// Malformed input. `location` points into the caller's text, so it must be
// turned into a line and column while that text is alive.
struct TokenizerError {
	const char *message;
	const char *location;
};

// Reads the next token and moves `cursor` past it; END_TOKEN (null range)
// with cursor == end when the text is used up. Throws TokenizerError.
lex_token get_token(const char *&cursor, const char *end);
// The same, but a string token's range includes its quotes.
lex_token get_token_full(const char *&cursor, const char *end);

// The scanner behind get_token, inline for the document reader's loop.
// `lines.newline(p)` is called for every newline the scan passes, in white
// space, comments and strings alike, and `lines.token_start(p)` where the
// token begins (before the newlines inside it), so a caller can know the
// line of each token without reading the text twice.
template <typename LineObserver> lex_token scan_token(const char *&cursor, const char *end, LineObserver &lines);

namespace tokenizer_detail
{
enum : unsigned char {
	SPACE = 1,
	WORD = 2,           // letters, digits, "_"
	WORD_START = 4,     // letters, "_"
	NUMBER = 8,         // digits, ".", "-"
	COMMENT_START = 16, // "#", "/"
};

// C-locale classes of every byte; bytes of 128 and above are in none.
struct char_table {
	unsigned char flags[256] = {};
	constexpr char_table()
	{
		for(int c = 0; c != 256; ++c) {
			const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
			const bool digit = c >= '0' && c <= '9';
			unsigned char f = 0;
			if(c == ' ' || (c >= '\t' && c <= '\r')) {
				f |= SPACE;
			}
			if(letter || digit || c == '_') {
				f |= WORD;
			}
			if(letter || c == '_') {
				f |= WORD_START;
			}
			if(digit || c == '.' || c == '-') {
				f |= NUMBER;
			}
			if(c == '#' || c == '/') {
				f |= COMMENT_START;
			}
			flags[c] = f;
		}
	}
	unsigned char operator[](char c) const { return flags[static_cast<unsigned char>(c)]; }
};
inline constexpr char_table CHARS;

extern const char *const END_OF_FILE_IN_STRING;
[[noreturn]] void raise(const char *message, const char *location);

inline lex_token make(lex_token::TYPE kind, const char *first, const char *last, bool translatable = false)
{
	lex_token token;
	token.kind = kind;
	token.first = first;
	token.last = last;
	token.translatable = translatable;
	return token;
}

// `open` is the "/" of the outermost "/*". Adjacent pairs overlap: "/*/"
// opens and closes.
template <typename LineObserver> const char *skip_block_comment(const char *open, const char *end, LineObserver &lines)
{
	int depth = 1;
	for(const char *i = open + 2; i + 1 < end; ++i) {
		if(i[0] == '\n') {
			lines.newline(i);
		} else if(i[0] == '/' && i[1] == '*') {
			++depth;
		} else if(i[0] == '*' && i[1] == '/') {
			if(--depth == 0) {
				return i + 2;
			}
		}
	}
	raise(END_OF_FILE_IN_STRING, open);
}

template <typename LineObserver>
const char *skip_space_and_comments(const char *i, const char *end, LineObserver &lines)
{
	for(;;) {
		for(; i != end && (CHARS[*i] & SPACE); ++i) {
			if(*i == '\n') {
				lines.newline(i);
			}
		}
		if(i == end) {
			return i;
		}
		if(*i == '#' || (*i == '/' && i + 1 != end && i[1] == '/')) {
			// The newline that ends the comment is then skipped as space.
			const void *newline = std::memchr(i, '\n', static_cast<std::size_t>(end - i));
			i = newline ? static_cast<const char *>(newline) : end;
		} else if(*i == '/' && i + 1 != end && i[1] == '*') {
			i = skip_block_comment(i, end, lines);
		} else {
			return i;
		}
	}
}

#if defined(__SSE2__)
// The bytes of the 16 at p that equal c, one bit each, lowest byte first.
inline unsigned bytes_equal16(__m128i bytes, char c)
{
	return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

inline __m128i load16(const char *p)
{
	return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// How many of the 16 bytes at p are tabs and spaces before the first that is
// neither (16 when all are).
inline unsigned indentation16(const char *p)
{
	const __m128i bytes = load16(p);
	const unsigned other = ~(bytes_equal16(bytes, '\t') | bytes_equal16(bytes, ' ')) & 0xFFFFu;
	return other == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(other));
}
#endif

// The common case, inline: a little white space and no comment. The tabs
// and spaces that indent a line are passed sixteen at a time.
template <typename LineObserver>
[[gnu::always_inline]] inline const char *skip_space(const char *i, const char *end, LineObserver &lines)
{
	for(; i != end; ++i) {
		const unsigned char f = CHARS[*i];
		if(!(f & SPACE)) {
			return (f & COMMENT_START) ? skip_space_and_comments(i, end, lines) : i;
		}
		if(*i == '\n') {
			lines.newline(i);
#if defined(__SSE2__)
			if(end - i > 16) {
				// No newline is among what is passed; the loop steps past the last.
				i += indentation16(i + 1);
			}
#endif
		}
	}
	return i;
}

// The first of the next eight bytes at p that is the quote, a backslash or a
// newline, or 8 when none is. Eight bytes are tested at once: a byte equal
// to the pattern becomes zero, and the lowest zero byte is found exactly.
inline unsigned find_string_stop(const char *p, std::uint64_t quote_pattern)
{
	constexpr std::uint64_t ONES = 0x0101010101010101ULL, HIGHS = 0x8080808080808080ULL;
	std::uint64_t word;
	std::memcpy(&word, p, sizeof word);
	const auto zero_bytes = [](std::uint64_t x) { return (x - ONES) & ~x & HIGHS; };
	const std::uint64_t found =
	    zero_bytes(word ^ quote_pattern) | zero_bytes(word ^ (ONES * '\\')) | zero_bytes(word ^ (ONES * '\n'));
	return found == 0 ? 8 : static_cast<unsigned>(__builtin_ctzll(found)) / 8;
}

#if defined(__SSE2__)
// The same over the sixteen bytes at p, 16 when none stops the string.
inline unsigned find_string_stop16(const char *p, char quote)
{
	const __m128i bytes = load16(p);
	const unsigned found = bytes_equal16(bytes, quote) | bytes_equal16(bytes, '\\') | bytes_equal16(bytes, '\n');
	return found == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(found));
}
#endif

// `wide`: strings are scanned sixteen bytes at a time. Inlined into a large
// loop, the wider scan can cost that loop more than it saves, so only a
// caller that gains by it asks for it.
template <bool wide = false, typename LineObserver>
[[gnu::always_inline]] inline lex_token read_string(const char *&cursor, const char *end, LineObserver &lines)
{
	static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the string scan reads words low byte first");
	const char quote = *cursor;
	const std::uint64_t quote_pattern = 0x0101010101010101ULL * static_cast<unsigned char>(quote);
	const char *first = cursor + 1;
	bool escaped = false;
	for(const char *i = first; i != end; ++i) {
#if defined(__SSE2__)
		if(wide && end - i >= 16) {
			const unsigned skip = find_string_stop16(i, quote);
			i += skip;
			if(skip == 16) {
				--i;
				continue;
			}
		} else
#endif
		    if(end - i >= 8) {
			const unsigned skip = find_string_stop(i, quote_pattern);
			i += skip;
			if(skip == 8) {
				--i;
				continue;
			}
		} else if(*i != quote && *i != '\\' && *i != '\n') {
			continue;
		}
		if(*i == quote) {
			cursor = i + 1;
			lex_token token = make(lex_token::STRING_TOKEN, first, i, quote == '~');
			token.escaped = escaped;
			return token;
		}
		if(*i == '\\') {
			// The next character is ordinary, whatever it is.
			escaped = true;
			if(++i == end) {
				break;
			}
		}
		if(*i == '\n') {
			lines.newline(i);
		}
	}
	raise(END_OF_FILE_IN_STRING, first);
}

// The first n bytes of a text as a word, low byte first.
constexpr std::uint64_t text_word(const char *text, int n)
{
	std::uint64_t w = 0;
	for(int k = 0; k != n; ++k) {
		w |= std::uint64_t(static_cast<unsigned char>(text[k])) << (8 * k);
	}
	return w;
}

// The common words, whole: "true", "null" or "false" at p ending before a
// byte that is not a word's, or END_TOKEN. Reads eight bytes.
inline lex_token::TYPE literal_word(const char *p)
{
	std::uint64_t word;
	std::memcpy(&word, p, sizeof word);
	const std::uint64_t four = word & 0xFFFFFFFFULL;
	if(!(CHARS[p[4]] & WORD)) {
		if(four == text_word("true", 4)) {
			return lex_token::TRUE_TOKEN;
		}
		if(four == text_word("null", 4)) {
			return lex_token::NULL_TOKEN;
		}
	} else if((word & 0xFFFFFFFFFFULL) == text_word("false", 5) && !(CHARS[p[5]] & WORD)) {
		return lex_token::FALSE_TOKEN;
	}
	return lex_token::END_TOKEN;
}

inline lex_token read_word(const char *&cursor, const char *end)
{
	const char *first = cursor;
	if(end - first >= 8) {
		const lex_token::TYPE literal = literal_word(first);
		if(literal != lex_token::END_TOKEN) {
			cursor = first + (literal == lex_token::FALSE_TOKEN ? 5 : 4);
			return make(literal, first, cursor);
		}
	}
	const char *i = first + 1;
	while(i != end && (CHARS[*i] & WORD)) {
		++i;
	}
	cursor = i;
	lex_token::TYPE kind = lex_token::WORD_TOKEN;
	switch(i - first) {
	case 4:
		if(first[0] == 't' && first[1] == 'r' && first[2] == 'u' && first[3] == 'e') {
			kind = lex_token::TRUE_TOKEN;
		} else if(first[0] == 'n' && first[1] == 'u' && first[2] == 'l' && first[3] == 'l') {
			kind = lex_token::NULL_TOKEN;
		}
		break;
	case 5:
		if(first[0] == 'f' && first[1] == 'a' && first[2] == 'l' && first[3] == 's' && first[4] == 'e') {
			kind = lex_token::FALSE_TOKEN;
		}
		break;
	default:
		break;
	}
	return make(kind, first, i);
}

// The number of decimal digits that begin the eight bytes at p, 8 when all
// are. A byte is a digit when its low seven bits are from '0' to '9' and its
// high bit is clear; the sums stay within their bytes.
inline unsigned leading_digits(const char *p)
{
	constexpr std::uint64_t LOWS = 0x7F7F7F7F7F7F7F7FULL, HIGHS = 0x8080808080808080ULL;
	std::uint64_t word;
	std::memcpy(&word, p, sizeof word);
	const std::uint64_t low = word & LOWS;
	const std::uint64_t above_nine = low + 0x4646464646464646ULL;    // high bit: at least ':'
	const std::uint64_t below_zero = ~(low + 0x5050505050505050ULL); // high bit: under '0'
	const std::uint64_t not_digit = (word | above_nine | below_zero) & HIGHS;
	return not_digit == 0 ? 8 : static_cast<unsigned>(__builtin_ctzll(not_digit)) / 8;
}

inline lex_token read_number(const char *&cursor, const char *end)
{
	const char *first = cursor;
	if(end - first >= 17) {
		// The usual forms, an optional "-", up to seven digits, and a point
		// with up to seven more, are read a word at a time; anything else
		// (and its errors) is left to the loop below. 17 bytes cover the
		// words and the byte after the number.
		const char *i = first + (*first == '-' ? 1 : 0);
		unsigned run = leading_digits(i);
		i += run;
		const bool point = run != 8 && *i == '.';
		if(point) {
			++i;
			run = leading_digits(i);
			i += run;
		}
		if(run != 8 && !(CHARS[*i] & NUMBER)) {
			cursor = i;
			lex_token token = make(lex_token::NUMBER_TOKEN, first, i);
			token.decimal_point = point;
			return token;
		}
	}
	bool seen_point = false;
	const char *i = first;
	for(; i != end && (CHARS[*i] & NUMBER); ++i) {
		if(*i == '.') {
			if(seen_point) {
				raise("Two decimal points found in number", i);
			}
			seen_point = true;
		} else if(*i == '-' && i != first) {
			raise("- found in illegal position in number", i);
		}
	}
	cursor = i;
	lex_token token = make(lex_token::NUMBER_TOKEN, first, i);
	token.decimal_point = seen_point;
	return token;
}
} // namespace tokenizer_detail

template <typename LineObserver> lex_token scan_token(const char *&cursor, const char *end, LineObserver &lines)
{
	using namespace tokenizer_detail;
	cursor = skip_space(cursor, end, lines);
	lines.token_start(cursor);
	if(cursor == end) {
		return make(lex_token::END_TOKEN, nullptr, nullptr);
	}
	const char c = *cursor;
	switch(c) {
	case '{':
		++cursor;
		return make(lex_token::LEFT_BRACE, cursor - 1, cursor);
	case '}':
		++cursor;
		return make(lex_token::RIGHT_BRACE, cursor - 1, cursor);
	case '[':
		++cursor;
		return make(lex_token::LEFT_BRACKET, cursor - 1, cursor);
	case ']':
		++cursor;
		return make(lex_token::RIGHT_BRACKET, cursor - 1, cursor);
	case ',':
		++cursor;
		return make(lex_token::COMMA_TOKEN, cursor - 1, cursor);
	case ':':
		++cursor;
		return make(lex_token::COLON_TOKEN, cursor - 1, cursor);
	case '"':
	case '\'':
	case '~':
		return read_string(cursor, end, lines);
	default:
		break;
	}
	if(CHARS[c] & WORD_START) {
		return read_word(cursor, end);
	}
	if(CHARS[c] & NUMBER) {
		return read_number(cursor, end);
	}
	raise("Unexpected character found", cursor);
}
} // namespace json
