#include "objects/entity.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"
#include "objects/custom_object.hpp"
#include "objects/frame.hpp"
#include "objects/playable_custom_object.hpp"
#include "objects/player_info.hpp"

namespace
{
// Positions are 32-bit; sums are formed wide and narrowed, so that a
// position never overflows a signed int on the way.
int narrow(int64_t v)
{
	return static_cast<int>(static_cast<uint32_t>(v));
}

// A bool, or an int compared with 0; anything else gives the default.
bool read_flag(const variant &v, bool default_value)
{
	return v.as_bool(default_value);
}
} // namespace

entity::entity(int x, int y, bool face_right)
    : x_(narrow(int64_t(x) * 100)), y_(narrow(int64_t(y) * 100)), pixel_x_(pixel(x_)), pixel_y_(pixel(y_)),
      face_right_(face_right), upside_down_(false), group_(-1), respawn_(true), platform_motion_x_(0)
{
}

entity::entity(const variant &node)
    : x_(narrow(int64_t(node["x"].as_int()) * 100)), y_(narrow(int64_t(node["y"].as_int()) * 100)), pixel_x_(pixel(x_)),
      pixel_y_(pixel(y_)), face_right_(node["face_right"].as_bool()),
      upside_down_(read_flag(node["upside_down"], false)), group_(node["group"].as_int(-1)),
      respawn_(read_flag(node["respawn"], true)), platform_motion_x_(node["platform_motion_x"].as_int())
{
}

entity::~entity() {}

entity_ptr entity::create_from_variant(const variant &node)
{
	if(node["is_human"].as_bool(false)) {
		return entity_ptr(new playable_custom_object(node));
	}
	return entity_ptr(new custom_object(node));
}

void entity::set_random_label()
{
	char buf[32];
	std::snprintf(buf, sizeof(buf), "_%x", static_cast<unsigned>(rand()));
	set_label(buf);
}

void entity::set_centi_x(int x)
{
	put_centi_x(x);
	recalculate_rects();
}

void entity::set_centi_y(int y)
{
	put_centi_y(y);
	recalculate_rects();
}

void entity::set_centi_pos(int x, int y)
{
	put_centi_x(x);
	put_centi_y(y);
	recalculate_rects();
}

void entity::set_pos(int x, int y)
{
	put_centi_x(narrow(int64_t(x) * 100));
	put_centi_y(narrow(int64_t(y) * 100));
	recalculate_rects();
}

int entity::frame_feet_x() const
{
	const int px = x();
	if(solid_) {
		const rect &a = solid_->area();
		const int middle = a.x() + a.w() / 2;
		return face_right_ ? px + middle : px + current_frame().width() - middle;
	}
	const frame &f = current_frame();
	return face_right_ ? px + f.feet_x() : px + f.width() - f.feet_x();
}

int entity::frame_feet_y() const
{
	return y() + current_frame().feet_y();
}

point entity::midpoint() const
{
	if(solid_) {
		return point(solid_rect_.x() + solid_rect_.w() / 2, solid_rect_.y() + solid_rect_.h() / 2);
	}
	const frame &f = current_frame();
	return point(x() + f.width() / 2, y() + f.height() / 2);
}

rect entity::body_rect() const
{
	const frame &f = current_frame();
	const int s = f.scale();
	const rect &c = f.collide_rect();
	const int w = c.w() * s, h = c.h() * s;
	const int top = upside_down_ ? y() + f.height() - c.y() * s - h : y() + c.y() * s;
	const int left = face_right_ ? x() + c.x() * s : x() + f.width() - c.x() * s - w;
	return rect(left, top, w, h);
}

rect entity::attack_rect() const
{
	const frame &f = current_frame();
	for(const frame::collision_area &a : f.collision_areas()) {
		if(a.name == "attack") {
			const rect &r = a.area;
			const int left = face_right_ ? x() + r.x() : x() + f.width() - r.x() - r.w();
			return rect(left, y() + r.y(), r.w(), r.h());
		}
	}
	return rect();
}

