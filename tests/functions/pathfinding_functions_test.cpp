/*
 * Checks the graph and path functions through scripts. A script object supplies a level and a
 * small grid as variables; directed_graph turns vertices into edges, weighted_graph puts costs on
 * them, and the searches run on that result. The level functions build their own cells instead,
 * and their tests also set a current level, which bounds the neighbours. Expected lists depend on
 * the order in which neighbours are given, so changing that order changes results.
 */
#include "functions/pathfinding_functions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "formula/formula_function.hpp"
#include "support/formula_script.hpp"
#include "support/grid_level.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant_map_type.hpp"

using game_logic::map_formula_callable;
using test_support::contains;

namespace
{
// Vertices are matched by value: a [0, 0] written in a script finds the one built here.
variant xy(int x, int y)
{
	std::vector<variant> v{variant(x), variant(y)};
	return variant(&v);
}

// A 3 by 3 grid of [x, y] vertices, read by scripts as "cells", and for
// each its orthogonal, then diagonal neighbours, as the map "links".
void add_grid(map_formula_callable &vars)
{
	std::vector<variant> cells;
	variant_map_type links;
	// This order shows up in the results: a cost search from [0, 0] lists [1, 0], then [0, 1],
	// then [1, 1].
	const int steps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
	for(int i = 0; i < 9; ++i) {
		// Cells run column by column: i = 5 is [1, 2].
		const int x = i / 3, y = i % 3;
		cells.push_back(xy(x, y));
		std::vector<variant> around;
		for(const auto &d : steps) {
			// Neighbours outside the grid are left out, so the corner [0, 0] keeps three and the
			// centre [1, 1] keeps eight.
			if(x + d[0] >= 0 && y + d[1] >= 0 && x + d[0] < 3 && y + d[1] < 3) {
				around.push_back(xy(x + d[0], y + d[1]));
			}
		}
		links[xy(x, y)] = variant(&around);
	}
	vars.add("cells", variant(&cells));
	vars.add("links", variant(std::move(links)));
}

// Script text, not a graph: it works only where "cells" and "links" are set, and "v" is each
// vertex in turn. It has no weights, so the searches refuse it until weighted_graph wraps it.
const char *const GRID = "directed_graph(cells, links[v])";

class script : public test_support::formula_script
{
public:
	// The area holds 20 by 15 tiles of 32 pixels, 300 in all, which is why the last vertex has
	// index 299 in the level tests.
	script() : level_(new test_support::grid_level(rect(0, 0, 640, 480)))
	{
		add("lvl", variant(level_.get()));
		add_grid(vars());
	}

	test_support::grid_level &level() { return *level_; }
	// The text is run once and its value stored, so later calls that use the name share one
	// object, such as the same graph across several searches.
	void set(const std::string &name, const std::string &text) { add(name, run(text)); }

private:
	boost::intrusive_ptr<test_support::grid_level> level_;
};
} // namespace

TEST(graph_functions, registered_in_core)
{
	// The help text is kept apart from the name because they can differ: path_cost_search has help
	// that starts with "cost_search". Each bad call has one argument too few or too many.
	const struct {
		const char *name;
		const char *help_start;
		const char *bad_call;
	} rows[] = {
	    {"directed_graph", "directed_graph(list_of_vertexes, adjacent_expression) -> ", "directed_graph(1)"},
	    {"weighted_graph", "weighted_graph(directed_graph, weight_expression) -> ", "weighted_graph(1, 2, 3)"},
	    {"create_graph_from_level", "create_graph_from_level(level, (optional) tile_size_x, ",
	     "create_graph_from_level(1, 2, 3, 4)"},
	    {"a_star_search", "a_star_search(weighted_directed_graph, src_node, dst_node, heuristic) -> ",
	     "a_star_search(1, 2, 3)"},
	    {"path_cost_search", "cost_search(weighted_directed_graph, src_node, max_cost) -> ", "path_cost_search(1, 2)"},
	    {"plot_path", "plot_path(level, from_x, from_y, to_x, to_y, heuristic, (optional) weight_expr, ",
	     "plot_path(1, 2, 3, 4, 5)"},
	};
	const auto &creators = game_logic::get_function_creators("core");
	const auto &help = game_logic::get_function_helpstrings("core");
	script s;
	for(const auto &r : rows) {
		EXPECT_EQ(creators.count(r.name), 1u) << r.name;
		// Exactly one match is wanted, so both a missing help text and a doubled one fail.
		EXPECT_EQ(
		    std::count_if(help.begin(), help.end(),
		                  [&](const std::string &h) { return h.compare(0, strlen(r.help_start), r.help_start) == 0; }),
		    1)
		    << r.name;
		EXPECT_TRUE(
		    contains(s.failure(r.bad_call), std::string("incorrect number of arguments to function '") + r.name))
		    << r.name;
	}
}

