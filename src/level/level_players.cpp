// The level's player slots: the local player, the player scripts see, and
// every player object by slot; the players arriving, leaving and taking
// their slots, and the difficulty the level's objects are chosen by.

#include <algorithm>
#include <climits>
#include <vector>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "input/controls.hpp"
#include "level/level.hpp"
#include "objects/entity.hpp"
#include "objects/playable_custom_object.hpp"
#include "objects/player_info.hpp"

void level::add_player(const entity_ptr &e)
{
	// A player record is needed whether or not one exists yet: a non-player
	// would leave the level with a player that cannot be controlled.
	::player_info *const info = e->is_human();
	ASSERT_MSG(info != nullptr, "level::add_player(): Tried to add player to the level that isn't human.");
	if(player_slots_.player) {
		chars_.erase(std::remove(chars_.begin(), chars_.end(), player_slots_.player), chars_.end());
	}
	// The old player and what is dropped below leave the list of objects.
	solid_chars_.forget();
	player_slots_.player = player_slots_.script_player = e;
	info->set_player_slot(0);
	if(player_slots_.players.empty()) {
		player_slots_.players.push_back(e);
	} else {
		player_slots_.players.front() = e;
	}
	e->reset_transient_state();
	e->set_position_listener(this);
	chars_.push_back(e);

	// What this player destroyed here before stays destroyed.
	const std::vector<int> &destroyed = info->objects_destroyed(id_);
	const bool filter_difficulty = !editor_view_.active;
	const int difficulty = filter_difficulty ? current_difficulty() : 0;
	std::vector<entity_ptr> kept;
	kept.reserve(chars_.size());
	for(const entity_ptr &c : chars_) {
		const bool was_destroyed =
		    !c->respawn() && c->get_id() != -1 && std::binary_search(destroyed.begin(), destroyed.end(), c->get_id());
		if(was_destroyed || (filter_difficulty && !c->exists_at_difficulty(difficulty))) {
			drop_label_and_group(c);
		} else {
			kept.push_back(c);
		}
	}
	chars_.swap(kept);
}

void level::add_multi_player(const entity_ptr &e)
{
	ASSERT_MSG(e->is_human() != nullptr, "level::add_multi_player(): the object is not a player");
	player_slots_.script_player = e;
	e->is_human()->set_player_slot(int(player_slots_.players.size()));
	player_slots_.players.push_back(e);
	chars_.push_back(e);
	e->set_position_listener(this);
	solid_chars_.forget();
	if(!e->label().empty()) {
		chars_by_label_[e->label()] = e;
	}
	layers_.insert(e->zorder());
}

void level::reset_script_player()
{
	// Called for every object every cycle: the reference changes only when
	// another player moved last.
	if(!player_slots_.players.empty() && player_slots_.script_player != player_slots_.players.front()) {
		player_slots_.script_player = player_slots_.players.front();
	}
}

void level::set_multiplayer_slot(int slot)
{
	ASSERT_INDEX_INTO_VECTOR(slot, player_slots_.players);
	player_slots_.player = player_slots_.script_player = player_slots_.players[size_t(slot)];
	controls::new_level(cycle_, std::max<int>(1, int(player_slots_.players.size())), slot);
}

void level::remove_player(const entity_ptr &e)
{
	player_slots_.players.erase(std::remove(player_slots_.players.begin(), player_slots_.players.end(), e),
	                            player_slots_.players.end());
	if(player_slots_.player == e || player_slots_.script_player == e) {
		player_slots_.player = player_slots_.script_player =
		    player_slots_.players.empty() ? entity_ptr() : player_slots_.players.front();
	}
}

int level::current_difficulty() const
{
	const int forced = preferences::force_difficulty();
	if(!editor_view_.active && forced != INT_MIN) {
		return forced;
	}
	if(const auto *player = dynamic_cast<const playable_custom_object *>(player_slots_.script_player.get())) {
		return player->difficulty();
	}
	return 0;
}

void level_player_slots::take_loaded(const entity_ptr &e)
{
	// Single player: the local player is the one in slot 0.
	if(players.empty()) {
		player = script_player = e;
	}
	players.push_back(e);
	e->is_human()->set_player_slot(int(players.size()) - 1);
}

void level_player_slots::restore(const std::vector<entity_ptr> &all, const entity_ptr &local, const entity_ptr &scripts)
{
	players = all;
	player = local;
	script_player = scripts;
}

::player_info *level::player_info() const
{
	return player_slots_.player ? player_slots_.player->is_human() : nullptr;
}
