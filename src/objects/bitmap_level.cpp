/*
 * Keeps the ground as one byte per pixel with counts of solid pixels per block, and the characters
 * with an index of the solid ones by column. set_solid and clear change pixels and counts
 * together, which may_be_solid_in_rect relies on to rule areas out. get_solid_chars builds its
 * list and the column index on demand; an empty solid_chars_ means both are stale, and adding or
 * removing a character empties it. Between rebuilds solid_char_moved refiles single objects, and
 * solid_chars_near reads the index.
 */
#include "objects/bitmap_level.hpp"

#include <algorithm>

#include "core/asserts.hpp"

namespace
{
const unsigned char PLATFORM_BIT = 0x80;

bool has_area(const entity &e)
{
	return e.solid_shape() || e.platform_shape();
}

// The columns an object can touch: its solid and platform rectangles.
bool span_of(const entity &e, int *x1, int *x2)
{
	const rect &s = e.solid_rect(), &p = e.platform_rect();
	if(s.empty() && p.empty()) {
		return false;
	}
	if(s.empty()) {
		*x1 = p.x();
		*x2 = p.x2();
	} else if(p.empty()) {
		*x1 = s.x();
		*x2 = s.x2();
	} else {
		*x1 = std::min(s.x(), p.x());
		*x2 = std::max(s.x2(), p.x2());
	}
	return true;
}
} // namespace

bitmap_level::bitmap_level(const rect &boundaries)
    : boundaries_(boundaries), pixels_(size_t(boundaries.w()) * boundaries.h(), 0),
      blocks_per_row_((boundaries.w() + BLOCK - 1) / BLOCK)
{
	block_counts_.assign(size_t(blocks_per_row_) * ((boundaries.h() + BLOCK - 1) / BLOCK), 0);
	columns_.resize((boundaries.w() + COLUMN - 1) / COLUMN + 1);
}

bitmap_level::~bitmap_level()
{
	// The characters can outlive the level and would otherwise keep a pointer to it.
	for(const entity_ptr &e : chars_) {
		e->set_position_listener(nullptr);
	}
}

void bitmap_level::set_solid(const rect &r, const surface_info &surface, bool platform)
{
	size_t index = 0;
	while(index != surfaces_.size() &&
	      (surfaces_[index].friction != surface.friction || surfaces_[index].traction != surface.traction ||
	       surfaces_[index].damage != surface.damage || surfaces_[index].info != surface.info)) {
		++index;
	}
	if(index == surfaces_.size()) {
		// A pixel stores index + 1 in the seven bits below PLATFORM_BIT, so index 126 is the last
		// that fits and 0 stays free for empty. Index 2 is stored as 3, or as 0x83 for a platform.
		ASSERT_LT(surfaces_.size(), size_t(127));
		surfaces_.push_back(surface);
	}
	const unsigned char value =
	    static_cast<unsigned char>(index + 1) | static_cast<unsigned char>(platform ? PLATFORM_BIT : 0);
	const rect area = intersection_rect(r, boundaries_);
	for(int y = area.y(); y < area.y2(); ++y) {
		for(int x = area.x(); x < area.x2(); ++x) {
			const size_t i = size_t(y - boundaries_.y()) * boundaries_.w() + (x - boundaries_.x());
			const bool was_solid = pixels_[i] != 0 && (pixels_[i] & PLATFORM_BIT) == 0;
			pixels_[i] = value;
			const int block = ((y - boundaries_.y()) / BLOCK) * blocks_per_row_ + (x - boundaries_.x()) / BLOCK;
			// The counts leave platforms out, so the change depends on what was there: solid over
			// empty adds 1, solid over solid adds 0, platform over solid takes 1 away.
			block_counts_[block] += (platform ? 0 : 1) - (was_solid ? 1 : 0);
		}
	}
}

void bitmap_level::clear(const rect &r)
{
	const rect area = intersection_rect(r, boundaries_);
	for(int y = area.y(); y < area.y2(); ++y) {
		for(int x = area.x(); x < area.x2(); ++x) {
			const size_t i = size_t(y - boundaries_.y()) * boundaries_.w() + (x - boundaries_.x());
			if(pixels_[i] != 0 && (pixels_[i] & PLATFORM_BIT) == 0) {
				--block_counts_[((y - boundaries_.y()) / BLOCK) * blocks_per_row_ + (x - boundaries_.x()) / BLOCK];
			}
			pixels_[i] = 0;
		}
	}
}

