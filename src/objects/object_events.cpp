/*
 * Translates event names to ids and back through two tables built on first use: a vector whose
 * positions are the ids, and a map for finding a name. Asking for an unknown name extends both, so
 * they must change together.
 */
#include "objects/object_events.hpp"

#include <map>
#include <utility>
#include <vector>

#include "core/asserts.hpp"

namespace
{
// In id order; only ever grows at the end.
std::vector<std::string> &event_names()
{
	static std::vector<std::string> res = [] {
		std::vector<std::string> res = {
		    "any",
		    "start_level",
		    "player_death",
		    "load",
		    "load_checkpoint",
		    "create",
		    "done_create",
		    "become_active",
		    "surface_damage",
		    "enter_anim",
		    "end_anim",
		    "collide_level",
		    "collide_head",
		    "collide_feet",
		    "collide_damage",
		    "collide_side",
		    "stuck",
		    "jumped_on",
		    "get_hit",
		    "process",
		    "timer",
		    "enter_water",
		    "exit_water",
		    "change_solid_dimensions_fail",
		    "add_object_fail",
		    "change_animation_failure",
		    "die",
		    "interact",
		    "child_spawned",
		    "spawned",
		    "draw",
		    "begin_dialog",
		    "cosmic_shift",
		    "schedule_finished",
		    "outside_level",
		};
		// Catches a missing or extra name, but not a swapped pair: the order above has to follow
		// OBJECT_EVENT_ID by hand. With 35 built-in names, the first new name gets id 35.
		ASSERT_EQ(res.size(), static_cast<size_t>(NUM_OBJECT_BUILTIN_EVENT_IDS));
		return res;
	}();
	return res;
}

// Kept in step with event_names(): every name there maps to its position.
std::map<std::string, int> &event_ids()
{
	static std::map<std::string, int> res = [] {
		std::map<std::string, int> res;
		const std::vector<std::string> &names = event_names();
		for(size_t i = 0; i != names.size(); ++i) {
			res[names[i]] = static_cast<int>(i);
		}
		return res;
	}();
	return res;
}
} // namespace

int object_event_id_from_name(const std::string &name)
{
	std::map<std::string, int> &ids = event_ids();
	// One search serves both outcomes: it finds the name, or the place where emplace_hint()
	// inserts it.
	const auto found = ids.lower_bound(name);
	if(found != ids.end() && found->first == name) {
		return found->second;
	}

	std::vector<std::string> &names = event_names();
	const int id = static_cast<int>(names.size());
	ids.emplace_hint(found, name, id);
	names.push_back(name);
	return id;
}

const std::string &object_event_name_from_id(int id)
{
	const std::vector<std::string> &names = event_names();
	ASSERT_INDEX_INTO_VECTOR(id, names);
	// Refers into the vector, so it holds only until a new name is added, which may move the
	// strings.
	return names[id];
}
