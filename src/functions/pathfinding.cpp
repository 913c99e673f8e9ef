/*
 * Builds graphs from script values or from the open boxes of a level, and searches them for
 * cheapest paths or for all nodes within a cost. The searches over a weighted_directed_graph keep
 * their state in the graph's own nodes, which a guard resets afterwards; the search through a
 * level creates its cells as it meets them. Both kinds share open_list, improve and
 * collect_ancestors. Search failures travel as PathfindingException, are written to the error
 * stream by the public search functions and turn into an empty or partial list, while other errors
 * pass through to the caller.
 */
#include "functions/pathfinding.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <iostream>

#include <boost/make_shared.hpp>

#include "core/asserts.hpp"
#include "functions/path_level_view.hpp"
#include "values/evaluation_budget.hpp"
#include "values/variant_map_type.hpp"

namespace pathfinding
{
namespace
{
const char *const NO_PATH = "Open list was empty -- no path found. ";
const char *const NO_NODE = "weighted_directed_graph::get_graph_node() No node found having a value of ";
const char *const NO_WEIGHT = "Couldn't find edge weight for nodes.";
const char *const NOT_LISTED = "graph node on list, but not on open or closed lists. ";
// Only negative weights can make a node its own ancestor.
const char *const PARENT_CYCLE = "Path rebuild met a cycle of parents -- negative weights? ";

variant make_pair_value(const variant &a, const variant &b)
{
	std::vector<variant> pair{a, b};
	return variant(&pair);
}

variant make_point_value(const point &p)
{
	std::vector<variant> xy{variant(p.x), variant(p.y)};
	return variant(&xy);
}

// The nodes waiting to be expanded, in ascending f; the first is taken
// next. Among equal f the order is what a stable sort of the list as it
// stood would give.
template <typename NodePtr> class open_list
{
public:
	bool empty() const { return nodes_.empty(); }

	// The list must not be empty. The node's flag is cleared here, so between this call and being
	// marked closed it counts as neither open nor closed.
	NodePtr pop_front()
	{
		NodePtr n = std::move(nodes_.front());
		nodes_.pop_front();
		n->set_on_open_list(false);
		return n;
	}

	// Appends and re-sorts at once: after every node whose f is not greater.
	void push_sorted(const NodePtr &n)
	{
		n->set_on_open_list(true);
		// With f values 1, 3, 3, 5 a new node of f 3 goes just before the 5, so older nodes of
		// equal f are expanded first. The list must already be sorted.
		nodes_.insert(std::upper_bound(nodes_.begin(), nodes_.end(), n, f_less), n);
	}

	// Re-sorts at once after n's f changed in place from old_f.
	template <typename T> void reposition(const NodePtr &n, T old_f)
	{
		auto it = std::find(nodes_.begin(), nodes_.end(), n);
		// Nodes are compared by pointer, and one that is not listed leaves the list as it is.
		if(it == nodes_.end()) {
			return;
		}
		// Taken before the erase, which invalidates the iterators of a deque.
		const auto index = it - nodes_.begin();
		nodes_.erase(it);
		// The place n was removed from. Everything before and after it is still sorted, so a
		// search on one side is enough: in 1, 3, 5 a last node falling to 3 lands behind the
		// existing 3.
		const auto here = nodes_.begin() + index;
		// Falling, n passes the nodes before it with a greater f; rising, it
		// falls behind the nodes after it with a smaller one.
		const auto to = old_f < n->f() ? std::lower_bound(here, nodes_.end(), n, f_less)
		                               : std::upper_bound(nodes_.begin(), here, n, f_less);
		nodes_.insert(to, n);
	}

	// Appends without sorting; resort() restores the order.
	void append(const NodePtr &n)
	{
		n->set_on_open_list(true);
		nodes_.push_back(n);
	}

	// A stable insertion sort: cheap, as only the few nodes changed since
	// the list was last sorted are out of place.
	void resort()
	{
		for(size_t i = 1; i < nodes_.size(); ++i) {
			NodePtr moving = std::move(nodes_[i]);
			size_t j = i;
			// The strict comparison stops at an equal f, which is what keeps the sort stable.
			for(; j > 0 && moving->f() < nodes_[j - 1]->f(); --j) {
				nodes_[j] = std::move(nodes_[j - 1]);
			}
			nodes_[j] = std::move(moving);
		}
	}

private:
	static bool f_less(const NodePtr &a, const NodePtr &b) { return a->f() < b->f(); }

	std::deque<NodePtr> nodes_;
};

// The rule for a neighbour that is already open or closed: a cheaper way
// to it becomes its way; a closed node stays closed. True when it improved.
template <typename NodePtr, typename T> bool improve(const NodePtr &known, T cost, const NodePtr &parent)
{
	// An equal cost does not count as better, so the parent found first is kept.
	if(!(cost < known->g())) {
		return false;
	}
	// The estimate depends only on the location, so the stored one is passed again instead of
	// running the heuristic, which may be a script, once more.
	known->set_cost(cost, known->h());
	known->set_parent(parent);
	return true;
}

// The locations from the start down to goal's parent. A chain longer than
// the number of nodes has met a cycle: false.
template <typename NodePtr, typename Loc>
bool collect_ancestors(const NodePtr &goal, size_t node_count, std::vector<Loc> *out)
{
	out->clear();
	// Starts at the parent, so the goal's own location is left out and callers add it themselves.
	// A goal without a parent gives an empty list.
	for(const auto *n = goal->parent().get(); n != nullptr; n = n->parent().get()) {
		// A chain without repeats has fewer ancestors than there are nodes, so needing one more
		// than node_count proves a repeat. Without the limit a cycle would loop for ever.
		if(out->size() >= node_count) {
			return false;
		}
		out->push_back(n->loc());
	}
	std::reverse(out->begin(), out->end());
	return true;
}

void report(const PathfindingException<variant> &e)
{
	std::cerr << e.msg << " " << e.src.to_debug_string() << ", " << e.dest.to_debug_string() << "\n";
}

void report(const PathfindingException<point> &e)
{
	std::cerr << e.msg << " (" << e.src.x << "," << e.src.y << ") : (" << e.dest.x << "," << e.dest.y << ")\n";
}

// Returns every node of the graph to untouched when a search ends, also
// when a script error escapes from its heuristic.
class search_state_guard
{
public:
	explicit search_state_guard(const weighted_directed_graph &graph) : graph_(graph) {}
	// Runs on normal return and during unwinding alike. The guard holds a reference, so the graph
	// must outlive it.
	~search_state_guard() { graph_.reset_graph(); }
	search_state_guard(const search_state_guard &) = delete;
	search_state_guard &operator=(const search_state_guard &) = delete;

private:
	const weighted_directed_graph &graph_;
};

typedef weighted_directed_graph::node_ptr node_ptr;

// Gives the complete path, with both the start and the goal in it.
variant a_star_path(const weighted_directed_graph &graph, const node_ptr &goal, const variant &src)
{
	std::vector<variant> path;
	if(!collect_ancestors(goal, graph.node_count(), &path)) {
		throw PathfindingException<variant>(PARENT_CYCLE, src, goal->loc());
	}
	path.push_back(goal->loc());
	return variant(&path);
}

// Examines the neighbours of the expanded node in stored order, re-sorting
// after each: a known one follows the improvement rule, one met for the
// first time is handed to discover(node, cost).
template <typename Discover>
void expand(const weighted_directed_graph &graph, open_list<node_ptr> &open, const node_ptr &current,
            const Discover &discover)
{
	// Marked before the arcs are walked, so that an arc from the node to itself meets a known node
	// and not a new one.
	current->set_on_closed_list(true);
	for(const weighted_directed_graph::arc &a : graph.arcs_from(*current)) {
		// Broken arcs are reported only when a search expands the node they leave from; a graph
		// may hold them as long as no search gets there.
		if(a.target == nullptr) {
			throw PathfindingException<variant>(NO_NODE, *a.neighbour, variant());
		} else if(a.weight == nullptr) {
			throw PathfindingException<variant>(NO_WEIGHT, current->loc(), *a.neighbour);
		}
		const node_ptr &next = *a.target;
		const decimal cost = current->g() + *a.weight;
		if(next->on_open_list() || next->on_closed_list()) {
			// Read before improve changes it, because reposition needs to know which way f moved.
			const decimal old_f = next->f();
			// A closed node may get a cheaper cost and a new parent, but it is not put back on the
			// list, so nodes already reached through it keep their costs.
			if(improve(next, cost, current) && next->on_open_list()) {
				open.reposition(next, old_f);
			}
		} else {
			next->set_parent(current);
			discover(next, cost);
		}
	}
}

variant run_a_star(const weighted_directed_graph &graph, const variant &src, const variant &dst,
                   const vertex_heuristic &heuristic)
{
	open_list<node_ptr> open;
	// Throws when src is not in the graph.
	const node_ptr &start = graph.get_graph_node(src);
	start->set_cost(decimal(), heuristic(src));
	open.push_sorted(start);
	const auto discover = [&](const node_ptr &next, decimal cost) {
		next->set_cost(cost, heuristic(next->loc()));
		open.push_sorted(next);
	};
	for(;;) {
		// Also the outcome when dst is not a vertex at all: everything reachable is expanded
		// first, then the list runs dry.
		if(open.empty()) {
			throw PathfindingException<variant>(NO_PATH, src, dst);
		}
		// Charged per expanded node, so a long search uses up the evaluation budget.
		game_logic::count_evaluation_work(1);
		const node_ptr current = open.pop_front();
		// Tested when the node is taken and not when it is discovered, so that a cheaper way found
		// in the meantime still counts.
		if(current->loc() == dst) {
			return a_star_path(graph, current, src);
		}
		expand(graph, open, current, discover);
	}
}

void run_cost_search(const weighted_directed_graph &graph, const variant &src, decimal max_cost,
                     std::vector<variant> *reached)
{
	open_list<node_ptr> open;
	// The start is listed without setting a cost, so it relies on its node being in the untouched
	// state.
	open.push_sorted(graph.get_graph_node(src));
	const auto discover = [&](const node_ptr &next, decimal cost) {
		// With no estimate the list is ordered by cost alone, so with non-negative weights nodes
		// are reached from cheapest to dearest. With a limit of 5 and a chain of weights 3 and 4,
		// the first neighbour is listed at 3 and the second is closed at 7.
		next->set_cost(cost, decimal());
		if(cost <= max_cost) {
			open.push_sorted(next);
		} else {
			// Too dear: never expanded, never listed, even if a cheaper way
			// to it turns up later.
			next->set_on_closed_list(true);
		}
	};
	while(!open.empty()) {
		game_logic::count_evaluation_work(1);
		const node_ptr current = open.pop_front();
		// Needed for the start, which was listed without comparing its cost with the limit.
		if(current->g() <= max_cost) {
			reached->push_back(current->loc());
		}
		expand(graph, open, current, discover);
	}
}

// The candidates of get_neighbours_in_rect, into out (room for eight).
// Computed in 64 bits so that steps near the int range cannot overflow.
int neighbours_in_rect(const point &p, int step_x, int step_y, const rect &bounds, bool diagonals, point *out)
{
	const long long left = (long long)p.x - step_x, right = (long long)p.x + step_x;
	const long long up = (long long)p.y - step_y, down = (long long)p.y + step_y;
	// The right and bottom edges are exclusive. With bounds from 0 to 100, a step of 32 and x at
	// 80, the left neighbour 48 is kept and the right one at 112 is dropped. Only the moved
	// coordinates are tested, not the extent of a box placed there.
	const bool has_left = left >= bounds.x(), has_right = right < bounds.x2();
	const bool has_up = up >= bounds.y(), has_down = down < bounds.y2();
	int count = 0;
	auto add = [&](bool ok, long long x, long long y) {
		if(ok) {
			out[count++] = point(int(x), int(y));
		}
	};
	// The order is straight neighbours before diagonal ones, and it decides which of several
	// equally good nodes is listed first.
	add(has_left, left, p.y);
	add(has_right, right, p.y);
	add(has_up, p.x, up);
	add(has_down, p.x, down);
	if(diagonals) {
		// A diagonal needs both of its directions to be within bounds.
		add(has_left && has_up, left, up);
		add(has_right && has_up, right, up);
		add(has_left && has_down, left, down);
		add(has_right && has_down, right, down);
	}
	return count;
}

point clamp_into(const point &p, const rect &bounds)
{
	return point(std::min(std::max(p.x, bounds.x()), bounds.x2()), std::min(std::max(p.y, bounds.y()), bounds.y2()));
}

// A size of 0 would divide by zero, a negative one walk away for ever.
void check_positive_tile_sizes(int tile_w, int tile_h)
{
	ASSERT_MSG(tile_w > 0 && tile_h > 0, "The tile_size_x and tile_size_y values must be greater than zero. (", tile_w,
	           ",", tile_h, ")");
}

double straight_distance(const point &a, const point &b)
{
	// Converted before subtracting, so distant points cannot overflow int. A diagonal step of 32
	// by 32 costs about 45.25 against 32 for a straight one.
	const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
	return std::sqrt(dx * dx + dy * dy);
}
} // namespace

void check_tile_sizes(int tile_w, int tile_h)
{
	// Evenness is tested first, so an odd size gets this message even if it is negative too; 0
	// passes here and is stopped by the second check.
	ASSERT_MSG(tile_w % 2 == 0 && tile_h % 2 == 0, "The tile_size_x and tile_size_y values *must* be even. (", tile_w,
	           ",", tile_h, ")");
	check_positive_tile_sizes(tile_w, tile_h);
}

// ---- graphs ----

directed_graph::directed_graph(std::vector<variant> vertices, edge_map edges)
    : vertices_(std::move(vertices)), edges_(std::move(edges))
{
}

directed_graph::~directed_graph() {}

// Each key builds a new value on every read, so scripts get copies and not the graph's own
// containers. For A with neighbours B and C, "edges" is the flat list [[A, B], [A, C]], while
// "edge_map" maps A to [B, C]. An unknown key gives null.
variant directed_graph::get_value(const std::string &key) const
{
	if(key == "vertices") {
		std::vector<variant> copy(vertices_);
		return variant(&copy);
	} else if(key == "edges") {
		std::vector<variant> pairs;
		for(const auto &entry : edges_) {
			for(const variant &to : entry.second) {
				pairs.push_back(make_pair_value(entry.first, to));
			}
		}
		return variant(&pairs);
	} else if(key == "edge_map") {
		variant_map_type map;
		for(const auto &entry : edges_) {
			std::vector<variant> neighbours(entry.second);
			map[entry.first] = variant(&neighbours);
		}
		return variant(std::move(map));
	}
	return variant();
}

weighted_directed_graph::weighted_directed_graph(const const_directed_graph_ptr &graph, weight_map weights)
    : weights_(std::move(weights)), graph_(graph)
{
	for(const variant &vertex : graph_->vertices()) {
		// A vertex listed twice simply replaces its node. All nodes must be in place before the
		// loop below, which takes the addresses of the map's entries.
		nodes_[vertex] = boost::make_shared<node>(vertex);
	}
	for(const auto &entry : nodes_) {
		// Creates the entry even for a vertex without neighbours, which arcs_from depends on.
		std::vector<arc> &arcs = arcs_[entry.second.get()];
		const std::vector<variant> *list = neighbours(entry.first);
		for(size_t i = 0; list != nullptr && i < list->size(); ++i) {
			const variant &n = (*list)[i];
			const auto target = nodes_.find(n);
			// An arc stores pointers into the edge list, nodes_ and weights_, which saves looking
			// them up during a search but means none of the three may change once the graph is
			// built. A missing target or weight is stored as null and raised by expand.
			arcs.push_back({&n, target != nodes_.end() ? &target->second : nullptr, get_weight(entry.first, n)});
		}
	}
}

weighted_directed_graph::~weighted_directed_graph() {}

const weighted_directed_graph::node_ptr &weighted_directed_graph::get_graph_node(const variant &vertex) const
{
	const auto it = nodes_.find(vertex);
	if(it == nodes_.end()) {
		throw PathfindingException<variant>(NO_NODE, vertex, variant());
	}
	return it->second;
}

std::vector<variant> weighted_directed_graph::get_edges_from_node(const variant &vertex) const
{
	// An unknown vertex and one without neighbours both give an empty list.
	const std::vector<variant> *list = neighbours(vertex);
	return list != nullptr ? *list : std::vector<variant>();
}

const std::vector<variant> *weighted_directed_graph::neighbours(const variant &vertex) const
{
	const auto it = graph_->edges().find(vertex);
	return it != graph_->edges().end() ? &it->second : nullptr;
}

const decimal *weighted_directed_graph::get_weight(const variant &from, const variant &to) const
{
	const auto it = weights_.find(std::make_pair(from, to));
	return it != weights_.end() ? &it->second : nullptr;
}

const std::vector<weighted_directed_graph::arc> &weighted_directed_graph::arcs_from(const node &from) const
{
	// The lookup is not checked: the node must be one of this graph's own, for which the
	// constructor made an entry.
	return arcs_.find(&from)->second;
}

// Const because the nodes are reached through pointers. As the search state lives in them, two
// searches over the same graph must not overlap, for example by starting one from the other's
// heuristic.
void weighted_directed_graph::reset_graph() const
{
	for(const auto &entry : nodes_) {
		entry.second->reset();
	}
}

variant weighted_directed_graph::get_value(const std::string &key) const
{
	if(key == "weights") {
		variant_map_type map;
		for(const auto &entry : weights_) {
			// The key is the two-element list [from, to].
			map[make_pair_value(entry.first.first, entry.first.second)] = variant(entry.second);
		}
		return variant(std::move(map));
	} else if(key == "vertices" || key == "edges" || key == "edge_map") {
		return graph_->get_value(key);
	}
	return variant();
}

directed_graph_ptr build_directed_graph(const variant &vertex_list,
                                        const std::function<variant(const variant &vertex)> &neighbours)
{
	std::vector<variant> vertices;
	directed_graph::edge_map edges;
	for(const variant &vertex : vertex_list.as_list()) {
		// A vertex that appears twice has its neighbours computed twice and keeps the later list,
		// yet stands twice among the vertices.
		edges[vertex] = neighbours(vertex).as_list();
		vertices.push_back(vertex);
	}
	return directed_graph_ptr(new directed_graph(std::move(vertices), std::move(edges)));
}

weighted_directed_graph_ptr
build_weighted_graph(const const_directed_graph_ptr &graph,
                     const std::function<decimal(const variant &a, const variant &b)> &weight)
{
	weighted_directed_graph::weight_map weights;
	for(const auto &entry : graph->edges()) {
		for(const variant &to : entry.second) {
			// The callback runs for each listed neighbour. If one is listed twice, the later
			// weight replaces the earlier.
			weights[std::make_pair(entry.first, to)] = weight(entry.first, to);
		}
	}
	return weighted_directed_graph_ptr(new weighted_directed_graph(graph, std::move(weights)));
}

// Corners are laid out over the level's whole area, while bounds restricts only the neighbours. An
// area 100 wide with tiles of 32 has corners at 0, 32, 64 and 96, the last box reaching to 128.
directed_graph_ptr create_graph_from_level(const level_view &level, const rect &bounds, int tile_w, int tile_h)
{
	check_positive_tile_sizes(tile_w, tile_h);
	const rect area = level.dimensions();
	auto open_box = [&](const point &p) { return !level.solid(p.x, p.y, tile_w, tile_h); };
	std::vector<variant> vertices;
	directed_graph::edge_map edges;
	// 64-bit steps: the last box may reach past the area's edge, and past the int range.
	for(long long y = area.y(); y < area.y2(); y += tile_h) {
		for(long long x = area.x(); x < area.x2(); x += tile_w) {
			game_logic::count_evaluation_work(1);
			const point corner{int(x), int(y)};
			if(!open_box(corner)) {
				continue;
			}
			point around[8];
			const int count = neighbours_in_rect(corner, tile_w, tile_h, bounds, true, around);
			std::vector<variant> neighbours;
			for(int i = 0; i < count; ++i) {
				// Neighbours are tested like the vertices, so edges lead only to open boxes.
				if(open_box(around[i])) {
					neighbours.push_back(make_point_value(around[i]));
				}
			}
			const variant vertex = make_point_value(corner);
			edges[vertex] = std::move(neighbours);
			vertices.push_back(vertex);
		}
	}
	return directed_graph_ptr(new directed_graph(std::move(vertices), std::move(edges)));
}

// ---- searches over weighted graphs ----

variant a_star_search(const const_weighted_directed_graph_ptr &graph, const variant &src, const variant &dst,
                      const vertex_heuristic &heuristic)
{
	std::vector<variant> none;
	// Answered before the graph is touched, so it holds even for a value that is not a vertex.
	if(src == dst) {
		return variant(&none);
	}
	// Declared outside the try block so that the nodes are reset on every way out, including
	// errors the catch does not handle.
	search_state_guard guard(*graph);
	try {
		return run_a_star(*graph, src, dst, heuristic);
	} catch(const PathfindingException<variant> &e) {
		report(e);
	}
	return variant(&none);
}

variant path_cost_search(const const_weighted_directed_graph_ptr &graph, const variant &src, decimal max_cost)
{
	std::vector<variant> reached;
	search_state_guard guard(*graph);
	try {
		// Nodes are added as they are reached, so a search stopped by a broken arc still returns
		// those found before it.
		run_cost_search(*graph, src, max_cost, &reached);
	} catch(const PathfindingException<variant> &e) {
		report(e);
	}
	return variant(&reached);
}

// ---- grids ----

std::vector<point> get_neighbours_in_rect(const point &p, int step_x, int step_y, const rect &bounds, bool diagonals)
{
	point around[8];
	const int count = neighbours_in_rect(p, step_x, step_y, bounds, diagonals, around);
	return std::vector<point>(around, around + count);
}

double manhattan_distance(const point &a, const point &b)
{
	// Subtracting in 64 bits keeps points at opposite ends of the int range from overflowing.
	return double(std::llabs((long long)a.x - b.x) + std::llabs((long long)a.y - b.y));
}

decimal manhattan_distance(const variant &a, const variant &b)
{
	const std::vector<decimal> u = a.as_list_decimal();
	const std::vector<decimal> v = b.as_list_decimal();
	// Elements beyond the first two are ignored.
	ASSERT_MSG(u.size() >= 2 && v.size() >= 2,
	           "manhattan_distance needs two lists of at least [x, y]: ", a.to_debug_string(), ", ",
	           b.to_debug_string());
	auto magnitude = [](decimal d) { return d < decimal() ? -d : d; };
	return magnitude(u[0] - v[0]) + magnitude(u[1] - v[1]);
}

point get_cell_centre(const point &p, int tile_w, int tile_h)
{
	check_positive_tile_sizes(tile_w, tile_h);
	// The division picks the tile and half a tile is added: with tiles of 32, (70, 10) lies in
	// column 2, row 0 and gives (80, 16).
	return point(tile_w * (p.x / tile_w) + tile_w / 2, tile_h * (p.y / tile_h) + tile_h / 2);
}

// ---- paths through a level ----

namespace
{
typedef graph_node<point, double> cell_node;
typedef cell_node::graph_node_ptr cell_node_ptr;

// One search through a level. The first members are references, so what they refer to must outlive
// it. It is filled by brace initialisation in a_star_find_path, so the order of the members must
// match the values there.
struct cell_search {
	const level_view &level;
	const rect &bounds;
	const point_cost &heuristic;
	const point_cost &weight;
	int tile_w, tile_h;
	point goal;
	std::map<point, cell_node_ptr> nodes;
	open_list<cell_node_ptr> open;

