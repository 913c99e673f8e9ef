// The level's choice of active objects: which objects near the camera take
// part in a cycle, filed in drawing order, from what level_active_choice keeps of
// each object between choices (see level/level_active_choice.hpp).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "graphics/raster.hpp"
#include "input/controls.hpp"
#include "level/kept_object.hpp"
#include "level/level.hpp"
#include "level/level_active_choice.hpp"
#include "level/level_process_key.hpp"
#include "level/level_processing_order.hpp"
#include "level/screen_position.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/user_collision.hpp"

// --- What is kept of each object between choices. ---

void level_active_choice::object_changed(const entity &e)
{
	// Only objects reporting here carry a place of this level.
	const int slot = place_of(e);
	if(slot >= 0) {
		kept_object &k = kept[size_t(slot)];
		if(!k.stale) {
			k.stale = true;
			changed.push_back(uint32_t(slot));
		}
	}
	// Any other object is not kept here: it is read when it joins.
}

bool level_active_choice::read(size_t i, const level_view *listener)
{
	const entity &e = *objects[i];
	const bool listens = e.position_listener() == listener;
	kept_detail &detail = details[i];
	const level_process_key key = detail.key;
	const bool taking_part = detail.taking_part;
	kept_object &k = kept[i];
	const unsigned position = unsigned(k.x) + unsigned(k.y);
	const bool every_cycle = k.every_cycle;
	const int zorder = k.zorder, zsub_order = k.zsub_order, midpoint_y = k.midpoint_y();
	k.read(e, listens, detail);
	sum += unsigned(k.x) + unsigned(k.y) - position;
	if(listens) {
		e.set_kept_slot(int(i));
		e.clear_change_noted();
	}
	if(armed) {
		if((k.every_cycle && !every_cycle) || !keeps_activity(i)) {
			armed = false;
		} else {
			k.set_window(armed_screen, armed_everyone, detail);
			if(k.was_active && order.kept() &&
			   (k.zorder != zorder || k.zsub_order != zsub_order || k.midpoint_y() != midpoint_y)) {
				order.rekey(detail.add, k.zorder, k.zsub_order, k.midpoint_y());
			}
		}
	}
	return !key.compares_as(detail.key) || taking_part != detail.taking_part;
}

__attribute__((noinline)) void level_active_choice::take_reading(size_t slot, const level_view *listener)
{
	if(read(slot, listener)) {
		adds_known = false;
	}
}

__attribute__((noinline)) void level_active_choice::note_inactive_move(size_t slot)
{
	if(!keeps_activity(slot)) {
		armed = false;
	}
}

void level_active_choice::renumber(size_t first, const level_view *listener)
{
	for(size_t i = first; i != kept.size(); ++i) {
		if(objects[i]->position_listener() == listener) {
			objects[i]->set_kept_slot(int(i));
		}
	}
}

void level_active_choice::refresh(const std::vector<entity_ptr> &chars, const level_view *listener)
{
	// A cycle run from inside a handler: the objects being processed may
	// have changed quietly.
	for(const entity *e : quiet) {
		take_note(*e, listener);
	}
	for(const uint32_t slot : changed) {
		if(kept[slot].stale && read(slot, listener)) {
			adds_known = false;
		}
	}
	changed.clear();
	// Objects join at the end and leave keeping the order of the others:
	// what lies between the common start and the common end is read anew.
	const size_t n = chars.size(), m = kept.size();
	// Most often no object joined or left: the two lists compare as bytes.
	static_assert(sizeof(entity_ptr) == sizeof(entity *), "a reference is more than its pointer");
	if(n == m && (n == 0 || std::memcmp(chars.data(), objects.data(), n * sizeof(entity_ptr)) == 0)) {
		return;
	}
	size_t head = 0;
	while(head != n && head != m && chars[head] == objects[head]) {
		++head;
	}
	size_t tail = 0;
	while(head + tail != n && head + tail != m && chars[n - 1 - tail] == objects[m - 1 - tail]) {
		++tail;
	}
	if(head + tail == n && n == m) {
		return;
	}
	// Each of the parallel lists: the m - head - tail entries at head give
	// way to n - head - tail new ones.
	const auto splice = [&](auto &list) {
		const auto from = list.begin() + std::ptrdiff_t(head);
		list.erase(from, from + std::ptrdiff_t(m - head - tail));
		list.insert(list.begin() + std::ptrdiff_t(head), n - head - tail,
		            typename std::decay_t<decltype(list)>::value_type());
	};
	splice(kept);
	splice(details);
	splice(objects);
	adds_known = false;
	armed = false;
	std::copy(chars.begin() + std::ptrdiff_t(head), chars.begin() + std::ptrdiff_t(n - tail),
	          objects.begin() + std::ptrdiff_t(head));
	for(size_t i = head; i != n - tail; ++i) {
		read(i, listener);
	}
	if(n != m) {
		renumber(n - tail, listener);
	}
}

