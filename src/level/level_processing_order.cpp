// The order in which a level's cycle processes its active objects: the keys
// by place that the choice of active objects hands over, and the sort of
// them that each cycle reuses while they compare as before.

#include "level/level_processing_order.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "level/level_active_choice.hpp"
#include "level/level_process_key.hpp"
#include "objects/entity.hpp"

namespace
{
// The two sequences compare alike element by element.
bool compare_alike(const std::vector<level_process_key> &a, const std::vector<level_process_key> &b)
{
	return std::equal(a.begin(), a.end(), b.begin(), b.end(),
	                  [](const level_process_key &x, const level_process_key &y) { return x.compares_as(y); });
}

// The odd adds' places in the active list and the adds, in pairs by place,
// as the drawing order tells them (its places of the adds) or as a pass
// over the order of adds finds them.
void find_odd_places(const level_active_choice &choice, const std::vector<uint32_t> &odd_list,
                     const std::vector<unsigned char> &odd_adds, std::vector<uint32_t> &out)
{
	out.clear();
	if(const uint32_t *const places = choice.order.places()) {
		// The few odd adds by their places, filed in order.
		for(const uint32_t add : odd_list) {
			size_t at = out.size();
			while(at != 0 && out[at - 2] > places[add]) {
				at -= 2;
			}
			const uint32_t place_and_add[] = {places[add], add};
			out.insert(out.begin() + std::ptrdiff_t(at), place_and_add, place_and_add + 2);
		}
		return;
	}
	const size_t n = choice.added_order.size();
	const uint32_t *const order = choice.added_order.data();
	const unsigned char *const odd = odd_adds.data();
	for(size_t i = 0; i != n; ++i) {
		if(odd[order[i]]) {
			out.push_back(uint32_t(i));
			out.push_back(order[i]);
		}
	}
}
} // namespace

void level_processing_order::take_choice(const level_active_choice &choice, bool as_before, bool same_list,
                                         bool keys_known)
{
	// The same list made from the same adds with the same keys: the keys by
	// place are those made last time.
	const bool keys_kept = as_before && same_list && keys_chosen_;
	// The same adds in another order: most often the few whose keys differ
	// from the others' came in the same places, and the keys by place stand.
	bool keys_stand = false;
	if(!keys_kept && as_before && keys_chosen_ && odd_known_ && keys_.size() == choice.added_order.size()) {
		find_odd_places(choice, odd_list_, odd_adds_, odd_places_now_);
		keys_stand = odd_places_now_ == odd_places_;
	}
	if(!keys_stand && !keys_kept) {
		// Most often they compare, place by place, as those the order was
		// last taken from: then it stands (see order_objects).
		const size_t n = choice.added_order.size();
		bool alike = sorted_keys_.size() == n;
		keys_.resize(n);
		taking_part_.resize(n);
		const uint32_t *const order = choice.added_order.data();
		const level_process_key *const added = choice.added_keys.data();
		const level_process_key *const sorted = sorted_keys_.data();
		const unsigned char *const added_taking_part = choice.added_taking_part.data();
		level_process_key *const keys = keys_.data();
		unsigned char *const taking_part = taking_part_.data();
		for(size_t i = 0; i != n; ++i) {
			level_process_key &key = keys[i];
			key = added[order[i]];
			key.index = uint32_t(i);
			alike = alike && key.compares_as(sorted[i]);
			taking_part[i] = added_taking_part[order[i]];
		}
		keys_chosen_ = true;
		keys_as_sorted_ = alike;
		if(!as_before || !odd_known_) {
			odd_known_ = find_odd_adds(choice);
		}
		if(odd_known_) {
			odd_places_.clear();
			for(size_t i = 0; i != n; ++i) {
				if(odd_adds_[order[i]]) {
					odd_places_.push_back(uint32_t(i));
					odd_places_.push_back(order[i]);
				}
			}
		}
	}
	keys_known_ = keys_known;
}

bool level_processing_order::find_odd_adds(const level_active_choice &choice)
{
	const std::vector<level_process_key> &added_keys = choice.added_keys;
	const std::vector<unsigned char> &added_taking_part = choice.added_taking_part;
	const size_t n = added_keys.size();
	if(n == 0 || added_taking_part.size() != n) {
		return false;
	}
	const auto same = [&](size_t a, size_t b) {
		return added_keys[a].compares_as(added_keys[b]) && added_taking_part[a] == added_taking_part[b];
	};
	// Most adds' key and part: that of the first, unless it is odd itself.
	size_t alike = 0;
	for(size_t i = 0; i != n; ++i) {
		alike += same(i, 0) ? 1 : 0;
	}
	size_t usual = 0;
	if(alike * 2 < n) {
		usual = 1;
		while(usual != n && same(usual, 0)) {
			++usual;
		}
		if(usual == n) {
			return false;
		}
	}
	odd_adds_.resize(n);
	odd_list_.clear();
	for(size_t i = 0; i != n; ++i) {
		odd_adds_[i] = same(i, usual) ? 0 : 1;
		if(odd_adds_[i]) {
			odd_list_.push_back(uint32_t(i));
		}
	}
	return odd_list_.size() <= 64;
}

void level_processing_order::order_objects(const std::vector<entity_ptr> &active, std::vector<entity *> &out)
{
	if(!keys_known_ || !reuse_) {
		keys_.clear();
		for(size_t i = 0; i != active.size(); ++i) {
			append_process_key(keys_, *active[i], i);
		}
		keys_as_sorted_ = false;
		keys_chosen_ = false;
	}
	keys_known_ = false;
	// The sort is not stable, but what it does follows only from how the
	// keys compare: keys that compare as last cycle's, place by place, are
	// put in the same order, equal ones included.
	if(!reuse_ || (!keys_as_sorted_ && !compare_alike(keys_, sorted_keys_))) {
		sorted_keys_ = keys_;
		sorting_keys_ = keys_;
		std::sort(sorting_keys_.begin(), sorting_keys_.end());
		order_.clear();
		for(const level_process_key &k : sorting_keys_) {
			order_.push_back(k.index);
		}
	}
	keys_as_sorted_ = true;
	const size_t n = order_.size();
	const uint32_t *const order = order_.data();
	const entity_ptr *const objects = active.data();
	// The active list holds them (see level_cycle_lists::hold).
	out.resize(n);
	for(size_t i = 0; i != n; ++i) {
		out[i] = objects[order[i]].get();
	}
}