void bitmap_level::add_character(const entity_ptr &e)
{
	chars_.push_back(e);
	e->set_position_listener(this);
	e->reset_transient_state();
	solid_chars_.clear();
}

void bitmap_level::remove_character(const entity_ptr &e)
{
	chars_.erase(std::remove(chars_.begin(), chars_.end(), e), chars_.end());
	players_.erase(std::remove(players_.begin(), players_.end(), e), players_.end());
	active_chars_.erase(std::remove(active_chars_.begin(), active_chars_.end(), e), active_chars_.end());
	e->set_position_listener(nullptr);
	solid_chars_.clear();
}

// A player is in chars_ as well, so loops over the characters reach it without looking at
// players_.
void bitmap_level::add_player(const entity_ptr &e)
{
	players_.push_back(e);
	add_character(e);
}

void bitmap_level::set_active_chars(const rect &screen_area)
{
	active_chars_.clear();
	for(const entity_ptr &e : chars_) {
		if(e->is_active(screen_area)) {
			active_chars_.push_back(e);
		}
	}
}

bool bitmap_level::is_underwater(const rect &r, rect *water_area, variant * /*water_object*/) const
{
	// The test point is the middle of the rectangle, 20 above its bottom edge: x from 10 to 30
	// with the bottom at 100 gives (20, 80). The first water rectangle that holds it wins.
	const point p((r.x() + r.x2()) / 2, r.y2() - 20);
	for(const rect &w : water_) {
		if(point_in_rect(p, w)) {
			if(water_area) {
				*water_area = w;
			}
			return true;
		}
	}
	return false;
}

bool bitmap_level::has_character(const entity &e) const
{
	for(const entity_ptr &c : chars_) {
		if(c.get() == &e) {
			return true;
		}
	}
	return false;
}

bool bitmap_level::editor_selected(const entity &e) const
{
	for(const entity_ptr &s : editor_selection_) {
		if(s.get() == &e) {
			return true;
		}
	}
	return false;
}

unsigned char bitmap_level::pixel(int x, int y) const
{
	// Ground outside the boundaries reads as empty; without this test the index could leave the
	// array or land in another row.
	if(x < boundaries_.x() || y < boundaries_.y() || x >= boundaries_.x2() || y >= boundaries_.y2()) {
		return 0;
	}
	return pixels_[size_t(y - boundaries_.y()) * boundaries_.w() + (x - boundaries_.x())];
}

bool bitmap_level::solid(int x, int y, const surface_info **info) const
{
	const unsigned char p = pixel(x, y);
	if(p == 0 || (p & PLATFORM_BIT) != 0) {
		return false;
	}
	if(info) {
		*info = &surfaces_[p - 1];
	}
	return true;
}

bool bitmap_level::standable(int x, int y, const surface_info **info) const
{
	const unsigned char p = pixel(x, y);
	if(p == 0) {
		return false;
	}
	if(info) {
		*info = &surfaces_[(p & ~PLATFORM_BIT) - 1];
	}
	return true;
}

// False is certain, true is not: one solid pixel marks its whole block, even if it lies outside r.
// An area with nothing but platforms nearby gives false.
bool bitmap_level::may_be_solid_in_rect(const rect &r) const
{
	const rect area = intersection_rect(r, boundaries_);
	if(area.empty()) {
		return false;
	}
	// x2 and y2 lie one past the area; without the - 1 an area ending on a block border would take
	// in the next block.
	const int bx1 = (area.x() - boundaries_.x()) / BLOCK, bx2 = (area.x2() - 1 - boundaries_.x()) / BLOCK;
	const int by1 = (area.y() - boundaries_.y()) / BLOCK, by2 = (area.y2() - 1 - boundaries_.y()) / BLOCK;
	for(int by = by1; by <= by2; ++by) {
		for(int bx = bx1; bx <= bx2; ++bx) {
			if(block_counts_[by * blocks_per_row_ + bx] > 0) {
				return true;
			}
		}
	}
	return false;
}

