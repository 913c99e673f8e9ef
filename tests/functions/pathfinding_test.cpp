/*
 * Checks the graph builders, the searches over graphs and levels, and the grid helpers by
 * comparing results with literal text. Neighbour and weight callbacks feed build_directed_graph
 * and then build_weighted_graph, and the weighted graph goes to a_star_search or path_cost_search.
 * Search state (open and closed flags, parent, f and g) sits in nodes owned by the graph, so the
 * table tests call expect_clean after each search to prove that the graph can be searched again.
 * Failures that a search reports itself are read from captured stderr, since the returned value
 * alone can be an ordinary empty list.
 */
#include "functions/pathfinding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <tuple>

#include "core/asserts.hpp"
#include "support/grid_level.hpp"

using namespace pathfinding;

namespace
{
// The items are taken by value, so the address given to the variant is that of this function's own
// vector and the caller's stays untouched.
variant list(std::vector<variant> items)
{
	return variant(&items);
}
variant xy(int x, int y)
{
	return list({variant(x), variant(y)});
}
// The debug text keeps kinds apart: a decimal prints as 17.0 and an int as 17, so a comparison of
// texts also checks the kind.
std::string text(const variant &v)
{
	return v.to_debug_string();
}

struct edge {
	int from, to;
	double weight;
};

// Vertices 0..count-1; each vertex's neighbours in the order the edges list them.
weighted_directed_graph_ptr make_graph(int count, const std::vector<edge> &edges)
{
	std::vector<variant> vertices;
	for(int i = 0; i < count; ++i) {
		vertices.push_back(variant(i));
	}
	const auto graph = build_directed_graph(list(vertices), [&](const variant &v) {
		std::vector<variant> out;
		for(const edge &e : edges) {
			if(e.from == v.as_int()) {
				// The target is passed on even when it is no vertex of the graph; the "neighbour
				// not a vertex" rows depend on that.
				out.push_back(variant(e.to));
			}
		}
		return list(out);
	});
	return build_weighted_graph(graph, [&](const variant &a, const variant &b) {
		for(const edge &e : edges) {
			if(e.from == a.as_int() && e.to == b.as_int()) {
				// The first edge listed for a pair wins, so a second edge with the same ends would
				// not change the weight.
				return decimal(e.weight);
			}
		}
		// Keeps the callback total. The neighbour callback above offers only pairs found in edges,
		// so a pair that comes from the graph returns inside the loop.
		return decimal();
	});
}

// The 3 by 3 grid of [x, y] vertices, with diagonal neighbours; every edge
// weighs the straight-line distance between its ends, or 1 when unit.
weighted_directed_graph_ptr make_grid(bool unit)
{
	std::vector<variant> vertices;
	for(int i = 0; i < 9; ++i) {
		// x is the quotient and y the remainder, so the vertices run column by column: i = 5 gives
		// [1, 2].
		vertices.push_back(xy(i / 3, i % 3));
	}
	const auto graph = build_directed_graph(list(vertices), [](const variant &v) {
		const std::vector<int> c = v.as_list_int();
		const int x = c[0], y = c[1];
		// Orthogonal steps come before diagonal ones. This order is the discovery order, which
		// settles ties between equal costs, so reordering the rows changes expected lists such as
		// the one in grid_with_diagonals.
		const int steps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
		std::vector<variant> out;
		for(const auto &s : steps) {
			// Keeps the step on the grid: the corner [0, 0] is left with [1, 0], [0, 1] and [1,
			// 1], in that order.
			if(x + s[0] >= 0 && y + s[1] >= 0 && x + s[0] < 3 && y + s[1] < 3) {
				out.push_back(xy(x + s[0], y + s[1]));
			}
		}
		return list(out);
	});
	return build_weighted_graph(graph, [unit](const variant &a, const variant &b) {
		const std::vector<int> p = a.as_list_int(), q = b.as_list_int();
		const double dx = p[0] - q[0], dy = p[1] - q[1];
		// Without unit a diagonal weighs the square root of 2, about 1.41, which puts it beyond a
		// budget of 1 but still makes it cheaper than two orthogonal steps.
		return unit ? decimal::from_int(1) : decimal(std::sqrt(dx * dx + dy * dy));
	});
}

// An estimate of 0 cannot exceed a real cost when weights are not negative, so A* then orders its
// nodes by the cost from the source alone.
const vertex_heuristic zero = [](const variant &) { return decimal(); };

// Every node of the graph is untouched.
void expect_clean(const weighted_directed_graph &graph)
{
	// Goes over all vertices rather than those on the path, so a node that was opened or rejected
	// and then left marked is caught too.
	for(const variant &v : graph.graph()->vertices()) {
		const auto &node = graph.get_graph_node(v);
		EXPECT_FALSE(node->on_open_list() || node->on_closed_list() || node->parent()) << text(v);
		EXPECT_EQ(node->f(), decimal()) << text(v);
		EXPECT_EQ(node->g(), decimal()) << text(v);
	}
}
} // namespace