bool entity::is_alpha(int xpos, int ypos) const
{
	return current_frame().is_alpha(xpos - x(), ypos - y(), time_in_frame(), face_right_);
}

point entity::pivot(const std::string &name, bool reverse_facing) const
{
	if(name.empty()) {
		return midpoint();
	}
	const frame &f = current_frame();
	const point p = f.pivot(name, time_in_frame());
	const int px = face_right_ != reverse_facing ? x() + p.x : x() + f.width() - p.x;
	return point(px, y() + p.y);
}

namespace
{
// The two rectangles reach over the same columns of an index by x.
bool same_columns(const rect &a, const rect &b)
{
	return a.empty() ? b.empty() : !b.empty() && a.x() == b.x() && a.x2() == b.x2();
}
} // namespace

void entity::recalculate_rects()
{
	clear_of_ground_at_ = 0;
	const frame &f = current_frame();
	const int px = x(), py = y();
	frame_rect_ = rect(px, py, f.width(), f.height());

	// The listener files by shape and by the rectangles' left and right
	// edges only, and most moves are up or down, or within the columns.
	// Shapes are assigned only when changed: a copy of a shared pointer is
	// two atomic operations, and most calls are moves that keep the shape.
	bool refile = false;
	const const_solid_info_ptr &body = solid();
	if(solid_ != body) {
		solid_ = body;
		refile = true;
	}
	if(solid_) {
		const rect &a = solid_->area();
		const int left = face_right_ ? px + a.x() : px + f.width() - a.x() - a.w();
		const rect r(left, py + a.y(), a.w(), a.h());
		refile = refile || !same_columns(solid_rect_, r);
		solid_rect_ = r;
	} else {
		refile = refile || !solid_rect_.empty();
		solid_rect_ = rect();
	}

	const const_solid_info_ptr &surface = platform();
	if(platform_ != surface) {
		platform_ = surface;
		refile = true;
	}
	if(platform_ && !platform_->area().empty()) {
		const rect &p = platform_->area();
		// A platform that rose last cycle reaches down to where it was, so that
		// nothing standing on it falls through.
		const int extra = last_move_y_ < 0 ? -last_move_y_ : 0;
		const rect r(px + p.x(), py + p.y(), p.w(), p.h() + extra);
		refile = refile || !same_columns(platform_rect_, r);
		platform_rect_ = r;
	} else {
		refile = refile || !platform_rect_.empty();
		platform_rect_ = rect();
	}
	if(refile && position_listener_.lvl) {
		position_listener_.lvl->solid_char_moved(*this);
	}
	note_changed();
}

int entity::map_platform_pos(int xpos) const
{
	const rect &p = platform_rect_, &q = prev_platform_rect_;
	if(p.empty() || xpos < q.x() || xpos >= q.x() + q.w()) {
		return 0;
	}
	const int64_t t = (int64_t(xpos - q.x()) * 1024) * p.w() / q.w();
	const int64_t n = p.x() + t / 1024 + (t % 1024 >= 512 ? 1 : 0);
	return narrow(int64_t(prev_feet_x_) + n - feet_x() - xpos);
}

bool entity::move_centipixels(int dx, int dy)
{
	const int old_x = x(), old_y = y();
	put_centi_x(narrow(int64_t(x_) + dx));
	put_centi_y(narrow(int64_t(y_) + dy));
	const int new_x = x(), new_y = y(), sx = new_x - old_x, sy = new_y - old_y;
	if(sx == 0 && sy == 0) {
		return false;
	}
	// A move keeps the frame, the facing and the shapes the last
	// recalculate_rects() saw, so the body is where it was, shifted. Only a
	// platform reads more (how far it rose), and a frame of another size
	// shows a change the general path must see.
	const frame &f = current_frame();
	if(platform_ || platform() || solid_ != solid() || frame_rect_.w() != f.width() || frame_rect_.h() != f.height()) {
		recalculate_rects();
		return true;
	}
	clear_of_ground_at_ = 0;
	frame_rect_ = rect(new_x, new_y, frame_rect_.w(), frame_rect_.h());
	note_moved();
	if(solid_) {
		const rect &a = solid_->area();
		solid_rect_ = rect(solid_rect_.x() + sx, solid_rect_.y() + sy, a.w(), a.h());
		// Filed by the body's columns: an empty body is filed nowhere.
		if(sx != 0 && !solid_rect_.empty() && position_listener_.lvl &&
		   !position_listener_.keeps_columns(solid_rect_.x())) {
			position_listener_.lvl->solid_char_moved(*this);
		}
	}
	return true;
}

