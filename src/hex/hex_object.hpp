#pragma once
// One cell of a hex map: its absolute cell coordinates, the code the level
// document gave it (its base type), and the tile variation and transition
// overlays the tile rules chose for it.
//
// The rules are handler formulas named in the rules file; each runs once
// per cell with the cell as context and returns commands that set the
// cell's "tile" and "transitions". Overlays accumulate until the map's next
// build, which clears them before the rules run again.

#include <string>
#include <vector>

#include "core/reference_counted_object.hpp"
#include "hex/hex_tile.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace hex
{
class hex_map;
class hex_object;
typedef boost::intrusive_ptr<hex_object> hex_object_ptr;

enum direction { NORTH, SOUTH, NORTH_WEST, NORTH_EAST, SOUTH_WEST, SOUTH_EAST };

class hex_object : public game_logic::formula_callable
{
public:
	// The owner is not owned: the map owns its cells.
	hex_object(const std::string &type, int x, int y, const hex_map *owner);
	~hex_object() override;

	// Runs the named handler of the rules file with the cell as context and
	// executes what it returns against the cell.
	void apply_rule(const std::string &name);

	variant get_value(const std::string &key) const override;
	void set_value(const std::string &key, const variant &value) override;

	// The tile, then each overlay; with the debug preference on, each
	// overlay also outlines the cell's box in red. Images may wait in the
	// shared quad queue: the caller flushes it (graphics::flush_blit_texture).
	virtual void draw() const;

	// The neighbouring cell, or null outside the map.
	hex_object_ptr get_tile_in_dir(direction d) const;
	// Null for a name that is no direction.
	hex_object_ptr get_tile_in_dir(const std::string &name) const;

	int x() const { return x_; }
	int y() const { return y_; }
	const std::string &type() const { return type_; }
	const basic_hex_tile_ptr &tile() const { return tile_; }
	const std::vector<basic_hex_tile_ptr> &transitions() const { return transitions_; }
	// Drops the overlays; the map's build does so before applying the rules.
	void clear_transitions() { transitions_.clear(); }

	// The rule names of the rules file, in order; reads the file if needed.
	static std::vector<std::string> get_rules();
	// The type whose editor type is the name, else the type with that id,
	// else null. Does not read the rules file.
	static hex_tile_ptr get_hex_tile(const std::string &name);
	// Every type, in id order.
	static std::vector<hex_tile_ptr> get_hex_tiles();
	// The types the editor offers (editor name and type both set), in id
	// order.
	static const std::vector<hex_tile_ptr> &get_editor_tiles();

private:
	int x_, y_;
	basic_hex_tile_ptr tile_;
	std::vector<basic_hex_tile_ptr> transitions_;
	std::string type_;
	const hex_map *owner_;
};
} // namespace hex
