// Times sort() of 100,000 integers and of 100,000 strings through the
// formula engine, by the value order and by a criteria expression, and the
// same sorts in Lua 5.4 (table.sort over the same values, made by the same
// generator), in one run; prints CPU times and the ratio engine / Lua.
//
//   sort_bench [count=100000] [runs=5] [lua=lua5.4]
//
// The engine's sort copies the list before sorting it (scripts never see
// their argument change); Lua's sorts the table in place.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdlib.h>
#include <string>
#include <vector>

#include "app/service_wiring.hpp"
#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"

namespace
{
// The generator both sides use: 31-bit LCG steps.
struct generator {
	long long state = 12345;
	long long next()
	{
		state = (state * 1103515245 + 12345) & 0x7fffffff;
		return state;
	}
};

std::vector<variant> make_values(int count, bool strings)
{
	generator g;
	std::vector<variant> values;
	values.reserve(count);
	for(int i = 0; i != count; ++i) {
		if(!strings) {
			values.push_back(variant(int(g.next() % 1000000)));
			continue;
		}
		std::string s;
		for(int c = 0; c != 8; ++c) {
			s += char('a' + g.next() % 26);
		}
		values.push_back(variant(s));
	}
	return values;
}

// The best CPU time of `runs` sorts, in milliseconds.
double time_engine(const std::string &text, const variant &items, int runs)
{
	game_logic::map_formula_callable_ptr variables(new game_logic::map_formula_callable);
	variables->add("items", items);
	const game_logic::formula f{variant(text)};
	double best = 1e30;
	for(int r = 0; r != runs; ++r) {
		const std::clock_t start = std::clock();
		const variant sorted = f.execute(*variables);
		const double ms = 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC;
		ASSERT_EQ(sorted.num_elements(), items.num_elements());
		best = std::min(best, ms);
	}
	return best;
}

// The Lua side prints one line per case: its name and the best time in ms.
const char *LUA_SCRIPT = R"(
local count, runs = tonumber(arg[1]), tonumber(arg[2])
local state = 12345
local function next() state = (state * 1103515245 + 12345) & 0x7fffffff; return state end
local function make(strings)
  state = 12345
  local t = {}
  for i = 1, count do
    if strings then
      local c = {}
      for k = 1, 8 do c[k] = string.char(97 + next() % 26) end
      t[i] = table.concat(c)
    else
      t[i] = next() % 1000000
    end
  end
  return t
end
local function time(strings, cmp)
  local best = math.huge
  for r = 1, runs do
    local t = make(strings)
    local start = os.clock()
    table.sort(t, cmp)
    best = math.min(best, (os.clock() - start) * 1000)
    for i = 2, #t do assert(not (t[i] < t[i - 1])) end
  end
  return best
end
local less = function(a, b) return a < b end
print("ints", time(false, nil))
print("strings", time(true, nil))
print("ints_criteria", time(false, less))
print("strings_criteria", time(true, less))
)";

bool run_lua(const std::string &lua, int count, int runs, double out[4])
{
	char path[] = "/tmp/tarnwick_sort_bench_XXXXXX";
	const int fd = mkstemp(path);
	if(fd < 0) {
		return false;
	}
	FILE *script = fdopen(fd, "w");
	std::fputs(LUA_SCRIPT, script);
	std::fclose(script);
	const std::string command =
	    lua + " " + std::string(path) + " " + std::to_string(count) + " " + std::to_string(runs);
	FILE *pipe = popen(command.c_str(), "r");
	if(!pipe) {
		return false;
	}
	int read = 0;
	char name[64];
	double ms;
	while(read < 4 && std::fscanf(pipe, "%63s %lf", name, &ms) == 2) {
		out[read++] = ms;
	}
	const bool ok = pclose(pipe) == 0 && read == 4;
	std::remove(path);
	return ok;
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
	const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
	const std::string lua = argc > 3 ? argv[3] : "lua5.4";
	std::vector<variant> ints = make_values(count, false), strings = make_values(count, true);
	const variant int_list(&ints), string_list(&strings);

	const double engine[4] = {
	    time_engine("sort(items)", int_list, runs),
	    time_engine("sort(items)", string_list, runs),
	    time_engine("sort(items, a < b)", int_list, runs),
	    time_engine("sort(items, a < b)", string_list, runs),
	};
	double lua_ms[4];
	const bool have_lua = run_lua(lua, count, runs, lua_ms);
	if(!have_lua) {
		std::fprintf(stderr, "could not run %s: only the engine's times are shown\n", lua.c_str());
	}
	const char *const names[4] = {"integers", "strings", "integers, criteria a < b", "strings, criteria a < b"};
	std::printf("sort of %d values, best of %d runs (CPU ms)\n", count, runs);
	std::printf("%-26s %10s %10s %8s\n", "case", "engine", "lua5.4", "ratio");
	for(int i = 0; i != 4; ++i) {
		if(have_lua) {
			std::printf("%-26s %10.2f %10.2f %8.2f\n", names[i], engine[i], lua_ms[i], engine[i] / lua_ms[i]);
		} else {
			std::printf("%-26s %10.2f %10s %8s\n", names[i], engine[i], "-", "-");
		}
	}
	return 0;
}
