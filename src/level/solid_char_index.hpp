#pragma once
// solid_char_index: the level's solid objects filed by 64-pixel columns of
// their solid and platform rectangles, so that a collision test visits only
// the objects that can touch the columns it asks about.
//
// Entries are positions in the level's list of solid objects; a column
// keeps its positions in ascending order, so the objects near a rectangle
// come out in the list's order. Objects outside the level's columns are
// filed in the first or the last column. Objects report their moves, so the
// index is never stale while the list is unchanged.

#include <unordered_map>
#include <vector>

#include "core/geometry.hpp"
#include "objects/entity.hpp"

class solid_char_index
{
public:
	// Files every object of the list over columns of the area.
	void rebuild(const std::vector<entity_ptr> &solid_chars, const rect &area);
	// Files an object appended to the list at that position.
	void add(const entity &e, int position);
	// Refiles an object whose rectangles changed; false when it is not filed.
	bool moved(const entity &e);
	// The filed objects whose columns meet r's, in the list's order.
	void near(const rect &r, const std::vector<entity_ptr> &solid_chars, std::vector<entity *> &out) const;

private:
	static const int COLUMN = 64;
	struct entry {
		int position;
		int first_column, last_column;
	};
	int column_of(int x) const;
	// The columns of e's rectangles; false when it has none.
	bool columns_of(const entity &e, int *first, int *last) const;
	void file(const entity &e, int position);
	void unfile(const entry &en);

	rect area_;
	std::vector<std::vector<int>> columns_;
	std::unordered_map<const entity *, entry> entries_;
	// The entry of the object that moved last: objects move many times in a
	// row. Entries of an unordered map keep their address until erased.
	const entity *last_moved_ = nullptr;
	entry *last_moved_entry_ = nullptr;
	mutable std::vector<int> scratch_;
};
