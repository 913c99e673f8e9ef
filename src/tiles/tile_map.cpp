/*
 * Turns a grid of short texts into the tiles a level draws. A layer is read from a document node
 * or edited through set_tile, and build_tiles then runs two passes: multi-tile patterns claim
 * cells first, and the cells left over look for the first single-cell pattern that fits. Which
 * patterns are worth trying depends on the layer's distinct texts and on the shared pattern lists,
 * so the active lists are renewed when a new text arrives or when the shared generation number has
 * moved on. A live reload has to run in order: prepare_rebuild_all, then init, then rebuild_all.
 */
#include "tiles/tile_map.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "values/formula_fwd.hpp"
#include "values/geometry_values.hpp"
#include "values/variant_map_type.hpp"

namespace
{
// The context of a pattern filter: the layer and the cell's column and row.
class filter_callable : public game_logic::formula_callable
{
public:
	filter_callable(const tile_map &layer, int x, int y) : layer_(layer), x_(x), y_(y) {}

	// Offers a filter formula the names tiles, x and y; another name yields a null variant. The
	// coordinates can be -1 or one past the last row or column, because build_tiles also matches
	// the ring around the grid.
	variant get_value(const std::string &key) const override
	{
		if(key == "tiles") {
			return variant(static_cast<const game_logic::formula_callable *>(&layer_));
		}
		if(key == "x") {
			return variant(x_);
		}
		if(key == "y") {
			return variant(y_);
		}
		return variant();
	}

private:
	const tile_map &layer_;
	int x_, y_;
};

// Packs the first character into the lowest byte, so the last character weighs most: "b" is 98 and
// "ab" is 97 + 98 * 256 = 25185, which puts "b" before "ab". Shifting rather than copying bytes
// keeps the order the same on every machine.
uint32_t text_order(const char *text)
{
	uint32_t v = 0;
	for(int i = 0; i != 3 && text[i]; ++i) {
		v |= uint32_t(static_cast<unsigned char>(text[i])) << (8 * i);
	}
	return v;
}

std::string join_ints(const std::vector<int> &row)
{
	std::string out;
	for(size_t i = 0; i != row.size(); ++i) {
		if(i) {
			out += ',';
		}
		out += std::to_string(row[i]);
	}
	return out;
}

// Lines of a text, empty ones included.
std::vector<std::string> lines_of(const std::string &text)
{
	// Starting with one line means the empty text gives one empty line, and "a\n" gives "a" and an
	// empty line.
	std::vector<std::string> lines(1);
	for(char c : text) {
		if(c == '\n') {
			lines.emplace_back();
		} else {
			lines.back() += c;
		}
	}
	return lines;
}

// A handle is found only if an active pattern uses it, so the layer's patterns must have been
// refreshed before this answer means anything.
bool has_handle(const cell_text_entry &entry, const regex_handle &h)
{
	// matching_regexes keeps the sorted order of the layer's used handles.
	return std::binary_search(entry.matching_regexes.begin(), entry.matching_regexes.end(), h);
}
} // namespace

// The set is never deleted, so a layer destroyed during static teardown can still unregister.
std::set<tile_map *> &live_tile_maps()
{
	static std::set<tile_map *> *maps = new std::set<tile_map *>;
	return *maps;
}

threading::mutex &live_tile_maps_mutex()
{
	static threading::mutex *m = new threading::mutex;
	return *m;
}

void tile_map::register_self()
{
	{
		threading::lock lock(live_tile_maps_mutex());
		live_tile_maps().insert(this);
	}
	// Held by value: scripts' references must never bring the count to 0.
	add_ref();
}

// Generation -1 matches no real one, since counting starts at 0 and goes up, so the first request
// for the active patterns builds them.
tile_map::tile_map() : x_(0), y_(0), x_speed_(100), y_speed_(100), zorder_(0), patterns_generation_(-1)
{
	cell_texts_.emplace_back();
	// Serves until the first refresh, which replaces the list with handles of the active patterns.
	cell_texts_[0].matching_regexes.push_back(get_cached_regex(""));
	register_self();
}

