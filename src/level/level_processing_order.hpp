#pragma once
// level_processing_order: the order in which a level's cycle processes its active
// objects, kept between cycles. The choice of active objects hands it the
// keys of its adds (take_choice); the cycle sorts them, unless they compare,
// place by place, as those the order was last made from (order_objects).
//
// Changed only through its functions (level/level_processing_order.cpp).
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "level/level_process_key.hpp"
#include "objects/entity.hpp"

struct level_active_choice;

// Appends e's processing key. Written in place: a key made on the stack
// and copied in is read back whole while its parts are still being stored.
inline void append_process_key(std::vector<level_process_key> &keys, entity &e, size_t index)
{
	const player_info *player = e.is_human();
	level_process_key &k = keys.emplace_back();
	k.rank = e.process_rank(player);
	k.player = player;
	k.index = uint32_t(index);
}

class level_processing_order
{
public:
	// The choice of active objects has filed the active list from its adds
	// (as_before: with the keys of last time's adds; same_list: into the
	// same list as last time); keys_known: nothing the choice did may have
	// changed an object's key since it read it.
	void take_choice(const level_active_choice &choice, bool as_before, bool same_list, bool keys_known);
	// Something may have changed what the keys are made of: the next order
	// reads them again.
	void forget_keys() { keys_known_ = false; }
	// out becomes the active objects in processing order.
	void order_objects(const std::vector<entity_ptr> &active, std::vector<entity *> &out);
	// Switches off (every cycle reads and sorts the order afresh) or on
	// again the reuse of the order between cycles.
	void set_reuse(bool reuse) { reuse_ = reuse; }
	// takes_part_in_user_collisions of each active object by place, as the
	// choice of active objects read it: the collision pass that follows at
	// once need not read the records again.
	const std::vector<unsigned char> *taking_part() const { return &taking_part_; }

private:
	// Finds odd_adds_ for the choice's added keys; false when too many are
	// odd to pay.
	bool find_odd_adds(const level_active_choice &choice);

	// The keys, in active list order; take_choice makes them from the
	// choice's adds, and they stand until the next change that can touch
	// them (keys_known_).
	std::vector<level_process_key> keys_;
	std::vector<unsigned char> taking_part_;
	bool keys_known_ = false;
	// keys_ is as it was when the order was last taken from it (so that it
	// compares alike to sorted_keys_); it was made by the last choice, from
	// its added keys.
	bool keys_as_sorted_ = false, keys_chosen_ = false;
	// For the keys the last choice made from its added keys: the adds whose
	// key or part in user collisions differs from most adds' (by add), and
	// where those came in keys_ (places and adds, by place). Any order of
	// the same adds that puts them in the same places gives the same keys.
	// Known while odd_known_.
	std::vector<unsigned char> odd_adds_;
	// The odd adds in order.
	std::vector<uint32_t> odd_list_;
	std::vector<uint32_t> odd_places_, odd_places_now_;
	bool odd_known_ = false;
	// The keys last sorted, as they were before the sort, and the order the
	// sort gave them (places in the active list); the keys being sorted.
	std::vector<level_process_key> sorted_keys_, sorting_keys_;
	std::vector<uint32_t> order_;
	bool reuse_ = true;
};
