#pragma once
// A list value whose storage is filled in place, for built-ins that know
// their length up front: the elements are written once, with no vector to
// move them out of.

#include <cstddef>

#include "values/variant.hpp"

// A new list of `size` nulls; *elements points at its first one. The list has
// the only share until it is returned, so writing through *elements changes
// no other holder. The pointer is valid while the list lives and is not
// appended to.
variant new_filled_list(std::size_t size, variant **elements);