// The copied lists point at the shared patterns, not at private ones; the generation copied with
// them tells the copy when they have gone stale.
tile_map::tile_map(const tile_map &other)
    : game_logic::formula_callable(other), x_(other.x_), y_(other.y_), x_speed_(other.x_speed_),
      y_speed_(other.y_speed_), zorder_(other.zorder_), grid_(other.grid_), cell_texts_(other.cell_texts_),
      active_multi_patterns_(other.active_multi_patterns_), active_patterns_(other.active_patterns_),
      patterns_generation_(other.patterns_generation_), variations_(other.variations_)
{
	// The saved node stays behind: values count their references without
	// atomics, and copies are built and dropped on worker threads while the
	// main thread reads documents. A reload writes every layer's node afresh
	// before it reads them back, so a copy never needs the old one.
	register_self();
}

tile_map::tile_map(const variant &node)
    : x_(document_coordinate(node, "x", 0)), y_(document_coordinate(node, "y", 0)),
      x_speed_(node["x_speed"].as_int(100)), y_speed_(node["y_speed"].as_int(100)), zorder_(node["zorder"].as_int(0)),
      patterns_generation_(-1), saved_node_(node)
{
	// The pattern files of the listed types load before the patterns are refreshed at the end, or
	// the refresh would not find them.
	for(const std::string &type : split(node["unique_tiles"].as_string_or_default(""))) {
		load_tile_type(type);
	}
	// Must precede the first cell: the empty text has to get index 0, the value that pads rows.
	cell_texts_.emplace_back();
	cell_texts_[0].matching_regexes.push_back(get_cached_regex(""));

	// Each cell counts against the bound before it is stored, an empty row as
	// one cell.
	const uint64_t max_cells = preferences::max_layer_tiles();
	uint64_t cells = 0;
	const auto count_cell = [&] {
		if(++cells <= max_cells) {
			return;
		}
		const variant::debug_info *info = node.get_debug_info();
		ASSERT_MSG(false, "Tile layer too large: more than ", max_cells, " cells (--max-layer-tiles)",
		           info && info->filename ? " at " + info->message() : std::string());
	};
	for(const std::string &line : lines_of(node["tiles"].as_string())) {
		count_cell();
		grid_.emplace_back();
		if(line.empty()) {
			continue;
		}
		size_t begin = 0;
		// The loop ends only after the piece behind the last comma, so "a," gives two cells, "a"
		// and an empty one.
		for(;;) {
			const size_t comma = line.find(',', begin);
			std::string piece = line.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
			strip(piece);
			// Measured after stripping, so blanks around a text do not count. Three characters and
			// a terminator fill the text field.
			ASSERT_MSG(piece.size() <= 3, "TILE PATTERN IS TOO LONG: ", piece);
			// The row's first cell was already counted with the row itself: "a,b,c" costs 1 + 2 =
			// 3 cells.
			if(!grid_.back().empty()) {
				count_cell();
			}
			grid_.back().push_back(add_cell_text(piece.c_str(), false));
			if(comma == std::string::npos) {
				break;
			}
			begin = comma + 1;
		}
	}

	// Written as "\n" and the row's integers for each row, "," for an empty one.
	const variant &variations = node["variations"];
	if(variations.is_string() && !variations.as_string().empty()) {
		const std::vector<std::string> rows = lines_of(variations.as_string());
		// The text begins with a line break, so element 0 is the empty piece before it and the
		// rows start at 1.
		for(size_t i = 1; i < rows.size(); ++i) {
			variations_.emplace_back();
			for(const std::string &v : split(rows[i])) {
				variations_.back().push_back(std::atoi(v.c_str()));
			}
		}
	}
	refresh_active_patterns();
	// Last: a node that fails to read leaves no dead layer in the registry.
	register_self();
}

tile_map &tile_map::operator=(const tile_map &other)
{
	x_ = other.x_;
	y_ = other.y_;
	x_speed_ = other.x_speed_;
	y_speed_ = other.y_speed_;
	zorder_ = other.zorder_;
	grid_ = other.grid_;
	cell_texts_ = other.cell_texts_;
	active_multi_patterns_ = other.active_multi_patterns_;
	active_patterns_ = other.active_patterns_;
	patterns_generation_ = other.patterns_generation_;
	variations_ = other.variations_;
	// Unlike the copy constructor, this takes the saved node as well and so touches its
	// unsynchronised reference count. Assign only where no other thread is using that node.
	saved_node_ = other.saved_node_;
	return *this;
}

tile_map::~tile_map()
{
	threading::lock lock(live_tile_maps_mutex());
	live_tile_maps().erase(this);
}