TEST(directed_graph, values_read_by_scripts)
{
	// A repeated vertex is listed twice, and keeps the neighbours computed last.
	int calls = 0;
	// The call number shows which call's result survives: vertex 2 gives [1] on call 1, vertex 1
	// gives [7, 7] on call 2, and vertex 2 gives [3] on call 3, which replaces [1].
	const auto graph = build_directed_graph(list({variant(2), variant(1), variant(2)}), [&](const variant &v) {
		++calls;
		return v.as_int() == 1 ? xy(7, 7) : list({variant(calls)});
	});
	EXPECT_EQ(text(graph->get_value("vertices")), "[2, 1, 2]");
	// Edges follow the key order of the edge map, not the vertex list, so those of 1 precede those
	// of 2. The repeated neighbour 7 stays as two edges.
	EXPECT_EQ(text(graph->get_value("edges")), "[[1, 7], [1, 7], [2, 3]]");
	EXPECT_EQ(text(graph->get_value("edge_map")), "{1: [7, 7],2: [3]}");
	EXPECT_TRUE(graph->get_value("weights").is_null());

	// The formula 10a + b makes each weight name its pair: 1 to 7 costs 17 and 2 to 3 costs 23.
	const auto weighted = build_weighted_graph(
	    graph, [](const variant &a, const variant &b) { return decimal::from_int(a.as_int() * 10 + b.as_int()); });
	// One weight per distinct pair; the pair met twice is priced twice.
	EXPECT_EQ(text(weighted->get_value("weights")), "{[1, 7]: 17.0,[2, 3]: 23.0}");
	EXPECT_EQ(text(weighted->get_value("edges")), text(graph->get_value("edges")));
	EXPECT_TRUE(weighted->get_value("nodes").is_null());
	// The two entries for vertex 2 share one node, and the neighbours 7 and 3 get none because
	// they are not in the vertex list.
	EXPECT_EQ(weighted->node_count(), 2u);
}

TEST(directed_graph, vertex_list_forms)
{
	const auto none = [](const variant &) { return variant(); };
	// Null neighbours: no edges, every vertex maps to [].
	const auto graph = build_directed_graph(list({xy(0, 0), xy(0, 1)}), none);
	EXPECT_EQ(text(graph->get_value("edges")), "[]");
	EXPECT_EQ(text(graph->get_value("edge_map")), "{[0, 0]: [],[0, 1]: []}");
	// A single value that is not a list is one vertex; null is none.
	EXPECT_EQ(text(build_directed_graph(variant(5), none)->get_value("vertices")), "[5]");
	EXPECT_EQ(text(build_directed_graph(variant(), none)->get_value("vertices")), "[]");
}

