#pragma once
// Tile patterns: neighbourhoods of regular expressions over the short texts
// of a tile layer's cells, each deciding the tile definition of a cell whose
// surroundings fit, and the registry of the pattern files they come from.
//
// Pattern files are listed per tile type by the tiles document and loaded
// the first time a layer names the type. Every loaded file and every
// tile_map::init raises a generation counter; layers keep pointers to the
// patterns that can apply to them and renew them when the counter moved.
//
// All of this state (the expression pool, the match cache, the pattern list,
// the file index and the counter) is guarded by pattern_state_mutex(), which
// is recursive: the background rebuild builds tiles on a worker thread while
// the main thread may load files. Pooled expressions are never freed, so
// handles stay valid for the life of the process.

#include <boost/regex.hpp>

#include <string>
#include <vector>

#include "core/reference_counted_object.hpp"
#include "core/thread.hpp"
#include "tiles/level_object.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

// One pooled expression and whether it is negated; stable and totally
// ordered for the life of the process.
struct regex_handle {
	const boost::regex *expression = nullptr;
	bool negated = false;
};

inline bool operator==(const regex_handle &a, const regex_handle &b)
{
	return a.expression == b.expression && a.negated == b.negated;
}
inline bool operator!=(const regex_handle &a, const regex_handle &b)
{
	return !(a == b);
}
bool operator<(const regex_handle &a, const regex_handle &b);

// A pattern cell that is no valid regular expression.
struct invalid_tile_regex {
	std::string cell;
	std::string reason;
};

// The pooled handle of a neighbourhood cell text: the empty text stands for
// the empty cell text, a leading "!" negates the rest. A text that does not
// compile throws invalid_tile_regex and pools nothing.
regex_handle get_cached_regex(const std::string &cell_text);
// Whether the whole of text (at most 3 characters) satisfies h; each
// (text, expression) pair is matched once.
bool regex_matches_cell(const char *text, regex_handle h);

threading::mutex &pattern_state_mutex();
// Raised by every loaded pattern file and every tile_map::init.
int tile_patterns_generation();

struct neighbour_check {
	int x, y;
	regex_handle regex;
};

struct added_tile {
	level_object_ptr object;
	int zorder; // 0: the layer's
};

class tile_pattern
{
public:
	tile_pattern(const variant &node, const std::string &tile_id);

	std::string tile_id;
	regex_handle centre_regex;
	std::vector<neighbour_check> neighbours;
	std::string pattern_text;
	level_object_ptr tile;
	// tile first, then the node's "variation" entries.
	std::vector<level_object_ptr> variations;
	bool reverse;
	bool empty;
	std::vector<added_tile> added_tiles;
	game_logic::const_formula_ptr filter;
};

// Loads "data/tiles/<name>" once, its definitions named after tile_id when
// they name nothing themselves. A pattern whose cell is no valid expression
// fails the load with an assertion naming the file and the cell.
void load_tile_pattern_file(const std::string &name, const std::string &tile_id);

// Every loaded tile pattern, in load order. Hold pattern_state_mutex() while
// using it; elements move when it grows.
const std::vector<tile_pattern> &all_tile_patterns();
