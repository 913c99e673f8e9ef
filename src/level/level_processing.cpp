// The level's processing cycle: the displays, the objects in their
// processing order, the water and the speech dialogs; and what the cycle
// asks of the level on the way (portals, interaction, currents, movement
// scripts).

#include "level/level.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/profiler.hpp"
#include "graphics/raster.hpp"
#include "input/controls.hpp"
#include "level/level_files.hpp"
#include "level/level_process_key.hpp"
#include "level/level_speech_dialog.hpp"
#include "level/movement_script.hpp"
#include "level/screen_position.hpp"
#include "multiplayer/multiplayer.hpp"
#include "object_functions/gui_algorithm.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_events.hpp"
#include "objects/player_info.hpp"
#include "objects/record_prefetch.hpp"
#include "objects/user_collision.hpp"
#include "scenery/water.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace
{
// Appends e's processing key. Written in place: a key made on the stack
// and copied in is read back whole while its parts are still being stored.
void append_process_key(std::vector<level_process_key> &keys, entity &e, size_t index)
{
	const player_info *player = e.is_human();
	level_process_key &k = keys.emplace_back();
	k.rank = e.process_rank(player);
	k.player = player;
	k.index = uint32_t(index);
}

// The two sequences compare alike element by element.
bool compare_alike(const std::vector<level_process_key> &a, const std::vector<level_process_key> &b)
{
	return std::equal(a.begin(), a.end(), b.begin(), b.end(),
	                  [](const level_process_key &x, const level_process_key &y) { return x.compares_as(y); });
}

// Drops the reference each object of a long list counts, in order, asking
// for each record a few places ahead of the count it drops.
void release_references(const std::vector<entity *> &list)
{
	const size_t ahead = list.size() >= PREFETCH_FROM_OBJECTS ? 8 : list.size();
	for(size_t i = 0; i != list.size(); ++i) {
		if(i + ahead < list.size()) {
			__builtin_prefetch(list[i + ahead], 1);
		}
		intrusive_ptr_release(list[i]);
	}
}

// What a cycle that ran out of its budget did not run, so that the author
// sees which handlers the game went on without: once, and then, when that
// changes, in how many more cycles it was the same.
void report_skipped(const game_logic::cycle_budget_scope &budget, int cycle, const std::string &level_id,
                    std::string &reported, int &repeats)
{
	const std::string skipped =
	    budget.skipped().empty() ? std::string() : game_logic::describe_skipped(budget.skipped());
	if(skipped == reported) {
		repeats += skipped.empty() ? 0 : 1;
		return;
	}
	if(repeats > 0) {
		std::cerr << "CYCLES " << cycle - repeats << " TO " << cycle - 1 << " OF " << level_id
		          << " SKIPPED THE SAME HANDLERS AGAIN (" << repeats << " CYCLE" << (repeats == 1 ? "" : "S") << ")\n";
	}
	reported = skipped;
	repeats = 0;
	if(!skipped.empty()) {
		std::cerr << "CYCLE " << cycle << " OF " << level_id << " SKIPPED HANDLERS: its handlers used up their "
		          << budget.limit_ms()
		          << " ms of processor time (--cycle-time-limit=MS), so these did not run: " << skipped << "\n";
	}
}

int pixel_floor(int centi)
{
	return centi >= 0 ? centi / 100 : -((-centi + 99) / 100);
}
} // namespace

void level::preload(const std::string &name)
{
	preload_level(name);
}