TEST(weighted_graph, lookups)
{
	const auto graph = make_graph(3, {{0, 1, 2.5}, {0, 2, 1}});
	EXPECT_EQ(graph->get_edges_from_node(variant(0)).size(), 2u);
	// An unknown vertex has an empty edge list here, whereas get_graph_node throws for it below.
	EXPECT_TRUE(graph->get_edges_from_node(variant(9)).empty());
	// A fatal assertion, because the next check dereferences the pointer.
	ASSERT_NE(graph->get_weight(variant(0), variant(1)), nullptr);
	EXPECT_EQ(*graph->get_weight(variant(0), variant(1)), decimal(2.5));
	// Edges are directed, so the weight of 0 to 1 says nothing about 1 to 0.
	EXPECT_EQ(graph->get_weight(variant(1), variant(0)), nullptr);
	// Caught by hand instead of with EXPECT_THROW so that the exception's fields can be checked.
	try {
		graph->get_graph_node(variant(9));
		FAIL() << "no throw";
	} catch(const PathfindingException<variant> &e) {
		// The message ends in a space and the report adds another before the value, hence the two
		// spaces in the expected stderr texts of the searches.
		EXPECT_STREQ(e.msg, "weighted_directed_graph::get_graph_node() No node found having a value of ");
		EXPECT_EQ(text(e.src), "9");
		EXPECT_TRUE(e.dest.is_null());
	}
}

// In "open node improved", vertex 1 is first opened at cost 10 from 0. Expanding 2, at cost 1,
// offers 1 + 1 = 2, so 1 takes 2 as its parent and the path becomes 0, 2, 1, 3. In the equal-cost
// row both routes cost 2, and vertex 2 wins because its edge is listed before that of 1.
TEST(a_star_search, best_paths_on_small_graphs)
{
	struct row {
		const char *name;
		int count;
		std::vector<edge> edges;
		int src, dst;
		const char *path;
		// The exact stderr text, empty when nothing may be printed. "start is goal" and the
		// failures all return [], so this column is what tells them apart.
		const char *report;
	} rows[] = {
	    {"line", 3, {{0, 1, 1}, {1, 2, 1}}, 0, 2, "[0, 1, 2]", ""},
	    {"cheaper detour", 4, {{0, 3, 10}, {0, 1, 1}, {1, 2, 1}, {2, 3, 1}}, 0, 3, "[0, 1, 2, 3]", ""},
	    {"open node improved", 4, {{0, 1, 10}, {0, 2, 1}, {2, 1, 1}, {1, 3, 1}}, 0, 3, "[0, 2, 1, 3]", ""},
	    {"equal costs: first discovered", 5, {{0, 2, 1}, {0, 1, 1}, {1, 4, 1}, {2, 4, 1}}, 0, 4, "[0, 2, 4]", ""},
	    {"start is goal", 2, {{0, 1, 1}}, 1, 1, "[]", ""},
	    {"disconnected", 4, {{0, 1, 1}, {2, 3, 1}}, 0, 3, "[]", "Open list was empty -- no path found.  0, 3\n"},
	    {"against the edges", 2, {{0, 1, 1}}, 1, 0, "[]", "Open list was empty -- no path found.  1, 0\n"},
	    {"source not a vertex",
	     2,
	     {{0, 1, 1}},
	     7,
	     1,
	     "[]",
	     "weighted_directed_graph::get_graph_node() No node found having a value of  7, null\n"},
	    {"neighbour not a vertex",
	     2,
	     {{0, 1, 1}, {1, 5, 1}},
	     0,
	     3,
	     "[]",
	     "weighted_directed_graph::get_graph_node() No node found having a value of  5, null\n"},
	    // 2 -> 1 makes 1 and 2 each other's parents; the rebuild stops.
	    {"negative cycle",
	     4,
	     {{0, 1, 1}, {1, 2, 1}, {2, 1, -5}, {2, 3, 1}},
	     0,
	     3,
	     "[]",
	     "Path rebuild met a cycle of parents -- negative weights?  0, 3\n"},
	};
	for(const row &r : rows) {
		const auto graph = make_graph(r.count, r.edges);
		// gtest allows one stderr capture at a time, so each turn of the loop must end its capture
		// before the next begins.
		testing::internal::CaptureStderr();
		const variant path = a_star_search(graph, variant(r.src), variant(r.dst), zero);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), r.report) << r.name;
		EXPECT_EQ(text(path), r.path) << r.name;
		// Runs for the failing rows as well: a search stopped by an unknown vertex or by a cycle
		// of parents must also reset its nodes.
		expect_clean(*graph);
	}
}

