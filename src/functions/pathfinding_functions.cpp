/*
 * Connects script calls to the graph builders and searches. Plain arguments are evaluated up
 * front, and graph and level arguments are checked for their type, while formula arguments are
 * passed on unevaluated. Those formulas run later, each time a builder or search calls back for
 * neighbours, a weight or an estimate. The callback first writes the current values into the slots
 * of a scope object and then evaluates the formula against it, so one scope serves a whole call.
 * The table at the end puts the functions into module "core".
 */
#include "functions/pathfinding_functions.hpp"

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "functions/path_level_view.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"

#include <vector>

namespace pathfinding
{
namespace
{
// The list is a named local because the variant is constructed from its address. The point (3, 7)
// reaches the formulas as [3, 7].
variant point_value(const point &p)
{
	std::vector<variant> xy{variant(p.x), variant(p.y)};
	return variant(&xy);
}

double as_cost(const variant &v)
{
	return v.as_decimal().as_float();
}
} // namespace

// The goal stays the same for the whole search, so "b" is set once here and only "a" changes
// between estimates.
variant a_star_search(const const_weighted_directed_graph_ptr &graph, const variant &src, const variant &dst,
                      const game_logic::expression_ptr &heuristic, const game_logic::map_formula_callable_ptr &callable)
{
	variant &a = callable->value_ref("a");
	callable->value_ref("b") = dst;
	// Four arguments select the overload that takes a vertex_heuristic, so this is not recursion.
	// The lambda works through references to locals and parameters, which stay alive because the
	// search finishes before this function returns.
	return a_star_search(graph, src, dst, [&](const variant &vertex) {
		a = vertex;
		return heuristic->evaluate(*callable).as_decimal();
	});
}

variant a_star_find_path(const level_view &level, const point &from, const point &to,
                         const game_logic::expression_ptr &heuristic, const game_logic::expression_ptr &weight,
                         const game_logic::map_formula_callable_ptr &callable, int tile_w, int tile_h)
{
	variant &a = callable->value_ref("a");
	variant &b = callable->value_ref("b");
	// Both slots are written on every call because the heuristic and the weight share one scope.
	// Pricing a step leaves that step's end in "b"; an estimate that set only "a" would then
	// measure to that cell instead of the goal.
	auto evaluate = [&](const game_logic::expression_ptr &formula, const point &p, const point &q) {
		a = point_value(p);
		b = point_value(q);
		return as_cost(formula->evaluate(*callable));
	};
	const point_cost estimate = [&](const point &p, const point &q) { return evaluate(heuristic, p, q); };
	// Stays empty without a weight formula, which is how the search knows to price steps by
	// distance. Wrapping a null weight in the lambda would hide that and dereference null at the
	// first step.
	point_cost step;
	if(weight) {
		step = [&](const point &p, const point &q) { return evaluate(weight, p, q); };
	}
	return a_star_find_path(level, current_level().dimensions(), from, to, estimate, step, tile_w, tile_h);
}
} // namespace pathfinding