void level::process(const screen_position &camera)
{
	const instrument probe("LEVEL_PROCESS");
	// In play, the cycle's handlers share one budget (see report_skipped).
	const game_logic::cycle_budget_scope budget;
	for(size_t i = 0; i < gui_algorithms_.size(); ++i) {
		const gui_algorithm_ptr display = gui_algorithms_[i];
		display->process(*this);
	}
	if(cycle_ % 500 == 0 && size_t(cycle_ / 500) < preloads_.size()) {
		preload(preloads_[size_t(cycle_ / 500)]);
	}
	controls::read_local_controls();
	multiplayer::send_and_receive();
	do_processing(camera);
	if(!speech_dialogs_.empty()) {
		const speech_dialog_ptr top = speech_dialogs_.back();
		ASSERT_MSG(top, "speech dialog stack holds a null dialog");
		if(top->process() && !speech_dialogs_.empty() && speech_dialogs_.back() == top) {
			speech_dialogs_.pop_back();
		}
	}
	editor_dragging_objects_ = false;
	if(!budget.skipped().empty() || !skipped_reported_.empty()) {
		report_skipped(budget, cycle_, id_, skipped_reported_, skipped_repeats_);
	}
}

namespace
{
// Takes the next list of a nesting depth and gives it back emptied, with
// the references it counted dropped.
class cycle_list
{
public:
	cycle_list(std::deque<level_cycle_list> &lists, size_t &depth) : depth_(depth)
	{
		if(lists.size() <= depth_) {
			lists.emplace_back();
		}
		list_ = &lists[depth_++];
	}
	~cycle_list()
	{
		empty();
		--depth_;
	}
	cycle_list(const cycle_list &) = delete;
	cycle_list &operator=(const cycle_list &) = delete;
	const std::vector<entity *> &objects() const { return list_->objects; }
	// The objects of from, each counted.
	void hold(const std::vector<entity_ptr> &from)
	{
		empty();
		list_->objects.reserve(from.size());
		for(const entity_ptr &e : from) {
			list_->objects.push_back(e.get());
		}
		list_->count();
	}
	// Objects held elsewhere for as long as the list is walked, not counted.
	std::vector<entity *> &borrow()
	{
		empty();
		return list_->objects;
	}
	void empty()
	{
		if(list_->counted) {
			release_references(list_->objects);
			list_->counted = false;
		}
		list_->objects.clear();
	}

private:
	size_t &depth_;
	level_cycle_list *list_;
};
} // namespace

void level_cycle_list::count()
{
	if(!counted) {
		for(entity *e : objects) {
			intrusive_ptr_add_ref(e);
		}
		counted = true;
	}
}

void level::hold_cycle_lists()
{
	for(size_t depth = 0; depth != cycle_depth_; ++depth) {
		cycle_lists_[depth].count();
	}
}

