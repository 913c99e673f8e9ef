#pragma once
// The lists of objects a level's cycles walk, one per nesting depth of
// level::process. Taken and given back by the level's processing
// (level/level_processing.cpp).

#include <cstddef>
#include <deque>
#include <vector>

class entity;

// A list of objects a level's cycle walks. Its objects are most often those
// of the level's active list, which holds them while the list is walked:
// the list then counts no reference of its own (a count is on each
// record's first line, which a long list would fetch twice more each
// cycle). It counts one for each object (counted) when its objects come
// from elsewhere, and from the moment anything could change the active
// list while it is walked (level_cycle_lists::hold).
struct level_cycle_list {
	std::vector<entity *> objects;
	bool counted = false;
	// Has it count a reference for each object, unless it does already.
	void count();
};

struct level_cycle_lists {
	// Kept to reuse their storage; a deque, so that deeper ones leave the
	// outer cycles' valid.
	std::deque<level_cycle_list> lists;
	// The lists being walked.
	size_t depth = 0;
	// Has every list being walked count a reference for each of its
	// objects: called before the active list changes (other than by
	// objects joining at its end) while a cycle runs.
	void hold();
};