void entity::set_solid_dimensions(unsigned int strong, unsigned int weak)
{
	const bool changed = strong != solid_dimensions_ || (weak | strong) != weak_solid_dimensions_;
	solid_dimensions_ = strong;
	weak_solid_dimensions_ = weak | strong;
	// The level's index keeps the masks, to leave out what a test cannot meet.
	if(changed && position_listener_.lvl) {
		position_listener_.lvl->solid_char_moved(*this);
	}
}

void entity::set_collide_dimensions(unsigned int strong, unsigned int weak)
{
	collide_dimensions_ = strong;
	weak_collide_dimensions_ = weak | strong;
	note_changed();
}

void entity::read_controls(int cycle)
{
	if(player_info *info = is_human()) {
		info->read_controls(cycle);
	}
}

void entity::add_scheduled_command(int cycles, const variant &command)
{
	rare_.make().scheduled_commands.emplace_back(cycles, command);
}

std::vector<variant> entity::pop_scheduled_commands()
{
	std::vector<variant> due;
	if(!rare_.made()) {
		return due;
	}
	std::vector<std::pair<int, variant>> &scheduled = rare_.make().scheduled_commands;
	size_t kept = 0;
	for(size_t i = 0; i != scheduled.size(); ++i) {
		std::pair<int, variant> &entry = scheduled[i];
		if(--entry.first <= 0) {
			due.push_back(entry.second);
		} else {
			if(kept != i) {
				scheduled[kept] = std::move(entry);
			}
			++kept;
		}
	}
	scheduled.resize(kept);
	return due;
}

void entity::set_attached_objects(const std::vector<entity_ptr> &v)
{
	if(v != attached_objects()) {
		rare_.make().attached_objects = v;
	}
}

bool entity::zorder_compare(const entity_ptr &a, const entity_ptr &b)
{
	bool reversed = false;
	if(const level_view *lvl = current_level()) {
		const entity_ptr player = lvl->player();
		reversed = player && player->reverse_global_vertical_zordering();
	}
	if(a->zorder() != b->zorder()) {
		return a->zorder() < b->zorder();
	}
	if(a->zsub_order() != b->zsub_order()) {
		return a->zsub_order() < b->zsub_order();
	}
	const int ay = a->midpoint().y, by = b->midpoint().y;
	if(ay != by) {
		return reversed ? ay < by : ay > by;
	}
	return reversed ? a.get() < b.get() : a.get() > b.get();
}

namespace
{
bool reversed_vertical_zordering()
{
	const level_view *lvl = current_level();
	if(!lvl) {
		return false;
	}
	const entity_ptr player = lvl->player();
	return player && player->reverse_global_vertical_zordering();
}
} // namespace

// The key words hold zorder and zsub_order, then y, then the address, each
// offset or complemented so that unsigned order is zorder_compare's: plain
// words sort faster than the field-by-field comparison, and no reference
// count moves while sorting.
void zorder_sorter::add(const entity *e)
{
	add(e, e->zorder(), e->zsub_order(), e->midpoint().y);
}

