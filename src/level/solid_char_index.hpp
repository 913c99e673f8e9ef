#pragma once
// solid_char_index: the level's solid objects filed by 64-pixel columns of
// their solid and platform rectangles, so that a collision test visits only
// the objects that can touch the columns it asks about.
//
// Entries are positions in the level's list of solid objects; a column
// keeps its positions in ascending order, so the objects near a rectangle
// come out in the list's order. Objects outside the level's columns are
// filed in the first or the last column. Objects report the moves that can
// change their columns and every change of shape, so the index is never
// stale while the list is unchanged (whether an object has a platform shape
// is read again at each report as well).

#include <vector>

#include "core/geometry.hpp"
#include "objects/entity.hpp"

class solid_char_index
{
public:
	// Files every object of the list over columns of the area.
	void rebuild(const std::vector<entity_ptr> &solid_chars, const rect &area);
	// Files an object appended to the list at that position.
	void add(entity &e, int position);
	// Refiles an object whose rectangles changed; false when it is not filed.
	bool moved(const entity &e);
	// The filed objects whose columns meet r's, in the list's order.
	void near(const rect &r, const std::vector<entity_ptr> &solid_chars, std::vector<entity *> &out) const
	{
		near_in(columns_, r, solid_chars, out);
	}
	// Whether any filed object has a platform shape.
	bool has_platforms() const { return platforms_ != 0; }
	// The same, of the objects with a platform shape only.
	void platforms_near(const rect &r, const std::vector<entity_ptr> &solid_chars, std::vector<entity *> &out) const
	{
		if(platforms_ == 0) {
			// Most levels have none: the standing tests of objects that
			// meet no solid dimension ask this for every foot.
			out.clear();
			return;
		}
		near_in(platform_columns_, r, solid_chars, out);
	}

private:
	static const int COLUMN = 64;
	struct entry {
		const entity *object = nullptr;
		int position;
		int first_column, last_column;
		// Filed in platform_columns_ too.
		bool platform;
	};
	int column_of(int x) const;
	// The columns of e's rectangles; false when it has none.
	bool columns_of(const entity &e, int *first, int *last) const;
	void file(entity &e, int position);
	void file_columns(const entry &en);
	void unfile(const entry &en);
	void near_in(const std::vector<std::vector<int>> &columns, const rect &r,
	             const std::vector<entity_ptr> &solid_chars, std::vector<entity *> &out) const;

	rect area_;
	std::vector<std::vector<int>> columns_;
	// The same columns holding only the objects with a platform shape: an
	// object that meets no solid dimension can stand only on those.
	std::vector<std::vector<int>> platform_columns_;
	// By position in the list; each object knows its slot (see
	// entity::position_listener_slot), so a move finds its entry at once.
	std::vector<entry> entries_;
	// The entries filed in platform_columns_.
	int platforms_ = 0;
	mutable std::vector<int> scratch_;
};