// Scripts can hold and pass on a layer but read nothing from it: every key gives null.
variant tile_map::get_value(const std::string &) const
{
	return variant();
}

variant tile_map::write() const
{
	std::string tiles;
	std::vector<int> used;
	for(size_t r = 0; r != grid_.size(); ++r) {
		if(r) {
			tiles += '\n';
		}
		const std::vector<int> &row = grid_[r];
		size_t count = row.size();
		// Trailing empty cells are dropped, but the row is not cut below two cells: one text
		// followed by three empty cells is written as "a,".
		while(count > 2 && row[count - 1] == 0) {
			--count;
		}
		// A row without cells becomes ",", which reads back as two empty cells.
		if(count == 0) {
			tiles += ',';
			continue;
		}
		for(size_t c = 0; c != count; ++c) {
			if(c) {
				tiles += ',';
			}
			tiles += cell_texts_[row[c]].text;
			used.push_back(row[c]);
		}
	}
	// Sorting by index brings repeats together for unique. The second sort then orders by text, so
	// the output does not depend on the order in which texts were first added.
	std::sort(used.begin(), used.end());
	used.erase(std::unique(used.begin(), used.end()), used.end());
	std::stable_sort(used.begin(), used.end(), [this](int a, int b) {
		return text_order(cell_texts_[a].text) < text_order(cell_texts_[b].text);
	});
	// The reader loads pattern files from this list, so each text that was written must appear in
	// it.
	std::string unique_tiles;
	for(size_t i = 0; i != used.size(); ++i) {
		if(i) {
			unique_tiles += ',';
		}
		unique_tiles += cell_texts_[used[i]].text;
	}
	std::string variations;
	// The line break comes before each row, so no rows at all give the empty text, while a single
	// empty row gives a break and a comma.
	for(const std::vector<int> &row : variations_) {
		variations += '\n';
		variations += row.empty() ? std::string(",") : join_ints(row);
	}

	variant_map_type m;
	m[variant("tiles")] = variant(tiles);
	m[variant("unique_tiles")] = variant(unique_tiles);
	m[variant("variations")] = variant(variations);
	m[variant("x")] = variant(x_);
	m[variant("x_speed")] = variant(x_speed_);
	m[variant("y")] = variant(y_);
	m[variant("y_speed")] = variant(y_speed_);
	m[variant("zorder")] = variant(zorder_);
	return variant(std::move(m));
}

// A non-empty tile left of or above the grid makes the grid grow to reach it; an empty one there
// has nothing to erase and changes nothing. The growth has to come first, so that the column and
// row computed afterwards are not negative.
bool tile_map::set_tile(int x, int y, const std::string &tile)
{
	if(!tile.empty()) {
		if(x < x_) {
			// With x_ at 64 and x at 0, n is 2: each row gains two empty cells in front, and
			// moving x_ to 0 leaves the old cells at their level positions. This holds only if x
			// lies a multiple of 32 from x_.
			const size_t n = size_t(std::abs((x - x_) / 32));
			for(std::vector<int> &row : grid_) {
				row.insert(row.begin(), n, 0);
			}
			// Chosen variations move with their cells.
			for(std::vector<int> &row : variations_) {
				// An empty row already reads as variation 0 everywhere, so it needs no shift.
				if(!row.empty()) {
					row.insert(row.begin(), n, 0);
				}
			}
			x_ = x;
		}
		while(y < y_) {
			grid_.insert(grid_.begin(), std::vector<int>());
			// Stored variations must gain a row too, or each choice would end up one row above its
			// cell. With none stored there is nothing to keep in line.
			if(!variations_.empty()) {
				variations_.insert(variations_.begin(), std::vector<int>());
			}
			y_ -= 32;
		}
	} else if(x < x_ || y < y_) {
		return false;
	}

	const int col = (x - x_) / 32, row = (y - y_) / 32;
	if(int(grid_.size()) <= row) {
		grid_.resize(row + 1);
	}
	// Cut to the three characters an entry can hold. A text new to the layer is added here and
	// refreshes the active patterns, even before the cell itself changes.
	const int idx = cell_text_index(tile.substr(0, 3).c_str());
	std::vector<int> &cells = grid_[row];
	if(col < int(cells.size()) && cells[col] == idx) {
		return false;
	}
	if(int(cells.size()) <= col) {
		cells.resize(col + 1, 0);
	}
	cells[col] = idx;
	// The stored choice belonged to the previous text, so the cell starts again at variation 0.
	if(row < int(variations_.size()) && col < int(variations_[row].size())) {
		variations_[row][col] = 0;
	}
	return true;
}

