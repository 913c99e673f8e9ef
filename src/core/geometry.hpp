#pragma once
// Integer geometry: points and axis-aligned rectangles.
//
// A rect stores its corners: x and y inclusive, x2 and y2 exclusive, with
// x <= x2 and y <= y2 always (every constructor normalises negative sizes),
// and x2 - x and y2 - y never beyond the int range, so w() and h() are one
// subtraction with no overflow. A rect with w() == 0 or h() == 0 is empty.
//
// The two text forms differ on purpose: a text gives inclusive corners and
// fills missing ones with 1 ("5,7" spans 1..5 by 1..7), while a list fills
// them from the given ones ([5, 7] is the single unit at (5, 7)).

#include <climits>
#include <iosfwd>
#include <string>
#include <vector>

struct SDL_Rect;

struct point {
	explicit point(int x = 0, int y = 0) : x(x), y(y) {}
	// "x,y"; any other number of integers gives (0, 0).
	explicit point(const std::string &text);
	// [] is (0, 0), [a] is (a, 0), [a, b, ...] is (a, b).
	explicit point(const std::vector<int> &values);

	std::string to_string() const;

	int x, y;
};

bool operator==(const point &a, const point &b);
bool operator!=(const point &a, const point &b);
bool operator<(const point &a, const point &b);

class rect
{
public:
	// The rectangle at (x, y) of size w by h; negative sizes extend left/up.
	// Made on every move of every object: the common case is inline.
	explicit rect(int x = 0, int y = 0, int w = 0, int h = 0)
	{
		if(w >= 0 && h >= 0 && x <= INT_MAX - w && y <= INT_MAX - h) {
			x_ = x;
			y_ = y;
			x2_ = x + w;
			y2_ = y + h;
		} else {
			assign_clamped(x, y, w, h);
		}
	}
	// "x1,y1[,x2[,y2]]", inclusive corners, a missing x2 or y2 being 1: "5,7"
	// is rect(1, 1, 5, 7). Other counts, or "", give the empty rect.
	explicit rect(const std::string &text);
	// [x1, y1, x2, y2], inclusive corners, a missing x2 or y2 repeating x1 or
	// y1: [5, 7] is the unit at (5, 7). Other lengths give the empty rect.
	explicit rect(const std::vector<int> &values);

	// The rect spanning the inclusive corners (x1, y1) and (x2, y2).
	static rect from_coordinates(int x1, int y1, int x2, int y2);

	int x() const { return x_; }
	int y() const { return y_; }
	int x2() const { return x2_; }
	int y2() const { return y2_; }
	int w() const { return x2_ - x_; }
	int h() const { return y2_ - y_; }
	bool empty() const { return x2_ == x_ || y2_ == y_; }

	// Position and size cut to SDL's 16-bit fields.
	SDL_Rect sdl_rect() const;
	// The inclusive corners "x,y,x2-1,y2-1"; reads back as the same rect.
	std::string to_string() const;

private:
	// Negative sizes and corners beyond the int range.
	void assign_clamped(int x, int y, int w, int h);

	int x_, y_, x2_, y2_;
};

bool operator==(const rect &a, const rect &b);
bool operator!=(const rect &a, const rect &b);
// Prints the stored corners: "rect(x, y, x2, y2)".
std::ostream &operator<<(std::ostream &s, const rect &r);
std::ostream &operator<<(std::ostream &s, const point &p);

inline bool point_in_rect(const point &p, const rect &r)
{
	return p.x >= r.x() && p.y >= r.y() && p.x < r.x2() && p.y < r.y2();
}
// True only for a shared area: rects that merely touch do not intersect.
inline bool rects_intersect(const rect &a, const rect &b)
{
	return !a.empty() && !b.empty() && b.x() < a.x2() && a.x() < b.x2() && b.y() < a.y2() && a.y() < b.y2();
}
// Disjoint rects give an empty rect at the larger x and y.
rect intersection_rect(const rect &a, const rect &b);
// Writes the pieces of a not covered by b into out (room for four) and
// returns their count; returns -1 and writes nothing when a and b do not
// intersect. The pieces never overlap: left strip, right strip, then the top
// and bottom strips between them.
int rect_difference(const rect &a, const rect &b, rect *out);
// The bounding rect of both; an empty rect takes no part.
rect rect_union(const rect &a, const rect &b);
