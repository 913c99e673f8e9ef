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
// stale while the list is unchanged (whether an object has a platform shape,
// and its solid masks, are read again at each report as well).
//
// Each filed object is told the left edges at which its body stays in its
// columns (entity::set_filed_span), so that its moves inside them need not
// be reported.

#include <vector>

#include "core/geometry.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"

class solid_char_index
{
public:
	// Files every object of the list over columns of the area.
	// The objects are told their spans as filed by the owner's index.
	void rebuild(const std::vector<entity_ptr> &solid_chars, const rect &area, const level_view *owner);
	// Files an object appended to the list at that position.
	void add(entity &e, int position);
	// Refiles an object whose rectangles changed; false when it is not filed.
	bool moved(const entity &e);
	// The filed objects whose columns meet r's, in the list's order.
	void near(const rect &r, const std::vector<entity_ptr> &solid_chars, std::vector<entity *> &out) const
	{
		near_in(columns_, r, solid_chars, out, nullptr);
	}
	// Those of them that an object with these masks may meet: the ones with
	// a platform shape and the ones whose masks and these let the two meet.
	// They come out without reading any object's record.
	void meeting(const rect &r, unsigned int strong, unsigned int weak, const std::vector<entity_ptr> &solid_chars,
	             std::vector<entity *> &out) const
	{
		const unsigned int masks[2] = {strong, weak};
		near_in(meeting_columns_, r, solid_chars, out, masks);
	}
	// near's answer, of the objects with a platform shape only.
	void platforms_near(const rect &r, const std::vector<entity_ptr> &solid_chars, std::vector<entity *> &out) const
	{
		if(platforms_ == 0) {
			// Most levels have none: the standing tests of objects that
			// meet no solid dimension ask this for every foot.
			out.clear();
			return;
		}
		near_in(platform_columns_, r, solid_chars, out, nullptr);
	}
	// How many filed objects have a platform shape, where the count is kept
	// for as long as the index lives.
	const int &platform_count() const { return platforms_; }

private:
	static const int COLUMN = 64;
	struct entry {
		const entity *object = nullptr;
		int position = -1;
		// No columns by default: filed nowhere.
		int first_column = 0, last_column = -1;
		// The object's solid masks, strong and weak, as last reported.
		unsigned int strong = 0, weak = 0;
		// Filed in platform_columns_ too.
		bool platform = false;
		// Filed in meeting_columns_ too: it has a platform shape or a weak
		// mask (which holds the strong one).
		bool meets = false;
	};
	// The entry for the object's state now, at that position.
	static entry entry_of(const entity &e, int position);
	// Whether an object with the masks {strong, weak} may meet the entry's.
	static bool may_meet(const entry &en, const unsigned int *masks)
	{
		return en.platform || (en.weak & masks[0]) != 0 || (en.strong & masks[1]) != 0;
	}
	int column_of(int x) const;
	// The columns of e's rectangles; false when it has none.
	bool columns_of(const entity &e, int *first, int *last) const;
	void file(entity &e, int position);
	// Tells e the left edges of its body that keep it in the entry's columns.
	void tell_span(const entity &e, const entry &en) const;
	// From being filed as was to being filed as now (either may be filed
	// nowhere: a default entry is), touching only the columns where the
	// two differ when both are the same object's.
	void refile(const entry &was, const entry &now);
	// With masks ({strong, weak}), only the entries that may_meet them.
	void near_in(const std::vector<std::vector<int>> &columns, const rect &r,
	             const std::vector<entity_ptr> &solid_chars, std::vector<entity *> &out,
	             const unsigned int *masks) const;

	rect area_;
	std::vector<std::vector<int>> columns_;
	// The same columns holding only the objects with a platform shape: an
	// object that meets no solid dimension can stand only on those.
	std::vector<std::vector<int>> platform_columns_;
	// The same holding only the objects that some masks may meet: objects
	// without masks or a platform are solid only to tests that ignore masks.
	std::vector<std::vector<int>> meeting_columns_;
	const level_view *owner_ = nullptr;
	// By position in the list; each object knows its slot (see
	// entity::position_listener_slot), so a move finds its entry at once.
	std::vector<entry> entries_;
	// The entries filed in platform_columns_.
	int platforms_ = 0;
	mutable std::vector<int> scratch_;
};