template <class Rows> auto zorder_sorter::before(bool reversed, Rows row_of) const
{
	return [this, reversed, row_of](uint32_t a, uint32_t b) {
		const key &ka = keys_[a], &kb = keys_[b];
		if(ka.order != kb.order) {
			return ka.order < kb.order;
		}
		const uint32_t ya = row_of(a), yb = row_of(b);
		if(ya != yb) {
			return (ya < yb) == reversed;
		}
		return (ka.object < kb.object) == reversed;
	};
}

template <class Rows> bool zorder_sorter::repair(bool reversed, bool *moved, Rows row_of)
{
	const auto before = this->before(reversed, row_of);
	// An insertion sort, which costs a pass and a shift for each place an
	// object moves; past this many shifts a sort from scratch is cheaper.
	// After a repair that gave up, most often many move again: for the
	// next few it gives up at once unless only a few do.
	const bool brief = short_repairs_ != 0;
	size_t shifts = brief ? 32 : keys_.size() / 8 + 32;
	const bool ask_ahead = made_order_.size() >= 4096;
	*moved = false;
	for(size_t i = 1; i < made_order_.size(); ++i) {
		if(ask_ahead && i + 16 < made_order_.size()) {
			__builtin_prefetch(&keys_[made_order_[i + 16]]);
		}
		const uint32_t v = made_order_[i];
		if(before(made_order_[i - 1], v)) {
			continue;
		}
		// No two keys are alike (each object came once): v goes back.
		*moved = true;
		size_t j = i;
		while(j != 0 && before(v, made_order_[j - 1])) {
			if(shifts == 0) {
				made_order_[j] = v;
				short_repairs_ = brief ? short_repairs_ - 1 : 7;
				return false;
			}
			--shifts;
			made_order_[j] = made_order_[j - 1];
			--j;
		}
		made_order_[j] = v;
	}
	short_repairs_ = 0;
	return true;
}

bool zorder_sorter::finish(std::vector<entity_ptr> &out, std::vector<uint32_t> *added, bool keep)
{
	// Added ascending; lower on screen and higher addresses come first unless
	// the player reverses the vertical order.
	const bool reversed = reversed_vertical_zordering();
	// What is added now is not what was kept.
	kept_ = false;
	// Most often the same objects are added in the same order as last time;
	// their order by address is then known from the time before, and their
	// order last time is most often still theirs, or nearly. One pass finds
	// whether they are, and the spread of their orders and rows (for the
	// sort by rows).
	const size_t n = keys_.size();
	const key *const keys = keys_.data();
	bool same_adds = n == last_adds_.size(), one_order = true;
	uint32_t low = UINT32_MAX, high = 0;
	if(same_adds) {
		const uint64_t *const last = last_adds_.data();
		const uint64_t first_order = n == 0 ? 0 : keys[0].order;
		for(size_t i = 0; i != n; ++i) {
			same_adds = same_adds && keys[i].object == last[i];
			one_order = one_order && keys[i].order == first_order;
			low = std::min(low, keys[i].y);
			high = std::max(high, keys[i].y);
		}
	}
	if(!same_adds) {
		last_adds_.resize(n);
		for(size_t i = 0; i != n; ++i) {
			last_adds_[i] = keys[i].object;
		}
		by_address_.clear();
		by_address_state_ = address_order::unknown;
		made_order_known_ = false;
	}
	return complete(out, added, reversed, same_adds, one_order, low, high, keep);
}

bool zorder_sorter::is_last_made(const std::vector<entity_ptr> &out) const
{
	static_assert(sizeof(entity_ptr) == sizeof(entity *), "a reference is more than its pointer");
	return out.size() == last_made_.size() &&
	       (out.empty() || std::memcmp(out.data(), last_made_.data(), out.size() * sizeof(entity *)) == 0);
}

