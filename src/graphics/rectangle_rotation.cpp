/*
 * Turns points by the sine and cosine formula about the origin; the other functions shift a centre
 * to the origin, turn there and shift back.
 */
#include "graphics/rectangle_rotation.hpp"

#include <cmath>

namespace graphics
{
point rotate_point(int x, int y, float angle)
{
	const double c = std::cos(double(angle)), s = std::sin(double(angle));
	return point(int(x * c - y * s), int(x * s + y * c));
}

point rotate_point(int x, int y, float angle, int centre_x, int centre_y)
{
	// The offset from the centre is what gets truncated, not the sum: an offset of -2.7 about
	// centre 10 gives 8, where truncating 7.3 would give 7.
	const point p = rotate_point(x - centre_x, y - centre_y, angle);
	return point(p.x + centre_x, p.y + centre_y);
}

void rotate_rect(const rect &r, float angle, short *output)
{
	const int cx = r.x() + r.w() / 2, cy = r.y() + r.h() / 2;
	const point corners[4] = {rotate_point(r.x(), r.y(), angle, cx, cy), rotate_point(r.x2(), r.y(), angle, cx, cy),
	                          rotate_point(r.x2(), r.y2(), angle, cx, cy), rotate_point(r.x(), r.y2(), angle, cx, cy)};
	for(int i = 0; i != 4; ++i) {
		output[2 * i] = short(corners[i].x);
		output[2 * i + 1] = short(corners[i].y);
	}
}

void rotate_rect(short centre_x, short centre_y, float angle, short *corners)
{
	const float radians = float(angle * 3.141592653589793 / 180.0);
	for(int i = 0; i != 4; ++i) {
		// Both coordinates are read before either is overwritten.
		const point p = rotate_point(corners[2 * i], corners[2 * i + 1], radians, centre_x, centre_y);
		corners[2 * i] = short(p.x);
		corners[2 * i + 1] = short(p.y);
	}
}
} // namespace graphics
