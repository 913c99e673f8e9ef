#pragma once
// zorder_sorter: the drawing and processing order of a level's objects,
// built pass by pass (entity::zorder_compare's order, without repeats).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "objects/level_view.hpp"

// Builds a list in entity::zorder_compare's order without repeats, reading
// each object's order once, as it is added, so that a pass over objects can
// file them while their records are at hand. Keeps its storage from one use
// to the next. It holds no references: whoever adds an object keeps it alive
// until finish.
class zorder_sorter
{
public:
	void add(const entity *e);
	// The same with e's order given (zorder, zsub_order, midpoint y), for a
	// caller that keeps it.
	void add(const entity *e, int zorder, int zsub_order, int y)
	{
		const uint64_t order = ordered(zorder) << 32 | ordered(zsub_order);
		const uint32_t index = uint32_t(keys_.size());
		// Written in place: a key made on the stack and copied in is read
		// back whole while its parts are still being stored.
		key &k = keys_.emplace_back();
		k.order = order;
		k.y = uint32_t(ordered(y));
		k.object = uint64_t(reinterpret_cast<uintptr_t>(e));
		k.index = index;
	}
	// Replaces out with the objects added, in order, and empties the sorter.
	// When out already holds exactly that list it is left as it is, so that a
	// list that did not change costs no reference counting. added, if given,
	// receives for each object of out the number of the add that is kept
	// (counted from 0). True when the adds were last time's (the same
	// objects, each once, in the same order) and they came out in last
	// time's order into a list that was left as it was: added is then what
	// it was last time too.
	// With keep, the adds (when no object came twice) are kept for
	// finish_kept: see kept().
	bool finish(std::vector<entity_ptr> &out, std::vector<uint32_t> *added = nullptr, bool keep = false);
	// Forgets what was added since the last finish, and the adds kept.
	void forget_adds()
	{
		keys_.clear();
		kept_ = false;
	}
	// The adds of the last finish are kept: finish_kept takes them as added
	// again, in the same order, each with its order as given since to move
	// or rekey (by the number of the add, counted from 0).
	bool kept() const { return kept_; }
	// A kept add's midpoint y is now y.
	void move(uint32_t add, int y)
	{
		ys_[add] = uint32_t(ordered(y));
		touched_ = true;
	}
	// A kept add's whole order is now (zorder, zsub_order, y).
	void rekey(uint32_t add, int zorder, int zsub_order, int y);
	// finish for the adds kept, which stay kept. When no add's order was
	// told since the last finish, the order made then stands without a look
	// at any add.
	bool finish_kept(std::vector<entity_ptr> &out, std::vector<uint32_t> *added = nullptr);
	// After a finish of the adds kept that moved some of them: the place
	// of each add in the list made, by add; otherwise null.
	const uint32_t *places() const { return places_known_ ? places_.data() : nullptr; }

private:
	// v offset so that unsigned order is signed order.
	static uint64_t ordered(int v) { return uint64_t(uint32_t(v) ^ 0x80000000u); }
	// The order as three unsigned words compared in turn (see zorder_sorter.cpp).
	struct key {
		uint64_t order, object;
		uint32_t y;
		uint32_t index; // the number of the add
	};
	// Puts made_order_ in order for the keys added, the same adds as last
	// time, shifting few of them; false when more would have to move.
	// *moved tells whether any moved.
	// row_of(add) is the add's y word.
	template <class Rows> bool repair(bool reversed, bool *moved, Rows row_of);
	// Whether add a comes before add b, by finish's words as added, with
	// row_of(add) for the y word.
	template <class Rows> auto before(bool reversed, Rows row_of) const;
	// The rest of finish for keys_, once the adds are compared with last
	// time's: same_adds, and (for the same adds) whether they share one
	// order word and the spread of their rows.
	bool complete(std::vector<entity_ptr> &out, std::vector<uint32_t> *added, bool reversed, bool same_adds,
	              bool one_order, uint32_t low, uint32_t high, bool keep);
	// The steps of complete, in its order; those of every frame are inlined
	// into it.
	// Whether the adds can take the counting sort by row: the same adds,
	// of one order word, at least 64 over fewer than four rows each, their
	// order by address known (found here the second time they come).
	[[gnu::always_inline]] inline bool rows_can_be_counted(bool same_adds, bool one_order, uint32_t low, uint32_t high);
	// For the same adds with last time's order known: that order put right
	// by a repair, or (soon after a repair gave up) made anew by rows; true
	// when made_order_ is then in order, *moved whether it changed.
	[[gnu::always_inline]] inline bool reorder_made(bool reversed, bool by_rows, uint32_t low, uint32_t high,
	                                                bool *moved);
	// made_order_ by the counting sort by row, from the rows kept when the
	// adds are kept (rows outside those taken widen them, or fall back to a
	// sort by every word). Out of line, as the sort is.
	void sort_made_by_rows(bool reversed, uint32_t low, uint32_t high);
	// Nothing moved: the list made last time stands, and out is made it
	// unless it is already; true when it was.
	[[gnu::always_inline]] inline bool keep_last_made(std::vector<entity_ptr> &out, std::vector<uint32_t> *added,
	                                                  bool reversed, bool keep);
	// out is the list made last time: written over in made_order_.
	[[gnu::always_inline]] inline void reorder_last_made(std::vector<entity_ptr> &out, std::vector<uint32_t> *added,
	                                                     bool reversed, bool keep);
	// ordered_ from the adds in made_order_.
	[[gnu::always_inline]] inline void place_in_made_order();
	// keys_ sorted from scratch into ordered_ and made_order_, repeats of an
	// object dropped; the keys kept by add when keep.
	[[gnu::always_inline]] inline void sort_adds_from_scratch(bool reversed, bool keep);
	// out made ordered_ (left as it is when it holds it already), and
	// ordered_ the list made last time.
	[[gnu::always_inline]] inline void hand_out(std::vector<entity_ptr> &out, bool same_adds);
	// Keeps keys_ for finish_kept when keep (not when an object came
	// twice), else forgets them.
	void keep_keys(bool reversed, bool keep);
	// out holds the objects of the list made last time, in its order.
	bool is_last_made(const std::vector<entity_ptr> &out) const;
	// Sorts keys_ from scratch (complementing words as finish reads them).
	void sort_keys(bool reversed);
	// Finds by_address_ for the adds of last_adds_ (or that one came twice).
	void order_adds_by_address();
	// Puts made_order_ in order for the keys added, the same adds as last
	// time (their order by address known), all of one zorder and
	// zsub_order, with rows from low to high: a counting sort by row.
	// False, with nothing sorted, when a row lies outside [low, high].
	template <class Rows> bool sort_by_rows(bool reversed, uint32_t low, uint32_t high, Rows y);
	// Sets kept_low_ and kept_high_ round the rows of ys_.
	void find_kept_rows();
	std::vector<key> keys_, by_row_;
	// The row of each add, for sort_by_rows.
	std::vector<uint32_t> rows_;
	// How many repairs to come are given few shifts (after one gave up).
	int short_repairs_ = 0;
	// The objects added last time, in the order added, and, once the same
	// adds have come twice running, the numbers of those adds by ascending
	// address (unless an object came twice).
	std::vector<uint64_t> last_adds_;
	std::vector<uint32_t> by_address_;
	enum class address_order { unknown, known, repeats } by_address_state_ = address_order::unknown;
	std::vector<uint32_t> counts_;
	// The numbers of the adds in the order made last time, when no object
	// came twice: the start of the next order, when the same adds come.
	std::vector<uint32_t> made_order_, last_order_;
	bool made_order_known_ = false;
	// The objects of the list being made, in order, and of the list made
	// last time (when it was not left as it was).
	std::vector<entity *> ordered_, last_made_;
	std::vector<entity_ptr> spare_;
	// keys_ holds the adds kept, by add, their words as added (not
	// complemented) but for the y words, which are ys_; touched_: an order was told since the last finish;
	// kept_one_order_: all of them share one order word, kept_order_ (as
	// far as told);
	// kept_reversed_: the vertical order the last finish made its list in.
	bool kept_ = false, touched_ = false, kept_one_order_ = false, kept_reversed_ = false;
	uint64_t kept_order_ = 0;
	std::vector<uint32_t> ys_;
	// Rows round those of ys_ when last found, for the sort by rows.
	uint32_t kept_low_ = 0, kept_high_ = 0;
	std::vector<uint32_t> places_;
	bool places_known_ = false;
};