bool zorder_sorter::finish_kept(std::vector<entity_ptr> &out, std::vector<uint32_t> *added)
{
	ASSERT_MSG(kept_, "a sorter finishes kept adds it does not keep");
	const bool reversed = reversed_vertical_zordering();
	if(!touched_ && reversed == kept_reversed_) {
		// Every add as the last finish found it: the order it made stands,
		// and so does the list unless it was changed since.
		if(added) {
			*added = made_order_;
		}
		const bool same = is_last_made(out);
		if(!same) {
			spare_.assign(last_made_.begin(), last_made_.end());
			out.swap(spare_);
			spare_.clear();
		}
		return same;
	}
	// The rows are taken to lie where they lay, give or take a margin; the
	// sort by rows finds when one does not.
	return complete(out, added, reversed, true, kept_one_order_, kept_low_, kept_high_, true);
}

void zorder_sorter::rekey(uint32_t add, int zorder, int zsub_order, int y)
{
	key &k = keys_[add];
	k.order = ordered(zorder) << 32 | ordered(zsub_order);
	ys_[add] = uint32_t(ordered(y));
	kept_one_order_ = kept_one_order_ && k.order == kept_order_;
	touched_ = true;
}

void zorder_sorter::keep_keys(bool reversed, bool keep)
{
	if(!keep) {
		forget_adds();
		return;
	}
	if(!kept_) {
		// Newly kept; rekey follows whether they still share one word.
		kept_order_ = keys_.empty() ? 0 : keys_.front().order;
		kept_one_order_ =
		    std::all_of(keys_.begin(), keys_.end(), [this](const key &k) { return k.order == kept_order_; });
		ys_.resize(keys_.size());
		for(size_t i = 0; i != keys_.size(); ++i) {
			ys_[i] = keys_[i].y;
		}
		find_kept_rows();
	}
	kept_ = true;
	touched_ = false;
	kept_reversed_ = reversed;
}

void zorder_sorter::find_kept_rows()
{
	uint32_t low = UINT32_MAX, high = 0;
	for(const uint32_t y : ys_) {
		low = std::min(low, y);
		high = std::max(high, y);
	}
	if(low > high) {
		low = high = 0;
	}
	// Room for the moves of a few cycles.
	const uint32_t margin = 64 + (high - low) / 4;
	kept_low_ = low > margin ? low - margin : 0;
	kept_high_ = high < UINT32_MAX - margin ? high + margin : UINT32_MAX;
}

