// Times the formula language: parsing and evaluating a 1,000-element list
// comprehension, a recursive sort, and the heap allocations of evaluating
// small formulas that run every frame.
//   formula_bench [iterations=200]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/service_wiring.hpp"
#include "formula/formula.hpp"
#include "formula/function_symbol_table.hpp"
#include "values/formula_callable_utils.hpp"

namespace
{
// Runs from the start of the process, so only the difference between two readings means anything.
size_t allocations = 0;
} // namespace

// Counts every allocation of the process.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(size_t n)
{
	++allocations;
	// malloc(0) may return null, which would look like a failure here, so an empty request asks
	// for one byte. The standard new[] ends up in this operator too and is counted with it.
	if(void *p = std::malloc(n ? n : 1)) {
		return p;
	}
	throw std::bad_alloc();
}
// Memory from the operator above comes from malloc, so both forms of delete must hand it to free.
void operator delete(void *p) noexcept
{
	std::free(p);
}
void operator delete(void *p, size_t) noexcept
{
	std::free(p);
}

namespace
{
using clock_type = std::chrono::steady_clock;

double micros_since(clock_type::time_point start)
{
	return std::chrono::duration<double, std::micro>(clock_type::now() - start).count();
}

variant int_list(int n, bool shuffled)
{
	std::vector<variant> items;
	for(int i = 0; i < n; ++i) {
		items.emplace_back(i);
	}
	if(shuffled) {
		// The fixed seed makes every run of the program shuffle alike. Walking down from the end,
		// each item swaps with one at or before its own place, so the list still holds 0 to n - 1
		// once each.
		std::srand(1);
		for(int i = n - 1; i > 0; --i) {
			std::swap(items[i], items[std::rand() % (i + 1)]);
		}
	}
	return variant(&items);
}

void time_formula(const char *label, const std::string &text, game_logic::function_symbol_table *symbols,
                  const game_logic::formula_callable &variables, int iterations)
{
	auto start = clock_type::now();
	for(int i = 0; i < iterations; ++i) {
		// The formula is also destroyed inside the loop, so the parse figure includes releasing
		// it.
		game_logic::formula f{variant(text), symbols};
	}
	const double parse = micros_since(start) / iterations;
	game_logic::formula f{variant(text), symbols};
	start = clock_type::now();
	size_t elements = 0;
	for(int i = 0; i < iterations; ++i) {
		// Needs a formula that yields a list. The sum is divided by the iterations for printing:
		// 200 runs of 1,000 elements show as 1,000.
		elements += f.execute(variables).num_elements();
	}
	const double run = micros_since(start) / iterations;
	std::printf("%-34s parse %8.1f us   evaluate %9.1f us   (%zu elements)\n", label, parse, run,
	            elements / iterations);
}

void count_allocations(const char *text, const game_logic::formula_callable &variables,
                       game_logic::function_symbol_table *symbols)
{
	game_logic::formula f{variant(text), symbols};
	// Ten evaluations go first, so that whatever is allocated only on early runs stays out of the
	// count.
	for(int i = 0; i < 10; ++i) {
		f.execute(variables);
	}
	const size_t before = allocations;
	const int runs = 100000;
	const auto start = clock_type::now();
	for(int i = 0; i < runs; ++i) {
		f.execute(variables);
	}
	// Microseconds times 1,000 are nanoseconds: 20,000 us over 100,000 runs is 200 ns each.
	const double ns = micros_since(start) * 1000 / runs;
	std::printf("%-34s %6.2f allocations and %7.1f ns per evaluation\n", text, double(allocations - before) / runs, ns);
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int iterations = argc > 1 ? std::atoi(argv[1]) : 200;
	game_logic::map_formula_callable_ptr vars(new game_logic::map_formula_callable);
	vars->add("input", int_list(1000, false));
	vars->add("shuffled", int_list(1000, true));
	vars->add("x", variant(5));
	vars->add("l", int_list(10, false));
	game_logic::function_symbol_table symbols;
	// Parsed only for its definitions, which stay in symbols; it must come before the formulas
	// that call qsort and inc. The items equal to the pivot items[0] go into neither recursive
	// call, so each call gets a shorter list and the recursion ends.
	game_logic::formula{variant("def qsort(items) base items.size <= 1: items recursive: "
	                            "qsort([i | i <- items, i < items[0]]) + [i | i <- items, i = items[0]] + "
	                            "qsort([i | i <- items, i > items[0]]); "
	                            "def inc(n) n + 1"),
	                    &symbols};

	time_formula("comprehension over 1,000 ints", "[x*x + 5 | x <- input]", &symbols, *vars, iterations);
	// The shuffled list matters: with the first item as pivot, ordered input would leave one side
	// empty at every level and recurse about 1,000 deep.
	time_formula("recursive sort of 1,000 ints", "qsort(shuffled)", &symbols, *vars, iterations);
	std::printf("\n");
	// With x = 5 the second formula tests 13 > 10 and then 5 != 4, so both sides of its "and"
	// count towards the result.
	for(const char *text : {"x + 1", "x * 2 + 3 > 10 and x != 4", "y * y where y = x + 1", "l.size", "l[3]", "inc(x)",
	                        "'n=${x}'", "[v | v <- l]"}) {
		count_allocations(text, *vars, &symbols);
	}
	return 0;
}
