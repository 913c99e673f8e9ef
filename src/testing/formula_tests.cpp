// The formula language's acceptance test "formula" and the benchmarks of
// formula evaluation. Both run against two small objects with fixed values,
// a character and a party, so that every expected result follows from the
// language alone.

#include <string>
#include <vector>

#include "core/test_registry.hpp"
#include "formula/formula.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"

namespace
{
using game_logic::formula;
using game_logic::formula_callable_ptr;

// Fixed numbers make the table traceable: "strength/2 + agility" is 15/2 + 12 = 7 + 12 = 19, as
// integer division drops the remainder.
class mock_char : public game_logic::formula_callable
{
public:
	variant get_value(const std::string &key) const override
	{
		if(key == "strength") {
			return variant(15);
		}
		if(key == "agility") {
			return variant(12);
		}
		// Any other name gives 10, not null, so a misspelt name in a formula shows up only as a
		// wrong number.
		return variant(10);
	}
};

// The party's members are shared like any other callable, so the values it
// hands out keep them alive on their own.
class mock_party : public game_logic::formula_callable
{
public:
	mock_party() : character_(new mock_char)
	{
		for(game_logic::map_formula_callable_ptr &member : members_) {
			member = new game_logic::map_formula_callable;
		}
	}

	// Being const protects the pointers in members_, not the maps behind them, so a lookup of
	// "members" may set the strengths; it sets the same ones each time.
	variant get_value(const std::string &key) const override
	{
		if(key == "members") {
			// The largest value is in the middle, so choose(members,value.strength) must compare:
			// the first or last member would give 12 or 14, not 16.
			static const int STRENGTHS[3] = {12, 16, 14};
			std::vector<variant> members;
			for(int i = 0; i != 3; ++i) {
				members_[i]->add("strength", variant(STRENGTHS[i]));
				members.emplace_back(members_[i].get());
			}
			return variant(&members);
		}
		if(key == "char") {
			return variant(character_.get());
		}
		// Were "ability=3" in a `where` not bound, the name would read 0 here and "char.strength *
		// ability" would give 0, not 15 * 3 = 45.
		return variant(0);
	}

private:
	formula_callable_ptr character_;
	game_logic::map_formula_callable_ptr members_[3];
};

variant run(const char *text, const game_logic::formula_callable *callable)
{
	// The braces matter: with parentheses this would declare a function with a variant parameter
	// called text.
	const formula f{variant(text)};
	return callable ? f.execute(*callable) : f.execute();
}

enum conversion { INTEGER, TRUTH, STRING };

UNIT_TEST(formula)
{
	// These own the two objects; the table keeps only raw pointers from get(), so both must
	// outlive the loop over it.
	const formula_callable_ptr c(new mock_char), p(new mock_party);
	const struct {
		const char *text;
		const game_logic::formula_callable *callable;
		conversion as;
		const char *expected;
	} cases[] = {
	    {"strength", c.get(), INTEGER, "15"},
	    {"17", c.get(), INTEGER, "17"},
	    {"strength/2 + agility", c.get(), INTEGER, "19"},
	    {"(strength+agility)/2", c.get(), INTEGER, "13"},
	    {"strength > 12", c.get(), INTEGER, "1"},
	    {"strength > 18", c.get(), INTEGER, "0"},
	    {"if(strength > 12, 7, 2)", c.get(), INTEGER, "7"},
	    {"if(strength > 18, 7, 2)", c.get(), INTEGER, "2"},
	    {"2 and 1", c.get(), INTEGER, "1"},
	    {"2 and 0", c.get(), INTEGER, "0"},
	    {"2 or 0", c.get(), INTEGER, "2"},
	    {"-5", c.get(), INTEGER, "-5"},
	    {"not 5", c.get(), INTEGER, "0"},
	    {"not 0", c.get(), INTEGER, "1"},
	    {"abs(5)", c.get(), INTEGER, "5"},
	    {"abs(-5)", c.get(), INTEGER, "5"},
	    {"sign(5)", c.get(), INTEGER, "1"},
	    {"sign(0)", c.get(), INTEGER, "0"},
	    {"sign(-5)", c.get(), INTEGER, "-1"},
	    {"min(3,5)", c.get(), INTEGER, "3"},
	    {"min(5,2)", c.get(), INTEGER, "2"},
	    {"max(3,5)", c.get(), INTEGER, "5"},
	    {"max(5,2)", c.get(), INTEGER, "5"},
	    {"char.strength", p.get(), INTEGER, "15"},
	    {"choose(members,value.strength).strength", p.get(), INTEGER, "16"},
	    {"4^2", nullptr, INTEGER, "16"},
	    {"2+3^3", nullptr, INTEGER, "29"},
	    {"2*3^3+2", nullptr, INTEGER, "56"},
	    {"9^3", nullptr, INTEGER, "729"},
	    {"x*5 where x=1", nullptr, INTEGER, "5"},
	    {"x*(a*b where a=2,b=1) where x=5", nullptr, INTEGER, "10"},
	    {"char.strength * ability where ability=3", p.get(), INTEGER, "45"},
	    {"'abcd' = 'abcd'", p.get(), TRUTH, "1"},
	    {"'abcd' = 'acd'", p.get(), TRUTH, "0"},
	    {"~strength, agility: ${strength}, ${agility}~", c.get(), STRING, "strength, agility: 15, 12"},
	};
	for(const auto &test_case : cases) {
		const variant result = run(test_case.text, test_case.callable);
		// INTEGER keeps the number itself, so "2 or 0" must give the operand 2; TRUTH reduces the
		// result to 0 or 1.
		const std::string value = test_case.as == INTEGER ? std::to_string(result.as_int())
		                          : test_case.as == TRUTH ? std::to_string(result.as_bool() ? 1 : 0)
		                                                  : result.as_string();
		// The formula text on both sides makes a failed check name its case, as in "4^2 -> 16".
		CHECK_EQ(test_case.text + (" -> " + value), test_case.text + (" -> " + std::string(test_case.expected)));
	}

	// A roll has no single right answer, so only the bounds of three dice are checked, many times
	// over.
	for(int roll = 0; roll != 128; ++roll) {
		const int dice = run("3d6", nullptr).as_int();
		CHECK_GE(dice, 3);
		CHECK_LE(dice, 18);
	}

	const variant list = run("[1,2,3]", nullptr);
	CHECK_EQ(list.num_elements(), 3);
	CHECK_EQ(list[0].as_int(), 1);
	CHECK_EQ(list[1].as_int(), 2);
	CHECK_EQ(list[2].as_int(), 3);
}

// Parses once, then evaluates against the party shared by all formula
// benchmarks, dropping each result at once.
void run_formula_benchmark(int iterations, const std::string &text)
{
	static const formula_callable_ptr party(new mock_party);
	const formula f{variant(text)};
	while(iterations--) {
		f.execute(*party);
	}
}

BENCHMARK(construct_int_variant) {}

// Names must not contain a colon: run_benchmarks would split them there and look for the first
// part among the command-line benchmarks.
const struct {
	const char *name;
	const char *text;
} FORMULA_BENCHMARKS[] = {
    {"formula integer", "0"},
    {"formula where", "x where x = 5"},
    {"formula add", "5 + 4"},
    {"formula arithmetic", "(5 + 4)*17 + 12*9 - 5/2"},
    {"formula read_input", "char"},
    {"formula read_input_sub", "char.strength"},
    {"formula array", "[4, 5, 8, 12, 17, 0, 19]"},
    {"formula array_str", "['stand', 'walk', 'run', 'jump']"},
    {"formula string", "'blah'"},
    {"formula null_function", "null()"},
    {"formula if_function", "if(4 > 5, 7, 8)"},
};

// The constant exists for its initializer, which registers the whole table during static
// initialization; its value is not used.
const int FORMULA_BENCHMARKS_REGISTERED = [] {
	for(const auto &benchmark : FORMULA_BENCHMARKS) {
		const std::string text = benchmark.text;
		// The text is captured by value because the registered function runs long after this
		// loop's local string is gone.
		test::register_benchmark(benchmark.name, [text](int iterations) { run_formula_benchmark(iterations, text); });
	}
	return 0;
}();
} // namespace