void level::do_processing(const screen_position &camera)
{
	if(cycle_ == 0 && !start_events_fired_) {
		start_events_fired_ = true;
		// The moment play starts (after its fade in, its loading), for the
		// logs and for tests that play by the keys.
		std::cerr << "LEVEL " << id_ << " STARTS\n";
		cycle_list starting(cycle_lists_, cycle_depth_);
		starting.hold(chars_);
		for(entity *e : starting.objects()) {
			e->handle_event(OBJECT_EVENT_START_LEVEL);
			e->create_object();
		}
	}
	++cycle_;
	if(!player_) {
		return;
	}
	int checksum = choose_active_chars(camera);
	// Collision handlers may move objects: the positions are read again.
	if(detect_user_collisions(*this, &active_taking_part_)) {
		// They may also change what the processing order is made of.
		active_keys_known_ = false;
		checksum = 0;
		for(size_t i = 0; i != chars_.size(); ++i) {
			checksum += pixel_floor(chars_[i]->centi_x()) + pixel_floor(chars_[i]->centi_y());
		}
	}
	controls::set_checksum(cycle_, checksum);

	cycle_list processing(cycle_lists_, cycle_depth_);
	if(time_freeze_ >= 1000) {
		time_freeze_ -= 1000;
		processing.hold(chars_immune_from_freeze_);
	} else {
		if(!active_keys_known_ || !reuse_processing_order_) {
			process_keys_.clear();
			for(size_t i = 0; i != active_chars_.size(); ++i) {
				append_process_key(process_keys_, *active_chars_[i], i);
			}
			keys_as_sorted_ = false;
			process_keys_chosen_ = false;
		}
		active_keys_known_ = false;
		// The sort is not stable, but what it does follows only from how the
		// keys compare: keys that compare as last cycle's, place by place,
		// are put in the same order, equal ones included.
		if(!reuse_processing_order_ || (!keys_as_sorted_ && !compare_alike(process_keys_, sorted_keys_))) {
			sorted_keys_ = process_keys_;
			sorting_keys_ = process_keys_;
			std::sort(sorting_keys_.begin(), sorting_keys_.end());
			processing_order_.clear();
			for(const level_process_key &k : sorting_keys_) {
				processing_order_.push_back(k.index);
			}
		}
		keys_as_sorted_ = true;
		const size_t n = processing_order_.size();
		const uint32_t *const order = processing_order_.data();
		const entity_ptr *const active = active_chars_.data();
		// active_chars_ holds them (see hold_cycle_lists).
		std::vector<entity *> &borrowed = processing.borrow();
		borrowed.resize(n);
		for(size_t i = 0; i != n; ++i) {
			borrowed[i] = active[order[i]].get();
		}
	}

	for(;;) {
		const std::vector<entity *> &list = processing.objects();
		if(list.empty()) {
			break;
		}
		new_chars_.clear();
		for(size_t i = 0; i != list.size(); ++i) {
			prefetch_processing_ahead(list, i);
			if(i + 1 < list.size()) {
				// What take_note reads of the kept entry the next object's
				// moves go to (from its start to its flags, which may lie on
				// the next line), and the window and add of its detail (the
				// two fields may lie on either side of a line). Even a short
				// pass asks: the records worked in between push these out
				// of the nearer caches. The object's record was asked for a
				// few places back, in a long pass.
				const size_t slot = size_t(list[i + 1]->kept_slot());
				if(slot < kept_.size()) {
					const kept_object *const entry = kept_.data() + slot;
					__builtin_prefetch(entry, 1);
					__builtin_prefetch(&entry->kind, 1);
					const kept_detail *const detail = kept_details_.data() + slot;
					__builtin_prefetch(&detail->window_x1);
					__builtin_prefetch(&detail->add);
				}
			}
			entity *const e = list[i];
			if(!e->destroyed() && (has_label(*e) || e->is_human())) {
				// What it changes is taken in at the end, while its record
				// is at hand.
				if(e->position_listener() == this) {
					e->set_quiet(true);
					quiet_.push_back(e);
					e->process(*this);
					quiet_.pop_back();
					e->set_quiet(false);
					take_note(*e);
				} else {
					e->process(*this);
				}
			}
			if(e->destroyed() && !e->is_human()) {
				if(player_ && !e->respawn() && e->get_id() != -1) {
					if(::player_info *info = player_->is_human()) {
						info->object_destroyed(id_, e->get_id());
					}
				}
				// A nested cycle may have erased it already; its label may
				// since belong to another object.
				if(has_character(*e)) {
					erase_char(entity_ptr(e));
				}
			}
		}
		// The objects that joined during the pass are walked next, and
		// join the active list after it.
		processing.hold(new_chars_);
		active_chars_.insert(active_chars_.end(), new_chars_.begin(), new_chars_.end());
	}
	process_water();
}

void level::labels_changed()
{
	// One count for every level, so that a note taken by one level never
	// matches another's, even one made later at the same address.
	static uint64_t changes = 0;
	labels_version_ = ++changes;
}

bool level::find_label(const entity &e) const
{
	if(chars_by_label_.find(e.label()) == chars_by_label_.end()) {
		return false;
	}
	e.set_label_found_at(labels_version_);
	return true;
}

void level::set_active_chars(const screen_position &camera)
{
	choose_active_chars(camera);
}

void level::object_changed(const entity &e)
{
	// Only objects reporting here carry a place of this level.
	const int slot = kept_place(e);
	if(slot >= 0) {
		kept_object &k = kept_[size_t(slot)];
		if(!k.stale) {
			k.stale = true;
			kept_changed_.push_back(uint32_t(slot));
		}
	}
	// Any other object is not kept here: it is read when it joins.
}

