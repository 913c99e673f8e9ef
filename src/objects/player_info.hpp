#pragma once
// player_info: the record a player object carries for its player: the
// numbered objects destroyed in each level (so that a level revisited or
// loaded from a save can leave them out), the player's slot in the lock-step
// controls and the level it was last processed in. Saved inside the
// player's object node.

#include <map>
#include <string>
#include <vector>

class entity;
class variant;

class player_info
{
public:
	explicit player_info(entity &e) : entity_(&e) {}
	// The copy belongs to `e`.
	player_info(const player_info &other, entity &e);
	player_info(const player_info &) = delete;
	player_info &operator=(const player_info &) = delete;

	entity &get_entity() { return *entity_; }
	const entity &get_entity() const { return *entity_; }

	void object_destroyed(const std::string &level, int n);
	// Sorted and without repeats; the stored list becomes the result, and a
	// level asked for is kept (and written) from then on, even when empty.
	const std::vector<int> &objects_destroyed(const std::string &level);

	// Sets the owner's seven control flags from the player's control bits
	// of the cycle; left and right together count as neither.
	void read_controls(int cycle);

	int get_player_slot() const { return slot_; }
	void set_player_slot(int slot) { slot_ = slot; }
	const std::string &current_level() const { return current_level_; }
	void set_current_level(const std::string &lvl);

	// Exchanges the per-level records of destroyed objects with another
	// player's (a player boarding or leaving a vehicle hands them over).
	void swap_objects_destroyed(player_info &other) { objects_destroyed_.swap(other.objects_destroyed_); }

	// Replaces the record by what a player's node holds.
	void read(entity &e, const variant &node);
	// The node keys: "objects_destroyed" once per level, in level id order.
	variant write() const;

private:
	entity *entity_;
	// Mutable: writing normalises the lists as objects_destroyed() does.
	mutable std::map<std::string, std::vector<int>> objects_destroyed_;
	int slot_ = 0;
	std::string current_level_;
};