const char *tile_map::get_tile_from_pixel_pos(int x, int y) const
{
	// The row comes first in this call. A point 70 pixels right of x_ falls in column 70 / 32 = 2.
	return cell_text_at((y - y_) / 32, (x - x_) / 32);
}

// Rows differ in length, so the column is tested against its own row, and only once the row is
// known to exist. The reference holds until a new text is added, which may move the entries.
const cell_text_entry &tile_map::cell_entry_at(int row, int col) const
{
	if(row < 0 || col < 0 || row >= int(grid_.size()) || col >= int(grid_[row].size())) {
		return cell_texts_[0];
	}
	return cell_texts_[grid_[row][col]];
}

int tile_map::cell_text_index(const char *text)
{
	return add_cell_text(text, true);
}

// Returns the index of an equal text or appends a new entry. The text must have at most three
// characters: a longer one would be stored cut, never compare equal to its entry and be added
// again on each call.
int tile_map::add_cell_text(const char *text, bool refresh)
{
	for(size_t i = 0; i != cell_texts_.size(); ++i) {
		if(std::strcmp(cell_texts_[i].text, text) == 0) {
			return int(i);
		}
	}
	cell_texts_.emplace_back();
	// Copying at most three bytes leaves the fourth at its initial zero, which ends the string.
	std::strncpy(cell_texts_.back().text, text, 3);
	if(refresh) {
		refresh_active_patterns();
	}
	return int(cell_texts_.size()) - 1;
}

// Takes the column first, unlike cell_entry_at. Variations are stored only as far as they were
// needed, so a missing one counts as 0.
int tile_map::variation_at(int col, int row) const
{
	if(row < 0 || col < 0 || row >= int(variations_.size()) || col >= int(variations_[row].size())) {
		return 0;
	}
	return variations_[row][col];
}

int tile_map::num_variations_at(int tx, int ty) const
{
	pattern_candidate_cache cache;
	bool mirrored = false;
	// Taken around the search as well as the count, so the pattern found cannot be destroyed
	// before its variations are counted.
	threading::lock lock(pattern_state_mutex());
	const tile_pattern *p = find_matching_pattern(tx - x_ / 32, ty - y_ / 32, cache, &mirrored);
	return p ? int(p->variations.size()) : 0;
}

void tile_map::flip_variation(int tx, int ty, int delta)
{
	const int n = num_variations_at(tx, ty);
	const int row = ty - y_ / 32, col = tx - x_ / 32;
	// The ring above and left of the grid has no stored variations.
	if(n <= 1 || row < 0 || col < 0) {
		return;
	}
	if(int(variations_.size()) <= row) {
		variations_.resize(row + 1);
	}
	std::vector<int> &cells = variations_[row];
	if(int(cells.size()) <= col) {
		cells.resize(col + 1, 0);
	}
	// Wraps in both directions. With n = 3, choice 0 and delta -1 give -1, then 2; choice 2 and
	// delta 2 give 4, then 4 % 3 = 1.
	int v = cells[col] + delta;
	while(v < 0) {
		v += n;
	}
	if(v >= n) {
		v %= n;
	}
	cells[col] = v;
}

// The list is returned by reference and may be rebuilt by a later refresh, so callers hold the
// pattern lock while they walk it. That lock must be recursive: build_tiles and
// find_matching_pattern come here already holding it.
const std::vector<const tile_pattern *> &tile_map::get_active_patterns() const
{
	threading::lock lock(pattern_state_mutex());
	if(patterns_generation_ != tile_patterns_generation()) {
		refresh_active_patterns();
	}
	return active_patterns_;
}

const std::vector<const multi_tile_pattern *> &tile_map::get_active_multi_patterns() const
{
	// Called for its effect: one refresh renews both lists.
	get_active_patterns();
	return active_multi_patterns_;
}

