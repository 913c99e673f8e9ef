#include "tiles/multi_tile_pattern.hpp"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "core/string_utils.hpp"
#include "core/thread.hpp"
#include "values/variant_callable.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_utils.hpp"

const int tile_noise_x[256] = {
    31, 29, 62, 59, 14, 2,  64, 50, 17, 74, 72, 47, 69, 92, 89, 79, 5,  21, 36, 83, 81, 35, 58, 44, 88, 5,  51, 4,  23,
    54, 87, 39, 44, 52, 86, 6,  95, 23, 72, 77, 48, 97, 38, 20, 45, 58, 86, 8,  80, 7,  65, 0,  17, 85, 84, 11, 68, 19,
    63, 30, 32, 57, 62, 70, 50, 47, 41, 0,  39, 24, 14, 6,  18, 45, 56, 54, 77, 61, 2,  68, 92, 20, 93, 68, 66, 24, 5,
    29, 61, 48, 5,  64, 39, 91, 20, 69, 39, 59, 96, 33, 81, 63, 49, 98, 48, 28, 80, 96, 34, 20, 65, 84, 19, 87, 43, 4,
    54, 21, 35, 54, 66, 28, 42, 22, 62, 13, 59, 42, 17, 66, 67, 67, 55, 65, 20, 68, 75, 62, 58, 69, 95, 50, 34, 46, 56,
    57, 71, 79, 80, 47, 56, 31, 35, 55, 95, 60, 12, 76, 53, 52, 94, 90, 72, 37, 8,  58, 9,  70, 5,  89, 61, 27, 28, 51,
    38, 58, 60, 46, 25, 86, 46, 0,  73, 7,  66, 91, 13, 92, 78, 58, 28, 2,  56, 3,  70, 81, 19, 98, 50, 50, 4,  0,  57,
    49, 36, 4,  51, 78, 10, 7,  26, 44, 28, 43, 53, 56, 53, 13, 6,  71, 95, 36, 87, 49, 62, 63, 30, 45, 75, 41, 59, 51,
    77, 0,  72, 28, 24, 25, 35, 4,  4,  56, 87, 23, 25, 21, 4,  58, 57, 19, 4,  97, 78, 31, 38, 80,
};

const int tile_noise_y[256] = {
    91, 80, 42, 50, 40, 7,  82, 67, 81, 3,  54, 31, 74, 49, 30, 98, 49, 93, 7,  62, 10, 4,  67, 93, 28, 53, 74, 20, 36,
    62, 54, 64, 60, 33, 85, 31, 31, 6,  22, 2,  29, 16, 63, 46, 83, 78, 2,  11, 18, 39, 62, 56, 36, 56, 0,  39, 26, 45,
    72, 46, 11, 4,  49, 13, 24, 40, 47, 51, 17, 99, 80, 64, 27, 21, 20, 4,  1,  37, 33, 25, 9,  87, 87, 36, 44, 4,  77,
    72, 23, 73, 76, 47, 28, 41, 94, 69, 48, 81, 82, 0,  41, 7,  90, 75, 4,  37, 8,  86, 64, 14, 1,  89, 91, 0,  29, 44,
    35, 36, 78, 89, 40, 86, 19, 5,  39, 52, 24, 42, 44, 74, 71, 96, 78, 29, 54, 72, 35, 96, 86, 11, 49, 96, 90, 79, 79,
    70, 50, 36, 15, 50, 34, 31, 86, 99, 77, 97, 19, 15, 32, 54, 58, 87, 79, 85, 49, 71, 91, 78, 98, 64, 18, 82, 55, 66,
    39, 35, 86, 63, 87, 41, 25, 73, 79, 99, 43, 2,  29, 16, 53, 42, 43, 26, 45, 45, 95, 70, 35, 75, 55, 73, 58, 62, 45,
    86, 46, 90, 12, 10, 72, 88, 29, 77, 10, 8,  92, 72, 22, 3,  1,  49, 5,  51, 41, 86, 65, 66, 95, 23, 60, 87, 64, 86,
    55, 30, 48, 76, 21, 76, 43, 52, 52, 23, 40, 64, 69, 43, 69, 97, 34, 39, 18, 87, 46, 8,  96, 50,
};

