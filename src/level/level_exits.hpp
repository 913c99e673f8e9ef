#pragma once
// A level's exits: its portals, the edge exits to the previous and the next
// level, and a portal the player is made to take. Changed only by the
// level's exits (level/level_exits.cpp).

#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "objects/entity.hpp"

class variant;

struct level_portal {
	rect area;
	std::string level_dest;
	std::string dest_label;
	// "left" or "right" for the edge exits.
	std::string dest_str;
	point dest;
	bool dest_starting_pos = false;
	bool automatic = false;
	std::string transition;
	bool saved_game = false;
	entity_ptr new_playable;
	bool no_move_to_standing = false;
};

struct level_exits {
	// The edge exits to the previous and the next level.
	level_portal left, right;
	std::vector<level_portal> portals;
	// A portal to take at the next look (force_enter_portal).
	bool entered_active = false;
	level_portal entered;

	// The document's portals and edge exits.
	void read(const variant &node);
	// An exit by the left or right edge ("left" or "right": the side the
	// player arrives at) to the level dest.
	static level_portal edge(const std::string &dest, const char *side);
};
