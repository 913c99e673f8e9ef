#pragma once
// Turning points and rectangle corners about a centre, for rotated blits and
// object scripts. In screen coordinates (y down) a positive angle turns
// clockwise. Results truncate toward zero; corners are stored as x, y pairs
// of 16-bit ints (values outside that range wrap).

#include "core/geometry.hpp"

namespace graphics
{
// Angles in radians.
point rotate_point(int x, int y, float angle);
point rotate_point(int x, int y, float angle, int centre_x, int centre_y);
// The corners top-left, top-right, bottom-right, bottom-left of `r` (right
// and bottom edges exclusive) turned about its centre into eight shorts.
void rotate_rect(const rect &r, float angle, short *output);
// Turns the four x, y pairs of `corners` in place; the angle in degrees.
void rotate_rect(short centre_x, short centre_y, float angle, short *corners);
} // namespace graphics
