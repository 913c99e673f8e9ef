/*
 * Keeps one player's record of destroyed objects per level and feeds that player's lock-step
 * controls into the owning entity. Numbers are appended as they come and put in order only when a
 * list is asked for or written. The owner is held as a plain pointer, so it has to outlive the
 * record.
 */
#include "objects/player_info.hpp"

#include <algorithm>
#include <utility>

#include "input/controls.hpp"
#include "objects/entity.hpp"
#include "values/variant.hpp"
#include "values/variant_utils.hpp"

namespace
{
void normalise(std::vector<int> &v)
{
	// unique() drops only neighbouring repeats, so the sort has to come first: 3, 1, 3 becomes 1,
	// 3, 3 and then 1, 3.
	std::sort(v.begin(), v.end());
	v.erase(std::unique(v.begin(), v.end()), v.end());
}

variant int_list(const std::vector<int> &v)
{
	std::vector<variant> items;
	items.reserve(v.size());
	for(int n : v) {
		items.emplace_back(n);
	}
	return variant(&items);
}
} // namespace

player_info::player_info(const player_info &other, entity &e)
    : entity_(&e), objects_destroyed_(other.objects_destroyed_), slot_(other.slot_),
      current_level_(other.current_level_)
{
}

void player_info::object_destroyed(const std::string &level, int n)
{
	objects_destroyed_[level].push_back(n);
}

const std::vector<int> &player_info::objects_destroyed(const std::string &level)
{
	std::vector<int> &v = objects_destroyed_[level];
	normalise(v);
	return v;
}

void player_info::set_current_level(const std::string &lvl)
{
	if(current_level_ != lvl) {
		current_level_ = lvl;
	}
}

void player_info::read_controls(int cycle)
{
	bool status[controls::NUM_CONTROLS];
	controls::get_control_status(cycle, slot_, status);
	if(status[controls::CONTROL_LEFT] && status[controls::CONTROL_RIGHT]) {
		status[controls::CONTROL_LEFT] = status[controls::CONTROL_RIGHT] = false;
	}
	for(int n = 0; n != controls::NUM_CONTROLS; ++n) {
		entity_->set_control_status(static_cast<controls::CONTROL_ITEM>(n), status[n]);
	}
}

void player_info::read(entity &e, const variant &node)
{
	entity_ = &e;
	objects_destroyed_.clear();
	// write() saves neither the slot nor the level, so a loaded record has slot 0 and no level
	// until they are set.
	slot_ = 0;
	current_level_.clear();
	for(const variant &item : node["objects_destroyed"].as_list()) {
		// Assigned, not merged: if a level occurs twice in the node, its later entry wins.
		objects_destroyed_[item["level"].as_string()] = item["objects"].as_list_int();
	}
}

variant player_info::write() const
{
	variant_map_builder result;
	for(auto &level : objects_destroyed_) {
		normalise(level.second);
		variant_map_builder entry;
		entry.add("level", variant(level.first));
		entry.add("objects", int_list(level.second));
		result.add("objects_destroyed", entry.build());
	}
	return result.build();
}
