// Times eight workloads written in the formula language against the same
// workloads in Lua 5.4 (and LuaJIT, as an upper bound), in one run, and
// prints the ratio for each: formula time / Lua time, so 2.0 means the
// formula language takes twice as long.
//   formula_vs_lua [seconds per workload and round = 0.5] [workload]
// With a workload name only that formula runs, and no Lua: for profiling.
//
// Both sides time only the work, in CPU time: formulas are compiled and
// inputs built before the clock starts, and the Lua script
// (formula_vs_lua.lua) builds its tables first. Neither side frees its
// result inside the timed section: the formula's result is released after
// the clock stops, and Lua's collector is stopped while the clock runs and
// collects between runs. The sides take turns, one
// workload at a time, for three rounds, so that a change in the machine's
// load touches both alike. Within a round each side runs the workload at
// least three times (unless one run outlasts the budget) and until its
// budget is spent; the best run of all rounds counts. Both print a checksum
// of the result, so that the two sides are seen to do the same work.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/service_wiring.hpp"
#include "formula/formula.hpp"
#include "formula/function_symbol_table.hpp"
#include "values/formula_callable_utils.hpp"

namespace
{
const int N = 100000;

struct workload {
	const char *name;
	const char *description;
	const char *formula;
	// Turns the result into the number the Lua side prints.
	long long (*checksum)(const variant &result);
};

long long as_number(const variant &v)
{
	return v.as_int();
}
long long ends_of_sorted(const variant &v)
{
	return (long long)v[0].as_int() * N + v[v.num_elements() - 1].as_int();
}
long long string_length(const variant &v)
{
	return (long long)v.as_string().size();
}
long long total_length(const variant &v)
{
	long long length = 0;
	for(int i = 0; i != v.num_elements(); ++i) {
		length += v[i].as_string().size();
	}
	return length;
}

const workload WORKLOADS[] = {
    {"fib", "recursive fib(25)", "fib(n)", as_number},
    {"map_filter", "map and filter over 100,000 ints", "size(filter(map(ints, value * 3), value % 2 = 0))", as_number},
    {"sort", "sort 100,000 ints with a comparison", "sort(shuffled, a > b)", ends_of_sorted},
    // Not the a > b form the sort matches natively: every comparison runs
    // the formula.
    {"sort_general", "sort 100,000 ints, comparator -a < -b", "sort(shuffled, -a < -b)", ends_of_sorted},
    {"map_build_read", "build a 10,000-entry map, read it back",
     "sum(map(range(entries), m[value])) where m = fold([{}] + range(entries), a + {(b): b * 2})", as_number},
    {"interpolation", "interpolate 100,000 strings", "map(ints, 'item ${value}: ${value * 2}')", total_length},
    {"string_build", "build a string of 100,000 pieces in a fold", "fold(ints, a + str(b))", string_length},
    {"sum_strings", "sum of 100,000 strings", "sum(strings, '')", string_length},
};

// The same generator and shuffle as the Lua side.
std::vector<variant> ints(bool shuffled)
{
	std::vector<variant> items;
	for(int i = 0; i != N; ++i) {
		items.emplace_back(i);
	}
	if(shuffled) {
		long long seed = 1;
		for(int i = N; i >= 2; --i) {
			seed = (seed * 1103515245 + 12345) % 2147483648LL;
			std::swap(items[i - 1], items[seed % i]);
		}
	}
	return items;
}

double cpu_seconds()
{
	return double(std::clock()) / CLOCKS_PER_SEC;
}

struct timing {
	double seconds = 0;
	long long checksum = 0;
};

const int ROUNDS = 3;

// A side's best run so far of every workload.
typedef std::map<std::string, timing> timings;

void keep_best(timings &best, const std::string &name, const timing &t)
{
	const auto i = best.find(name);
	if(i == best.end() || t.seconds < i->second.seconds) {
		best[name] = t;
	}
}

timing time_formula(const workload &w, game_logic::function_symbol_table &symbols,
                    const game_logic::formula_callable &variables, double budget)
{
	const game_logic::formula f{variant(w.formula), &symbols};
	timing best;
	best.seconds = 1e30;
	double spent = 0;
	for(int runs = 0; (runs < 3 && spent < 3 * budget) || spent < budget; ++runs) {
		const double start = cpu_seconds();
		const variant result = f.execute(variables);
		const double t = cpu_seconds() - start;
		spent += t;
		best.checksum = w.checksum(result);
		best.seconds = std::min(best.seconds, t);
	}
	return best;
}

// Runs one workload on the Lua side and keeps its "name seconds checksum"
// line; false when the interpreter is missing or fails.
bool run_lua(const char *interpreter, const char *name, double budget, timings &best)
{
	int pipe_fds[2];
	if(pipe(pipe_fds) != 0) {
		return false;
	}
	const std::string script = TARNWICK_BENCH_DIR "/formula_vs_lua.lua";
	const std::string seconds = std::to_string(budget);
	const pid_t child = fork();
	if(child == 0) {
		dup2(pipe_fds[1], STDOUT_FILENO);
		close(pipe_fds[0]);
		close(pipe_fds[1]);
		execlp(interpreter, interpreter, script.c_str(), seconds.c_str(), name, static_cast<char *>(nullptr));
		_exit(127);
	}
	close(pipe_fds[1]);
	std::string text;
	char buf[4096];
	for(ssize_t n; (n = read(pipe_fds[0], buf, sizeof(buf))) > 0;) {
		text.append(buf, n);
	}
	close(pipe_fds[0]);
	int status = 0;
	if(child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
		std::fprintf(stderr, "%s did not run; its column is left empty\n", interpreter);
		return false;
	}
	std::istringstream line(text);
	std::string read_name;
	timing t;
	if(!(line >> read_name >> t.seconds >> t.checksum) || read_name != name) {
		return false;
	}
	keep_best(best, name, t);
	return true;
}

void print_peer(const timings &peer, const workload &w, const timing &formula)
{
	const auto i = peer.find(w.name);
	if(i == peer.end()) {
		std::printf(" %10s %7s", "-", "-");
		return;
	}
	std::printf(" %10.3f %7.2f", i->second.seconds * 1000, formula.seconds / i->second.seconds);
	if(i->second.checksum != formula.checksum) {
		std::printf(" (checksum %lld differs)", i->second.checksum);
	}
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const double budget = argc > 1 ? std::atof(argv[1]) : 0.5;
	const std::string only = argc > 2 ? argv[2] : "";

	game_logic::map_formula_callable_ptr variables(new game_logic::map_formula_callable);
	std::vector<variant> in_order = ints(false), shuffled = ints(true);
	variables->add("ints", variant(&in_order));
	variables->add("shuffled", variant(&shuffled));
	std::vector<variant> strings;
	for(int i = 0; i != N; ++i) {
		strings.emplace_back(std::to_string(i));
	}
	variables->add("strings", variant(&strings));
	// Read from variables, so that nothing folds into a constant at parse time.
	variables->add("n", variant(25));
	variables->add("entries", variant(10000));
	game_logic::function_symbol_table symbols;
	game_logic::formula{variant("def fib(n) if(n < 2, n, fib(n-1) + fib(n-2))"), &symbols};

	if(!only.empty()) {
		for(const workload &w : WORKLOADS) {
			if(only == w.name) {
				const timing t = time_formula(w, symbols, *variables, budget);
				std::printf("%s: %.3f ms, checksum %lld\n", w.name, t.seconds * 1000, t.checksum);
			}
		}
		return 0;
	}

	// A line per workload as soon as its rounds are done: the whole run
	// takes minutes.
	std::printf("%-40s %10s %10s %7s %10s %7s\n", "workload (best run, ms)", "formula", "lua5.4", "ratio", "luajit",
	            "ratio");
	std::fflush(stdout);
	timings formula, lua, luajit;
	bool have_lua = true, have_luajit = true;
	for(const workload &w : WORKLOADS) {
		for(int round = 0; round != ROUNDS; ++round) {
			keep_best(formula, w.name, time_formula(w, symbols, *variables, budget));
			have_lua = have_lua && run_lua("lua5.4", w.name, budget, lua);
			have_luajit = have_luajit && run_lua("luajit", w.name, budget, luajit);
		}
		const timing &f = formula[w.name];
		std::printf("%-40s %10.3f", w.description, f.seconds * 1000);
		print_peer(lua, w, f);
		print_peer(luajit, w, f);
		std::printf("\n");
		std::fflush(stdout);
	}
	return 0;
}
