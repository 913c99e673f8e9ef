#pragma once
// The objects of a level with a body or platform shape, built when asked for
// while not known, with their column index. Kept across cycles: every change
// to the level's objects forgets it, and objects report their moves and
// shape changes. Built and told of changes by the level's objects
// (level/level.cpp).

#include <vector>

#include "level/solid_char_index.hpp"
#include "objects/entity.hpp"

struct level_solid_chars {
	std::vector<entity_ptr> chars;
	bool known = false;
	// Follows chars: rebuilt with it, told of every move.
	solid_char_index index;
	// Whether collision tests use the index, or visit every solid object.
	bool use_index = true;

	void forget()
	{
		chars.clear();
		known = false;
	}
};
