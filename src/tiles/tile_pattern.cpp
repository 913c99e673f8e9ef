/*
 * Keeps the pattern state that all layers share, under one mutex, and fills it on demand. Reading
 * a layer asks for its tile types, each type leads to its files, and each file's nodes become
 * patterns whose cell texts are compiled into pooled expressions. Loading a file or calling init
 * raises the generation number, by which layers see that their lists are stale. The mutex must be
 * recursive, since loading compiles expressions while already holding it.
 */
#include "tiles/tile_pattern.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <locale>
#include <map>
#include <memory>
#include <set>
#include <streambuf>
#include <utility>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "tiles/multi_tile_pattern.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_file.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_utils.hpp"

namespace
{
// init empties the patterns, the file index and the loaded names, but leaves the expressions and
// their match results, which depend only on the texts.
struct pattern_state {
	threading::mutex mutex;
	// Never erased: handles point at these expressions.
	std::map<std::string, std::unique_ptr<boost::regex>> regex_pool;
	// Kept outside the pool so that every empty cell text shares one handle.
	boost::regex empty_text_regex{"^$"};
	// Cell text (its four bytes) -> expression -> whether it matches.
	std::map<uint32_t, std::map<const boost::regex *, bool>> match_cache;
	std::vector<tile_pattern> patterns;
	std::map<std::string, std::vector<std::string>> files_index;
	std::set<std::string> loaded_files;
	int generation = 0;
};

pattern_state &state()
{
	static pattern_state *s = new pattern_state;
	return *s;
}

// Unused bytes stay zero, so equal texts give equal keys. The value depends on the machine's byte
// order and is fit only for lookups in memory.
uint32_t text_key(const char *text)
{
	char bytes[4] = {0, 0, 0, 0};
	for(int i = 0; i != 3 && text[i]; ++i) {
		bytes[i] = text[i];
	}
	uint32_t key;
	std::memcpy(&key, bytes, 4);
	return key;
}

// Removes white space inside the text too, so a pattern may be laid out over several lines.
std::string without_white_space(const std::string &text)
{
	std::string out;
	for(char c : text) {
		if(!std::isspace(static_cast<unsigned char>(c))) {
			out += c;
		}
	}
	return out;
}
} // namespace

bool operator<(const regex_handle &a, const regex_handle &b)
{
	if(a.expression != b.expression) {
		// std::less gives a total order for pointers to unrelated objects, which a plain < does
		// not promise.
		return std::less<const boost::regex *>()(a.expression, b.expression);
	}
	return a.negated < b.negated;
}

threading::mutex &pattern_state_mutex()
{
	return state().mutex;
}

int tile_patterns_generation()
{
	threading::lock lock(state().mutex);
	return state().generation;
}

// The pool is keyed by the whole cell text: "!a" compiles "a" and sets negated, but keeps an
// expression apart from that of plain "a". A text that fails to compile throws before anything is
// stored.
regex_handle get_cached_regex(const std::string &cell_text)
{
	pattern_state &s = state();
	threading::lock lock(s.mutex);
	regex_handle h;
	if(cell_text.empty()) {
		h.expression = &s.empty_text_regex;
		return h;
	}
	h.negated = cell_text[0] == '!';
	auto found = s.regex_pool.find(cell_text);
	if(found == s.regex_pool.end()) {
		std::unique_ptr<boost::regex> expression;
		try {
			expression.reset(new boost::regex(h.negated ? cell_text.substr(1) : cell_text));
		} catch(const boost::regex_error &e) {
			throw invalid_tile_regex{cell_text, e.what()};
		}
		found = s.regex_pool.emplace(cell_text, std::move(expression)).first;
	}
	h.expression = found->second.get();
	return h;
}

bool regex_matches_cell(const char *text, regex_handle h)
{
	pattern_state &s = state();
	threading::lock lock(s.mutex);
	std::map<const boost::regex *, bool> &results = s.match_cache[text_key(text)];
	auto found = results.find(h.expression);
	if(found == results.end()) {
		// The expression must match the whole text, not a part of it. The result is stored before
		// negation.
		found = results.emplace(h.expression, boost::regex_match(text, *h.expression)).first;
	}
	return found->second != h.negated;
}