	bool blocked(const point &centre) const { return level.solid(centre.x, centre.y, tile_w, tile_h); }

	void examine(const cell_node_ptr &current, const point &n, const point &to)
	{
		if(blocked(n)) {
			return;
		}
		// An empty weight function means straight-line distance.
		const double step = weight ? weight(current->loc(), n) : straight_distance(current->loc(), n);
		const double cost = current->g() + step;
		const auto it = nodes.find(n);
		if(it != nodes.end()) {
			if(!it->second->on_open_list() && !it->second->on_closed_list()) {
				throw PathfindingException<point>(NOT_LISTED, n, to);
			}
			// The list is not put in order here even if f changed; run does that once all
			// neighbours have been examined.
			improve(it->second, cost, current);
			return;
		}
		// The heuristic runs once per cell, when the cell is first met.
		const double h = heuristic(n, goal);
		const cell_node_ptr next = boost::make_shared<cell_node>(n);
		next->set_parent(current);
		next->set_cost(cost, h);
		nodes.emplace(n, next);
		open.append(next);
	}

	// Runs until the goal cell is expanded; returns its node.
	cell_node_ptr run(const point &start, const point &to)
	{
		const double h = heuristic(start, goal);
		const cell_node_ptr first = boost::make_shared<cell_node>(start);
		first->set_cost(0.0, h);
		nodes.emplace(start, first);
		open.append(first);
		for(;;) {
			if(open.empty()) {
				throw PathfindingException<point>(NO_PATH, start, goal);
			}
			game_logic::count_evaluation_work(1);
			const cell_node_ptr current = open.pop_front();
			if(current->loc() == goal) {
				return current;
			}
			current->set_on_closed_list(true);
			point around[8];
			const int count = neighbours_in_rect(current->loc(), tile_w, tile_h, bounds, true, around);
			for(int i = 0; i < count; ++i) {
				examine(current, around[i], to);
			}
			// Must come before the next pop_front, which takes the first node on trust that the
			// list is sorted. One pass covers both the appended cells and the improved ones.
			open.resort();
		}
	}
};
} // namespace

variant a_star_find_path(const level_view &level, const rect &bounds, const point &from, const point &to,
                         const point_cost &heuristic, const point_cost &weight, int tile_w, int tile_h)
{
	std::vector<variant> path;
	// Clamping comes first, so points outside the bounds are moved to the nearest edge and the
	// cells are worked out from there.
	const point src = clamp_into(from, bounds), dst = clamp_into(to, bounds);
	const point start = get_cell_centre(src, tile_w, tile_h), goal = get_cell_centre(dst, tile_w, tile_h);
	cell_search search{level, bounds, heuristic, weight, tile_w, tile_h, goal, {}, {}};
	// With both ends in one cell, or either end blocked, the answer is an empty path and no
	// callback is run.
	if(start == goal || search.blocked(start) || search.blocked(goal)) {
		return variant(&path);
	}
	try {
		const cell_node_ptr end = search.run(start, dst);
		std::vector<point> cells;
		// The goal was expanded, so the number of cells created limits the length of any chain
		// without a cycle.
		if(!collect_ancestors(end, search.nodes.size(), &cells)) {
			throw PathfindingException<point>(PARENT_CYCLE, start, goal);
		}
		path.push_back(make_point_value(src));
		// Skips the start cell's centre, as the clamped start point stands in for it; the goal's
		// centre is not in cells and dst takes its place. Three cells in a row give [src, middle
		// centre, dst].
		for(size_t i = 1; i < cells.size(); ++i) {
			path.push_back(make_point_value(cells[i]));
		}
		path.push_back(make_point_value(dst));
	} catch(const PathfindingException<point> &e) {
		report(e);
		path.clear();
	}
	return variant(&path);
}
} // namespace pathfinding
