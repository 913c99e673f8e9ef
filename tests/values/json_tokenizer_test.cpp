#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/json_tokenizer.hpp"

namespace
{
using json::lex_token;

// "kind:text" per token, e.g. "1:ab" for the string ab; "~" marks a
// translatable string.
std::vector<std::string> tokens(const std::string &text)
{
	std::vector<std::string> result;
	const char *cursor = text.data();
	const char *end = text.data() + text.size();
	for(;;) {
		const lex_token t = json::get_token(cursor, end);
		if(t.kind == lex_token::END_TOKEN) {
			EXPECT_EQ(t.first, nullptr);
			EXPECT_EQ(cursor, end);
			return result;
		}
		result.push_back(std::to_string(t.kind) + (t.translatable ? "~" : ":") + std::string(t.first, t.last));
	}
}

// The message and offset of the error the text raises.
std::pair<std::string, long> error_of(const std::string &text)
{
	try {
		tokens(text);
	} catch(const json::TokenizerError &e) {
		return {e.message, e.location - text.data()};
	}
	return {"no error", -1};
}

using list = std::vector<std::string>;

TEST(JsonTokenizer, Tokens)
{
	const struct {
		std::string text;
		list result;
	} cases[] = {
	    {"", {}},
	    {" \t\r\n\v\f # note", {}},
	    {"/**/", {}},
	    {"/* a /* b */ c */ 1", {"0:1"}},
	    {"/* /*/ */ 2", {"0:2"}},
	    {"// x\n5", {"0:5"}},
	    {"#a\n#b\n7 # c", {"0:7"}},
	    {"{}[],:", {"2:{", "3:}", "4:[", "5:]", "6:,", "7::"}},
	    {"\"a\\\"b\"", {"1:a\\\"b"}},
	    {"'say \"hi\"'", {"1:say \"hi\""}},
	    {"~hello~", {"1~hello"}},
	    {"\"it's ~ok~\"", {"1:it's ~ok~"}},
	    {"'\\\\' x", {"1:\\\\", "11:x"}},
	    {"-.5 3. - 1.25", {"0:-.5", "0:3.", "0:-", "0:1.25"}},
	    {"1e5", {"0:1", "11:e5"}},
	    {"true false null", {"8:true", "9:false", "10:null"}},
	    {"truex NULL True _x1 nul", {"11:truex", "11:NULL", "11:True", "11:_x1", "11:nul"}},
	    {"x-y", {"11:x", "0:-", "11:y"}},
	    {"{a:1,}", {"2:{", "11:a", "7::", "0:1", "6:,", "3:}"}},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(tokens(c.text), c.result) << c.text;
	}
}

TEST(JsonTokenizer, Errors)
{
	const char *eof = "Unexpected end of file while parsing string";
	const char *bad = "Unexpected character found";
	const char *minus = "- found in illegal position in number";
	const struct {
		std::string text;
		std::string message;
		long offset;
	} cases[] = {
	    {"/* open", eof, 0},
	    {"/*", eof, 0},
	    {"1 /*/", eof, 2},
	    {"  /* /* */", eof, 2},
	    {"\"abc", eof, 1},
	    {"'abc\\'", eof, 1},
	    {"x ~", eof, 3},
	    {"\"ends in backslash\\", eof, 1},
	    {"--1", minus, 1},
	    {"1-2", minus, 1},
	    {"1.2.3", "Two decimal points found in number", 3},
	    {"$", bad, 0},
	    {"+1", bad, 0},
	    {"@", bad, 0},
	    {" /", bad, 1},
	    {"/x", bad, 0},
	    {std::string("1 \0", 3), bad, 2},
	    {"\xc3\xa9", bad, 0},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(error_of(c.text), std::make_pair(c.message, c.offset)) << c.text;
	}
}

TEST(JsonTokenizer, FullTokenIncludesQuotes)
{
	const std::string text = "\"ab\" ab";
	const char *cursor = text.data();
	const char *end = text.data() + text.size();
	lex_token t = json::get_token_full(cursor, end);
	EXPECT_EQ(t.first, text.data());
	EXPECT_EQ(t.last, text.data() + 4);
	EXPECT_EQ(cursor, text.data() + 4);
	t = json::get_token_full(cursor, end);
	EXPECT_EQ(std::string(t.first, t.last), "ab");
	EXPECT_EQ(t.kind, lex_token::WORD_TOKEN);
}

TEST(JsonTokenizer, NeverReadsPastEnd)
{
	// The range ends before the text does; what follows must not be seen.
	const std::string text = "abc\"def\"";
	const char *cursor = text.data();
	lex_token t = json::get_token(cursor, text.data() + 2);
	EXPECT_EQ(std::string(t.first, t.last), "ab");
	cursor = text.data() + 3;
	EXPECT_THROW(json::get_token(cursor, text.data() + 6), json::TokenizerError);
}
} // namespace

// Strings are scanned eight bytes at a time: a quote, an escape or a newline
// must be found wherever it falls in a word.
TEST(JsonTokenizer, LongStringsAtEveryOffset)
{
	for(int before = 0; before != 40; ++before) {
		const std::string body = std::string(before, 'a') + "\\\"'~" + std::string(39 - before, 'b');
		const std::string text = "\"" + body + "\" 1";
		EXPECT_EQ(tokens(text), (list{"1:" + body, "0:1"})) << before;
		EXPECT_EQ(error_of("'" + std::string(before, 'x')),
		          std::make_pair(std::string("Unexpected end of file while parsing string"), 1L));
		EXPECT_EQ(error_of("'" + std::string(before, 'x') + "\\"),
		          std::make_pair(std::string("Unexpected end of file while parsing string"), 1L));
	}
}

namespace
{
// The first token of the text, with what the scan saw, or its error.
std::string first_token(const std::string &text)
{
	const char *cursor = text.data();
	try {
		const lex_token t = json::get_token(cursor, text.data() + text.size());
		return std::to_string(t.kind) + ":" + std::string(t.first, t.last) + (t.decimal_point ? " point" : "");
	} catch(const json::TokenizerError &e) {
		return std::string("error: ") + e.message + " at " + std::to_string(e.location - text.data());
	}
}

// With room after them, numbers and the words true, false and null are read
// a word at a time; near the end of the text, byte by byte. Each token and
// error must come out the same both ways, whatever follows it.
TEST(JsonTokenizer, NumbersAndWordsReadAsNearTheEnd)
{
	std::vector<std::string> texts = {"1.2.3", "1-2", "--1", "12-", "1..2", "-.", ".", "0.-1", "+1"};
	const std::string digits = "1234567890";
	for(const char *sign : {"", "-"}) {
		for(std::size_t whole = 0; whole <= 9; ++whole) {
			texts.push_back(sign + digits.substr(0, whole));
			for(std::size_t fraction = 0; fraction <= 9; ++fraction) {
				texts.push_back(sign + digits.substr(0, whole) + "." + digits.substr(10 - fraction));
			}
		}
	}
	for(const char *word :
	    {"true", "false", "null", "tru", "fals", "nul", "True", "nulL", "t", "f", "n", "truex", "null_", "false9"}) {
		texts.push_back(word);
	}
	for(const std::string &text : texts) {
		for(const char follower : std::string(",. -]}\n\"_x5e:/\xb0\xb9")) {
			const std::string near_end = text + follower;
			if(near_end.size() > 16) {
				continue;
			}
			EXPECT_EQ(first_token(near_end + std::string(24, ' ')), first_token(near_end)) << "'" << near_end << "'";
		}
	}
}
} // namespace
