#include "functions/pathfinding_functions.hpp"

#include "core/asserts.hpp"
#include "core/test_registry.hpp"
#include "formula/formula.hpp"
#include "formula/formula_function.hpp"
#include "functions/level_services.hpp"
#include "values/formula_callable_utils.hpp"

namespace pathfinding
{
namespace
{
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

variant a_star_search(const const_weighted_directed_graph_ptr &graph, const variant &src, const variant &dst,
                      const game_logic::expression_ptr &heuristic, const game_logic::map_formula_callable_ptr &callable)
{
	variant &a = callable->value_ref("a");
	callable->value_ref("b") = dst;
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
	auto evaluate = [&](const game_logic::expression_ptr &formula, const point &p, const point &q) {
		a = point_value(p);
		b = point_value(q);
		return as_cost(formula->evaluate(*callable));
	};
	const point_cost estimate = [&](const point &p, const point &q) { return evaluate(heuristic, p, q); };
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
	if(f.args().size() > first) {
		*tile_w = *tile_h = f.args()[first]->evaluate(variables).as_int();
		if(f.args().size() > first + 1) {
			*tile_h = f.args()[first + 1]->evaluate(variables).as_int();
		}
		pathfinding::check_tile_sizes(*tile_w, *tile_h);
	}
}

class directed_graph_function : public function_expression
{
public:
	explicit directed_graph_function(const args_list &args) : function_expression("directed_graph", args, 2, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant vertices = args()[0]->evaluate(variables);
		const map_formula_callable_ptr callable(new map_formula_callable(&variables));
		variant &v = callable->value_ref("v");
		const auto graph = pathfinding::build_directed_graph(vertices, [&](const variant &vertex) {
			v = vertex;
			return args()[1]->evaluate(*callable);
		});
		return variant(graph.get());
	}
};

class weighted_graph_function : public function_expression
{
public:
	explicit weighted_graph_function(const args_list &args) : function_expression("weighted_graph", args, 2, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant value = args()[0]->evaluate(variables);
		const auto *graph = as_object<pathfinding::directed_graph>(value);
		ASSERT_MSG(graph != nullptr, "Directed graph given is not of the correct type.");
		const map_formula_callable_ptr callable(new map_formula_callable(&variables));
		variant &a = callable->value_ref("a");
		variant &b = callable->value_ref("b");
		const auto weighted = pathfinding::build_weighted_graph(pathfinding::const_directed_graph_ptr(graph),
		                                                        [&](const variant &from, const variant &to) {
			                                                        a = from;
			                                                        b = to;
			                                                        return args()[1]->evaluate(*callable).as_decimal();
		                                                        });
		return variant(weighted.get());
	}
};

class create_graph_from_level_function : public function_expression
{
public:
	explicit create_graph_from_level_function(const args_list &args)
	    : function_expression("create_graph_from_level", args, 1, 3)
	{
	}

private:
	variant execute(const formula_callable &variables) const override
	{
		int tile_w = 0, tile_h = 0;
		tile_size_arguments(*this, variables, 1, &tile_w, &tile_h);
		const pathfinding::level_view &level = level_argument(args()[0]->evaluate(variables));
		return variant(
		    pathfinding::create_graph_from_level(level, pathfinding::current_level().dimensions(), tile_w, tile_h)
		        .get());
	}
};

class a_star_search_function : public function_expression
{
public:
	explicit a_star_search_function(const args_list &args) : function_expression("a_star_search", args, 4, 4) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant value = args()[0]->evaluate(variables);
		const auto &graph = weighted_graph_argument(value);
		const variant src = args()[1]->evaluate(variables);
		const variant dst = args()[2]->evaluate(variables);
		const map_formula_callable_ptr callable(new map_formula_callable(&variables));
		return pathfinding::a_star_search(pathfinding::const_weighted_directed_graph_ptr(&graph), src, dst, args()[3],
		                                  callable);
	}
};

class path_cost_search_function : public function_expression
{
public:
	explicit path_cost_search_function(const args_list &args) : function_expression("path_cost_search", args, 3, 3) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant value = args()[0]->evaluate(variables);
		const auto &graph = weighted_graph_argument(value);
		const variant src = args()[1]->evaluate(variables);
		const decimal max_cost = args()[2]->evaluate(variables).as_decimal();
		return pathfinding::path_cost_search(pathfinding::const_weighted_directed_graph_ptr(&graph), src, max_cost);
	}
};

