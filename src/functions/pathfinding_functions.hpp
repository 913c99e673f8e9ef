#pragma once
// The graph, search and path plotting functions of scripts: directed_graph,
// weighted_graph, create_graph_from_level, a_star_search, path_cost_search
// and plot_path, in module "core".
//
// The engines below run the searches with the script's formulas: each
// formula is evaluated against `callable`, whose fallback is the caller's
// variables, with "a" the vertex or cell being estimated (or the step's
// start) and "b" the goal (or the step's end). Results convert as decimals
// (null 0); anything else raises the type error.

#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula_expression.hpp"
#include "functions/pathfinding.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"

namespace game_logic
{
class map_formula_callable;
typedef boost::intrusive_ptr<map_formula_callable> map_formula_callable_ptr;
} // namespace game_logic

namespace pathfinding
{
variant a_star_search(const const_weighted_directed_graph_ptr &graph, const variant &src, const variant &dst,
                      const game_logic::expression_ptr &heuristic,
                      const game_logic::map_formula_callable_ptr &callable);

// Cells of the current level's area; a null weight prices steps by distance.
variant a_star_find_path(const level_view &level, const point &from, const point &to,
                         const game_logic::expression_ptr &heuristic, const game_logic::expression_ptr &weight,
                         const game_logic::map_formula_callable_ptr &callable, int tile_w, int tile_h);
} // namespace pathfinding