void level_active_choice::check(const std::vector<entity_ptr> &chars, const level_view *listener) const
{
#ifndef NDEBUG
	ASSERT_MSG(kept.size() == chars.size() && objects.size() == chars.size() && details.size() == chars.size(),
	           "kept objects out of step with the level's objects");
	for(size_t i = 0; i != kept.size(); ++i) {
		kept_object fresh;
		kept_detail fresh_detail;
		fresh.read(*objects[i], objects[i]->position_listener() == listener, fresh_detail);
		const kept_object &entry = kept[i];
		ASSERT_MSG(objects[i] == chars[i] &&
		               (entry.stale || entry.every_cycle || entry.reads_as(details[i], fresh, fresh_detail)),
		           "the kept reading of object " + objects[i]->label() + " is out of date");
	}
#else
	(void)chars;
	(void)listener;
#endif
}

namespace
{
// Takes out the entries marked dropped, keeping the order of the others.
void compact_dropped(level_active_choice &c, const level_view *listener)
{
	const size_t renumber_from = size_t(
	    std::find_if(c.kept.begin(), c.kept.end(), [](const kept_object &k) { return k.dropped; }) - c.kept.begin());
	size_t kept = renumber_from;
	for(size_t i = renumber_from; i != c.kept.size(); ++i) {
		if(!c.kept[i].dropped) {
			c.kept[kept] = c.kept[i];
			c.details[kept] = c.details[i];
			c.objects[kept++].swap(c.objects[i]);
		}
	}
	c.kept.resize(kept);
	c.details.resize(kept);
	c.objects.resize(kept);
	c.renumber(renumber_from, listener);
	c.changed.clear();
	for(size_t i = 0; i != c.kept.size(); ++i) {
		if(c.kept[i].stale) {
			c.changed.push_back(uint32_t(i));
		}
	}
}
} // namespace

// --- The choice, as its steps. ---

// One choice of active objects: its screen area, and what its steps find
// on the way.
struct level::choice_pass {
	level &lvl;
	level_active_choice &c;
	const rect screen;
	// Every object is active (more than one player).
	const bool everyone;
	// The last choice's adds are taken as they were, without a pass over
	// every entry.
	bool quick = false;
	// The objects found active, place by place, are those the last choice
	// added alone, with their keys as then: the keys it made for them
	// stand. From the first difference on they are made anew.
	bool as_before = false;
	bool group_added = false, removed = false;
	size_t adds = 0;
	unsigned checksum = 0;

	choice_pass(level &l, const rect &area, bool all) : lvl(l), c(l.choice_), screen(area), everyone(all) {}

	[[gnu::always_inline]] bool active(const kept_object &k, const kept_detail &detail) const
	{
		// The object is asked about a copy: the pass itself stays in
		// registers.
		const rect area = screen;
		return everyone || k.absolute ||
		       (k.kind == activity_bounds::ASK ? k.object->is_active(area) : k.admits(area, detail));
	}

	[[gnu::always_inline]] void make_anew()
	{
		if(as_before) {
			as_before = false;
			c.added_keys.resize(adds);
			c.added_taking_part.resize(adds);
		}
	}

	// When the last choice left the entries as it found them for the same
	// screen area, only the objects read at every choice are looked at: the
	// others were told of every change that could bear on their activity
	// (read, take_note).
	[[gnu::always_inline]] void test_every_cycle_entries()
	{
		quick = c.armed && c.adds_known && everyone == c.armed_everyone && screen == c.armed_screen;
		for(size_t j = 0; quick && j != c.every_cycle_slots.size(); ++j) {
			const size_t i = c.every_cycle_slots[j];
			const kept_object &k = c.kept[i];
			if(c.read(i, &lvl)) {
				c.adds_known = false;
				quick = false;
			} else {
				const bool is_active = active(k, c.details[i]);
				quick = c.armed && is_active == k.was_active && !(is_active && k.grouped) &&
				        (is_active || !k.dies_on_inactive);
			}
		}
	}

	// The processing order of each object added, as kept; nothing before
	// the processing changes it unless a collision handler runs (see
	// do_processing).
	[[gnu::always_inline]] void begin_adds()
	{
		as_before = c.adds_known;
		if(!as_before) {
			c.added_keys.clear();
			c.added_taking_part.clear();
		}
	}

	// The adds of the last choice, which the drawing order keeps, unless
	// one moved out of its activity (those moved out of their windows are
	// noted as they move).
	[[gnu::always_inline]] void test_moved_windows()
	{
		quick = quick && c.order.kept();
		for(size_t j = 0; quick && j != c.window_checks.size(); ++j) {
			const uint32_t slot = c.window_checks[j];
			quick = c.kept[slot].in_window(c.details[slot]) || c.keeps_activity(slot);
		}
		c.window_checks.clear();
	}

	[[gnu::always_inline]] void take_last_adds()
	{
		adds = c.add_slots.size();
		checksum = c.sum;
#ifndef NDEBUG
		unsigned all = 0;
		for(const kept_object &k : c.kept) {
			all += unsigned(k.x) + unsigned(k.y);
		}
		ASSERT_MSG(all == checksum, "the kept positions' sum is out of date");
#endif
	}

	// Added anew, from every entry.
	[[gnu::always_inline]] void forget_last_adds()
	{
		c.order.forget_adds();
		c.add_slots.clear();
		c.every_cycle_slots.clear();
	}

