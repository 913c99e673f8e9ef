#pragma once
// Graphs as script values and the searches over them.
//
// A directed graph lists arbitrary values as vertices with, for each, the
// values it leads to; it never changes once built. A weighted graph prices
// every edge of a directed graph once, when it is built, and owns one search
// node per vertex: the searches keep their state (costs, parents, open and
// closed flags) in those nodes and clear it when they return, however they
// return, so a graph can be searched any number of times. Two searches of
// one weighted graph must not overlap (a heuristic that searches the graph
// it is guiding spoils the outer search).
//
// A search that meets a vertex without a node, an edge without a weight or
// no way to the goal is not a script error: it writes one report line to
// standard error and returns what it has (PathfindingException carries the
// report inside the search). Errors of the script's own formulas propagate.

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace pathfinding
{
class level_view;

// The search state of one vertex. N is the vertex type, T the cost type.
template <typename N, typename T> class graph_node
{
public:
	typedef boost::shared_ptr<graph_node<N, T>> graph_node_ptr;

	explicit graph_node(const N &loc)
	    : f_(T()), g_(T()), h_(T()), loc_(loc), on_open_list_(false), on_closed_list_(false)
	{
	}

	T f() const { return f_; }
	T g() const { return g_; }
	T h() const { return h_; }
	const N &loc() const { return loc_; }
	const graph_node_ptr &parent() const { return parent_; }
	bool on_open_list() const { return on_open_list_; }
	bool on_closed_list() const { return on_closed_list_; }

	// f is always g + h.
	void set_cost(T g, T h)
	{
		g_ = g;
		h_ = h;
		f_ = g + h;
	}
	void set_parent(const graph_node_ptr &parent) { parent_ = parent; }
	void set_on_open_list(bool value) { on_open_list_ = value; }
	void set_on_closed_list(bool value) { on_closed_list_ = value; }
	// Back to untouched: costs 0, no parent, on neither list.
	void reset()
	{
		f_ = g_ = h_ = T();
		parent_.reset();
		on_open_list_ = on_closed_list_ = false;
	}

private:
	T f_, g_, h_;
	N loc_;
	graph_node_ptr parent_;
	bool on_open_list_, on_closed_list_;
};

// A search report: a static message and the one or two values it concerns
// (dest is null or the default point when the report concerns one value).
template <typename V> class PathfindingException
{
public:
	PathfindingException(const char *message, const V &source, const V &destination)
	    : msg(message), src(source), dest(destination)
	{
	}
	const char *msg;
	V src;
	V dest;
};

class directed_graph : public game_logic::formula_callable
{
public:
	typedef std::map<variant, std::vector<variant>> edge_map;

	directed_graph(std::vector<variant> vertices, edge_map edges);
	~directed_graph() override;

	// In the order given; a repeated vertex is listed again.
	const std::vector<variant> &vertices() const { return vertices_; }
	// For each distinct vertex its neighbours, which need not be vertices.
	const edge_map &edges() const { return edges_; }

	// "vertices", "edges" ([from, to] pairs) and "edge_map"; null otherwise.
	variant get_value(const std::string &key) const override;

private:
	std::vector<variant> vertices_;
	edge_map edges_;
};

typedef boost::intrusive_ptr<directed_graph> directed_graph_ptr;
typedef boost::intrusive_ptr<const directed_graph> const_directed_graph_ptr;

class weighted_directed_graph : public game_logic::formula_callable
{
public:
	typedef graph_node<variant, decimal> node;
	typedef node::graph_node_ptr node_ptr;
	typedef std::map<std::pair<variant, variant>, decimal> weight_map;

	// One edge as the searches walk it, resolved when the graph is built:
	// the neighbour's node (null when the neighbour is no vertex) and the
	// weight (null when the edge has none).
	struct arc {
		const variant *neighbour;
		const node_ptr *target;
		const decimal *weight;
	};

	// Shares the graph; one fresh node per vertex of its vertex list.
	weighted_directed_graph(const const_directed_graph_ptr &graph, weight_map weights);
	~weighted_directed_graph() override;

	const const_directed_graph_ptr &graph() const { return graph_; }
	const weight_map &weights() const { return weights_; }
	size_t node_count() const { return nodes_.size(); }

	// Throws PathfindingException<variant> for a value that is no vertex.
	const node_ptr &get_graph_node(const variant &vertex) const;
	// A copy of the vertex's neighbours; empty when it has no entry.
	std::vector<variant> get_edges_from_node(const variant &vertex) const;
	// The same without the copy: null when the vertex has no entry.
	const std::vector<variant> *neighbours(const variant &vertex) const;
	// The weight of the edge, or null when it has none.
	const decimal *get_weight(const variant &from, const variant &to) const;
	// The edges from a node of this graph, in the neighbour list's order.
	const std::vector<arc> &arcs_from(const node &from) const;
	// Every node back to untouched.
	void reset_graph() const;

	// "weights" ([from, to] -> weight), and the directed graph's keys.
	variant get_value(const std::string &key) const override;

private:
	weight_map weights_;
	const_directed_graph_ptr graph_;
	std::map<variant, node_ptr> nodes_;
	// Saves the searches a lookup by value for every edge they follow.
	std::unordered_map<const node *, std::vector<arc>> arcs_;
};

typedef boost::intrusive_ptr<weighted_directed_graph> weighted_directed_graph_ptr;
typedef boost::intrusive_ptr<const weighted_directed_graph> const_weighted_directed_graph_ptr;

// Builders for code that computes neighbours and weights itself; the script
// functions pass the evaluation of their formulas. The vertex list is taken
// as a list the way scripts' lists are (null: none; a non-list: one vertex).
directed_graph_ptr build_directed_graph(const variant &vertex_list,
                                        const std::function<variant(const variant &vertex)> &neighbours);
// Prices every edge in key order, each neighbour in stored order.
weighted_directed_graph_ptr
build_weighted_graph(const const_directed_graph_ptr &graph,
                     const std::function<decimal(const variant &a, const variant &b)> &weight);

// Fails unless both tile sizes are even and above 0.
void check_tile_sizes(int tile_w, int tile_h);

// The open tiles of a level as a graph: the top-left corners [x, y] of the
// tile_w by tile_h boxes without a solid pixel, row by row over the level's
// area; each leads to its open grid neighbours (diagonals included) inside
// bounds. Sizes must be above 0.
directed_graph_ptr create_graph_from_level(const level_view &level, const rect &bounds, int tile_w, int tile_h);

// The estimate of the remaining cost from a vertex to the search's goal.
typedef std::function<decimal(const variant &vertex)> vertex_heuristic;

// The cheapest path from src to dst, both included; [] when src equals dst,
// when there is none, or after a report.
variant a_star_search(const const_weighted_directed_graph_ptr &graph, const variant &src, const variant &dst,
                      const vertex_heuristic &heuristic);
// Every vertex reachable from src within max_cost, in the order expanded.
variant path_cost_search(const const_weighted_directed_graph_ptr &graph, const variant &src, decimal max_cost);

// The grid neighbours of p that lie inside bounds (right and bottom edges
// exclusive): left, right, up, down, then with diagonals up-left,
// up-right, down-left, down-right. p itself is not tested.
std::vector<point> get_neighbours_in_rect(const point &p, int step_x, int step_y, const rect &bounds,
                                          bool diagonals = true);

double manhattan_distance(const point &a, const point &b);
// Of the first two elements of two lists, as decimals; shorter lists fail.
decimal manhattan_distance(const variant &a, const variant &b);

// The centre of the tile_w by tile_h cell holding p (division truncating
// toward zero, so -31..31 share the centre 16 with 32-pixel cells). Sizes
// must be above 0.
point get_cell_centre(const point &p, int tile_w, int tile_h);

// The cost of going from a to b (the heuristic: from a to the goal b).
typedef std::function<double(const point &a, const point &b)> point_cost;

// A walk through the level from one pixel to another over cells of tile_w
// by tile_h, confined to bounds; a cell is blocked when the level has a
// solid pixel in the box at its centre. The points are first clamped into
// bounds. Without a weight each step costs the distance between the cell
// centres. The result lists the clamped from point, the cell centres
// between, and the clamped to point, each as [x, y]; [] when both lie in
// one cell, either cell is blocked, or there is no route (reported).
variant a_star_find_path(const level_view &level, const rect &bounds, const point &from, const point &to,
                         const point_cost &heuristic, const point_cost &weight, int tile_w, int tile_h);
} // namespace pathfinding