bool level::read_kept(size_t i)
{
	const entity &e = *kept_chars_[i];
	const bool listener = e.position_listener() == this;
	kept_detail &detail = kept_details_[i];
	const level_process_key key = detail.key;
	const bool taking_part = detail.taking_part;
	kept_object &k = kept_[i];
	const unsigned position = unsigned(k.x) + unsigned(k.y);
	const bool every_cycle = k.every_cycle;
	const int zorder = k.zorder, zsub_order = k.zsub_order, midpoint_y = k.midpoint_y();
	k.read(e, listener, detail);
	kept_sum_ += unsigned(k.x) + unsigned(k.y) - position;
	if(listener) {
		e.set_kept_slot(int(i));
		e.clear_change_noted();
	}
	if(choice_armed_) {
		if((k.every_cycle && !every_cycle) || !keeps_activity(i)) {
			choice_armed_ = false;
		} else {
			k.set_window(armed_screen_, armed_everyone_, detail);
			if(k.was_active && active_order_.kept() &&
			   (k.zorder != zorder || k.zsub_order != zsub_order || k.midpoint_y() != midpoint_y)) {
				active_order_.rekey(detail.add, k.zorder, k.zsub_order, k.midpoint_y());
			}
		}
	}
	return !key.compares_as(detail.key) || taking_part != detail.taking_part;
}

void level::take_note(const entity &e)
{
	const entity::change_kind noted = e.change_noted();
	if(noted == entity::UNCHANGED) {
		return;
	}
	const int slot = kept_place(e);
	if(slot < 0) {
		return;
	}
	if(noted != entity::MOVED) {
		take_reading(size_t(slot));
		return;
	}
	// A move of an object to be read again anyway is harmless.
	kept_object &k = kept_[size_t(slot)];
	const int x = e.x(), y = e.y();
	kept_sum_ += unsigned(x) + unsigned(y) - unsigned(k.x) - unsigned(k.y);
	const int last_y = k.y;
	k.x = x;
	k.y = y;
	e.clear_change_noted();
	if(!choice_armed_) {
		// The next choice passes over every entry.
		return;
	}
	if(!k.was_active) {
		note_inactive_move(size_t(slot));
		return;
	}
	// An active object's drawing order follows its midpoint; out of its
	// window, its activity is looked at by the next choice.
	const kept_detail &detail = kept_details_[size_t(slot)];
	if(y != last_y && active_order_.kept()) {
		active_order_.move(detail.add, k.midpoint_y());
	}
	if(!k.in_window(detail)) {
		window_checks_.push_back(uint32_t(slot));
	}
}

__attribute__((noinline)) void level::take_reading(size_t slot)
{
	if(read_kept(slot)) {
		kept_adds_known_ = false;
	}
}

__attribute__((noinline)) void level::note_inactive_move(size_t slot)
{
	if(!keeps_activity(slot)) {
		choice_armed_ = false;
	}
}

void level::renumber_kept(size_t first)
{
	for(size_t i = first; i != kept_.size(); ++i) {
		if(kept_chars_[i]->position_listener() == this) {
			kept_chars_[i]->set_kept_slot(int(i));
		}
	}
}