bool zorder_sorter::complete(std::vector<entity_ptr> &out, std::vector<uint32_t> *added, bool reversed, bool same_adds,
                             bool one_order, uint32_t low, uint32_t high, bool keep)
{
	const size_t n = keys_.size();
	places_known_ = false;
	// The usual case, every object in one layer over a few screens of rows:
	// a counting sort by row, once the order of the adds by address is
	// known (taken the second time the same adds come, so that a sorter
	// given a new list every time pays nothing for it).
	const bool few_rows = same_adds && one_order && n >= 64 && high - low < 4 * n;
	if(few_rows && by_address_state_ == address_order::unknown) {
		order_adds_by_address();
	}
	const bool by_rows = few_rows && by_address_state_ == address_order::known;
	// The rows of the adds kept are ys_, of others their keys'.
	const uint32_t *const kept_ys = ys_.data();
	const key *const keys = keys_.data();
	const auto kept_row = [kept_ys](size_t a) { return kept_ys[a]; };
	const auto key_row = [keys](size_t a) { return keys[a].y; };
	const bool from_kept = kept_;
	const auto sort_rows = [&] {
		if(!from_kept) {
			sort_by_rows(reversed, low, high, key_row);
			return;
		}
		if(sort_by_rows(reversed, low, high, kept_row)) {
			return;
		}
		// A row outside those taken: sorted over the rows there are now,
		// or by every word when they spread too far.
		find_kept_rows();
		const uint32_t first = *std::min_element(ys_.begin(), ys_.end());
		const uint32_t last = *std::max_element(ys_.begin(), ys_.end());
		if(last - first < 4 * n) {
			sort_by_rows(reversed, first, last, kept_row);
			return;
		}
		made_order_.resize(n);
		std::iota(made_order_.begin(), made_order_.end(), 0u);
		std::sort(made_order_.begin(), made_order_.end(), before(reversed, kept_row));
	};
	bool moved = true, in_order = false;
	if(same_adds && made_order_known_) {
		if(by_rows && short_repairs_ != 0) {
			// Soon after a repair gave up: sorted anew, which tells as well
			// whether anything moved.
			--short_repairs_;
			last_order_.swap(made_order_);
			sort_rows();
			moved = made_order_ != last_order_;
			if(!moved) {
				short_repairs_ = 0;
			}
			in_order = true;
		} else if(from_kept) {
			in_order = repair(reversed, &moved, kept_row);
		} else {
			in_order = repair(reversed, &moved, key_row);
		}
	}
	if(in_order && !moved) {
		if(added) {
			*added = made_order_;
		}
		// The list made last time, from objects that are still alive (they
		// were added again).
		keep_keys(reversed, keep);
		const bool same = std::equal(out.begin(), out.end(), last_made_.begin(), last_made_.end(),
		                             [](const entity_ptr &a, const entity *b) { return a.get() == b; });
		if(!same) {
			spare_.assign(last_made_.begin(), last_made_.end());
			out.swap(spare_);
			spare_.clear();
		}
		return same;
	}
	if(in_order || by_rows) {
		if(!in_order) {
			sort_rows();
			made_order_known_ = true;
		}
		// The same adds: the objects by add are last_adds_.
		const uint64_t *const objects = last_adds_.data();
		const uint32_t *const order = made_order_.data();
		if(same_adds && out.size() == n && is_last_made(out)) {
			// out is the list made last time, whose references keep the
			// same objects: it is written over in the new order in one
			// pass, its references moved, not counted (see below).
			if(added) {
				*added = made_order_;
			}
			keep_keys(reversed, keep);
			entity_ptr *const now = out.data();
			entity **const made = last_made_.data();
			places_.resize(n);
			uint32_t *const places = places_.data();
			for(size_t i = 0; i != n; ++i) {
				const uint32_t add = order[i];
				entity *const e = reinterpret_cast<entity *>(uintptr_t(objects[add]));
				made[i] = e;
				now[i].detach();
				now[i].reset(e, false);
				places[add] = uint32_t(i);
			}
			places_known_ = keep;
			return false;
		}
		ordered_.resize(n);
		entity **const placed = ordered_.data();
		for(size_t i = 0; i != n; ++i) {
			placed[i] = reinterpret_cast<entity *>(uintptr_t(objects[order[i]]));
		}
	} else {
		if(from_kept) {
			for(size_t i = 0; i != n; ++i) {
				keys_[i].y = kept_ys[i];
			}
		}
		sort_keys(reversed);
		ordered_.clear();
		made_order_.clear();
		// The order is total, so the repeats of an object are neighbours.
		for(size_t i = 0; i != keys_.size(); ++i) {
			if(i == 0 || keys_[i].object != keys_[i - 1].object) {
				// The object word may have been complemented.
				const uint64_t word = reversed ? keys_[i].object : ~keys_[i].object;
				ordered_.push_back(reinterpret_cast<entity *>(uintptr_t(word)));
				made_order_.push_back(keys_[i].index);
			}
		}
		made_order_known_ = made_order_.size() == keys_.size();
		if(keep && made_order_known_) {
			// Kept by add, as added.
			by_row_.resize(n);
			for(key &k : keys_) {
				if(!reversed) {
					k.y = ~k.y;
					k.object = ~k.object;
				}
				by_row_[k.index] = k;
			}
			keys_.swap(by_row_);
		}
	}
	if(added) {
		*added = made_order_;
	}
	keep_keys(reversed, keep && made_order_known_);
	const size_t m = ordered_.size();
	entity *const *const placed = ordered_.data();
	bool same = out.size() == m;
	bool as_made = same && last_made_.size() == m;
	if(same) {
		entity_ptr *const now = out.data();
		entity *const *const made = last_made_.data();
		size_t i = 0;
		while(i != m && now[i].get() == placed[i]) {
			++i;
		}
		same = i == m;
		for(size_t j = 0; !same && as_made && j != m; ++j) {
			as_made = now[j].get() == made[j];
		}
	}
	if(same) {
		// Left as it is.
	} else if(as_made && same_adds) {
		// out is the list made last time, whose references keep its objects
		// where they were, and the same objects came: the new list is the
		// old one reordered, and its references are moved, not counted (a
		// count is on each record's first line, which a long list would
		// otherwise fetch twice over).
		entity_ptr *const now = out.data();
		for(size_t i = 0; i != m; ++i) {
			now[i].detach();
		}
		for(size_t i = 0; i != m; ++i) {
			now[i].reset(placed[i], false);
		}
	} else {
		// The new references are taken before the old ones are dropped.
		spare_.assign(ordered_.begin(), ordered_.end());
		out.swap(spare_);
		spare_.clear();
	}
	last_made_.swap(ordered_);
	return false;
}