TEST(graph_functions, building_and_reading)
{
	script s;
	// A vertex that is not in a list is taken as a list of one.
	EXPECT_EQ(s.text("directed_graph(5, null).vertices"), "[5]");
	EXPECT_EQ(s.text("directed_graph([1, 2], null).edge_map"), "{1: [],2: []}");
	EXPECT_EQ(s.text("directed_graph([1, 2], [v + 10, v + 20]).edges"), "[[1, 11], [1, 21], [2, 12], [2, 22]]");
	// An unknown member reads as null instead of failing.
	EXPECT_EQ(s.text("directed_graph([1, 2], v).nodes"), "null");
	// The weight formula sees both ends; the caller's names stay visible.
	s.set("scale", "3");
	// "a" is the start of the edge and "b" its end: [1, 2] costs 1 * 10 + 2 * 3 = 16, and [2, 1]
	// costs 2 * 10 + 1 * 3 = 23.
	EXPECT_EQ(s.text("weighted_graph(directed_graph([1, 2], [3 - v]), a * 10 + b * scale).weights"),
	          "{[1, 2]: 16.0,[2, 1]: 23.0}");
	EXPECT_EQ(s.text("weighted_graph(directed_graph([1], [1]), null).weights"), "{[1, 1]: 0.0}");
	EXPECT_EQ(s.text("weighted_graph(directed_graph([1], [1]), 1.5).vertices"), "[1]");

	const std::string wrong = "Directed graph given is not of the correct type.";
	// A weighted graph is not accepted in place of a directed one, so weights cannot be stacked.
	EXPECT_TRUE(contains(s.failure("weighted_graph(weighted_graph(directed_graph([1], null), 1), 1)"), wrong));
	EXPECT_TRUE(contains(s.failure("weighted_graph(lvl, 1)"), wrong));
	EXPECT_TRUE(contains(s.failure("weighted_graph(4, 1)"), wrong));
	EXPECT_TRUE(
	    contains(s.failure("weighted_graph(directed_graph([1], [1]), 'heavy')"), "expected decimal but found string"));
}

TEST(graph_functions, searches)
{
	script s;
	// Diagonal steps cost 1 like the others, so the way from corner to corner takes two steps.
	s.set("grid", std::string("weighted_graph(") + GRID + ", 1)");
	// When start and goal are the same the heuristic is not run, or a[0]/0 would fail. A null cost
	// limit acts as 0 and leaves only the source.
	test_support::expect_values(
	    s, {
	           {"a_star_search(grid, [0,0], [2,2], 0)", "[[0, 0], [1, 1], [2, 2]]"},
	           // "b" is the goal: an estimate that is 0 only there still finds the way.
	           {"a_star_search(grid, [0,0], [0,2], (a[0]-b[0])*(a[0]-b[0]) + (a[1]-b[1])*(a[1]-b[1]))",
	            "[[0, 0], [0, 1], [0, 2]]"},
	           {"a_star_search(grid, [1,1], [1,1], a[0]/0)", "[]"},
	           {"path_cost_search(grid, [0,0], 1)", "[[0, 0], [1, 0], [0, 1], [1, 1]]"},
	           {"path_cost_search(grid, [0,0], null)", "[[0, 0]]"},
	       });
	// Both searches give an empty list and report on stderr. The whole output is compared, so the
	// order of the two calls matters: an unknown goal is noticed once the open list runs out, an
	// unknown source at its lookup.
	testing::internal::CaptureStderr();
	EXPECT_EQ(s.text("a_star_search(grid, [0,0], [5,5], 0)"), "[]");
	EXPECT_EQ(s.text("path_cost_search(grid, [7,7], 3)"), "[]");
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "Open list was empty -- no path found.  [0, 0], [5, 5]\n"
	          "weighted_directed_graph::get_graph_node() No node found having a value of  [7, 7], null\n");

	// A failing heuristic leaves the graph ready for the next search.
	EXPECT_TRUE(contains(s.failure("a_star_search(grid, [0,0], [2,2], 'far')"), "expected decimal but found string"));
	EXPECT_EQ(s.text("a_star_search(grid, [0,0], [2,2], 0)"), "[[0, 0], [1, 1], [2, 2]]");

	const std::string wrong = "Weighted graph given is not of the correct type.";
	EXPECT_TRUE(contains(s.failure(std::string("a_star_search(") + GRID + ", [0,0], [2,2], 0)"), wrong));
	EXPECT_TRUE(contains(s.failure("path_cost_search(lvl, [0,0], 2)"), wrong));
	EXPECT_TRUE(contains(s.failure("path_cost_search(grid, [0,0], 'much')"), "expected decimal but found string"));
}

