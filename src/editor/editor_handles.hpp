#pragma once
// The handles of an object's position variables: an x is a vertical line,
// a y a horizontal one, and each point of a points list a small cross. The
// hit test and the arithmetic of a drag; the editor's press, drag and
// release of them are members of `editor` (editor_handles.cpp).

#include "core/geometry.hpp"
#include "objects/level_view.hpp"
#include "values/variant.hpp"

class editor_variable_info;

namespace editor_handles
{
// The first variable of e's editor information whose handle lies at the
// level position (x, y), or null. A line is hit within 6 screen pixels
// (6 x zoom level pixels) on each side, a point within the 20 x 20 level
// pixels around it. point_index, when given, is -1, or the index of the
// point hit in a points list.
const editor_variable_info *variable_handle_at(const entity_ptr &e, int x, int y, int zoom, int *point_index);

// v moved toward zero to a multiple of 16: the grid dragged values keep.
int snap16(int v);

// The value of a handle dragged by (dx, dy) level pixels from its start
// value, each coordinate snapped unless `snap` is off. A points list moves
// its point at point_index, an index outside it being a failed assertion.
variant dragged_value(const editor_variable_info &var, const variant &start, int point_index, int dx, int dy,
                      bool snap);

// The points list without its point at index; an index outside it is a
// failed assertion.
variant without_point(const variant &points, int index);

// An element of a points list as a point; false for one that is not a list
// of two integers, which no handle shows.
bool read_point(const variant &element, point *p);
} // namespace editor_handles