namespace
{
// The key's text; tile names are compared as text.
std::string key_text(const variant &key)
{
	return key.is_string() ? key.as_string() : key.string_cast();
}

bool holds(const variant &node, const std::string &key)
{
	const variant *v = node.get_attr_ptr(variant(key));
	return v && !v->is_null();
}

// One step of a range's image cell code.
char next_code(char c)
{
	return c == '9' ? 'a' : char(c + 1);
}

struct parsed_cell {
	std::string expression;
	std::vector<std::string> names;
};

// The alternative with every plain value of the parent it does not give
// itself. Alternatives inherit the parent's plain values, never its ranges,
// alternatives or tile definitions.
variant with_inherited_values(const variant &node, variant alternative)
{
	for(const auto &entry : node.as_map()) {
		const variant &value = entry.second;
		if(value.is_list() || value.is_map()) {
			continue;
		}
		const variant *own = alternative.get_attr_ptr(entry.first);
		if(!own || own->is_null()) {
			alternative = alternative.add_attr(entry.first, value);
		}
	}
	return alternative;
}

// The cells of the "pattern" text, row by row: "EXPRESSION->NAME->NAME"
// pieces separated by commas, rows by newlines. width becomes the number of
// pieces of the first row, which every row must have.
std::vector<parsed_cell> parse_cells(const std::string &pattern_text, int &width)
{
	std::vector<parsed_cell> cells;
	for(const std::string &line : split(pattern_text, std::string("\n"))) {
		const std::vector<std::string> pieces = split(line, std::string(","));
		if(width == -1) {
			width = int(pieces.size());
		}
		ASSERT_MSG(int(pieces.size()) == width, "Inconsistent multi_tile_pattern size in pattern ", pattern_text);
		for(std::string piece : pieces) {
			std::vector<std::string> parts = split(strip(piece), std::string("->"));
			parsed_cell cell;
			cell.expression = strip(parts[0]);
			for(size_t i = 1; i < parts.size(); ++i) {
				cell.names.push_back(strip(parts[i]));
			}
			cells.push_back(std::move(cell));
		}
	}
	return cells;
}

// The cells a range runs between: the one cell naming "from" and the one
// naming "to", the first before the second.
std::pair<int, int> range_ends(const std::vector<parsed_cell> &cells, const std::string &from, const std::string &to,
                               const std::string &id)
{
	int from_cell = -1, to_cell = -1;
	for(int i = 0; i != int(cells.size()); ++i) {
		for(const std::string &name : cells[i].names) {
			for(const std::string *wanted : {&from, &to}) {
				if(name != *wanted) {
					continue;
				}
				int &found = wanted == &from ? from_cell : to_cell;
				ASSERT_MSG(found == -1, "In multi_tile_pattern range specification for ", id, " the cell ", name,
				           " is ambiguous since it appears multiple times");
				found = i;
			}
		}
	}
	ASSERT_MSG(from_cell != -1, "In multi_tile_pattern range specification for ", id, " the cell '", from,
	           "' was not found");
	ASSERT_MSG(to_cell != -1, "In multi_tile_pattern range specification for ", id, " the cell ", to, " was not found");
	ASSERT_MSG(from_cell < to_cell, "In multi_tile_pattern range specification for ", id, " the cell ", to,
	           " comes before the cell ", from);
	return {from_cell, to_cell};
}

// What the "range" entries of a pattern make of it.
struct range_expansion {
	// Definitions a range generated for a name the node also gives by hand:
	// the hand-written keys are merged into them.
	std::map<std::string, variant> pending;
	// Per cell, the "NAME_zorder" names a range with its own zorder adds.
	std::vector<std::vector<std::string>> extra_names;
};

// One range: every cell of the rectangle from its "from" cell to its "to"
// cell gets a definition of each of its names, the range's keys with the
// image cell code counted from "tiles" (row code, column code).
void expand_range(variant &node, const variant &range, const std::vector<parsed_cell> &cells, int width,
                  const std::string &id, range_expansion &out)
{
	const variant &from_value = range["from"];
	const variant &to_value = range["to"];
	const std::string from = from_value.is_null() ? std::string() : from_value.as_string();
	const std::string to = to_value.is_null() ? std::string() : to_value.as_string();
	ASSERT_MSG(!from.empty(), "MTP ", id, " DOES NOT HAVE from SPECIFIED IN RANGE: ", range.write_json(true));
	ASSERT_MSG(!to.empty(), "MTP ", id, " DOES NOT HAVE to SPECIFIED IN RANGE");
	const variant &tiles_value = range["tiles"];
	const std::string code = tiles_value.is_string() ? tiles_value.as_string() : tiles_value.string_cast();
	ASSERT_MSG(code.size() == 2, "In range for MTP ", id, " the tiles attribute is not in the correct format (", code,
	           ")");
	const std::pair<int, int> ends = range_ends(cells, from, to, id);

	const bool own_zorder = holds(range, "zorder");
	const int r0 = ends.first / width, c0 = ends.first % width;
	const int r1 = ends.second / width, c1 = ends.second % width;
	char row_code = code[0];
	for(int r = r0; r <= r1; ++r, row_code = next_code(row_code)) {
		char column_code = code[1];
		for(int c = c0; c <= c1; ++c, column_code = next_code(column_code)) {
			const int cell = c + r * width;
			variant generated = range;
			generated = generated.add_attr(variant("from"), variant());
			generated = generated.add_attr(variant("to"), variant());
			generated = generated.add_attr(variant("tiles"), variant(std::string{row_code, column_code}));
			for(const std::string &name : cells[cell].names) {
				const std::string g = own_zorder ? name + "_zorder" : name;
				if(own_zorder) {
					out.extra_names[cell].push_back(g);
				}
				if(holds(node, g)) {
					ASSERT_MSG(out.pending.count(g) == 0, "IN CALCULATING RANGE FOR MTP ", id, " TILE ", g,
					           " APPEARS MULTIPLE TIMES");
					out.pending[g] = generated;
				} else {
					node = node.add_attr(variant(g), generated);
				}
			}
		}
	}
}

// Expands every range into the node's definitions; the cells then also
// carry the names the ranges added. Gives the generated definitions that
// wait for the hand-written keys of the same name.
std::map<std::string, variant> expand_ranges(variant &node, std::vector<parsed_cell> &cells, int width,
                                             const std::string &id)
{
	range_expansion expansion;
	expansion.extra_names.resize(cells.size());
	for(const variant &range : variant_as_node_list(node["range"])) {
		expand_range(node, range, cells, width, id, expansion);
	}
	for(size_t i = 0; i != cells.size(); ++i) {
		const std::vector<std::string> &extra = expansion.extra_names[i];
		cells[i].names.insert(cells[i].names.end(), extra.begin(), extra.end());
	}
	return std::move(expansion.pending);
}

// The tiles the names of a pattern stand for, with their own zorders.
struct tile_definitions {
	std::map<std::string, level_object_ptr> objects;
	std::map<std::string, int> zorders;
};

// Every key of the node that is not one of the pattern's own is a name
// with its tile definitions.
tile_definitions read_definitions(const variant &node, std::map<std::string, variant> &pending,
                                  const std::string &default_tile_id)
{
	tile_definitions out;
	for(const auto &entry : node.as_map()) {
		const std::string key = key_text(entry.first);
		if(key == "alternative" || key == "range" || key == "chance" || key == "pattern" || key == "id" ||
		   key == "image") {
			continue;
		}
		for(variant definition : variant_as_node_list(entry.second)) {
			const auto generated = pending.find(key);
			if(generated != pending.end()) {
				append_variant_map(&generated->second, definition);
				definition = generated->second;
			}
			ASSERT_MSG(!definition["image"].as_string().empty(), "object node has no image\n",
			           definition.write_json(true));
			out.objects[key] = level_object_ptr(new level_object(definition, default_tile_id.c_str()));
			const variant &zorder = definition["zorder"];
			if(!zorder.is_null()) {
				out.zorders[key] = zorder.as_int();
			}
		}
	}
	return out;
}

// The cells with their compiled expressions and the tiles of their names;
// a name without a definition places nothing.
std::vector<mtp_cell> cells_with_tiles(const std::vector<parsed_cell> &cells, const tile_definitions &definitions)
{
	std::vector<mtp_cell> result;
	for(const parsed_cell &cell : cells) {
		mtp_cell out;
		out.regex = get_cached_regex(cell.expression);
		for(const std::string &name : cell.names) {
			mtp_tile t;
			const auto d = definitions.objects.find(name);
			if(d != definitions.objects.end()) {
				t.object = d->second;
			}
			const auto z = definitions.zorders.find(name);
			if(z != definitions.zorders.end()) {
				t.zorder = z->second;
			}
			out.tiles.push_back(t);
		}
		result.push_back(std::move(out));
	}
	return result;
}

// The order in which a layer tries the cells: the most skipping first.
std::vector<mtp_check> check_order_of(const multi_tile_pattern &pattern)
{
	std::vector<mtp_check> order;
	for(int y = 0; y != pattern.height(); ++y) {
		for(int x = 0; x != pattern.width(); ++x) {
			const int skip =
			    x > 0 && pattern.cell_at(x - 1, y).regex == pattern.cell_at(x, y).regex ? order.back().skip + 1 : 0;
			order.push_back({x, y, skip});
		}
	}
	std::stable_sort(order.begin(), order.end(),
	                 [](const mtp_check &a, const mtp_check &b) { return a.skip > b.skip; });
	const auto regex_of = [&](const mtp_check &c) { return pattern.cell_at(c.x, c.y).regex; };
	// A cell that wants a text first: most positions have empty cells.
	const regex_handle empty_text = get_cached_regex("");
	const auto first_wanted =
	    std::find_if(order.begin(), order.end(), [&](const mtp_check &c) { return regex_of(c) != empty_text; });
	if(first_wanted != order.end()) {
		std::rotate(order.begin(), first_wanted, first_wanted + 1);
	}
	// Then, when it can, a cell with another expression than the first.
	if(order.size() > 2) {
		const regex_handle first = regex_of(order[0]);
		if(regex_of(order[1]) == first) {
			for(size_t i = 2; i != order.size(); ++i) {
				if(regex_of(order[i]) != first) {
					std::rotate(order.begin() + 1, order.begin() + i, order.begin() + i + 1);
				}
			}
		}
	}
	return order;
}
} // namespace

