// The built-in self-tests of the pathfinding functions, run by "--tests".

#include "core/test_registry.hpp"
#include "formula/formula.hpp"
#include "values/variant.hpp"

#include <memory>

namespace game_logic
{
namespace
{
// Expected values go through the same evaluator as the tested calls, so both sides are compared as
// script values.
variant run(const char *text)
{
	return formula(variant(text)).execute();
}
} // namespace

UNIT_TEST(directed_graph_function)
{
	CHECK_EQ(run("directed_graph(map(range(4), [value/2,value%2]), null).vertices"), run("[[0,0],[0,1],[1,0],[1,1]]"));
	// Pins the edge order as well as the content: neighbours keep the order of links. For [0,0]
	// the candidates [-1,0] and [0,-1] are filtered out, leaving [1,0] and then [0,1].
	CHECK_EQ(run("directed_graph(map(range(4), [value/2,value%2]), filter(links(v), inside_bounds(value))).edges "
	             "where links = def(v) [[v[0]-1,v[1]], [v[0]+1,v[1]], [v[0],v[1]-1], [v[0],v[1]+1]], "
	             "inside_bounds = def(v) v[0]>=0 and v[1]>=0 and v[0]<2 and v[1]<2"),
	         run("[[[0, 0], [1, 0]], [[0, 0], [0, 1]], [[0, 1], [1, 1]], [[0, 1], [0, 0]], [[1, 0], [0, 0]], "
	             "[[1, 0], [1, 1]], [[1, 1], [0, 1]], [[1, 1], [1, 0]]]"));
}

UNIT_TEST(weighted_graph_function)
{
	// The null formula yields no edges, so the weight 10 is never used; the check is that
	// "vertices" can be read through the weighted graph.
	CHECK_EQ(run("weighted_graph(directed_graph(map(range(4), [value/2,value%2]), null), 10).vertices"),
	         run("[[0,0],[0,1],[1,0],[1,1]]"));
}

UNIT_TEST(cost_path_search_function)
{
	// From the centre of a 3 by 3 grid, straight steps cost exactly 1 and show that the limit is
	// inclusive. Diagonals cost about 1.41 and corners by two straight steps cost 2, so both stay
	// out.
	CHECK_EQ(run("path_cost_search(weighted_graph(directed_graph(map(range(9), [value/3,value%3]), "
	             "filter(links(v), inside_bounds(value))), distance(a,b)), [1,1], 1) "
	             "where links = def(v) [[v[0]-1,v[1]], [v[0]+1,v[1]], [v[0],v[1]-1], [v[0],v[1]+1],"
	             "[v[0]-1,v[1]-1],[v[0]-1,v[1]+1],[v[0]+1,v[1]-1],[v[0]+1,v[1]+1]], "
	             "inside_bounds = def(v) v[0]>=0 and v[1]>=0 and v[0]<3 and v[1]<3, "
	             "distance=def(a,b)sqrt((a[0]-b[0])^2+(a[1]-b[1])^2)"),
	         run("[[1,1], [0,1], [2,1], [1,0], [1,2]]"));
}
} // namespace game_logic
