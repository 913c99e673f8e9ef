/*
 * Checks the text, regular expression, kind test, refcount and deserialize functions, mostly by
 * evaluating a formula and comparing the printed result. Values that formula text cannot express,
 * such as strings with a zero byte, objects or shared strings, are passed in as variables instead.
 * The last two tests go below single formulas: one matches patterns from several threads at once,
 * the other compares two ways of appending str(x) to a value.
 */
#include "functions/string_functions.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "formula/formula_callable_definition.hpp"
#include "formula/formula_test_support.hpp"
#include "testing/unit_test.hpp"
#include "values/formula_callable_utils.hpp"

using formula_test::error_of;
using formula_test::eval;

namespace
{
struct formula_case {
	const char *formula;
	const char *expected;
};

// The expected text is the result written as a formula, so a string result carries its own quotes.
void expect_values(const std::vector<formula_case> &cases)
{
	for(const formula_case &c : cases) {
		EXPECT_EQ(eval(c.formula), c.expected) << c.formula;
	}
}

// The failure's text contains `part`.
void expect_error(const std::string &formula, const std::string &part)
{
	const std::string error = error_of(formula);
	EXPECT_NE(error.find(part), std::string::npos) << formula << " failed with: " << error;
}
} // namespace

TEST(string_functions, str_writes_formula_text)
{
	// A string comes back as it is, but strings inside a list keep their quotes. A result that
	// contains quotes is printed between ~ signs.
	expect_values({{"str('abc')", "'abc'"},
	               {"str(5)", "'5'"},
	               {"str(1.5)", "'1.5'"},
	               {"str(2.0)", "'2.0'"},
	               {"str(null)", "'null'"},
	               {"str(true)", "'true'"},
	               {"str([1,2])", "'[1,2]'"},
	               {"str(['a', [3]])", "~['a',[3]]~"}});
}

TEST(string_functions, str_returns_the_same_string)
{
	game_logic::formula f{variant("str(s)")};
	const variant s("text");
	// The variables last only until the end of this statement, so their share of the string is
	// gone before the count is read.
	const variant result = f.execute(*formula_test::variables({{"s", s}}));
	// One record, shared by the input and the result.
	EXPECT_EQ(s.refcount(), 2);
}

TEST(string_functions, strstr)
{
	// The result is a flag, not a position: '' at offset 0 and 'ell' at offset 1 both give 1.
	expect_values({{"strstr('hello', 'ell')", "1"},
	               {"strstr('hello', 'xyz')", "0"},
	               {"strstr('hello', '')", "1"},
	               {"strstr('', '')", "1"},
	               {"strstr('', 'a')", "0"},
	               {"strstr('hello', 'hello!')", "0"}});
	expect_error("strstr(5, 'a')", "expected string but found int");
	// Both wrong: the pattern is read first.
	expect_error("strstr(5, [1])", "expected string but found list");
}

TEST(string_functions, split)
{
	// Without a delimiter the pieces are split at commas, trimmed, and dropped when empty. With
	// one they are kept exactly, so 'a,,b' has an empty middle piece. The leftmost match is taken
	// first: 'a---b' splits after a and leaves '-b'. An empty delimiter gives single characters.
	expect_values({{"split('a, b,,c ')", "['a','b','c']"},
	               {"split('')", "[]"},
	               {"split(' , ')", "[]"},
	               {"split('\ta\n,\f b\v\r')", "['a','b']"},
	               {"split('a,,b', ',')", "['a','','b']"},
	               {"split('a--b--', '--')", "['a','b','']"},
	               {"split('a---b', '--')", "['a','-b']"},
	               {"split(' a , b', ',')", "[' a ',' b']"},
	               {"split('', ',')", "['']"},
	               {"split('abc', '')", "['a','b','c']"},
	               {"split('', '')", "[]"}});
	expect_error("split(5)", "expected string but found int");
	expect_error("split('a', 5)", "expected string but found int");
}

TEST(string_functions, texts_end_at_a_zero_byte)
{
	// The explicit lengths 5 and 3 carry the zero bytes into the strings. Read up to that byte, t
	// is 'a', which holds neither b nor a comma, and delim is a plain comma.
	game_logic::formula f{variant("[strstr(t, 'b'), split(t, ','), split('a,b', delim)]")};
	const variant v = f.execute(*formula_test::variables(
	    {{"t", variant(std::string("a\0b,c", 5))}, {"delim", variant(std::string(",\0x", 3))}}));
	std::string text;
	v.serialize_to_string(text);
	EXPECT_EQ(text, "[0,['a'],['a','b']]");
}