void level::refresh_kept()
{
	// A cycle run from inside a handler: the objects being processed may
	// have changed quietly.
	for(entity *e : quiet_) {
		take_note(*e);
	}
	for(const uint32_t slot : kept_changed_) {
		if(kept_[slot].stale && read_kept(slot)) {
			kept_adds_known_ = false;
		}
	}
	kept_changed_.clear();
	// Objects join at the end and leave keeping the order of the others:
	// what lies between the common start and the common end is read anew.
	const size_t n = chars_.size(), m = kept_.size();
	// Most often no object joined or left: the two lists compare as bytes.
	static_assert(sizeof(entity_ptr) == sizeof(entity *), "a reference is more than its pointer");
	if(n == m && (n == 0 || std::memcmp(chars_.data(), kept_chars_.data(), n * sizeof(entity_ptr)) == 0)) {
		return;
	}
	size_t head = 0;
	while(head != n && head != m && chars_[head] == kept_chars_[head]) {
		++head;
	}
	size_t tail = 0;
	while(head + tail != n && head + tail != m && chars_[n - 1 - tail] == kept_chars_[m - 1 - tail]) {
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
	splice(kept_);
	splice(kept_details_);
	splice(kept_chars_);
	kept_adds_known_ = false;
	choice_armed_ = false;
	std::copy(chars_.begin() + std::ptrdiff_t(head), chars_.begin() + std::ptrdiff_t(n - tail),
	          kept_chars_.begin() + std::ptrdiff_t(head));
	for(size_t i = head; i != n - tail; ++i) {
		read_kept(i);
	}
	if(n != m) {
		renumber_kept(n - tail);
	}
}

void level::check_kept() const
{
#ifndef NDEBUG
	ASSERT_MSG(kept_.size() == chars_.size() && kept_chars_.size() == chars_.size() &&
	               kept_details_.size() == chars_.size(),
	           "kept objects out of step with the level's objects");
	for(size_t i = 0; i != kept_.size(); ++i) {
		kept_object fresh;
		kept_detail fresh_detail;
		fresh.read(*kept_chars_[i], kept_chars_[i]->position_listener() == this, fresh_detail);
		const kept_object &kept = kept_[i];
		ASSERT_MSG(kept_chars_[i] == chars_[i] &&
		               (kept.stale || kept.every_cycle || kept.reads_as(kept_details_[i], fresh, fresh_detail)),
		           "the kept reading of object " + kept_chars_[i]->label() + " is out of date");
	}
#endif
}

int level::choose_active_chars(const screen_position &camera)
{
	const rect screen(camera.x / 100, camera.y / 100, graphics::screen_width(), graphics::screen_height());
	active_area_ = screen;
	// A cycle run from a handler: the lists of the cycles around it may
	// name objects this choice leaves out.
	if(cycle_depth_ != 0) {
		hold_cycle_lists();
	}
	refresh_kept();
	check_kept();
	// The list is left as it was until the new one is known, which is most
	// often the same: then no reference changes.
	bool removed = false;
	unsigned checksum = 0;
	const bool everyone = controls::num_players() > 1;
	// Nothing in the pass adds or takes away a kept entry.
	const size_t count = kept_.size();
	kept_object *const kept = kept_.data();
	kept_detail *const details = kept_details_.data();
	// When the last choice left the entries as it found them for the same
	// screen area, only the objects read at every choice are looked at: the
	// others were told of every change that could bear on their activity
	// (read_kept, take_note).
	bool quick = choice_armed_ && kept_adds_known_ && everyone == armed_everyone_ && screen == armed_screen_;
	for(size_t j = 0; quick && j != every_cycle_slots_.size(); ++j) {
		const size_t i = every_cycle_slots_[j];
		const kept_object &k = kept[i];
		if(read_kept(i)) {
			kept_adds_known_ = false;
			quick = false;
		} else {
			const bool active =
			    everyone || k.absolute ||
			    (k.kind == activity_bounds::ASK ? k.object->is_active(screen) : k.admits(screen, details[i]));
			quick =
			    choice_armed_ && active == k.was_active && !(active && k.grouped) && (active || !k.dies_on_inactive);
		}
	}
	// The processing order of each object added, as kept; nothing before
	// the processing changes it unless a collision handler runs (see
	// do_processing). While the objects found active, place by place, are
	// those the last choice added alone, with their keys as then, the keys
	// it made for them stand; from the first difference on they are made
	// anew.
	bool as_before = kept_adds_known_;
	bool group_added = false;
	size_t adds = 0;
	const auto make_anew = [&] {
		if(as_before) {
			as_before = false;
			added_keys_.resize(adds);
			added_taking_part_.resize(adds);
		}
	};
	if(!as_before) {
		added_keys_.clear();
		added_taking_part_.clear();
	}
	// The adds of the last choice, which the drawing order keeps, unless
	// one moved out of its activity (those moved out of their windows are
	// noted as they move).
	quick = quick && active_order_.kept();
	for(size_t j = 0; quick && j != window_checks_.size(); ++j) {
		const uint32_t slot = window_checks_[j];
		quick = kept[slot].in_window(details[slot]) || keeps_activity(slot);
	}
	window_checks_.clear();
	if(quick) {
		adds = add_slots_.size();
		checksum = kept_sum_;
#ifndef NDEBUG
		unsigned all = 0;
		for(size_t i = 0; i != count; ++i) {
			all += unsigned(kept[i].x) + unsigned(kept[i].y);
		}
		ASSERT_MSG(all == checksum, "the kept positions' sum is out of date");
#endif
	} else {
		// Added anew, from every entry.
		active_order_.forget_adds();
		add_slots_.clear();
		every_cycle_slots_.clear();
	}
	for(size_t i = 0; !quick && i != count; ++i) {
		kept_object &k = kept[i];
		if(k.every_cycle) {
			if(read_kept(i)) {
				make_anew();
			}
			every_cycle_slots_.push_back(uint32_t(i));
		}
		const bool active =
		    everyone || k.absolute ||
		    (k.kind == activity_bounds::ASK ? k.object->is_active(screen) : k.admits(screen, details[i]));
		const bool alone = active && !k.grouped;
		if(alone != k.was_active) {
			make_anew();
			k.was_active = alone;
		}
		if(alone) {
			active_order_.add(k.object, k.zorder, k.zsub_order, k.midpoint_y());
			add_slots_.push_back(uint32_t(i));
			k.set_window(screen, everyone, details[i]);
			details[i].add = uint32_t(adds);
			if(!as_before) {
				const kept_detail &detail = details[i];
				level_process_key &key = added_keys_.emplace_back();
				key = detail.key;
				key.index = 0;
				added_taking_part_.push_back(detail.taking_part);
			}
			++adds;
		} else if(active) {
			make_anew();
			group_added = true;
			const int group = details[i].group;
			ASSERT_MSG(size_t(group) < groups_.size(), "c->group() < groups_.size()");
			for(const entity_ptr &member : groups_[size_t(group)]) {
				active_order_.add(member.get());
				append_process_key(added_keys_, *member, 0);
				added_taking_part_.push_back(takes_part_in_user_collisions(*member));
				++adds;
			}
		} else if(k.dies_on_inactive) {
			entity_ptr &c = chars_[i];
			if(!c->label().empty()) {
				c->die_silently();
				chars_by_label_.erase(c->label());
				labels_changed();
			}
			c->set_position_listener(nullptr);
			c.reset();
			k.dropped = true;
			removed = true;
			continue;
		}
		checksum += unsigned(k.x) + unsigned(k.y);
	}
	if(adds != added_keys_.size()) {
		make_anew();
	}
	if(removed) {
		chars_.erase(std::remove(chars_.begin(), chars_.end(), entity_ptr()), chars_.end());
		const size_t renumber_from = size_t(
		    std::find_if(kept_.begin(), kept_.end(), [](const kept_object &k) { return k.dropped; }) - kept_.begin());
		size_t kept = renumber_from;
		for(size_t i = renumber_from; i != kept_.size(); ++i) {
			if(!kept_[i].dropped) {
				kept_[kept] = kept_[i];
				kept_details_[kept] = kept_details_[i];
				kept_chars_[kept++].swap(kept_chars_[i]);
			}
		}
		kept_.resize(kept);
		kept_details_.resize(kept);
		kept_chars_.resize(kept);
		renumber_kept(renumber_from);
		kept_changed_.clear();
		for(size_t i = 0; i != kept_.size(); ++i) {
			if(kept_[i].stale) {
				kept_changed_.push_back(uint32_t(i));
			}
		}
		forget_solid_chars();
	}
	// The places moved, and a group's members may change without a report.
	kept_adds_known_ = !removed && !group_added;
	if(!quick) {
		choice_armed_ = kept_adds_known_;
		armed_screen_ = screen;
		armed_everyone_ = everyone;
		kept_sum_ = checksum;
	}
	// While armed, the drawing order keeps the adds for the next choice.
	const bool same_list = quick ? active_order_.finish_kept(active_chars_, &added_order_)
	                             : active_order_.finish(active_chars_, &added_order_, choice_armed_);
	// The same list made from the same adds with the same keys: the keys by
	// place are those made last time.
	// The same adds in another order: most often the few whose keys differ
	// from the others' came in the same places, and the keys by place stand.
	const bool keys_kept = as_before && same_list && process_keys_chosen_;
	bool keys_stand = false;
	if(!keys_kept && as_before && process_keys_chosen_ && odd_known_ && process_keys_.size() == added_order_.size()) {
		const size_t n = added_order_.size();
		const uint32_t *const order = added_order_.data();
		const unsigned char *const odd = odd_adds_.data();
		odd_places_now_.clear();
		if(const uint32_t *const places = active_order_.places()) {
			// The few odd adds by their places, filed in order.
			for(const uint32_t add : odd_list_) {
				size_t at = odd_places_now_.size();
				while(at != 0 && odd_places_now_[at - 2] > places[add]) {
					at -= 2;
				}
				const uint32_t place_and_add[] = {places[add], add};
				odd_places_now_.insert(odd_places_now_.begin() + std::ptrdiff_t(at), place_and_add, place_and_add + 2);
			}
		} else {
			for(size_t i = 0; i != n; ++i) {
				if(odd[order[i]]) {
					odd_places_now_.push_back(uint32_t(i));
					odd_places_now_.push_back(order[i]);
				}
			}
		}
		keys_stand = odd_places_now_ == odd_places_;
	}
	if(!keys_stand && !keys_kept) {
		// Most often they compare, place by place, as those the processing
		// order was last taken from: then it stands (see do_processing).
		const size_t n = added_order_.size();
		bool alike = sorted_keys_.size() == n;
		process_keys_.resize(n);
		active_taking_part_.resize(n);
		const uint32_t *const order = added_order_.data();
		const level_process_key *const added = added_keys_.data();
		const level_process_key *const sorted = sorted_keys_.data();
		const unsigned char *const added_taking_part = added_taking_part_.data();
		level_process_key *const keys = process_keys_.data();
		unsigned char *const taking_part = active_taking_part_.data();
		for(size_t i = 0; i != n; ++i) {
			level_process_key &key = keys[i];
			key = added[order[i]];
			key.index = uint32_t(i);
			alike = alike && key.compares_as(sorted[i]);
			taking_part[i] = added_taking_part[order[i]];
		}
		process_keys_chosen_ = true;
		keys_as_sorted_ = alike;
		if(!as_before || !odd_known_) {
			odd_known_ = find_odd_adds();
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
	// Objects removed in the pass may have been destroyed part way through
	// it: the keys are then read again.
	active_keys_known_ = !removed;
	return int(checksum);
}

bool level::find_odd_adds()
{
	const size_t n = added_keys_.size();
	if(n == 0 || added_taking_part_.size() != n) {
		return false;
	}
	const auto same = [this](size_t a, size_t b) {
		return added_keys_[a].compares_as(added_keys_[b]) && added_taking_part_[a] == added_taking_part_[b];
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

namespace
{
struct water_ground : water::level_view {
	explicit water_ground(const level &l) : lvl(l) {}
	bool solid(int x, int y) const override { return lvl.solid(x, y); }
	int cycle() const override { return lvl.cycle(); }
	const level &lvl;
};
} // namespace

void level::process_water()
{
	if(water_) {
		const water_ground ground(*this);
		water_->process(ground);
	}
}

::player_info *level::player_info() const
{
	return player_ ? player_->is_human() : nullptr;
}

const level::portal *level::get_portal()
{
	if(entered_portal_active_) {
		entered_portal_active_ = false;
		return &entered_portal_;
	}
	if(!player_) {
		return nullptr;
	}
	const rect body = player_->body_rect();
	if(body.x() < boundaries_.x() && !left_portal_.level_dest.empty()) {
		return &left_portal_;
	}
	if(body.x2() > boundaries_.x2() && !right_portal_.level_dest.empty()) {
		return &right_portal_;
	}
	for(const portal &p : portals_) {
		if(rects_intersect(p.area, body) && (p.automatic || player_->requests_portal_entry())) {
			return &p;
		}
	}
	return nullptr;
}

void level::force_enter_portal(const portal &p)
{
	entered_portal_ = p;
	entered_portal_active_ = true;
}

point level::get_dest_from_str(const std::string &key) const
{
	const int y = player_ && player_->is_human() ? pixel_floor(player_->centi_y()) : 0;
	if(key == "left") {
		return point(boundaries_.x() + 32, y);
	}
	if(key == "right") {
		return point(boundaries_.x2() - 128, y);
	}
	return point();
}

void level::set_previous_level(const std::string &name)
{
	left_portal_ = edge_portal(name, "right");
	left_portal_.dest_starting_pos = false;
}

void level::set_next_level(const std::string &name)
{
	right_portal_ = edge_portal(name, "left");
	right_portal_.dest_starting_pos = false;
}

bool level::can_interact(const rect &r) const
{
	for(const portal &p : portals_) {
		if(!p.automatic && rects_intersect(p.area, r)) {
			return true;
		}
	}
	for(const entity_ptr &e : active_chars_) {
		if(!e->get_event_handler(OBJECT_EVENT_INTERACT)) {
			continue;
		}
		const rect body = e->body_rect();
		if(!rects_intersect(body, r)) {
			continue;
		}
		const int overlap = std::min(body.x2(), r.x2()) - std::max(body.x(), r.x());
		if(overlap * 2 >= std::min(body.w(), r.w())) {
			return true;
		}
	}
	return false;
}

void level::remove_speech_dialog()
{
	if(!speech_dialogs_.empty()) {
		speech_dialogs_.pop_back();
	}
}

speech_dialog_ptr level::current_speech_dialog() const
{
	return speech_dialogs_.empty() ? speech_dialog_ptr() : speech_dialogs_.back();
}

bool level::gui_event(const SDL_Event &event)
{
	for(size_t i = 0; i < gui_algorithms_.size(); ++i) {
		const gui_algorithm_ptr display = gui_algorithms_[i];
		if(display->gui_event(*this, event)) {
			return true;
		}
	}
	return false;
}

void level::get_current(const entity &e, int *velocity_x, int *velocity_y) const
{
	const int mass = e.mass();
	if(mass == 0) {
		return;
	}
	int dx = 0, dy = 0;
	if(water_ && is_underwater(e.body_rect())) {
		int vx = *velocity_x, vy = *velocity_y;
		water_->get_current(e, &vx, &vy);
		dx = vx - *velocity_x;
		dy = vy - *velocity_y;
	}
	dx /= mass;
	dy /= mass;
	for(const entity_ptr &c : active_chars_) {
		if(c.get() == &e) {
			continue;
		}
		int vx = *velocity_x + dx, vy = *velocity_y + dy;
		c->generate_current(e, &vx, &vy);
		dx = vx - *velocity_x;
		dy = vy - *velocity_y;
	}
	*velocity_x += dx;
	*velocity_y += dy;
}

bool level::is_underwater(const rect &r, rect *water_area, variant *water_object) const
{
	return water_ && water_->is_underwater(r, water_area, water_object);
}

void level::begin_movement_script(const std::string &key, entity &context)
{
	const auto script = movement_scripts_.find(key);
	if(script != movement_scripts_.end()) {
		active_movement_scripts_.push_back(script->second.begin_execution(context));
	}
}

void level::end_movement_script()
{
	if(!active_movement_scripts_.empty()) {
		active_movement_scripts_.pop_back();
	}
}
