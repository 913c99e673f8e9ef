// The level's processing cycle: the displays, the objects in their
// processing order (the choice of active objects is in
// level_active_choice.cpp, the order in level_processing_order.cpp), the
// water and the speech dialogs; and what the cycle asks of the level on the
// way (currents, movement scripts).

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
	editor_view_.end_drag();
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
	explicit cycle_list(level_cycle_lists &lists) : depth_(lists.depth)
	{
		if(lists.lists.size() <= depth_) {
			lists.lists.emplace_back();
		}
		list_ = &lists.lists[depth_++];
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

void level_cycle_lists::hold()
{
	for(size_t d = 0; d != depth; ++d) {
		lists[d].count();
	}
}

// The steps of one cycle's pass over its objects.
struct level::cycle_steps {
	// The moment play starts (after its fade in, its loading): each object
	// hears "start_level" and its creation event, once, before the first
	// cycle.
	static void fire_start_events(level &lvl)
	{
		// Set before firing them, so that a nested cycle run from one of
		// their handlers does not fire them again.
		lvl.start_events_fired_ = true;
		// For the logs and for tests that play by the keys.
		std::cerr << "LEVEL " << lvl.id_ << " STARTS\n";
		cycle_list starting(lvl.cycle_lists_);
		starting.hold(lvl.chars_);
		for(entity *e : starting.objects()) {
			e->handle_event(OBJECT_EVENT_START_LEVEL);
			e->create_object();
		}
	}

	// Chooses the active objects and runs their user collisions; the
	// checksum of the objects' positions after them.
	static int choose_and_meet(level &lvl, const screen_position &camera)
	{
		int checksum = lvl.choose_active_chars(camera);
		// Collision handlers may move objects: the positions are read again.
		if(detect_user_collisions(lvl, lvl.order_.taking_part())) {
			// They may also change what the processing order is made of.
			lvl.order_.forget_keys();
			checksum = 0;
			for(const entity_ptr &e : lvl.chars_) {
				checksum += pixel_floor(e->centi_x()) + pixel_floor(e->centi_y());
			}
		}
		return checksum;
	}

	// What take_note reads of the kept entry the object's moves go to (from
	// its start to its flags, which may lie on the next line), and the
	// window and add of its detail (the two fields may lie on either side
	// of a line). Even a short pass asks: the records worked in between
	// push these out of the nearer caches. The object's record was asked
	// for a few places back, in a long pass.
	[[gnu::always_inline]] static void prefetch_entry_of(const level &lvl, const entity &e)
	{
		const size_t slot = size_t(e.kept_slot());
		if(slot < lvl.choice_.kept.size()) {
			const kept_object *const entry = lvl.choice_.kept.data() + slot;
			__builtin_prefetch(entry, 1);
			__builtin_prefetch(&entry->kind, 1);
			const kept_detail *const detail = lvl.choice_.details.data() + slot;
			__builtin_prefetch(&detail->window_x1);
			__builtin_prefetch(&detail->add);
		}
	}

	// An object still in the level, or a player, takes its cycle; what it
	// changes is taken in at the end, while its record is at hand.
	[[gnu::always_inline]] static void process_object(level &lvl, entity &e)
	{
		if(e.destroyed() || (!lvl.has_label(e) && !e.is_human())) {
			return;
		}
		if(e.position_listener() == &lvl) {
			lvl.choice_.begin_quiet(e);
			e.process(lvl);
			lvl.choice_.end_quiet(e, &lvl);
		} else {
			e.process(lvl);
		}
	}

	// A destroyed object that is no player leaves the level; the player
	// remembers it unless it respawns.
	[[gnu::always_inline]] static void leave_if_destroyed(level &lvl, entity *e)
	{
		if(!e->destroyed() || e->is_human()) {
			return;
		}
		const entity_ptr &player = lvl.player_slots_.player;
		if(player && !e->respawn() && e->get_id() != -1) {
			if(::player_info *info = player->is_human()) {
				info->object_destroyed(lvl.id_, e->get_id());
			}
		}
		// A nested cycle may have erased it already; its label may since
		// belong to another object.
		if(lvl.has_character(*e)) {
			lvl.erase_char(entity_ptr(e));
		}
	}

	static void process_list(level &lvl, const std::vector<entity *> &list)
	{
		for(size_t i = 0; i != list.size(); ++i) {
			prefetch_processing_ahead(list, i);
			if(i + 1 < list.size()) {
				prefetch_entry_of(lvl, *list[i + 1]);
			}
			entity *const e = list[i];
			process_object(lvl, *e);
			leave_if_destroyed(lvl, e);
		}
	}
};

void level::do_processing(const screen_position &camera)
{
	if(cycle_ == 0 && !start_events_fired_) {
		cycle_steps::fire_start_events(*this);
	}
	++cycle_;
	if(!player_slots_.player) {
		return;
	}
	controls::set_checksum(cycle_, cycle_steps::choose_and_meet(*this, camera));

	cycle_list processing(cycle_lists_);
	if(time_freeze_ >= 1000) {
		time_freeze_ -= 1000;
		processing.hold(chars_immune_from_freeze_);
	} else {
		// active_chars_ holds them (see level_cycle_lists::hold).
		order_.order_objects(active_chars_, processing.borrow());
	}
	for(;;) {
		const std::vector<entity *> &list = processing.objects();
		if(list.empty()) {
			break;
		}
		new_chars_.clear();
		cycle_steps::process_list(*this, list);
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