TEST(a_star_search, heuristic_calls_and_grid)
{
	// With unit weights a diagonal costs no more than a straight step, so two diagonals (cost 2)
	// are the one cheapest route between opposite corners.
	const auto grid = make_grid(true);
	EXPECT_EQ(text(a_star_search(grid, xy(0, 0), xy(2, 2), zero)), "[[0, 0], [1, 1], [2, 2]]");
	// The same graph searched again gives the same answer.
	EXPECT_EQ(text(a_star_search(grid, xy(0, 0), xy(2, 2), zero)), "[[0, 0], [1, 1], [2, 2]]");

	// Once for the source, once per newly discovered vertex, never for an
	// equal start and goal.
	std::vector<std::string> estimated;
	const vertex_heuristic recording = [&](const variant &v) {
		estimated.push_back(text(v));
		return manhattan_distance(v, xy(0, 2));
	};
	// Must come before the other recorded search, because the next check needs the list still
	// empty.
	EXPECT_EQ(text(a_star_search(grid, xy(1, 1), xy(1, 1), recording)), "[]");
	EXPECT_TRUE(estimated.empty());
	// [0, 1] is opened at 1 + 1 = 2 and [1, 1] at 1 + 2 = 3, so of the two routes of cost 2 the
	// search takes the one through [0, 1].
	EXPECT_EQ(text(a_star_search(grid, xy(0, 0), xy(0, 2), recording)), "[[0, 0], [0, 1], [0, 2]]");
	// A set drops repeats, so equal sizes mean that no vertex was estimated twice.
	std::set<std::string> distinct(estimated.begin(), estimated.end());
	EXPECT_EQ(distinct.size(), estimated.size());
	EXPECT_EQ(estimated.front(), "[0, 0]");
}

TEST(a_star_search, failing_heuristic_leaves_graph_searchable)
{
	const auto grid = make_grid(false);
	int calls = 0;
	const vertex_heuristic failing = [&](const variant &) -> decimal {
		// The source takes the first call and its first two neighbours the next ones, so the throw
		// comes in mid-expansion, when nodes are already marked.
		if(++calls == 3) {
			throw std::runtime_error("heuristic failed");
		}
		return decimal();
	};
	EXPECT_THROW(a_star_search(grid, xy(0, 0), xy(2, 2), failing), std::runtime_error);
	expect_clean(*grid);
	// Searches the same graph after the failure; two diagonals, about 2.83, beat the four straight
	// steps at 4.
	EXPECT_EQ(text(a_star_search(grid, xy(0, 0), xy(2, 2), zero)), "[[0, 0], [1, 1], [2, 2]]");
}

TEST(path_cost_search, vertices_within_cost)
{
	struct row {
		const char *name;
		int count;
		std::vector<edge> edges;
		int src;
		// The budget is inclusive: 0 still reaches the source, whose cost is 0, while -1 excludes
		// even that.
		double max;
		// Vertices in the order they are settled, cheapest first. In the tie row, vertex 2 opens
		// at 3 and drops to 1 + 1 = 2, equal to vertex 3, yet is listed after it. Unlike
		// a_star_search, an unknown neighbour does not empty the result: what was reached before
		// the failure is kept.
		const char *reached;
		const char *report;
	} rows[] = {
	    {"everything", 3, {{0, 1, 1}, {1, 2, 1}}, 0, 5, "[0, 1, 2]", ""},
	    {"cut at the budget", 3, {{0, 1, 1}, {1, 2, 1}}, 0, 1.5, "[0, 1]", ""},
	    {"budget 0: the source", 2, {{0, 1, 1}}, 0, 0, "[0]", ""},
	    {"negative budget", 2, {{0, 1, 1}}, 0, -1, "[]", ""},
	    {"ascending cost", 4, {{0, 1, 3}, {0, 2, 1}, {2, 3, 1}}, 0, 5, "[0, 2, 3, 1]", ""},
	    // B drops to C's cost while open and stays behind C.
	    {"improved node keeps tie order", 4, {{0, 1, 1}, {0, 2, 3}, {0, 3, 2}, {1, 2, 1}}, 0, 9, "[0, 1, 3, 2]", ""},
	    // 1 is first met at 5 > 3 and rejected; the cheaper way found later does not list it.
	    {"rejected stays rejected", 3, {{0, 1, 5}, {0, 2, 1}, {2, 1, 1}}, 0, 3, "[0, 2]", ""},
	    {"disconnected", 4, {{0, 1, 1}, {2, 3, 1}}, 0, 9, "[0, 1]", ""},
	    {"source not a vertex",
	     2,
	     {{0, 1, 1}},
	     4,
	     9,
	     "[]",
	     "weighted_directed_graph::get_graph_node() No node found having a value of  4, null\n"},
	    {"neighbour not a vertex",
	     2,
	     {{0, 1, 1}, {1, 8, 1}},
	     0,
	     9,
	     "[0, 1]",
	     "weighted_directed_graph::get_graph_node() No node found having a value of  8, null\n"},
	};
	for(const row &r : rows) {
		const auto graph = make_graph(r.count, r.edges);
		testing::internal::CaptureStderr();
		const variant reached = path_cost_search(graph, variant(r.src), decimal(r.max));
		EXPECT_EQ(testing::internal::GetCapturedStderr(), r.report) << r.name;
		EXPECT_EQ(text(reached), r.reached) << r.name;
		expect_clean(*graph);
	}
}

