#pragma once
// Points and rects as values: lists of integers, read by the list rules of
// point and rect.

#include "core/geometry.hpp"

class variant;

// A list of integers, by the list rule; any other kind is a type error.
point point_from_variant(const variant &v);
rect rect_from_variant(const variant &v);

// [x, y]
variant point_to_variant(const point &p);
// The inclusive corners [x, y, x2-1, y2-1].
variant rect_to_variant(const rect &r);
