#pragma once
// What the object functions change in the running level, and ask of it,
// beyond what objects see through level_view: objects in and out, groups,
// solidity by rectangle, the tiles at a point, forced teleports and the
// shift of the whole level.
//
// The level fills this interface. A command finds it through the level view
// it is executed against; a script function finds it through the level's
// script value (the "level" field of objects). Main thread only.

#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "objects/level_view.hpp"

class level_object;
class water;

namespace game_logic
{
class formula_callable;
}

class level_commands
{
public:
	// Where the game loop sends the player at its next portal check.
	struct teleport_request {
		// Empty: the current level.
		std::string level;
		// The object of the destination level to arrive at; may be empty.
		std::string label;
		std::string transition;
		// Takes the current player's place when not null.
		entity_ptr new_playable;
		bool no_move_to_standing = false;
	};

	virtual ~level_commands();

	// The level a view belongs to; an assertion when the view is no level.
	static level_commands &of(level_view &lvl);
	// The level a view belongs to, or null when the view is no level.
	static level_commands *find(level_view &lvl);
	// The level a script value is, or null when it is none.
	static level_commands *of(const game_logic::formula_callable *script_value);

	virtual void add_object_to_level(const entity_ptr &e) = 0;
	// Out of the object list and the label index; groups stay.
	virtual void remove_object_from_level(const entity_ptr &e) = 0;
	virtual entity_ptr object_with_label(const std::string &label) const = 0;

	// A new empty group's id.
	virtual int create_group() = 0;
	// Into group id (which must exist), or out of every group for -1.
	virtual void move_to_group(const entity_ptr &e, int group) = 0;
	virtual int active_objects_in_group(int group) const = 0;

	virtual bool rect_is_solid(const rect &r) const = 0;
	virtual bool rect_is_standable(const rect &r) const = 0;
	// Kept across tile refreshes.
	virtual void set_area_solidity(const rect &r, bool solid) = 0;
	// The definitions of the tiles in the tile cell of pixel (x, y).
	virtual void tile_definitions_at(int x, int y, std::vector<const level_object *> &out) const = 0;

	virtual void request_teleport(const teleport_request &request) = 0;
	// Moves every object, the boundaries, the active sub-levels and the
	// camera; each object hears "cosmic_shift".
	virtual void shift_whole_level(int dx, int dy) = 0;

	// Brings the named sub-level of the level's document in at (x, y), with
	// add_objects copies of its objects; an unknown name fails an assertion.
	virtual void add_sub_level(const std::string &name, int x, int y, bool add_objects) = 0;
	// Takes the named sub-level out again; an unknown name fails an assertion.
	virtual void remove_sub_level(const std::string &name) = 0;
	// After the module stack changed: the level files are looked up anew,
	// every player object leaves this level, and the game loop enters the
	// new stack's "titlescreen.cfg" at its next portal check, at once and
	// with that level's own player.
	virtual void enter_title_screen_of_new_modules() = 0;

	// The level's water; with create set, made empty first when it has none.
	virtual water *script_water(bool create) = 0;
	// Starts the movement script of that id for the object; an unknown id
	// does nothing.
	virtual void begin_movement_script(const std::string &key, entity &context) = 0;
	// Ends the most recently started movement script, if any.
	virtual void end_movement_script() = 0;
};