void tile_map::refresh_active_patterns() const
{
	threading::lock lock(pattern_state_mutex());
	patterns_generation_ = tile_patterns_generation();
	active_patterns_.clear();
	active_multi_patterns_.clear();
	std::vector<regex_handle> used;
	std::vector<regex_handle> handles;
	// A pattern can fit somewhere only if each of its expressions is met by at least one text of
	// the layer. One that needs "a" beside "b" is dropped when the layer has no "b". Passing says
	// nothing yet about where the texts stand.
	const auto all_met = [this](const std::vector<regex_handle> &hs) {
		for(const regex_handle &h : hs) {
			bool met = false;
			for(const cell_text_entry &entry : cell_texts_) {
				if(regex_matches_cell(entry.text, h)) {
					met = true;
					break;
				}
			}
			if(!met) {
				return false;
			}
		}
		return true;
	};
	for(const tile_pattern &p : all_tile_patterns()) {
		handles.clear();
		handles.push_back(p.centre_regex);
		for(const neighbour_check &n : p.neighbours) {
			handles.push_back(n.regex);
		}
		if(all_met(handles)) {
			// Points into the shared vector, which may move its elements when a file loads; the
			// generation check keeps such a pointer from being used afterwards.
			active_patterns_.push_back(&p);
			used.insert(used.end(), handles.begin(), handles.end());
		}
	}
	for(const multi_tile_pattern &m : multi_tile_pattern::get_all()) {
		handles.clear();
		// Only the pattern's own cells are tested, since placement matches against those and takes
		// just the tiles from the alternative it picks.
		for(int x = 0; x != m.width(); ++x) {
			for(int y = 0; y != m.height(); ++y) {
				handles.push_back(m.cell_at(x, y).regex);
			}
		}
		if(all_met(handles)) {
			active_multi_patterns_.push_back(&m);
			used.insert(used.end(), handles.begin(), handles.end());
		}
	}
	// Filtering this sorted list keeps each entry's handles sorted, as the binary search in
	// has_handle requires.
	std::sort(used.begin(), used.end());
	used.erase(std::unique(used.begin(), used.end()), used.end());
	for(cell_text_entry &entry : cell_texts_) {
		entry.matching_regexes.clear();
		for(const regex_handle &h : used) {
			if(regex_matches_cell(entry.text, h)) {
				entry.matching_regexes.push_back(h);
			}
		}
	}
}

// Patterns are tried in load order and the first that fits decides. The cache spares cells with
// equal text the search for candidates; it holds pattern pointers, so it must not outlive the lock
// under which it was filled.
const tile_pattern *tile_map::find_matching_pattern(int col, int row, pattern_candidate_cache &cache,
                                                    bool *mirrored) const
{
	const char *text = cell_text_at(row, col);
	// An empty cell with nothing directly above, below, left or right gets no tile. Diagonal
	// neighbours are not looked at here, so a filled diagonal alone does not start a search.
	if(!*text && !*cell_text_at(row - 1, col) && !*cell_text_at(row + 1, col) && !*cell_text_at(row, col - 1) &&
	   !*cell_text_at(row, col + 1)) {
		return nullptr;
	}
	threading::lock lock(pattern_state_mutex());
	const filter_callable context(*this, col, row);
	auto found = cache.find(text);
	if(found == cache.end()) {
		std::vector<const tile_pattern *> candidates;
		for(const tile_pattern *p : get_active_patterns()) {
			if(regex_matches_cell(text, p->centre_regex)) {
				candidates.push_back(p);
			}
		}
		found = cache.emplace(text, std::move(candidates)).first;
	}
	for(const tile_pattern *p : found->second) {
		if(p->filter && !p->filter->execute(context).as_bool()) {
			continue;
		}
		bool matched = true, flipped = false;
		for(const neighbour_check &n : p->neighbours) {
			if(!has_handle(cell_entry_at(row + n.y, col + n.x), n.regex)) {
				matched = false;
				break;
			}
		}
		// The mirrored test negates the column offset, so a neighbour wanted at -1 is looked for
		// at +1. It runs only after the plain test fails, so a place that fits both ways is
		// reported as not mirrored.
		if(!matched && p->reverse) {
			matched = flipped = true;
			for(const neighbour_check &n : p->neighbours) {
				if(!has_handle(cell_entry_at(row + n.y, col - n.x), n.regex)) {
					matched = false;
					break;
				}
			}
		}
		if(!matched) {
			continue;
		}
		// Such a pattern claims the cell but places nothing, and it also keeps later patterns from
		// being tried.
		if(p->empty) {
			return nullptr;
		}
		*mirrored = flipped;
		return p;
	}
	return nullptr;
}