namespace game_logic
{
namespace
{
const char *const NOT_A_LEVEL = "The level parameter passed to the function was couldn't be converted.";

// Gives null both for a value that is no object and for an object of another type, so callers need
// one test. The pointer owns nothing: the variant must be kept while it is used.
template <typename T> const T *as_object(const variant &v)
{
	return v.is_callable() ? dynamic_cast<const T *>(v.as_callable()) : nullptr;
}

const pathfinding::level_view &level_argument(const variant &v)
{
	const pathfinding::level_view *level = pathfinding::as_level(v);
	ASSERT_MSG(level != nullptr, NOT_A_LEVEL);
	return *level;
}

const pathfinding::weighted_directed_graph &weighted_graph_argument(const variant &v)
{
	const auto *graph = as_object<pathfinding::weighted_directed_graph>(v);
	ASSERT_MSG(graph != nullptr, "Weighted graph given is not of the correct type.");
	return *graph;
}

// The tile sizes given from argument `first` on: none 32 by 32, one both,
// two width and height.
void tile_size_arguments(const function_expression &f, const formula_callable &variables, size_t first, int *tile_w,
                         int *tile_h)
{
	*tile_w = *tile_h = 32;
	// The second size is looked at only when the first is present, so a lone 16 means 16 by 16.
	// The default of 32 already meets the even and above 0 rule, so only given sizes are checked.
	if(f.args().size() > first) {
		*tile_w = *tile_h = f.args()[first]->evaluate(variables).as_int();
		if(f.args().size() > first + 1) {
			*tile_h = f.args()[first + 1]->evaluate(variables).as_int();
		}
		pathfinding::check_tile_sizes(*tile_w, *tile_h);
	}
}

// The neighbour formula runs with "v" as the vertex in hand; all vertices share one scope, whose
// slot is overwritten each time.
variant directed_graph_function(const function_expression &f, const formula_callable &variables)
{
	const variant vertices = f.args()[0]->evaluate(variables);
	const map_formula_callable_ptr callable(new map_formula_callable(&variables));
	variant &v = callable->value_ref("v");
	const auto graph = pathfinding::build_directed_graph(vertices, [&](const variant &vertex) {
		v = vertex;
		return f.args()[1]->evaluate(*callable);
	});
	return variant(graph.get());
}

// The weight formula runs only while the graph is built, once per edge with "a" as its start and
// "b" as its end. Later searches read the stored weights, so a change in the script's variables
// does not reprice an existing graph.
variant weighted_graph_function(const function_expression &f, const formula_callable &variables)
{
	const variant value = f.args()[0]->evaluate(variables);
	const auto *graph = as_object<pathfinding::directed_graph>(value);
	ASSERT_MSG(graph != nullptr, "Directed graph given is not of the correct type.");
	const map_formula_callable_ptr callable(new map_formula_callable(&variables));
	variant &a = callable->value_ref("a");
	variant &b = callable->value_ref("b");
	const auto weighted = pathfinding::build_weighted_graph(pathfinding::const_directed_graph_ptr(graph),
	                                                        [&](const variant &from, const variant &to) {
		                                                        a = from;
		                                                        b = to;
		                                                        return f.args()[1]->evaluate(*callable).as_decimal();
	                                                        });
	return variant(weighted.get());
}

variant create_graph_from_level_function(const function_expression &f, const formula_callable &variables)
{
	int tile_w = 0, tile_h = 0;
	tile_size_arguments(f, variables, 1, &tile_w, &tile_h);
	const pathfinding::level_view &level = level_argument(f.args()[0]->evaluate(variables));
	return variant(
	    pathfinding::create_graph_from_level(level, pathfinding::current_level().dimensions(), tile_w, tile_h).get());
}

variant a_star_search_function(const function_expression &f, const formula_callable &variables)
{
	// Held in a local because the graph reference below points into the object this value keeps.
	const variant value = f.args()[0]->evaluate(variables);
	const auto &graph = weighted_graph_argument(value);
	const variant src = f.args()[1]->evaluate(variables);
	const variant dst = f.args()[2]->evaluate(variables);
	const map_formula_callable_ptr callable(new map_formula_callable(&variables));
	return pathfinding::a_star_search(pathfinding::const_weighted_directed_graph_ptr(&graph), src, dst, f.args()[3],
	                                  callable);
}

variant path_cost_search_function(const function_expression &f, const formula_callable &variables)
{
	const variant value = f.args()[0]->evaluate(variables);
	const auto &graph = weighted_graph_argument(value);
	const variant src = f.args()[1]->evaluate(variables);
	const decimal max_cost = f.args()[2]->evaluate(variables).as_decimal();
	return pathfinding::path_cost_search(pathfinding::const_weighted_directed_graph_ptr(&graph), src, max_cost);
}

variant plot_path_function(const function_expression &f, const formula_callable &variables)
{
	const variant level_value = f.args()[0]->evaluate(variables);
	const pathfinding::level_view &level = level_argument(level_value);
	// The weight is taken as an expression, not a value. A script that writes null here to reach
	// the tile sizes still supplies a formula, whose null result counts as 0, so steps become free
	// rather than priced by distance.
	const expression_ptr weight = f.args().size() > 6 ? f.args()[6] : expression_ptr();
	int tile_w = 0, tile_h = 0;
	// With eight arguments the last one sets both cell sides; with nine, the last two are width
	// and height.
	tile_size_arguments(f, variables, 7, &tile_w, &tile_h);
	const int from_y = f.args()[2]->evaluate(variables).as_int();
	const int from_x = f.args()[1]->evaluate(variables).as_int();
	const int to_y = f.args()[4]->evaluate(variables).as_int();
	const int to_x = f.args()[3]->evaluate(variables).as_int();
	const map_formula_callable_ptr callable(new map_formula_callable(&variables));
	return pathfinding::a_star_find_path(level, point(from_x, from_y), point(to_x, to_y), f.args()[5], weight, callable,
	                                     tile_w, tile_h);
}

} // namespace

// The numbers are the least and greatest argument counts. The functions index arguments up to the
// minimum without looking at the size, so lowering a minimum needs a size test in the function
// too.
const function_table_entry pathfinding_table[] = {
    {"directed_graph", 2, 2, plain_function<directed_graph_function>,
     "directed_graph(list_of_vertexes, adjacent_expression) -> a directed graph"},
    {"weighted_graph", 2, 2, plain_function<weighted_graph_function>,
     "weighted_graph(directed_graph, weight_expression) -> a weighted directed graph"},
    {"a_star_search", 4, 4, plain_function<a_star_search_function>,
     "a_star_search(weighted_directed_graph, src_node, dst_node, heuristic) -> A list of nodes which "
     "represents the 'best' path from src_node to dst_node."},
    {"path_cost_search", 3, 3, plain_function<path_cost_search_function>,
     "cost_search(weighted_directed_graph, src_node, max_cost) -> A list of all possible points "
     "reachable from src_node within max_cost."},
    {"create_graph_from_level", 1, 3, plain_function<create_graph_from_level_function>,
     "create_graph_from_level(level, (optional) tile_size_x, (optional) tile_size_y) -> directed "
     "graph : Creates a directed graph based on the current level."},
    {"plot_path", 6, 9, plain_function<plot_path_function>,
     "plot_path(level, from_x, from_y, to_x, to_y, heuristic, (optional) weight_expr, (optional) "
     "tile_size_x, (optional) tile_size_y) -> list : Returns a list of points to get from (from_x, "
     "from_y) to (to_x, to_y)"},
};
// The constant exists so that its initialiser runs the registration during static initialisation.
const int pathfinding_registered = register_function_table("core", pathfinding_table);
} // namespace game_logic
