/*
 * Checks the text helpers mostly by table: a row holds an input and its exact result, and one loop
 * runs the call over the rows and names the input when one fails. The splitting functions come
 * first, then stripping, joining and prefixes, character classes, and last the escaping of text
 * for a terminal. Similar functions treat empty or malformed pieces differently, and the expected
 * values fix those differences.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/string_utils.hpp"

namespace
{
using strings = std::vector<std::string>;

TEST(StringUtils, SplitByCharacter)
{
	// With flags 0 each delimiter ends a piece, so "a," gives two pieces and empty text gives one
	// empty piece. A piece left blank by stripping counts as empty for REMOVE_EMPTY, as after the
	// last comma of " a , b ,".
	const struct {
		const char *text;
		char delim;
		int flags;
		strings pieces;
	} cases[] = {
	    {"a,,b", ',', 0, {"a", "", "b"}},
	    {"a,,b", ',', REMOVE_EMPTY, {"a", "b"}},
	    {" a , b ,", ',', REMOVE_EMPTY | STRIP_SPACES, {"a", "b"}},
	    {"", ',', 0, {""}},
	    {"", ',', REMOVE_EMPTY, {}},
	    {"a  b", ' ', STRIP_SPACES, {"a", "b"}},
	    {"a,", ',', 0, {"a", ""}},
	    {"a,\tb", ',', STRIP_SPACES, {"a", "b"}},
	    {"x", ',', 0, {"x"}},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(split(c.text, c.delim, c.flags), c.pieces) << '"' << c.text << "\" flags " << c.flags;
	}
}

TEST(StringUtils, SplitAppendsToGivenList)
{
	strings out{"keep"};
	split("p,q", out);
	EXPECT_EQ(out, (strings{"keep", "p", "q"}));
}

TEST(StringUtils, SplitByString)
{
	// An empty delimiter cuts the text into characters, so empty text then gives no pieces, while
	// a real delimiter gives one empty piece. Matches are taken from the left without overlap:
	// "a---b" by "--" leaves "-b".
	const struct {
		const char *text;
		const char *delim;
		strings pieces;
	} cases[] = {
	    {"abc", "", {"a", "b", "c"}}, {"", "", {}},    {"a-", "-", {"a", ""}},           {"a--b", "--", {"a", "b"}},
	    {"a---b", "--", {"a", "-b"}}, {"", "-", {""}}, {" x , y ", ",", {" x ", " y "}}, {"--", "-", {"", "", ""}},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(split(std::string(c.text), std::string(c.delim)), c.pieces) << c.text << " by " << c.delim;
	}
}

TEST(StringUtils, SplitIntoInts)
{
	const struct {
		const char *text;
		int capacity;
		int count;
		std::vector<int> stored;
		// Offset at which reading ended: "1,,2" stops at 2, just past the first comma, where no
		// number follows. Numbers too large for an int are clamped and reading goes on.
		int stop;
	} cases[] = {
	    {"4,18,7,245", 6, 4, {4, 18, 7, 245}, 10},
	    {"1,2,", 4, 2, {1, 2}, 4},
	    {"1,,2", 4, 1, {1}, 2},
	    {" -3, +4", 4, 2, {-3, 4}, 7},
	    {"x", 4, 0, {}, 0},
	    {"5;6", 4, 1, {5}, 1},
	    {"99999999999,-99999999999", 2, 2, {INT_MAX, INT_MIN}, 24},
	};
	for(const auto &c : cases) {
		int values[8] = {};
		// Goes in as the room in the array and comes out as the number of values stored; the
		// capacities in the table must stay within the eight slots above.
		int count = c.capacity;
		const char *stop = split_into_ints(c.text, values, &count);
		EXPECT_EQ(count, c.count) << c.text;
		EXPECT_EQ(stop - c.text, c.stop) << c.text;
		EXPECT_EQ(std::vector<int>(values, values + c.stored.size()), c.stored) << c.text;
	}
}

TEST(StringUtils, SplitIntoIntVector)
{
	// Five pieces give four values, with a single 0 for the empty piece and "x" together; unlike
	// split_into_ints, a bad piece does not end the reading.
	EXPECT_EQ(split_into_int_vector("1, 2,,x, 3"), (std::vector<int>{1, 2, 0, 3}));
	EXPECT_EQ(split_into_int_vector("7abc, -8"), (std::vector<int>{7, -8}));
	EXPECT_EQ(split_into_int_vector(""), std::vector<int>{});
}

TEST(StringUtils, StripJoinAndPrefixes)
{
	std::string blanks = " \t\n\r ";
	EXPECT_EQ(strip(blanks), "");
	std::string padded = "\n a b\t";
	EXPECT_EQ(strip(padded), "a b");

	EXPECT_EQ(join({"one"}, ','), "one");
	EXPECT_EQ(join({}, ','), "");
	EXPECT_EQ(join({"a", "", "b"}, ':'), "a::b");
	const int ints[] = {1, -2, 3};
	EXPECT_EQ(join_ints(ints, 3), "1,-2,3");
	EXPECT_EQ(join_ints(ints, 0), "");

	EXPECT_TRUE(string_starts_with("abc", "ab"));
	EXPECT_TRUE(string_starts_with("abc", ""));
	EXPECT_FALSE(string_starts_with("ab", "abc"));
	EXPECT_FALSE(string_starts_with("xbc", "ab"));
	// The prefix is not compared, only its length counts: "xyz" takes three characters off
	// "abcdef". A prefix longer than the text leaves nothing.
	EXPECT_EQ(string_remove_prefix("abcdef", "xyz"), "def");
	EXPECT_EQ(string_remove_prefix("ab", "abc"), "");
}

TEST(StringUtils, CharacterClassesFollowTheCLocale)
{
	for(int b = 128; b < 256; ++b) {
		// Where char is signed these bytes turn negative, a range for which the standard ctype
		// functions are mostly undefined, so the helpers must handle it themselves.
		const char c = static_cast<char>(b);
		EXPECT_FALSE(c_isalpha(c) || c_isalnum(c) || c_isspace(c) || c_isprint(c) || c_isdigit(c) || c_isascii(c)) << b;
	}
	EXPECT_TRUE(c_isascii(127));
	EXPECT_TRUE(c_isblank('\t') && !c_isblank('\n'));
	EXPECT_TRUE(c_isnewline('\r') && c_isnewline('\n') && !c_isnewline(' '));
	EXPECT_TRUE(is_whitespace('\v') && is_whitespace('\f') && !is_whitespace('x'));
	EXPECT_TRUE(c_isxdigit('F') && !c_isxdigit('g'));
	EXPECT_TRUE(c_ispunct('@') && !c_ispunct('a'));
	EXPECT_TRUE(c_isgraph('a') && !c_isgraph(' ') && c_isprint(' '));
	EXPECT_TRUE(c_iscntrl('\x1f') && c_isupper('Q') && c_islower('q'));
}
} // namespace

// What a server sends may reach a terminal only as printable text.
TEST(StringUtils, PrintableText)
{
	const struct {
		// Not a C string, because one row contains a null byte and passes its length, 8, to keep
		// what follows.
		std::string text;
		// Lets newline and tab through unescaped; a carriage return is escaped either way.
		bool keep_lines;
		std::string printed;
	} cases[] = {
	    {"plain text", false, "plain text"},
	    {std::string("nul\0byte", 8), false, "nul\\x00byte"},
	    {"\x1b[2Jcleared\x7f", false, "\\x1B[2Jcleared\\x7F"},
	    {"two\nlines\tand\r", false, "two\\x0Alines\\x09and\\x0D"},
	    {"two\nlines\tand\r", true, "two\nlines\tand\\x0D"},
	    {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", false, "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
	    {"\xff\xfe", false, "\\xFF\\xFE"},
	    // Overlong, surrogate and cut-short sequences are not UTF-8.
	    {"\xc0\xaf \xed\xa0\x80 \xe2\x82", false, "\\xC0\\xAF \\xED\\xA0\\x80 \\xE2\\x82"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(printable_text(c.text, c.keep_lines), c.printed) << c.text;
	}
}