class plot_path_function : public function_expression
{
public:
	explicit plot_path_function(const args_list &args) : function_expression("plot_path", args, 6, 9) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant level_value = args()[0]->evaluate(variables);
		const pathfinding::level_view &level = level_argument(level_value);
		const expression_ptr weight = args().size() > 6 ? args()[6] : expression_ptr();
		int tile_w = 0, tile_h = 0;
		tile_size_arguments(*this, variables, 7, &tile_w, &tile_h);
		const int from_y = args()[2]->evaluate(variables).as_int();
		const int from_x = args()[1]->evaluate(variables).as_int();
		const int to_y = args()[4]->evaluate(variables).as_int();
		const int to_x = args()[3]->evaluate(variables).as_int();
		const map_formula_callable_ptr callable(new map_formula_callable(&variables));
		return pathfinding::a_star_find_path(level, point(from_x, from_y), point(to_x, to_y), args()[5], weight,
		                                     callable, tile_w, tile_h);
	}
};

} // namespace

FUNCTION_REGISTRATION("core", directed_graph,
                      "directed_graph(list_of_vertexes, adjacent_expression) -> a directed graph");
FUNCTION_REGISTRATION("core", weighted_graph,
                      "weighted_graph(directed_graph, weight_expression) -> a weighted directed graph");
FUNCTION_REGISTRATION("core", a_star_search,
                      "a_star_search(weighted_directed_graph, src_node, dst_node, heuristic) -> A list of nodes which "
                      "represents the 'best' path from src_node to dst_node.");
FUNCTION_REGISTRATION("core", path_cost_search,
                      "cost_search(weighted_directed_graph, src_node, max_cost) -> A list of all possible points "
                      "reachable from src_node within max_cost.");
FUNCTION_REGISTRATION("core", create_graph_from_level,
                      "create_graph_from_level(level, (optional) tile_size_x, (optional) tile_size_y) -> directed "
                      "graph : Creates a directed graph based on the current level.");
FUNCTION_REGISTRATION("core", plot_path,
                      "plot_path(level, from_x, from_y, to_x, to_y, heuristic, (optional) weight_expr, (optional) "
                      "tile_size_x, (optional) tile_size_y) -> list : Returns a list of points to get from (from_x, "
                      "from_y) to (to_x, to_y)");
namespace
{
variant run(const char *text)
{
	return formula(variant(text)).execute();
}
} // namespace

UNIT_TEST(directed_graph_function)
{
	CHECK_EQ(run("directed_graph(map(range(4), [value/2,value%2]), null).vertices"), run("[[0,0],[0,1],[1,0],[1,1]]"));
	CHECK_EQ(run("directed_graph(map(range(4), [value/2,value%2]), filter(links(v), inside_bounds(value))).edges "
	             "where links = def(v) [[v[0]-1,v[1]], [v[0]+1,v[1]], [v[0],v[1]-1], [v[0],v[1]+1]], "
	             "inside_bounds = def(v) v[0]>=0 and v[1]>=0 and v[0]<2 and v[1]<2"),
	         run("[[[0, 0], [1, 0]], [[0, 0], [0, 1]], [[0, 1], [1, 1]], [[0, 1], [0, 0]], [[1, 0], [0, 0]], "
	             "[[1, 0], [1, 1]], [[1, 1], [0, 1]], [[1, 1], [1, 0]]]"));
}

UNIT_TEST(weighted_graph_function)
{
	CHECK_EQ(run("weighted_graph(directed_graph(map(range(4), [value/2,value%2]), null), 10).vertices"),
	         run("[[0,0],[0,1],[1,0],[1,1]]"));
}

UNIT_TEST(cost_path_search_function)
{
	CHECK_EQ(run("path_cost_search(weighted_graph(directed_graph(map(range(9), [value/3,value%3]), "
	             "filter(links(v), inside_bounds(value))), distance(a,b)), [1,1], 1) "
	             "where links = def(v) [[v[0]-1,v[1]], [v[0]+1,v[1]], [v[0],v[1]-1], [v[0],v[1]+1],"
	             "[v[0]-1,v[1]-1],[v[0]-1,v[1]+1],[v[0]+1,v[1]-1],[v[0]+1,v[1]+1]], "
	             "inside_bounds = def(v) v[0]>=0 and v[1]>=0 and v[0]<3 and v[1]<3, "
	             "distance=def(a,b)sqrt((a[0]-b[0])^2+(a[1]-b[1])^2)"),
	         run("[[1,1], [0,1], [2,1], [1,0], [1,2]]"));
}
} // namespace game_logic