TEST(string_functions, regex_match)
{
	// The pattern must cover the whole text, so 'b' does not match 'abc'. Without capturing groups
	// the result is the text itself; with them it is the list of groups, where one that took no
	// part is ''.
	expect_values({{"regex_match('abc', 'a.c')", "'abc'"},
	               {"regex_match('abc', 'b')", "null"},
	               {"regex_match('abc', 'a(b)c')", "['b']"},
	               {"regex_match('key=val', '([a-z]+)=([a-z]+)')", "['key','val']"},
	               {"regex_match('ac', 'a(b)?c')", "['']"},
	               {"regex_match('', '')", "''"},
	               {"regex_match('abc', '(?:a)bc')", "'abc'"},
	               {"regex_match('x1', '\\w\\d')", "'x1'"}});
	expect_error("regex_match(5, 'a')", "expected string but found int");
	expect_error("regex_match('a', null)", "expected string but found null");
}

TEST(string_functions, regex_replace)
{
	// The replacement understands $1, $& for the whole match and $$ for a dollar sign. On the
	// empty text x* matches once, which gives a single '-'.
	expect_values({{"regex_replace('a1b22', '[0-9]+', '#')", "'a#b#'"},
	               {"regex_replace('ab', '(a)(b)', '$2$1')", "'ba'"},
	               {"regex_replace('abc', 'x', 'y')", "'abc'"},
	               {"regex_replace('abc', 'b', '[$&]')", "'a[b]c'"},
	               {"regex_replace('abc', 'b', '$$')", "'a$c'"},
	               {"regex_replace('', 'x*', '-')", "'-'"}});
	expect_error("regex_replace('a', 'a', 5)", "expected string but found int");
}

TEST(string_functions, bad_patterns_are_formula_errors)
{
	// Constant calls fail while the formula is parsed, others when they run;
	// both are errors the caller recovers from, never an exit.
	expect_error("regex_match('abc', '(')", "regex_match: regular expression '(' is not valid");
	expect_error("regex_replace('abc', '[a', 'x')", "regex_replace: regular expression '[a' is not valid");
	// The pattern comes from a variable, so it cannot be compiled during parsing and the failure
	// happens when the formula runs.
	const auto s = formula_test::variables({{"p", variant("a{2,1}")}});
	EXPECT_NE(error_of("regex_match('aa', p)", s.get()).find("is not valid"), std::string::npos);
	// Catastrophic backtracking hits the library's complexity limit.
	const std::string text(40, 'a');
	// The text has no c, so no match exists, but the nested stars can divide the forty a's in a
	// huge number of ways before that is settled.
	expect_error("regex_match('" + text + "b', '(a*)*(a*)*(a*)*c')", "could not be matched");
	// A failed compilation is not cached as if it had worked.
	expect_error("regex_match('abc', '(')", "is not valid");
}

TEST(string_functions, regex_helpers)
{
	std::vector<std::string> groups;
	EXPECT_TRUE(game_logic::regex_full_match("t", "(a)(x)?(c)", "ac", &groups));
	// The whole match is left out, and the unused second group keeps its place as "", so positions
	// still agree with the pattern.
	EXPECT_EQ(groups, (std::vector<std::string>{"a", "", "c"}));
	EXPECT_FALSE(game_logic::regex_full_match("t", "a", "ab"));
	EXPECT_EQ(game_logic::regex_replace_all("t", "a|b", "abc", "<$&>"), "<a><b>c");
}

TEST(string_functions, kind_tests)
{
	// Kinds are exact: 1.0 is no int although it is whole, true is no int, and null is no
	// callable.
	expect_values({{"is_int(1)", "1"},
	               {"is_int(1.0)", "0"},
	               {"is_decimal(1.0)", "1"},
	               {"is_decimal(1)", "0"},
	               {"is_int(true)", "0"},
	               {"is_null(null)", "1"},
	               {"is_null(0)", "0"},
	               {"is_list([])", "1"},
	               {"is_list({})", "0"},
	               {"is_map({})", "1"},
	               {"is_string('')", "1"},
	               {"is_string(1)", "0"},
	               {"is_callable(null)", "0"},
	               {"is_function(def(x) x)", "1"},
	               {"is_function('f')", "0"}});
	// The object has to come from a variable; the list lets one run answer all four questions.
	game_logic::formula f{variant("[is_callable(o), is_map(o), is_string(o), is_null(o)]")};
	const variant v = f.execute(*formula_test::variables({{"o", variant(formula_test::variables({}).get())}}));
	std::string text;
	v.serialize_to_string(text);
	EXPECT_EQ(text, "[1,0,0,0]");
}

TEST(string_functions, refcount)
{
	// Values without a counted record give -1 instead of a count.
	expect_values({{"refcount(5)", "-1"}, {"refcount(null)", "-1"}, {"refcount(1.5)", "-1"}});
	game_logic::formula f{variant("refcount(l)")};
	const variant text("x");
	// Kept in a named variable, because the callable's own share of the string is part of the
	// count below.
	const auto vars = formula_test::variables({{"l", text}});
	// Ours, the callable's and the one the call evaluated.
	EXPECT_EQ(f.execute(*vars).as_int(), 3);
}