void tile_cover_grid::set(int col, int row, const level_object *d)
{
	const int c = col - col0_, r = row - row0_;
	// The grid spans every cell a placement of the call can reach.
	ASSERT_MSG(c >= 0 && r >= 0 && c < cols_ && r < rows_, "multi-tile placement outside the cover grid at ", col, ",",
	           row);
	// Stored row by row: with an origin of -2, -2 and 10 columns, cell 1, 0 is at 3 + 2 * 10 = 23.
	cells_[size_t(c) + size_t(r) * cols_] = d;
}

void tile_map::place_multi_tile_pattern(const multi_tile_pattern &m, int *col, int row, tile_cover_grid &cover,
                                        extra_tile_map &extra) const
{
	// Noise indices are the low 8 bits of the two's-complement values.
	const auto low = [](int n) { return static_cast<unsigned>(n) & 255u; };
	int &k = *col;
	const int z = zorder_;
	if(m.chance() < 100) {
		// Derived from zorder, column and row through the noise tables, so repeated builds decide
		// alike. With a chance of 30, r = 30 still places the pattern and r = 31 does not.
		const int r = (tile_noise_y[low(z)] + 28 + tile_noise_x[low(k)] + tile_noise_y[low(row)]) % 100;
		if(m.chance() < r) {
			return;
		}
	}
	for(const mtp_check &check : m.check_order()) {
		const mtp_cell &cell = m.cell_at(check.x, check.y);
		if(!has_handle(cell_entry_at(row + check.y, k + check.x), cell.regex)) {
			// The caller's loop adds its own step: with skip 2 at column 3, the next attempt is at
			// column 6.
			k += check.skip;
			return;
		}
		// A cell that would place tiles must still be free. One without tiles only has to match,
		// so it may overlap an earlier placement.
		if(!cell.tiles.empty() && cover.at(k + check.x, row + check.y)) {
			return;
		}
	}
	const unsigned seed = unsigned(tile_noise_y[low(z)] + 28 + tile_noise_y[low(row)] + tile_noise_x[low(k)]);
	const multi_tile_pattern &v = m.choose_variant(seed);
	for(int cx = 0; cx != v.width(); ++cx) {
		for(int cy = 0; cy != v.height(); ++cy) {
			for(const mtp_tile &t : v.cell_at(cx, cy).tiles) {
				if(!t.object) {
					continue;
				}
				// INT_MIN stands for the layer's own zorder. Tiles at that zorder go into the
				// cover grid and shut out single-cell patterns; the rest leave the cell open and
				// are collected apart.
				if(t.zorder == INT_MIN || t.zorder == z) {
					cover.set(k + cx, row + cy, t.object.get());
				} else {
					extra[extra_tile_key{k + cx, row + cy, t.zorder}] = t.object.get();
				}
			}
		}
	}
}

namespace
{
// The largest width and height of m and of all its alternatives.
void grow_to_fit(const multi_tile_pattern &m, int *w, int *h)
{
	*w = std::max(*w, m.width());
	*h = std::max(*h, m.height());
	// Alternatives can have alternatives of their own, and one may be larger than the pattern that
	// was matched, so the grid must fit the largest.
	for(const auto &alternative : m.alternatives()) {
		grow_to_fit(*alternative, w, h);
	}
}

// The multi-tile pass of build_tiles: tries every pattern at every position,
// appends the extra tiles and returns the cover grid. Kept apart so that the
// tile pass stays small.
std::unique_ptr<tile_cover_grid> place_multi_tiles(const tile_map &layer,
                                                   const std::vector<const multi_tile_pattern *> &patterns, int rows,
                                                   int width, const rect *r, std::vector<level_tile> *tiles)
{
	int max_w = 1, max_h = 1;
	for(const multi_tile_pattern *m : patterns) {
		grow_to_fit(*m, &max_w, &max_h);
	}
	// Placements start up to max_w left of the grid and up to max_w - 1
	// right of it, and reach max_w - 1 further; the same for rows.
	std::unique_ptr<tile_cover_grid> cover(new tile_cover_grid(-max_w, -max_h, width + 3 * max_w, rows + 3 * max_h));
	// Shared by all patterns: a later placement at the same cell and zorder replaces the earlier
	// one.
	extra_tile_map extra;
	// Each pattern goes over the whole layer before the next starts, so earlier patterns claim
	// cells first.
	for(const multi_tile_pattern *m : patterns) {
		for(int i = -m->height(); i < rows + m->height(); ++i) {
			const int y = layer.y() + 32 * i;
			if(r && (y < r->y() || y > r->y2())) {
				continue;
			}
			for(int k = -m->width(); k < m->width() + width; ++k) {
				layer.place_multi_tile_pattern(*m, &k, i, *cover, extra);
			}
		}
	}
	// Only tiles of other zorders are emitted here; those in the cover grid come out in the tile
	// pass.
	for(const auto &e : extra) {
		level_tile t;
		t.x = layer.x() + 32 * e.first.col;
		t.y = layer.y() + 32 * e.first.row;
		t.layer_from = layer.zorder();
		t.zorder = e.first.zorder;
		t.object = e.second;
		tiles->push_back(t);
	}
	return cover;
}
} // namespace