TEST(path_cost_search, grid_with_diagonals)
{
	// Orthogonal neighbours cost 1 and keep their discovery order; the
	// diagonal ones cost more than 1.
	const auto grid = make_grid(false);
	// The neighbours cost exactly 1, so this also pins the limit as inclusive.
	EXPECT_EQ(text(path_cost_search(grid, xy(1, 1), decimal::from_int(1))), "[[1, 1], [0, 1], [2, 1], [1, 0], [1, 2]]");
	// From the centre the corners cost about 1.41, so a budget of 3 covers all nine vertices.
	EXPECT_EQ(path_cost_search(grid, xy(1, 1), decimal::from_int(3)).num_elements(), 9);
}

TEST(weighted_graph, missing_weight_is_reported)
{
	// Vertex 0 returns the bare value 1 instead of a list, and it counts as a single neighbour.
	const auto directed = build_directed_graph(
	    list({variant(0), variant(1)}), [](const variant &v) { return v.as_int() == 0 ? variant(1) : variant(); });
	// Built directly with an empty weight map, since build_weighted_graph would price the edge.
	const auto graph = weighted_directed_graph_ptr(new weighted_directed_graph(directed, {}));
	testing::internal::CaptureStderr();
	EXPECT_EQ(text(a_star_search(graph, variant(0), variant(1), zero)), "[]");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't find edge weight for nodes. 0, 1\n");
}

TEST(grid, neighbours_in_rect)
{
	const rect bounds(0, 0, 20, 20);
	auto text_of = [](const std::vector<point> &points) {
		std::string s;
		for(const point &p : points) {
			s += p.to_string() + " ";
		}
		return s;
	};
	// The order is left, right, up, down, then the diagonals; a step is 2 across and 3 down.
	EXPECT_EQ(text_of(get_neighbours_in_rect(point(10, 10), 2, 3, bounds, false)), "8,10 12,10 10,7 10,13 ");
	EXPECT_EQ(text_of(get_neighbours_in_rect(point(10, 10), 2, 3, bounds, true)),
	          "8,10 12,10 10,7 10,13 8,7 12,7 8,13 12,13 ");
	// On the left edge the left column is missing; the right edge is exclusive.
	EXPECT_EQ(text_of(get_neighbours_in_rect(point(0, 10), 2, 3, bounds, true)), "2,10 0,7 0,13 2,7 2,13 ");
	// 18 + 2 and 17 + 3 both give 20, the first coordinate outside, so the right column and the
	// lower row drop out.
	EXPECT_EQ(text_of(get_neighbours_in_rect(point(18, 17), 2, 3, bounds, true)), "16,17 18,14 16,14 ");
	// The point itself is never tested: outside, its column still counts.
	EXPECT_EQ(text_of(get_neighbours_in_rect(point(-5, 10), 5, 5, bounds, false)), "0,10 -5,5 -5,15 ");
}