template <class Rows> bool zorder_sorter::sort_by_rows(bool reversed, uint32_t low, uint32_t high, Rows y)
{
	// Rows counted from the first drawn: the lowest on screen unless
	// reversed.
	const size_t n = keys_.size(), rows = size_t(high - low) + 1;
	counts_.assign(rows + 1, 0);
	uint32_t *const counts = counts_.data();
	rows_.resize(n);
	uint32_t *const row_of = rows_.data();
	if(reversed) {
		for(size_t i = 0; i != n; ++i) {
			const uint32_t row = y(i) - low;
			if(row >= rows) {
				return false;
			}
			row_of[i] = row;
			++counts[row + 1];
		}
	} else {
		for(size_t i = 0; i != n; ++i) {
			const uint32_t row = high - y(i);
			if(row >= rows) {
				return false;
			}
			row_of[i] = row;
			++counts[row + 1];
		}
	}
	for(size_t i = 1; i != rows + 1; ++i) {
		counts[i] += counts[i - 1];
	}
	// Filed in the order the rows want (descending addresses unless
	// reversed), each row comes out sorted: the filing is stable and no two
	// adds share an address.
	made_order_.resize(n);
	uint32_t *const order = made_order_.data();
	const uint32_t *const by_address = by_address_.data();
	if(reversed) {
		for(size_t i = 0; i != n; ++i) {
			const uint32_t add = by_address[i];
			order[counts[row_of[add]]++] = add;
		}
	} else {
		for(size_t i = n; i != 0; --i) {
			const uint32_t add = by_address[i - 1];
			order[counts[row_of[add]]++] = add;
		}
	}
	return true;
}

void zorder_sorter::order_adds_by_address()
{
	by_address_.resize(last_adds_.size());
	std::iota(by_address_.begin(), by_address_.end(), 0u);
	std::sort(by_address_.begin(), by_address_.end(),
	          [this](uint32_t a, uint32_t b) { return last_adds_[a] < last_adds_[b]; });
	by_address_state_ = address_order::known;
	for(size_t i = 1; i != by_address_.size(); ++i) {
		if(last_adds_[by_address_[i]] == last_adds_[by_address_[i - 1]]) {
			by_address_state_ = address_order::repeats;
		}
	}
}