const std::vector<entity_ptr> &bitmap_level::get_solid_chars() const
{
	if(solid_chars_.empty()) {
		for(const entity_ptr &e : chars_) {
			if(has_area(*e)) {
				solid_chars_.push_back(e);
			}
		}
		index_solid_chars();
	}
	return solid_chars_;
}

int bitmap_level::column_of(int x) const
{
	const int c = (x - boundaries_.x()) / COLUMN;
	// Objects and queries beyond the boundaries are both clamped to the edge columns, so they
	// still meet there.
	return std::max(0, std::min(static_cast<int>(columns_.size()) - 1, x < boundaries_.x() ? 0 : c));
}

void bitmap_level::index_solid_chars() const
{
	index_of_.clear();
	for(std::vector<int> &c : columns_) {
		c.clear();
	}
	for(size_t i = 0; i != solid_chars_.size(); ++i) {
		index(solid_chars_[i].get(), static_cast<int>(i));
	}
}

void bitmap_level::index(const entity *e, int position) const
{
	// The range 0 to -1 stands for no columns. An object with a shape but empty rectangles still
	// gets this entry, so that solid_char_moved can file it once it covers an area.
	indexed entry{position, 0, -1};
	int x1 = 0, x2 = 0;
	if(span_of(*e, &x1, &x2)) {
		entry.first_column = column_of(x1);
		entry.last_column = column_of(x2 - 1);
		for(int c = entry.first_column; c <= entry.last_column; ++c) {
			std::vector<int> &column = columns_[c];
			// Positions stay ascending, which the binary search in unindex needs.
			column.insert(std::lower_bound(column.begin(), column.end(), position), position);
		}
	}
	index_of_[e] = entry;
}

void bitmap_level::unindex(const entity *e) const
{
	const auto found = index_of_.find(e);
	if(found == index_of_.end()) {
		return;
	}
	// Goes by the range stored when the object was filed, as its rectangles may have moved since.
	// The entry itself stays for index to overwrite.
	const indexed &entry = found->second;
	for(int c = entry.first_column; c <= entry.last_column; ++c) {
		std::vector<int> &column = columns_[c];
		column.erase(std::lower_bound(column.begin(), column.end(), entry.position));
	}
}

void bitmap_level::solid_char_moved(const entity &e)
{
	if(solid_chars_.empty()) {
		return;
	}
	const auto found = index_of_.find(&e);
	if(found == index_of_.end()) {
		// It may have gained a shape: the list is rebuilt when next asked for.
		if(has_area(e)) {
			solid_chars_.clear();
		}
		return;
	}
	int x1 = 0, x2 = 0;
	const bool spans = span_of(e, &x1, &x2);
	const int first = spans ? column_of(x1) : 0, last = spans ? column_of(x2 - 1) : -1;
	// Columns hold list positions, not coordinates, so a move within the same columns changes
	// nothing.
	if(first == found->second.first_column && last == found->second.last_column) {
		return;
	}
	const int position = found->second.position;
	unindex(&e);
	index(&e, position);
}

// Gives candidates, not hits: height is ignored, so objects far above or below r are included.
// They come in the order of get_solid_chars, with or without the index.
void bitmap_level::solid_chars_near(const rect &r, std::vector<entity *> &out) const
{
	// Has to come before columns_ is read, since this call rebuilds a stale index.
	const std::vector<entity_ptr> &all = get_solid_chars();
	out.clear();
	if(!use_index_) {
		for(const entity_ptr &e : all) {
			out.push_back(e.get());
		}
		return;
	}
	const int first = column_of(r.x()), last = column_of(r.w() > 0 ? r.x2() - 1 : r.x());
	if(first == last) {
		for(int position : columns_[first]) {
			out.push_back(all[position].get());
		}
		return;
	}
	scratch_.clear();
	for(int c = first; c <= last; ++c) {
		scratch_.insert(scratch_.end(), columns_[c].begin(), columns_[c].end());
	}
	// An object spanning several columns turns up in each of them: {0, 3} and {3, 5} sort to 0, 3,
	// 3, 5 and end as 0, 3, 5.
	std::sort(scratch_.begin(), scratch_.end());
	scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());
	for(int position : scratch_) {
		out.push_back(all[position].get());
	}
}