TEST(grid, distances_and_cell_centres)
{
	EXPECT_EQ(manhattan_distance(point(1, 5), point(4, 1)), 7.0);
	// Ints and decimals mix: 3.5 + 4 = 7.5.
	EXPECT_EQ(manhattan_distance(xy(1, 5), list({variant(decimal(4.5)), variant(1)})), decimal(7.5));
	// x = -5 belongs to the cell centred on 16; y = 40 lies in the 16-high cell from 32 to 47,
	// whose centre is 40.
	EXPECT_EQ(get_cell_centre(point(-5, 40), 32, 16), point(16, 40));
	// The cell index is rounded toward zero, so the first cell takes in -31 to 31. Rounding down
	// would put the negative values in a cell centred on -16.
	for(int v = -31; v <= 31; ++v) {
		EXPECT_EQ(get_cell_centre(point(v, v), 32, 32), point(16, 16)) << v;
	}
	assert_recover_scope recover;
	EXPECT_THROW(manhattan_distance(xy(1, 5), list({variant(1)})), validation_failure_exception);
	EXPECT_THROW(get_cell_centre(point(1, 1), 0, 32), validation_failure_exception);
	EXPECT_THROW(get_cell_centre(point(1, 1), 32, -2), validation_failure_exception);
}

namespace
{
// Estimates nothing, so the search is ordered by step costs alone.
const point_cost no_estimate = [](const point &, const point &) { return 0.0; };
// Left without a formula, in which case a_star_find_path prices the steps itself.
const point_cost no_weight;
} // namespace

TEST(a_star_find_path, routes_through_a_level)
{
	const rect area(0, 0, 640, 480);
	test_support::grid_level open_ground(area);
	test_support::grid_level walled(area);
	// The wall fills the full height of the area, so there is no way round it.
	walled.add_solid(rect(90, 0, 10, 480));
	test_support::grid_level boxed(area);
	// Blocks the cell whose centre is (80, 80).
	boxed.add_solid(rect(100, 100, 10, 10));

	struct row {
		const char *name;
		// A reference, so the levels must be declared before the table and outlive it.
		const test_support::grid_level &level;
		point from, to;
		// The ends are the given points and the stops between them are cell centres: from (5, 5)
		// to (100, 5) the cells are centred on x = 16, 48, 80 and 112, and the first and last give
		// way to the points themselves. A start outside the area is moved to its edge, so (-50, 5)
		// becomes (0, 5).
		const char *path;
		// Reports name cell centres, not the points asked for: x = 200 lies in the cell from 192
		// to 223, printed as 208. A blocked start or goal returns [] without a report.
		const char *report;
	} rows[] = {
	    {"one cell", open_ground, point(5, 5), point(20, 30), "[]", ""},
	    {"one step", open_ground, point(5, 5), point(40, 5), "[[5, 5], [40, 5]]", ""},
	    {"through centres", open_ground, point(5, 5), point(100, 5), "[[5, 5], [48, 16], [80, 16], [100, 5]]", ""},
	    {"diagonals", open_ground, point(5, 5), point(90, 90), "[[5, 5], [48, 48], [90, 90]]", ""},
	    {"from outside onto the edge", open_ground, point(-50, 5), point(40, 5), "[[0, 5], [40, 5]]", ""},
	    {"walled off", walled, point(5, 5), point(200, 5), "[]",
	     "Open list was empty -- no path found.  (16,16) : (208,16)\n"},
	    {"blocked goal", boxed, point(5, 5), point(90, 90), "[]", ""},
	    {"blocked start", boxed, point(90, 90), point(200, 200), "[]", ""},
	};
	for(const row &r : rows) {
		testing::internal::CaptureStderr();
		const variant path = a_star_find_path(r.level, area, r.from, r.to, no_estimate, no_weight, 32, 32);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), r.report) << r.name;
		EXPECT_EQ(text(path), r.path) << r.name;
	}
}