void zorder_sorter::sort_keys(bool reversed)
{
	if(!reversed) {
		for(key &k : keys_) {
			k.y = ~k.y;
			k.object = ~k.object;
		}
	}
	bool one_order = true;
	uint64_t low = UINT64_MAX, high = 0;
	for(const key &k : keys_) {
		one_order = one_order && k.order == keys_.front().order;
		low = std::min<uint64_t>(low, k.y);
		high = std::max<uint64_t>(high, k.y);
	}
	if(one_order && keys_.size() >= 64 && high - low < 4 * keys_.size()) {
		// The usual case, every object in one layer over a few screens of
		// rows: a counting sort by row, then by address within each row (the
		// same adds with their order by address known go to sort_by_rows).
		counts_.assign(size_t(high - low) + 2, 0);
		for(const key &k : keys_) {
			++counts_[size_t(k.y - low) + 1];
		}
		for(size_t i = 1; i != counts_.size(); ++i) {
			counts_[i] += counts_[i - 1];
		}
		by_row_.resize(keys_.size());
		for(const key &k : keys_) {
			by_row_[counts_[size_t(k.y - low)]++] = k;
		}
		keys_.swap(by_row_);
		for(size_t i = 0, j = 0; i != keys_.size(); i = j) {
			while(j != keys_.size() && keys_[j].y == keys_[i].y) {
				++j;
			}
			std::sort(keys_.begin() + i, keys_.begin() + j,
			          [](const key &a, const key &b) { return a.object < b.object; });
		}
	} else {
		std::sort(keys_.begin(), keys_.end(), [](const key &a, const key &b) {
			if(a.order != b.order) {
				return a.order < b.order;
			}
			if(a.y != b.y) {
				return a.y < b.y;
			}
			return a.object < b.object;
		});
	}
}

int entity::process_rank(const player_info *player) const
{
	bool top_human = false;
	const int depth = parent_depth(&top_human);
	return (top_human ? 1 << 20 : 0) + (depth << 2) + (standing_on() ? 2 : 0) + (player ? 1 : 0);
}

void entity::sort_unique_by_zorder(std::vector<entity_ptr> &list)
{
	// Taken whole while sorting, so that a nested sort gets one of its own.
	static zorder_sorter spare;
	zorder_sorter sorter;
	std::swap(sorter, spare);
	for(size_t i = 0; i != list.size(); ++i) {
		sorter.add(list[i].get());
	}
	sorter.finish(list);
	std::swap(sorter, spare);
}

void entity::reset_transient_state()
{
	last_move_x_ = last_move_y_ = 0;
	prev_feet_x_ = prev_feet_y_ = INT_MIN;
	prev_platform_rect_ = rect();
	recalculate_rects();
}

void entity::process(level_view &)
{
	note_cycle_start();
}

void entity::shift_position(int dx, int dy)
{
	put_centi_x(narrow(int64_t(x_) + int64_t(dx) * 100));
	put_centi_y(narrow(int64_t(y_) + int64_t(dy) * 100));
	if(prev_feet_x_ != INT_MIN) {
		prev_feet_x_ += dx;
		prev_feet_y_ += dy;
	}
	recalculate_rects();
}

void entity::set_face_right(bool face_right)
{
	if(face_right == face_right_) {
		return;
	}
	const int start_x = feet_x();
	face_right_ = face_right;
	put_centi_x(narrow(int64_t(x_) - int64_t(feet_x() - start_x) * 100));
	ASSERT_EQ(feet_x(), start_x);
	recalculate_rects();
}

void entity::draw_debug_rects() const
{
	if(!preferences::show_debug_hitboxes()) {
		return;
	}
	if(!solid_rect_.empty()) {
		graphics::draw_rect(solid_rect_, graphics::color(0, 0, 0, 170));
	}
	const rect attack = attack_rect();
	if(!attack.empty()) {
		graphics::draw_rect(attack, graphics::color(255, 0, 0, 170));
	}
	graphics::draw_rect(rect(feet_x() - 1, feet_y() - 1, 3, 3), graphics::color(255, 255, 255, 255));
}

void entity::generate_current(const entity &target, int *velocity_x, int *velocity_y) const
{
	const current_generator_ptr &generator = rare_.get().current_generator;
	if(!generator) {
		return;
	}
	const rect mine = body_rect(), theirs = target.body_rect();
	generator->generate((mine.x() + mine.x2()) / 2, (mine.y() + mine.y2()) / 2, (theirs.x() + theirs.x2()) / 2,
	                    (theirs.y() + theirs.y2()) / 2, target.mass(), velocity_x, velocity_y);
}