TEST(graph_functions, graphs_of_levels)
{
	script s;
	const boost::intrusive_ptr<test_support::grid_level> small(new test_support::grid_level(rect(0, 0, 64, 32)));
	const current_level_scope current(small.get());
	// Vertices over the given level's area, neighbours within the current
	// level's; only the far sides of the bounds are tested.
	EXPECT_EQ(s.text("create_graph_from_level(lvl).vertices[299]"), "[608, 448]");
	// The current level is one tile high, so [0, 32] is already past its edge and only the step to
	// the right remains.
	EXPECT_EQ(s.text("create_graph_from_level(lvl).edge_map[[0, 0]]"), "[[32, 0]]");
	// The steps left and up stay although they lead to cells outside the 64 by 32 current level.
	EXPECT_EQ(s.text("create_graph_from_level(lvl).edge_map[[608, 448]]"), "[[576, 448], [608, 416], [576, 416]]");
	// A strip one pixel high is enough to block the whole top row of tiles, so the first vertex
	// moves down to y 32.
	s.level().add_solid(rect(0, 0, 640, 1));
	EXPECT_EQ(s.text("create_graph_from_level(lvl, 32).vertices[0]"), "[0, 32]");

	// One size serves for both directions, as the (31,31) shows. Zero is even, so it needs the
	// separate check below.
	EXPECT_TRUE(contains(s.failure("create_graph_from_level(lvl, 31)"),
	                     "The tile_size_x and tile_size_y values *must* be even. (31,31)\n"));
	EXPECT_TRUE(contains(s.failure("create_graph_from_level(lvl, 32, 0)"), "must be greater than zero. (32,0)"));
	// The sizes are checked before the level is looked at.
	EXPECT_TRUE(contains(s.failure("create_graph_from_level(4, 31)"), "*must* be even"));
	EXPECT_TRUE(contains(s.failure("create_graph_from_level(4)"),
	                     "The level parameter passed to the function was couldn't be converted."));
}

TEST(graph_functions, plot_path)
{
	script s;
	const current_level_scope current(&s.level());
	// Paths keep the exact end points and use cell centres between them. Points in one cell give
	// an empty path without running the heuristic. In the weighted row, a step along y 16 costs 1
	// + 99 * (32 / 32) = 100, while a diagonal to y 48 costs 1 + 99 * (32 / 64) = 1 by int
	// division, so the detour costs 2 instead of 200. In the last row, a height of 16 puts y 5 and
	// y 20 in different cells; with 32 the path would be empty.
	test_support::expect_values(
	    s, {
	           {"plot_path(lvl, 5, 5, 20, 30, a[0]/0)", "[]"},
	           {"plot_path(lvl, 5, 5, 40, 5, 0)", "[[5, 5], [40, 5]]"},
	           {"plot_path(lvl, 5, 5, 100, 5, 0)", "[[5, 5], [48, 16], [80, 16], [100, 5]]"},
	           // The heuristic sees the cell and the goal's centre.
	           {"plot_path(lvl, 5, 5, 100, 5, (b[0]-a[0]) + (b[1]-a[1])*(b[1]-a[1]))",
	            "[[5, 5], [48, 16], [80, 16], [100, 5]]"},
	           // A weight formula of the step's two cells; the straight row is dear.
	           {"plot_path(lvl, 5, 5, 80, 5, 0, 1 + 99 * (32 / (a[1] + b[1])))", "[[5, 5], [48, 48], [80, 5]]"},
	           // Eight arguments set both sizes, nine each.
	           {"plot_path(lvl, 5, 5, 5, 40, 0, null, 16)", "[[5, 5], [8, 24], [5, 40]]"},
	           {"plot_path(lvl, 5, 5, 5, 20, 0, null, 32, 16)", "[[5, 5], [5, 20]]"},
	       });
	EXPECT_TRUE(contains(s.failure("plot_path(lvl, 5, 5, 5, 20, 0, null, 32, 15)"), "*must* be even. (32,15)"));
	EXPECT_TRUE(contains(s.failure("plot_path(lvl, 5, 5, 5, 20, 0, null, -2)"), "greater than zero. (-2,-2)"));
	EXPECT_TRUE(contains(s.failure("plot_path(null, 5, 5, 5, 5, 0)"),
	                     "The level parameter passed to the function was couldn't be converted."));
}
