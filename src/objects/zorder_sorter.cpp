// zorder_sorter: the order of a level's objects, by key words and from
// what the sorter learnt of the same adds before.

#include "objects/zorder_sorter.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"

namespace
{
// The rows of the adds kept are ys_, of others their keys'.
struct kept_rows {
	const uint32_t *ys;
	uint32_t operator()(size_t add) const { return ys[add]; }
};
template <class Key> struct key_rows {
	const Key *keys;
	uint32_t operator()(size_t add) const { return keys[add].y; }
};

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
	// a counting sort by row.
	const bool by_rows = rows_can_be_counted(same_adds, one_order, low, high);
	bool moved = true, in_order = false;
	if(same_adds && made_order_known_) {
		in_order = reorder_made(reversed, by_rows, low, high, &moved);
	}
	if(in_order && !moved) {
		return keep_last_made(out, added, reversed, keep);
	}
	if(in_order || by_rows) {
		if(!in_order) {
			sort_made_by_rows(reversed, low, high);
			made_order_known_ = true;
		}
		if(same_adds && out.size() == n && is_last_made(out)) {
			reorder_last_made(out, added, reversed, keep);
			return false;
		}
		place_in_made_order();
	} else {
		sort_adds_from_scratch(reversed, keep);
	}
	if(added) {
		*added = made_order_;
	}
	keep_keys(reversed, keep && made_order_known_);
	hand_out(out, same_adds);
	return false;
}

bool zorder_sorter::rows_can_be_counted(bool same_adds, bool one_order, uint32_t low, uint32_t high)
{
	// The order of the adds by address is taken the second time the same
	// adds come, so that a sorter given a new list every time pays nothing
	// for it.
	const size_t n = keys_.size();
	const bool few_rows = same_adds && one_order && n >= 64 && high - low < 4 * n;
	if(few_rows && by_address_state_ == address_order::unknown) {
		order_adds_by_address();
	}
	return few_rows && by_address_state_ == address_order::known;
}

bool zorder_sorter::reorder_made(bool reversed, bool by_rows, uint32_t low, uint32_t high, bool *moved)
{
	if(by_rows && short_repairs_ != 0) {
		// Soon after a repair gave up: sorted anew, which tells as well
		// whether anything moved.
		--short_repairs_;
		last_order_.swap(made_order_);
		sort_made_by_rows(reversed, low, high);
		*moved = made_order_ != last_order_;
		if(!*moved) {
			short_repairs_ = 0;
		}
		return true;
	}
	if(kept_) {
		return repair(reversed, moved, kept_rows{ys_.data()});
	}
	return repair(reversed, moved, key_rows<key>{keys_.data()});
}

void zorder_sorter::sort_made_by_rows(bool reversed, uint32_t low, uint32_t high)
{
	const size_t n = keys_.size();
	const kept_rows kept_row{ys_.data()};
	if(!kept_) {
		sort_by_rows(reversed, low, high, key_rows<key>{keys_.data()});
		return;
	}
	if(sort_by_rows(reversed, low, high, kept_row)) {
		return;
	}
	// A row outside those taken: sorted over the rows there are now, or by
	// every word when they spread too far.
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
}

bool zorder_sorter::keep_last_made(std::vector<entity_ptr> &out, std::vector<uint32_t> *added, bool reversed, bool keep)
{
	if(added) {
		*added = made_order_;
	}
	// The list made last time, from objects that are still alive (they were
	// added again).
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

void zorder_sorter::reorder_last_made(std::vector<entity_ptr> &out, std::vector<uint32_t> *added, bool reversed,
                                      bool keep)
{
	// out is the list made last time, whose references keep the same
	// objects: it is written over in the new order in one pass, its
	// references moved, not counted (see hand_out). The same adds: the
	// objects by add are last_adds_.
	const size_t n = keys_.size();
	const uint64_t *const objects = last_adds_.data();
	const uint32_t *const order = made_order_.data();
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
}

void zorder_sorter::place_in_made_order()
{
	const size_t n = keys_.size();
	const uint64_t *const objects = last_adds_.data();
	const uint32_t *const order = made_order_.data();
	ordered_.resize(n);
	entity **const placed = ordered_.data();
	for(size_t i = 0; i != n; ++i) {
		placed[i] = reinterpret_cast<entity *>(uintptr_t(objects[order[i]]));
	}
}

void zorder_sorter::sort_adds_from_scratch(bool reversed, bool keep)
{
	const size_t n = keys_.size();
	if(kept_) {
		const uint32_t *const kept_ys = ys_.data();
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

void zorder_sorter::hand_out(std::vector<entity_ptr> &out, bool same_adds)
{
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
