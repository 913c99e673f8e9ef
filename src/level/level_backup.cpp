// The level's history of its objects, one snapshot per cycle: rewinding,
// handing the running state to another level, predicting the future and
// tracing an object through time.
//
// A snapshot owns copies of the objects, remapped so that they refer to each
// other; restoring one makes its copies the live objects. Snapshots taken
// while predicting stay out of the history.

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/prediction.hpp"
#include "core/random.hpp"
#include "core/reference_counted_object.hpp"
#include "input/controls.hpp"
#include "level/level.hpp"
#include "level/screen_position.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"

namespace
{
// Appends to out the first copy labelled `label` of each snapshot, newest
// first, one per cycle, stopping below the lowest cycle. *last is the cycle
// of the snapshot visited before, carried across histories.
bool trace_snapshots(const std::deque<level::backup_snapshot_ptr> &snapshots, const std::string &label,
                     int lowest_cycle, int *last, std::vector<entity_ptr> &out)
{
	for(auto s = snapshots.rbegin(); s != snapshots.rend(); ++s) {
		const level::backup_snapshot &snapshot = **s;
		if(snapshot.cycle < lowest_cycle) {
			return false;
		}
		if(snapshot.cycle == *last) {
			continue;
		}
		*last = snapshot.cycle;
		for(const entity_ptr &e : snapshot.chars) {
			if(e->label() == label) {
				out.push_back(e);
				break;
			}
		}
	}
	return true;
}
} // namespace

level::backup_snapshot_ptr level::make_snapshot(backup_snapshot_ptr snapshot) const
{
	if(snapshot && snapshot.use_count() == 1) {
		// The storage of a dropped snapshot, so that steady play allocates
		// no lists.
		snapshot->chars.clear();
		snapshot->players.clear();
		snapshot->groups.clear();
		snapshot->player.reset();
		snapshot->script_player.reset();
	} else {
		snapshot.reset(new backup_snapshot);
	}
	snapshot->rng_seed = rng_get_seed();
	snapshot->cycle = cycle_;
	snapshot->chars.reserve(chars_.size());
	entity::copy_map copies;
	for(const entity_ptr &e : chars_) {
		const entity_ptr copy = e->backup();
		snapshot->chars.push_back(copy);
		copies[e.get()] = copy;
		if(copy->is_human()) {
			snapshot->players.push_back(copy);
		}
		if(e == player_slots_.player) {
			snapshot->player = copy;
		}
	}
	snapshot->groups.reserve(groups_.size());
	for(const std::vector<entity_ptr> &group : groups_) {
		snapshot->groups.emplace_back();
		for(const entity_ptr &member : group) {
			const auto found = copies.find(member.get());
			if(found != copies.end()) {
				snapshot->groups.back().push_back(found->second);
			}
		}
	}
	for(const entity_ptr &copy : snapshot->chars) {
		copy->remap_references(copies);
	}
	// The script player is the copy too: restoring must not bring back the
	// live object of the time the snapshot was taken.
	const auto script = player_slots_.script_player ? copies.find(player_slots_.script_player.get()) : copies.end();
	snapshot->script_player = script != copies.end() ? script->second : player_slots_.script_player;
	return snapshot;
}

void level::discard_snapshot(const backup_snapshot &snapshot, const std::vector<entity_ptr> &kept)
{
	for(const entity_ptr &e : snapshot.chars) {
		if(std::find(kept.begin(), kept.end(), e) == kept.end()) {
			e->cleanup_references();
		}
	}
}

void level::backup()
{
	if(!backups_.empty() && backups_.back()->cycle == cycle_) {
		return;
	}
	// The oldest goes first when the history is full; the new snapshot
	// reuses its storage.
	backup_snapshot_ptr dropped;
	if(backups_.size() >= MAX_BACKUPS) {
		dropped = backups_.front();
		backups_.pop_front();
		discard_snapshot(*dropped);
	}
	backups_.push_back(make_snapshot(std::move(dropped)));
}

