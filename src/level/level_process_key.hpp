#pragma once
// An object's place in its level's processing order, as a key that the
// level keeps between cycles to see whether last cycle's order still holds.

#include <cstdint>
#include <functional>

class player_info;

// The processing order of an object, compared as a whole: objects not held
// by a player before those that are, parents before what hangs on them,
// objects on the ground before those standing on others, players last (two
// players by their information's identity). index is the object's place in
// the active list and takes no part in the comparison.
struct level_process_key {
	int rank;
	const player_info *player;
	uint32_t index;
	bool operator<(const level_process_key &o) const
	{
		return rank != o.rank ? rank < o.rank : std::less<const player_info *>()(player, o.player);
	}
	bool compares_as(const level_process_key &o) const { return rank == o.rank && player == o.player; }
};