multi_tile_pattern::multi_tile_pattern(variant node, const std::string &default_tile_id)
    : default_tile_id_(default_tile_id), width_(-1), height_(-1), chance_(100)
{
	const variant &id = node["id"];
	id_ = id.is_null() ? std::string() : key_text(id);
	// A decimal is truncated, a bool counts as 0 or 1.
	chance_ = node["chance"].as_int(100);
	for(const variant &alternative : variant_as_node_list(node["alternative"])) {
		alternatives_.push_back(boost::shared_ptr<multi_tile_pattern>(
		    new multi_tile_pattern(with_inherited_values(node, alternative), default_tile_id_)));
	}

	std::vector<parsed_cell> cells = parse_cells(node["pattern"].as_string(), width_);
	height_ = int(cells.size()) / width_;
	std::map<std::string, variant> pending = expand_ranges(node, cells, width_, id_);
	tiles_ = cells_with_tiles(cells, read_definitions(node, pending, default_tile_id_));
	ASSERT_EQ(tiles_.size(), size_t(width_ * height_));
	check_order_ = check_order_of(*this);
}

void multi_tile_pattern::load(const variant &file_doc, const std::string &tile_id)
{
	threading::lock lock(pattern_state_mutex());
	for(const variant &node : variant_as_node_list(file_doc["multi_tile_pattern"])) {
		try {
			get_all().push_back(multi_tile_pattern(node, tile_id));
		} catch(const invalid_tile_regex &e) {
			const variant::debug_info *where = node.get_debug_info();
			ASSERT_MSG(false, "INVALID REGULAR EXPRESSION '", e.cell, "' IN MULTI TILE PATTERN",
			           where ? " AT " + where->message() : std::string(), ": ", e.reason);
		}
	}
}

std::deque<multi_tile_pattern> &multi_tile_pattern::get_all()
{
	static std::deque<multi_tile_pattern> *all = new std::deque<multi_tile_pattern>;
	return *all;
}

void multi_tile_pattern::clear_all()
{
	threading::lock lock(pattern_state_mutex());
	get_all().clear();
}

const multi_tile_pattern &multi_tile_pattern::choose_variant(unsigned seed) const
{
	if(alternatives_.empty()) {
		return *this;
	}
	const size_t s = seed % (alternatives_.size() + 1);
	return s == alternatives_.size() ? *this : *alternatives_[s];
}