TEST(string_functions, deserialize)
{
	// No object was registered under the address: a value still loading.
	game_logic::formula f{variant("[deserialize(a), deserialize('zz'), deserialize('0x1g')]")};
	const variant v = f.execute(*formula_test::variables({{"a", variant("0x7f00deadbeef")}}));
	// Fatal, because the checks below index the list.
	GTEST_ASSERT_EQ(v.num_elements(), 3);
	EXPECT_TRUE(v[0].is_callable_loading());
	// Pointer-wide: an address written for a 64-bit object reads back whole.
	EXPECT_EQ(v[0].loading_address(), 0x7f00deadbeefu);
	// Reading stops at the first character that is no hex digit: 'zz' yields 0 and '0x1g' yields
	// 1.
	EXPECT_EQ(v[1].loading_address(), 0u);
	EXPECT_EQ(v[2].loading_address(), 1u);
	expect_error("deserialize(5)", "expected string but found int");
}

TEST(string_functions, deserialize_is_not_folded)
{
	game_logic::formula f{variant("deserialize('0x20')")};
	variant folded;
	// The argument is constant, but the result depends on which objects are registered at the time
	// of the call, so it must not be fixed while parsing.
	EXPECT_FALSE(f.evaluates_to_constant(folded));
}

TEST(string_functions, where_scope_self_test)
{
	// Runs a self-test kept in the program's own test registry, asking for it by name.
	const std::vector<std::string> names{"where_scope_function"};
	EXPECT_TRUE(test::run_tests(&names));
}

// Formulas run on loading threads too: patterns compiled and looked up from
// several threads at once share the cache safely (scripts/tsan.sh).
TEST(RegexCache, ThreadsCompileAndMatchAtOnce)
{
	// Atomic because all four threads add to it.
	std::atomic<int> matches{0};
	std::vector<std::thread> threads;
	for(int t = 0; t != 4; ++t) {
		threads.emplace_back([t, &matches] {
			// Thread 0 goes through the numbers 0 to 299 once. Thread 3 steps by 4 and wraps at
			// 400, so it meets the same 100 patterns three times.
			for(int i = 0; i != 300; ++i) {
				// Some patterns are shared, some new, and the cache overflows.
				const std::string pattern = "a(" + std::to_string((i * (t + 1)) % 400) + ")b";
				std::vector<std::string> groups;
				if(game_logic::regex_full_match("regex_match", pattern, "a" + std::to_string((i * (t + 1)) % 400) + "b",
				                                &groups)) {
					++matches;
				}
			}
		});
	}
	// Every thread must be joined before matches is read, and a std::thread destroyed while still
	// joinable ends the program.
	for(std::thread &thread : threads) {
		thread.join();
	}
	EXPECT_EQ(matches, 4 * 300);
}

// acc += str(x) in place (a fold's «a + str(b)») against the general step,
// acc += the value str(x) makes: the same value, failure and count for
// every kind of acc and x, acc unshared and shared.
TEST(string_functions, str_added_in_place_matches_the_general_step)
{
	// The definition gives x the first slot, so the value added to the slots further down is the
	// one the formula reads as x.
	const std::vector<std::string> names = {"x"};
	const auto def = game_logic::create_callable_definition(names.data(), names.data() + names.size());
	game_logic::formula f{variant("str(x)"), nullptr, def.get()};
	// Belongs to f, so f must outlive all the loops.
	const game_logic::formula_expression &node = *f.expr();
	const char *const accs[] = {"'ab'", "'abcdef'", "''", "[1]", "{'k': 1}"};
	const char *const xs[] = {"5", "-2.5", "'cd'", "null", "true", "[1, 'q']", "{'k': 2}"};
	for(const char *acc_text : accs) {
		for(const char *x_text : xs) {
			for(bool shared : {false, true}) {
				game_logic::slot_formula_callable_ptr slots(new game_logic::slot_formula_callable);
				slots->add(game_logic::formula(variant(x_text)).execute());
				std::string outcomes[2];
				// Index 0 holds the general step's outcome and 1 the in-place one. acc is
				// evaluated afresh for each, so the first run cannot affect the second.
				for(int in_place = 0; in_place != 2; ++in_place) {
					variant acc = game_logic::formula(variant(acc_text)).execute();
					// Made apart, so that each holds the only share.
					acc = acc.is_string() ? variant(acc.as_string()) : acc;
					// A second holder of the same value: appending in place must not change what
					// it sees.
					const variant other_holder = shared ? acc : variant();
					// The node's count keeps growing over all combinations, so only the difference
					// belongs to this run.
					const int count = node.evaluation_count();
					const std::string failure = test_support::failure_of([&] {
						if(in_place) {
							node.evaluate_added_to(*slots, acc);
						} else {
							acc += node.evaluate(*slots);
						}
					});
					// The outcome includes the other holder's text, so a write through a shared
					// value shows up as a mismatch. The failure text covers accumulators that
					// cannot take a string.
					outcomes[in_place] = acc.to_debug_string() + " " + failure + " " +
					                     std::to_string(node.evaluation_count() - count) + " " +
					                     other_holder.to_debug_string();
				}
				EXPECT_EQ(outcomes[1], outcomes[0])
				    << acc_text << " + str(" << x_text << ")" << (shared ? " shared" : "");
			}
		}
	}
}