tile_pattern::tile_pattern(const variant &node, const std::string &tile_id)
    : tile_id(tile_id), tile(new level_object(node, tile_id.c_str())), reverse(node["reverse"].as_bool(true)),
      empty(node["empty"].as_bool(false)), filter(game_logic::make_optional_formula(node["filter"]))
{
	variations.push_back(tile);
	pattern_text = node["pattern"].as_string();
	std::vector<std::string> cells = split(without_white_space(pattern_text), ",");
	// An absent pattern text still needs a centre, so it becomes one empty cell.
	if(cells.empty()) {
		cells.push_back("");
	}
	const int n = int(cells.size());
	const variant &width_node = node["pattern_width"];
	const bool width_given = !width_node.is_null();
	// Without a width the pattern is taken as square: 9 cells give 3.
	const int w = width_given ? width_node.as_int() : int(std::sqrt(double(n)));
	// The width divides the cell count below: a pattern without one is unusable.
	ASSERT_MSG(w != 0, "TILE PATTERN WIDTH IS 0 IN PATTERN '", pattern_text, "'",
	           node.get_debug_info() ? " AT " + node.get_debug_info()->message() : std::string());

	int x0, y0, centre;
	// The general rule would take cell 12 / 2 = 6, which starts the third row. Cell 4 lies at
	// offset 4 % 3 - 1 = 0, 4 / 3 - 1 = 0.
	if(n == 12 && !width_given) {
		// Three wide and four high, the cell in the middle of the second row.
		x0 = -1;
		y0 = -1;
		centre = 4;
		const int wide = 3;
		for(int i = 0; i != n; ++i) {
			if(i != centre) {
				neighbours.push_back({i % wide + x0, i / wide + y0, get_cached_regex(cells[i])});
			}
		}
	} else {
		x0 = -(w / 2);
		y0 = -((n / w) / 2);
		// For odd sides this is the cell at offset 0, 0: 15 cells of width 5 give cell 7, with 7 %
		// 5 - 2 = 0 and 7 / 5 - 1 = 0.
		centre = n / 2;
		for(int i = 0; i != n; ++i) {
			if(i != centre) {
				// An empty neighbour cell is a condition as well: it matches only the empty text.
				neighbours.push_back({i % w + x0, i / w + y0, get_cached_regex(cells[i])});
			}
		}
	}
	centre_regex = get_cached_regex(cells[centre].empty() ? std::string("^$") : cells[centre]);

	for(const variant &v : variant_as_node_list(node["variation"])) {
		variations.push_back(level_object_ptr(new level_object(v, tile_id.c_str())));
	}
	for(const variant &t : variant_as_node_list(node["tile"])) {
		added_tiles.push_back({level_object_ptr(new level_object(t, tile_id.c_str())), t["zorder"].as_int(0)});
	}
}

// Hold pattern_state_mutex while using the result, since a load can move the patterns and init
// destroys them.
const std::vector<tile_pattern> &all_tile_patterns()
{
	return state().patterns;
}

void load_tile_pattern_file(const std::string &name, const std::string &tile_id)
{
	pattern_state &s = state();
	threading::lock lock(s.mutex);
	// Marked before reading: a file that fails is not tried again until the
	// next init.
	if(!s.loaded_files.insert(name).second) {
		return;
	}
	const std::string path = "data/tiles/" + name;
	const variant doc = json::parse_from_file(path);
	level_object::palette_scope palettes(string_list_from_variant(doc["palettes"]));
	for(const variant &node : variant_as_node_list(doc["tile_pattern"])) {
		try {
			s.patterns.push_back(tile_pattern(node, tile_id));
		} catch(const invalid_tile_regex &e) {
			const variant::debug_info *where = node.get_debug_info();
			// The document position names the file; a node without one is named by the path.
			ASSERT_MSG(false, "INVALID REGULAR EXPRESSION '", e.cell, "' IN TILE PATTERN AT ",
			           where ? where->message() : path, ": ", e.reason);
		}
	}
	multi_tile_pattern::load(doc, tile_id);
	// Adding patterns may have moved the vector, so pointers held by layers are stale from here
	// on.
	++s.generation;
}

void tile_map::init(const variant &tiles_doc)
{
	pattern_state &s = state();
	threading::lock lock(s.mutex);
	s.files_index.clear();
	if(tiles_doc.is_map()) {
		for(const auto &entry : tiles_doc.as_map()) {
			s.files_index[entry.first.as_string()] = split(entry.second.as_string());
		}
	}
	s.patterns.clear();
	s.loaded_files.clear();
	multi_tile_pattern::clear_all();
	// Raised under the same lock that destroyed the patterns, so a layer checking the generation
	// cannot miss the change.
	++s.generation;
}

void tile_map::load_all()
{
	pattern_state &s = state();
	threading::lock lock(s.mutex);
	const std::map<std::string, std::vector<std::string>> index = s.files_index;
	for(const auto &entry : index) {
		for(const std::string &file : entry.second) {
			load_tile_pattern_file(file, entry.first);
		}
	}
}

// An unknown type gives a shared empty list. A list that was found lasts only until the next init.
const std::vector<std::string> &tile_map::files_for_tile_type(const std::string &type)
{
	pattern_state &s = state();
	threading::lock lock(s.mutex);
	static const std::vector<std::string> none;
	const auto found = s.files_index.find(type);
	return found == s.files_index.end() ? none : found->second;
}

void tile_map::load_tile_type(const std::string &type)
{
	pattern_state &s = state();
	threading::lock lock(s.mutex);
	// Looking up an unknown type adds an empty entry, so no file is loaded for it.
	const std::vector<std::string> files = s.files_index[type];
	for(const std::string &file : files) {
		load_tile_pattern_file(file, type);
	}
}
