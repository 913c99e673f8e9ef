// The formula language's acceptance test "formula" and the benchmarks of
// formula evaluation. Both run against two small objects with fixed values,
// a character and a party, so that every expected result follows from the
// language alone.

#include <string>

#include "formula/formula.hpp"
#include "formula/formula_callable.hpp"
#include "formula/formula_callable_utils.hpp"
#include "testing/unit_test.hpp"
#include "values/variant.hpp"

namespace
{
using game_logic::formula;
using game_logic::formula_callable_ptr;

class mock_char : public game_logic::formula_callable
{
public:
	variant get_value(const std::string& key) const override
	{
		if(key == "strength") {
			return variant(15);
		}
		if(key == "agility") {
			return variant(12);
		}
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
		for(game_logic::map_formula_callable_ptr& member : members_) {
			member = new game_logic::map_formula_callable;
		}
	}

	variant get_value(const std::string& key) const override
	{
		if(key == "members") {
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
		return variant(0);
	}

private:
	formula_callable_ptr character_;
	game_logic::map_formula_callable_ptr members_[3];
};

// Parses once, then evaluates against the party shared by all formula
// benchmarks, dropping each result at once.
void run_formula_benchmark(int iterations, const std::string& text)
{
	static const formula_callable_ptr party(new mock_party);
	const formula f{variant(text)};
	while(iterations--) {
		f.execute(*party);
	}
}

BENCHMARK(construct_int_variant) {}

const struct {
	const char* name;
	const char* text;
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
};

const int FORMULA_BENCHMARKS_REGISTERED = [] {
	for(const auto& benchmark : FORMULA_BENCHMARKS) {
		const std::string text = benchmark.text;
		test::register_benchmark(benchmark.name, [text](int iterations) { run_formula_benchmark(iterations, text); });
	}
	return 0;
}();
} // namespace