	// Each object that is active joins alone or with its whole group;
	// objects that die when inactive leave.
	[[gnu::always_inline]] void file_every_entry()
	{
		// Nothing in the pass adds or takes away an entry.
		const size_t count = c.kept.size();
		kept_object *const kept = c.kept.data();
		kept_detail *const details = c.details.data();
		for(size_t i = 0; i != count; ++i) {
			kept_object &k = kept[i];
			if(k.every_cycle) {
				if(c.read(i, &lvl)) {
					make_anew();
				}
				c.every_cycle_slots.push_back(uint32_t(i));
			}
			const bool is_active = active(k, details[i]);
			const bool alone = is_active && !k.grouped;
			if(alone != k.was_active) {
				make_anew();
				k.was_active = alone;
			}
			if(alone) {
				add_alone(i, k, details[i]);
			} else if(is_active) {
				add_group(details[i].group);
			} else if(k.dies_on_inactive) {
				drop(i, k);
				continue;
			}
			checksum += unsigned(k.x) + unsigned(k.y);
		}
	}

	[[gnu::always_inline]] void add_alone(size_t i, const kept_object &k, kept_detail &detail)
	{
		c.order.add(k.object, k.zorder, k.zsub_order, k.midpoint_y());
		c.add_slots.push_back(uint32_t(i));
		k.set_window(screen, everyone, detail);
		detail.add = uint32_t(adds);
		if(!as_before) {
			level_process_key &key = c.added_keys.emplace_back();
			key = detail.key;
			key.index = 0;
			c.added_taking_part.push_back(detail.taking_part);
		}
		++adds;
	}

	[[gnu::always_inline]] void add_group(int group)
	{
		make_anew();
		group_added = true;
		ASSERT_MSG(size_t(group) < lvl.groups_.size(), "c->group() < groups_.size()");
		for(const entity_ptr &member : lvl.groups_[size_t(group)]) {
			c.order.add(member.get());
			append_process_key(c.added_keys, *member, 0);
			c.added_taking_part.push_back(takes_part_in_user_collisions(*member));
			++adds;
		}
	}

	[[gnu::always_inline]] void drop(size_t i, kept_object &k)
	{
		entity_ptr &e = lvl.chars_[i];
		if(!e->label().empty()) {
			e->die_silently();
			lvl.chars_by_label_.erase(e->label());
			lvl.labels_changed();
		}
		e->set_position_listener(nullptr);
		e.reset();
		k.dropped = true;
		removed = true;
	}

	// The objects dropped leave the level's list and the entries.
	[[gnu::always_inline]] void drop_leavers()
	{
		std::vector<entity_ptr> &chars = lvl.chars_;
		chars.erase(std::remove(chars.begin(), chars.end(), entity_ptr()), chars.end());
		compact_dropped(c, &lvl);
		lvl.solid_chars_.forget();
	}

	// The places moved, and a group's members may change without a report.
	[[gnu::always_inline]] void arm_next_choice()
	{
		c.adds_known = !removed && !group_added;
		if(!quick) {
			c.armed = c.adds_known;
			c.armed_screen = screen;
			c.armed_everyone = everyone;
			c.sum = checksum;
		}
	}

	// The active list from the drawing order; whether it is the same list,
	// made from the same adds, as last time. While armed, the drawing order
	// keeps the adds for the next choice.
	[[gnu::always_inline]] bool file_active_list()
	{
		return quick ? c.order.finish_kept(lvl.active_chars_, &c.added_order)
		             : c.order.finish(lvl.active_chars_, &c.added_order, c.armed);
	}
};

int level::choose_active_chars(const screen_position &camera)
{
	const rect screen(camera.x / 100, camera.y / 100, graphics::screen_width(), graphics::screen_height());
	active_area_ = screen;
	// A cycle run from a handler: the lists of the cycles around it may
	// name objects this choice leaves out.
	if(cycle_lists_.depth != 0) {
		cycle_lists_.hold();
	}
	choice_.refresh(chars_, this);
	choice_.check(chars_, this);
	// The list is left as it was until the new one is known, which is most
	// often the same: then no reference changes.
	choice_pass pass(*this, screen, controls::num_players() > 1);
	pass.test_every_cycle_entries();
	pass.begin_adds();
	pass.test_moved_windows();
	if(pass.quick) {
		pass.take_last_adds();
	} else {
		pass.forget_last_adds();
		pass.file_every_entry();
	}
	if(pass.adds != choice_.added_keys.size()) {
		pass.make_anew();
	}
	if(pass.removed) {
		pass.drop_leavers();
	}
	pass.arm_next_choice();
	const bool same_list = pass.file_active_list();
	// Objects removed in the pass may have been destroyed part way through
	// it: the keys are then read again.
	order_.take_choice(choice_, pass.as_before, same_list, !pass.removed);
	return int(pass.checksum);
}

void level::set_active_chars(const screen_position &camera)
{
	choose_active_chars(camera);
}

void level::object_changed(const entity &e)
{
	choice_.object_changed(e);
}
