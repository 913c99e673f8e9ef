#pragma once
// A level's player slots. Changed only by the level's players
// (level/level_players.cpp).

#include <vector>

#include "objects/entity.hpp"

struct level_player_slots {
	// The local player, and the player that scripts see as "player".
	entity_ptr player, script_player;
	// Every player object, by slot.
	std::vector<entity_ptr> players;

	// A player object read with the level's objects takes the next slot;
	// the first is the local player.
	void take_loaded(const entity_ptr &e);
	// The slots as a snapshot of the level held them.
	void restore(const std::vector<entity_ptr> &all, const entity_ptr &local, const entity_ptr &scripts);
};
