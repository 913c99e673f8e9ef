#include "core/geometry.hpp"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <utility>

#include "core/string_utils.hpp"

namespace
{
int clamp_to_int(int64_t v)
{
	return int(std::min<int64_t>(INT_MAX, std::max<int64_t>(INT_MIN, v)));
}

// Reads up to `capacity` comma-separated integers without allocating and
// returns how many were found (possibly more than were stored).
int read_ints(const char *text, int *out, int capacity)
{
	int found = capacity;
	split_into_ints(text, out, &found);
	return found;
}
} // namespace

point::point(const std::string &text) : x(0), y(0)
{
	int values[2];
	if(read_ints(text.c_str(), values, 2) == 2) {
		x = values[0];
		y = values[1];
	}
}

point::point(const std::vector<int> &values) : x(values.empty() ? 0 : values[0]), y(values.size() < 2 ? 0 : values[1])
{
}

std::string point::to_string() const
{
	return std::to_string(x) + "," + std::to_string(y);
}

bool operator==(const point &a, const point &b)
{
	return a.x == b.x && a.y == b.y;
}
bool operator!=(const point &a, const point &b)
{
	return !(a == b);
}
bool operator<(const point &a, const point &b)
{
	return a.x < b.x || (a.x == b.x && a.y < b.y);
}

void rect::assign_clamped(int x, int y, int w, int h)
{
	// Corners are computed wide and clamped so that no input, however
	// extreme, overflows here or later in w() and h().
	const int64_t left = std::min<int64_t>(x, int64_t(x) + w);
	const int64_t top = std::min<int64_t>(y, int64_t(y) + h);
	x_ = clamp_to_int(left);
	y_ = clamp_to_int(top);
	x2_ = clamp_to_int(std::min<int64_t>(left + std::abs(int64_t(w)), int64_t(x_) + INT_MAX));
	y2_ = clamp_to_int(std::min<int64_t>(top + std::abs(int64_t(h)), int64_t(y_) + INT_MAX));
}

rect rect::from_coordinates(int x1, int y1, int x2, int y2)
{
	// x2 == x1 - 1 stays as it is: a zero width, not a swap.
	if(int64_t(x2) + 1 < x1) {
		std::swap(x1, x2);
	}
	if(int64_t(y2) + 1 < y1) {
		std::swap(y1, y2);
	}
	return rect(x1, y1, clamp_to_int(int64_t(x2) - x1 + 1), clamp_to_int(int64_t(y2) - y1 + 1));
}

namespace
{
// The rect of two to four inclusive corner values; a missing far corner
// value is 1 in the text form and the near one in the list form.
rect from_corner_values(const int *v, size_t count, bool text_form)
{
	if(count < 2 || count > 4) {
		return rect();
	}
	const int x2 = count >= 3 ? v[2] : text_form ? 1 : v[0];
	const int y2 = count == 4 ? v[3] : text_form ? 1 : v[1];
	return rect::from_coordinates(v[0], v[1], x2, y2);
}
} // namespace

rect::rect(const std::string &text) : rect()
{
	if(text.empty()) {
		return;
	}
	int v[4];
	*this = from_corner_values(v, size_t(read_ints(text.c_str(), v, 4)), true);
}

rect::rect(const std::vector<int> &v) : rect(from_corner_values(v.data(), v.size(), false)) {}

SDL_Rect rect::sdl_rect() const
{
	SDL_Rect r;
	r.x = Sint16(x_);
	r.y = Sint16(y_);
	r.w = Uint16(w());
	r.h = Uint16(h());
	return r;
}

std::string rect::to_string() const
{
	return std::to_string(x_) + "," + std::to_string(y_) + "," + std::to_string(int64_t(x2_) - 1) + "," +
	       std::to_string(int64_t(y2_) - 1);
}

bool operator==(const rect &a, const rect &b)
{
	return a.x() == b.x() && a.y() == b.y() && a.x2() == b.x2() && a.y2() == b.y2();
}

bool operator!=(const rect &a, const rect &b)
{
	return !(a == b);
}

std::ostream &operator<<(std::ostream &s, const rect &r)
{
	return s << "rect(" << r.x() << ", " << r.y() << ", " << r.x2() << ", " << r.y2() << ")";
}

std::ostream &operator<<(std::ostream &s, const point &p)
{
	return s << "point(" << p.x << ", " << p.y << ")";
}

rect intersection_rect(const rect &a, const rect &b)
{
	const int x = std::max(a.x(), b.x());
	const int y = std::max(a.y(), b.y());
	const int64_t w = std::max<int64_t>(0, int64_t(std::min(a.x2(), b.x2())) - x);
	const int64_t h = std::max<int64_t>(0, int64_t(std::min(a.y2(), b.y2())) - y);
	return rect(x, y, clamp_to_int(w), clamp_to_int(h));
}

int rect_difference(const rect &a, const rect &b, rect *out)
{
	if(!rects_intersect(a, b)) {
		return -1;
	}
	// Intersecting, so every size below lies within a's and cannot overflow.
	rect *next = out;
	if(a.x() < b.x()) {
		*next++ = rect(a.x(), a.y(), b.x() - a.x(), a.h());
	}
	if(b.x2() < a.x2()) {
		*next++ = rect(b.x2(), a.y(), a.x2() - b.x2(), a.h());
	}
	const int left = std::max(a.x(), b.x());
	const int right = std::min(a.x2(), b.x2());
	if(a.y() < b.y()) {
		*next++ = rect(left, a.y(), right - left, b.y() - a.y());
	}
	if(b.y2() < a.y2()) {
		*next++ = rect(left, b.y2(), right - left, a.y2() - b.y2());
	}
	return int(next - out);
}

rect rect_union(const rect &a, const rect &b)
{
	if(a.empty()) {
		return b;
	}
	if(b.empty()) {
		return a;
	}
	const int x = std::min(a.x(), b.x());
	const int y = std::min(a.y(), b.y());
	return rect(x, y, clamp_to_int(int64_t(std::max(a.x2(), b.x2())) - x),
	            clamp_to_int(int64_t(std::max(a.y2(), b.y2())) - y));
}
