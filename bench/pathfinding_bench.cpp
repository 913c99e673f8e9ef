// Times the A* searches over a 256 by 256 grid with obstacles: the search
// of a weighted graph of [x, y] vertices (4 neighbours, unit weights,
// Manhattan estimate, computed natively and by a formula), and the path plotting through a level of 32-pixel
// cells (8 neighbours, straight-line costs, no estimate).
//
//   pathfinding_bench [runs=5] [percent-blocked=25]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/service_wiring.hpp"
#include "core/geometry.hpp"
#include "formula/formula.hpp"
#include "functions/path_level_view.hpp"
#include "functions/pathfinding.hpp"
#include "functions/pathfinding_functions.hpp"
#include "values/formula_callable_utils.hpp"

namespace
{
const int SIDE = 256;
const int TILE = 32;

// Deterministic, so every run searches the same maze.
std::vector<bool> make_obstacles(int percent)
{
	unsigned state = 12345;
	std::vector<bool> blocked(SIDE * SIDE);
	for(int i = 0; i < SIDE * SIDE; ++i) {
		state = state * 1103515245u + 12345u;
		blocked[i] = (state / 65536u) % 100 < unsigned(percent);
	}
	// Long walls with one gap each make the route wind.
	for(int x = 32; x < SIDE; x += 48) {
		for(int y = 0; y < SIDE; ++y) {
			blocked[y * SIDE + x] = (x / 48) % 2 ? y > 8 : y < SIDE - 8;
		}
	}
	blocked[0] = blocked[SIDE * SIDE - 1] = false;
	return blocked;
}

variant xy(int x, int y)
{
	std::vector<variant> v{variant(x), variant(y)};
	return variant(&v);
}

int floor_div(int a, int b)
{
	return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The solid squares of the maze sit half a cell right of and below the
// cells, where path plotting tests a cell (the box at its centre point).
class maze_level : public pathfinding::level_view
{
public:
	explicit maze_level(const std::vector<bool> &blocked) : blocked_(blocked) {}
	rect dimensions() const override { return rect(0, 0, SIDE * TILE, SIDE * TILE); }
	bool solid(int x, int y, int w, int h) const override
	{
		const int half = TILE / 2;
		for(int cy = floor_div(y - half, TILE); cy <= floor_div(y + h - 1 - half, TILE); ++cy) {
			for(int cx = floor_div(x - half, TILE); cx <= floor_div(x + w - 1 - half, TILE); ++cx) {
				if(cx >= 0 && cy >= 0 && cx < SIDE && cy < SIDE && blocked_[cy * SIDE + cx]) {
					return true;
				}
			}
		}
		return false;
	}
	variant get_value(const std::string &) const override { return variant(); }

private:
	const std::vector<bool> &blocked_;
};

template <typename F> double time_ms(const F &f)
{
	const auto start = std::chrono::steady_clock::now();
	f();
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void report(const char *what, std::vector<double> times, int path_length)
{
	std::sort(times.begin(), times.end());
	std::printf("%-32s best %9.2f ms  median %9.2f ms  path %d points\n", what, times.front(), times[times.size() / 2],
	            path_length);
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
	const int percent = argc > 2 ? std::atoi(argv[2]) : 25;
	const std::vector<bool> blocked = make_obstacles(percent);
	auto open_cell = [&](int x, int y) { return x >= 0 && y >= 0 && x < SIDE && y < SIDE && !blocked[y * SIDE + x]; };

	std::vector<variant> vertices;
	for(int y = 0; y < SIDE; ++y) {
		for(int x = 0; x < SIDE; ++x) {
			if(open_cell(x, y)) {
				vertices.push_back(xy(x, y));
			}
		}
	}
	const variant vertex_list(&vertices);
	pathfinding::weighted_directed_graph_ptr graph;
	const double build = time_ms([&]() {
		const auto directed = pathfinding::build_directed_graph(vertex_list, [&](const variant &v) {
			const std::vector<int> c = v.as_list_int();
			std::vector<variant> out;
			const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
			for(const auto &s : steps) {
				if(open_cell(c[0] + s[0], c[1] + s[1])) {
					out.push_back(xy(c[0] + s[0], c[1] + s[1]));
				}
			}
			return variant(&out);
		});
		graph = pathfinding::build_weighted_graph(
		    directed, [](const variant &, const variant &) { return decimal::from_int(1); });
	});
	std::printf("grid %dx%d, %d%% blocked plus walls: %zu open cells; graph built in %.1f ms\n", SIDE, SIDE, percent,
	            graph->node_count(), build);

	const variant from = xy(0, 0), to = xy(SIDE - 1, SIDE - 1);
	const pathfinding::vertex_heuristic manhattan = [&](const variant &v) {
		return pathfinding::manhattan_distance(v, to);
	};
	std::vector<double> times;
	int length = 0;
	for(int i = 0; i < runs; ++i) {
		times.push_back(
		    time_ms([&]() { length = pathfinding::a_star_search(graph, from, to, manhattan).num_elements(); }));
	}
	report("a_star_search (graph)", times, length);

	// The same search guided by a script's formula.
	const game_logic::formula estimate(variant("(b[0] - a[0]) + (b[1] - a[1])"));
	const boost::intrusive_ptr<game_logic::map_formula_callable> callable(new game_logic::map_formula_callable());
	times.clear();
	for(int i = 0; i < runs; ++i) {
		times.push_back(time_ms(
		    [&]() { length = pathfinding::a_star_search(graph, from, to, estimate.expr(), callable).num_elements(); }));
	}
	report("a_star_search (formula estimate)", times, length);

	const maze_level level(blocked);
	const pathfinding::point_cost no_estimate = [](const point &, const point &) { return 0.0; };
	const pathfinding::point_cost straight;
	times.clear();
	for(int i = 0; i < runs; ++i) {
		times.push_back(time_ms([&]() {
			length = pathfinding::a_star_find_path(level, level.dimensions(), point(5, 5),
			                                       point(SIDE * TILE - 5, SIDE * TILE - 5), no_estimate, straight, TILE,
			                                       TILE)
			             .num_elements();
		}));
	}
	report("a_star_find_path (level)", times, length);
	return length > 0 ? 0 : 1;
}