void level::restore_from_backup(const backup_snapshot &snapshot)
{
	rng_set_seed(snapshot.rng_seed);
	for(const entity_ptr &e : chars_) {
		e->set_position_listener(nullptr);
	}
	cycle_ = snapshot.cycle;
	chars_ = snapshot.chars;
	player_slots_.restore(snapshot.players, snapshot.player, snapshot.script_player);
	groups_ = snapshot.groups;
	cycle_lists_.hold();
	active_chars_.clear();
	solid_chars_.forget();
	chars_by_label_.clear();
	for(const entity_ptr &e : chars_) {
		e->set_position_listener(this);
		if(!e->label().empty()) {
			chars_by_label_[e->label()] = e;
		}
	}
	labels_changed();
}

void level::revert_to_backup()
{
	if(backups_.empty()) {
		return;
	}
	const backup_snapshot_ptr newest = backups_.back();
	backups_.pop_back();
	restore_from_backup(*newest);
}

void level::reverse_to_cycle(int cycle)
{
	if(backups_.empty()) {
		return;
	}
	std::cerr << "REVERSING FROM " << cycle_ << " TO " << cycle << "...\n";
	while(backups_.size() > 1 && backups_.back()->cycle > cycle) {
		std::cerr << "REVERSING PAST " << backups_.back()->cycle << "...\n";
		discard_snapshot(*backups_.back());
		backups_.pop_back();
	}
	std::cerr << "GOT TO CYCLE: " << backups_.back()->cycle << "\n";
	revert_to_backup();
}

int level::earliest_backup_cycle() const
{
	return backups_.empty() ? cycle_ : backups_.front()->cycle;
}

void level::transfer_state_to(level &other)
{
	// A fresh snapshot, so that one taken earlier in this cycle stays in the
	// history.
	other.restore_from_backup(*make_snapshot());
}

std::vector<entity_ptr> level::trace_past(entity_ptr obj, int lowest_cycle)
{
	backup();
	std::vector<entity_ptr> result;
	int last = INT_MIN;
	trace_snapshots(backups_, obj->label(), lowest_cycle, &last, result);
	return result;
}

std::vector<entity_ptr> level::predict_future(entity_ptr obj)
{
	const prediction::scope predicting;
	const controls::control_backup_scope controls_kept;
	const backup_snapshot_ptr start = make_snapshot();
	// The history waits aside; the predicted snapshots fill backups_ alone,
	// so the cap can only ever drop predicted ones.
	std::deque<backup_snapshot_ptr> history;
	history.swap(backups_);

	std::vector<entity_ptr> result;
	const auto finish = [&]() {
		for(const backup_snapshot_ptr &s : backups_) {
			discard_snapshot(*s, result);
		}
		backups_.swap(history);
		restore_from_backup(*start);
	};

	try {
		const int target = controls::num_local_cycles();
		std::cerr << "PREDICT FUTURE: " << cycle_ << "/" << target << "\n";
		const Uint32 start_ticks = SDL_GetTicks();
		int frames = 0;
		while(cycle_ < target) {
			const int before = cycle_;
			try {
				const assert_recover_scope recover;
				// Under the game's camera, as scripts see it.
				process(screen_position(last_draw_position()));
				backup();
			} catch(const validation_failure_exception &) {
				std::cerr << "ERROR WHILE PREDICTING FUTURE...\n";
				break;
			}
			++frames;
			// A level that does not advance (no player) would never arrive.
			if(cycle_ <= before) {
				break;
			}
		}
		std::cerr << "TOOK " << (SDL_GetTicks() - start_ticks) << "ms TO MOVE FORWARD " << frames << " frames\n";

		const Uint32 trace_ticks = SDL_GetTicks();
		backup();
		int last = INT_MIN;
		if(trace_snapshots(backups_, obj->label(), -1, &last, result)) {
			trace_snapshots(history, obj->label(), -1, &last, result);
		}
		std::cerr << "TOOK " << (SDL_GetTicks() - trace_ticks) << "ms to TRACE PAST OF " << result.size()
		          << " FRAMES\n";
	} catch(...) {
		finish();
		throw;
	}
	finish();
	return result;
}