void tile_map::build_tiles(std::vector<level_tile> *tiles, const rect *r) const
{
	// Held for the whole build, so a worker's build never sees the pattern
	// lists change under it; the active lists are renewed first when stale,
	// so they never point at patterns an init has destroyed.
	threading::lock lock(pattern_state_mutex());
	get_active_patterns();
	const int rows = int(grid_.size());
	int width = 0;
	for(const std::vector<int> &row : grid_) {
		width = std::max(width, int(row.size()));
	}

	// Without multi-tile patterns nothing is covered: no grid is made.
	std::unique_ptr<tile_cover_grid> cover;
	if(!active_multi_patterns_.empty()) {
		cover = place_multi_tiles(*this, active_multi_patterns_, rows, width, r, tiles);
	}

	pattern_candidate_cache cache;
	// Runs one cell beyond the grid on each side, because an empty cell next to a filled one can
	// match a pattern too.
	for(int j = -1; j <= rows; ++j) {
		const int y = y_ + 32 * j;
		if(r && (y < r->y() || y > r->y2())) {
			continue;
		}
		for(int c = -1; c <= width; ++c) {
			const int x = x_ + 32 * c;
			const level_object *covered = cover ? cover->at(c, j) : nullptr;
			bool mirrored = false;
			const tile_pattern *p = covered ? nullptr : find_matching_pattern(c, j, cache, &mirrored);
			if(!covered && (!p || (r && (x < r->x() || x > r->x2())))) {
				continue;
			}
			level_tile t;
			t.x = x;
			t.y = y;
			t.layer_from = t.zorder = zorder_;
			if(covered) {
				// Covered cells ignore the rectangle's columns.
				t.object = covered;
				tiles->push_back(t);
				continue;
			}
			const int v = variation_at(c, j);
			// A stored choice can exceed what the pattern now deciding the cell offers; it then
			// falls back to the first variation, which the pattern's constructor always provides.
			const level_object *d = v < int(p->variations.size()) ? p->variations[v].get() : p->variations[0].get();
			t.object = d;
			// The two flips cancel out: a flipped object in a mirrored match gives true != true,
			// so face_right is false.
			t.face_right = mirrored != d->flip();
			tiles->push_back(t);
			for(const added_tile &a : p->added_tiles) {
				// Zorder 0 means the layer's own. The position and layer_from carry over from the
				// main tile.
				t.zorder = a.zorder ? a.zorder : zorder_;
				t.object = a.object.get();
				t.face_right = mirrored != a.object->flip();
				tiles->push_back(t);
			}
		}
	}
}

void tile_map::prepare_rebuild_all()
{
	std::vector<tile_map *> maps;
	{
		threading::lock lock(live_tile_maps_mutex());
		maps.assign(live_tile_maps().begin(), live_tile_maps().end());
	}
	for(tile_map *m : maps) {
		m->saved_node_ = m->write();
	}
}

void tile_map::rebuild_all()
{
	// Works from a copy of the registry, because each fresh layer below enters and leaves the set
	// during the loop.
	std::vector<tile_map *> maps;
	{
		threading::lock lock(live_tile_maps_mutex());
		maps.assign(live_tile_maps().begin(), live_tile_maps().end());
	}
	for(tile_map *m : maps) {
		// A layer default-built or copied since prepare_rebuild_all has no saved node and keeps
		// its contents; the changed generation renews its pattern lists.
		if(m->saved_node_.is_null()) {
			continue;
		}
		// Reading through the constructor also loads the pattern files that init forgot. Assigning
		// the result keeps the layer's address, so pointers to it stay valid.
		const tile_map fresh(m->saved_node_);
		*m = fresh;
	}
}