TEST(a_star_find_path, formulas_and_tile_sizes)
{
	const rect area(0, 0, 320, 320);
	test_support::grid_level ground(area);
	int estimates = 0;
	const point_cost counting = [&](const point &, const point &b) {
		++estimates;
		EXPECT_EQ(b, point(16, 16));
		return 0.0;
	};
	// (5, 5) and (20, 30) share the cell centred on (16, 16), so the search ends before it needs
	// an estimate.
	EXPECT_EQ(text(a_star_find_path(ground, area, point(5, 5), point(20, 30), counting, no_weight, 32, 32)), "[]");
	EXPECT_EQ(estimates, 0);

	// Steps priced by the weight: going round costs less than going straight.
	const point_cost dear_row = [](const point &a, const point &b) { return a.y == 16 && b.y == 16 ? 100.0 : 1.0; };
	// Straight along y = 16 costs 100 + 100; down to (48, 48) and back up costs 1 + 1.
	EXPECT_EQ(text(a_star_find_path(ground, area, point(5, 5), point(80, 5), no_estimate, dear_row, 32, 32)),
	          "[[5, 5], [48, 48], [80, 5]]");

	// Cells of 32 by 16.
	EXPECT_EQ(text(a_star_find_path(ground, area, point(5, 5), point(5, 20), no_estimate, no_weight, 32, 16)),
	          "[[5, 5], [5, 20]]");

	// Negative weights: the start becomes its neighbour's parent; the walk ends.
	const point_cost negative = [](const point &, const point &) { return -1000.0; };
	// One step reaches a neighbour at -1000 and the step back offers the start -2000, below its 0,
	// which is how the start gets a parent.
	testing::internal::CaptureStderr();
	EXPECT_EQ(text(a_star_find_path(ground, area, point(5, 5), point(100, 5), no_estimate, negative, 32, 32)), "[]");
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "Path rebuild met a cycle of parents -- negative weights?  (16,16) : (112,16)\n");

	assert_recover_scope recover;
	EXPECT_THROW(a_star_find_path(ground, area, point(5, 5), point(100, 5), no_estimate, no_weight, 0, 32),
	             validation_failure_exception);
}

TEST(create_graph_from_level, open_tiles)
{
	// 64 by 32 with 32-pixel tiles: two tiles, each the other's neighbour.
	test_support::grid_level small(rect(0, 0, 64, 32));
	const auto graph = create_graph_from_level(small, small.dimensions(), 32, 32);
	// Vertices are the top-left corners of the tiles, not their centres, listed row by row.
	EXPECT_EQ(text(graph->get_value("vertices")), "[[0, 0], [32, 0]]");
	EXPECT_EQ(text(graph->get_value("edge_map")), "{[0, 0]: [[32, 0]],[32, 0]: [[0, 0]]}");

	// A solid pixel closes its tile, which no open tile then leads to; the
	// last column reaches past the area's right edge.
	test_support::grid_level holed(rect(0, 0, 70, 64));
	// Pixel (40, 40) lies in the tile at [32, 32], so five of the six tiles stay open.
	holed.add_solid(rect(40, 40, 1, 1));
	// A width of 70 gives columns at 0, 32 and 64, the last one running to 95.
	const auto holed_graph = create_graph_from_level(holed, holed.dimensions(), 32, 32);
	EXPECT_EQ(text(holed_graph->get_value("vertices")), "[[0, 0], [32, 0], [64, 0], [0, 32], [64, 32]]");
	EXPECT_EQ(text(holed_graph->get_value("edge_map")),
	          "{[0, 0]: [[32, 0], [0, 32]],[0, 32]: [[0, 0], [32, 0]],[32, 0]: [[0, 0], [64, 0], [0, 32], [64, 32]],"
	          "[64, 0]: [[32, 0], [64, 32]],[64, 32]: [[64, 0], [32, 0]]}");

	// Boxes 32 wide and 16 high.
	EXPECT_EQ(create_graph_from_level(small, small.dimensions(), 32, 16)->vertices().size(), 4u);

	assert_recover_scope recover;
	EXPECT_THROW(create_graph_from_level(small, small.dimensions(), 0, 32), validation_failure_exception);
	// 31 is positive and still refused, so a size above zero is not enough.
	EXPECT_THROW(check_tile_sizes(31, 31), validation_failure_exception);
	EXPECT_THROW(check_tile_sizes(-2, 32), validation_failure_exception);
	// Passes by returning; it also shows that width and height may differ.
	check_tile_sizes(32, 16);
}
