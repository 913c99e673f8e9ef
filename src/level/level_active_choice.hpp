#pragma once
// level_active_choice: what the level's choice of active objects keeps from one
// choice to the next. For each object of the level's list, in the same
// order as of the last choice, what the choice reads of it (kept_object and
// kept_detail, see kept_object.hpp), kept while the objects report no
// change; the state that lets a choice take the last one's adds without
// testing each object; and what the choice gives the processing order (the
// adds' keys and their order in the active list).
//
// The level's choice (level/level_active_choice.cpp) alone changes it,
// besides the inline functions below that the processing cycle calls for
// each object it processes. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/geometry.hpp"
#include "core/huge_pages.hpp"
#include "level/kept_object.hpp"
#include "level/level_process_key.hpp"
#include "objects/entity.hpp"
#include "objects/zorder_sorter.hpp"

class level_view;

struct level_active_choice {
	// Files the active objects in drawing order as the choice meets them.
	zorder_sorter order;
	// What the choice reads of each object of the level's list, in two
	// records. A move alone is noted in the entry as the cycle processes
	// the object (take_note). In huge pages once they are large (see
	// core/huge_pages.hpp).
	std::vector<kept_object, huge_pages::allocator<kept_object>> kept;
	std::vector<kept_detail, huge_pages::allocator<kept_detail>> details;
	// The objects of kept, place by place, held.
	std::vector<entity_ptr> objects;
	// The places reported changed, to read again.
	std::vector<uint32_t> changed;
	// The entries stand where they stood at the last choice, and the
	// processing keys of the objects it added alone are those of
	// added_keys.
	bool adds_known = false;
	// The last choice passed over every entry and left the next one free
	// to take the same adds without testing each object: every entry's
	// activity for armed_screen is as it found it (moves and readings say
	// when one may not be), no active object is in a group and none was
	// dropped. With it, the kept place of each object it added, in order,
	// and the places read again at every choice. While it holds, the
	// drawing order keeps those adds (order.kept()), told of each change of
	// their order as it is noted; window_checks holds the places of the
	// adds moved out of their windows since the last choice.
	bool armed = false, armed_everyone = false;
	rect armed_screen;
	std::vector<uint32_t> add_slots, every_cycle_slots, window_checks;
	// The sum of the kept positions of every entry (towards the checksum),
	// kept from one choice passing over every entry to the next.
	unsigned sum = 0;
	// The objects being processed (one per nesting of the cycle), which
	// note their changes without telling them.
	std::vector<const entity *> quiet;
	// The processing key and the part in user collisions of each add, and
	// for each object of the active list the number of its add.
	std::vector<level_process_key> added_keys;
	std::vector<unsigned char> added_taking_part;
	std::vector<uint32_t> added_order;

	// Whether the entry at a place (just read or moved) still has the
	// activity the last choice found for it, as far as the entry tells.
	bool keeps_activity(size_t slot) const
	{
		const kept_object &k = kept[slot];
		if(k.kind == activity_bounds::ASK) {
			// Read again and asked at every choice.
			return true;
		}
		const bool active = armed_everyone || k.absolute || k.admits(armed_screen, details[slot]);
		return active == k.was_active && !(active && k.grouped) && (active || !k.dies_on_inactive);
	}
	// The place of e among the entries, or -1.
	int place_of(const entity &e) const
	{
		const int slot = e.kept_slot();
		// objects is as long as kept, and its length is found sooner.
		return slot >= 0 && size_t(slot) < objects.size() && kept[size_t(slot)].object == &e ? slot : -1;
	}
	// Takes in what e noted while it was quiet; listener is the level whose
	// entries these are.
	void take_note(const entity &e, const level_view *listener)
	{
		const entity::change_kind noted = e.change_noted();
		if(noted == entity::UNCHANGED) {
			return;
		}
		const int slot = place_of(e);
		if(slot < 0) {
			return;
		}
		if(noted != entity::MOVED) {
			take_reading(size_t(slot), listener);
			return;
		}
		// A move of an object to be read again anyway is harmless.
		kept_object &k = kept[size_t(slot)];
		const int x = e.x(), y = e.y();
		sum += unsigned(x) + unsigned(y) - unsigned(k.x) - unsigned(k.y);
		const int last_y = k.y;
		k.x = x;
		k.y = y;
		e.clear_change_noted();
		if(!armed) {
			// The next choice passes over every entry.
			return;
		}
		if(!k.was_active) {
			note_inactive_move(size_t(slot));
			return;
		}
		// An active object's drawing order follows its midpoint; out of its
		// window, its activity is looked at by the next choice.
		const kept_detail &detail = details[size_t(slot)];
		if(y != last_y && order.kept()) {
			order.move(detail.add, k.midpoint_y());
		}
		if(!k.in_window(detail)) {
			window_checks.push_back(uint32_t(slot));
		}
	}
	// e, an object whose entries these are, takes its cycle quietly: it
	// notes its changes without telling them, and end_quiet takes in what it
	// noted, while its record is at hand.
	void begin_quiet(const entity &e)
	{
		e.set_quiet(true);
		quiet.push_back(&e);
	}
	void end_quiet(const entity &e, const level_view *listener)
	{
		quiet.pop_back();
		e.set_quiet(false);
		take_note(e, listener);
	}
	// take_note's rarer cases, out of line so that a move of an active
	// object stays short: a change other than a move (read again), and a
	// move of an object the last choice found inactive.
	void take_reading(size_t slot, const level_view *listener);
	void note_inactive_move(size_t slot);
	// An object reported a change: its entry is read again at the next
	// choice.
	void object_changed(const entity &e);
	// Reads the entry at place i from its object; whether its processing
	// key or whether it joins in user collisions changed.
	bool read(size_t i, const level_view *listener);
	// Reads again the objects reported changed; then brings the entries in
	// line with the level's list, reading the objects new to it.
	void refresh(const std::vector<entity_ptr> &chars, const level_view *listener);
	// Puts the entries' places into the objects that report here, from
	// place first on.
	void renumber(size_t first, const level_view *listener);
	// In builds with checks: every entry reads as its object does now.
	void check(const std::vector<entity_ptr> &chars, const level_view *listener) const;
};
