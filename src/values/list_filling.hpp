#pragma once
// A list value whose storage is filled in place, for built-ins that know
// their length up front: the elements are written once, with no vector to
// move them out of.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "values/variant.hpp"

// A new list of `size` nulls; *elements points at its first one. The list has
// the only share until it is returned, so writing through *elements changes
// no other holder. The pointer is valid while the list lives and is not
// appended to.
variant new_filled_list(std::size_t size, variant **elements);

// The list [first, first + step, ...] of `size` ints, each made in place (the
// int of each 64-bit term, wrapped).
variant new_int_sequence(int64_t first, int64_t step, std::size_t size);

// Room for one more element at the end of a list that a builder grows an
// element at a time without knowing its length (flatten, comprehensions).
// The value size limit is asked only when the vector must grow, and its room
// never passes the limit, so a list that would pass it fails right there.
void grow_list_within_limit(std::vector<variant> &list);
inline void make_room_for_element(std::vector<variant> &list)
{
	if(list.size() == list.capacity()) {
		grow_list_within_limit(list);
	}
}
