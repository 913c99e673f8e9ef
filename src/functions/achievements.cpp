/*
 * Looks up award definitions and records which ids have been attained. The two halves share no
 * state: each fills its own function-local static on first use, the definitions from the file and
 * the attained ids from the registry. A newly attained id goes into the in-memory list first, then
 * the whole list is written back.
 */
#include "functions/achievements.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "core/i18n.hpp"
#include "core/prediction.hpp"
#include "core/string_utils.hpp"
#include "formula/game_registry.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"

namespace
{
const char *const REGISTRY_KEY = "achievements";

// Also caches misses, so an unknown id never makes the file be read again.
std::map<std::string, achievement_ptr> &definitions()
{
	static std::map<std::string, achievement_ptr> cache;
	return cache;
}

void load_definitions()
{
	std::map<std::string, achievement_ptr> &cache = definitions();
	variant doc;
	try {
		// Read as named: the definitions are the game's own, not a module's.
		doc = json::parse_from_resolved_file("data/achievements.cfg");
	} catch(const json::parse_error &) {
		// get() loads whenever the map is empty, so this null entry is what stops a failed read
		// from being repeated on every lookup.
		cache[""] = achievement_ptr();
		return;
	}
	for(const variant &node : doc["achievement"].as_list()) {
		// When two nodes have the same id, the later one replaces the earlier.
		achievement_ptr a(new achievement(node));
		cache[a->id()] = a;
	}
	if(cache.empty()) {
		cache[""] = achievement_ptr();
	}
}

// Sorted; read from the registry once and only written back afterwards.
std::vector<std::string> &attained()
{
	static std::vector<std::string> ids = [] {
		std::vector<std::string> res;
		const variant stored = game_registry::instance().get_value(REGISTRY_KEY);
		if(stored.is_string()) {
			res = split(stored.as_string(), ',');
			// attain_achievement searches this list with lower_bound, which needs it sorted
			// whatever order was stored.
			std::sort(res.begin(), res.end());
		}
		return res;
	}();
	return ids;
}
} // namespace

achievement::achievement(const variant &node)
    : id_(node["id"].as_string()), name_(translate(node["name"].as_string())),
      description_(translate(node["description"].as_string())), points_(node["points"].as_int()),
      of_id_(node["of_id"].as_int())
{
}

achievement_ptr achievement::get(const std::string &id)
{
	if(definitions().empty()) {
		load_definitions();
	}
	return definitions()[id];
}

bool attain_achievement(const std::string &id)
{
	// While predicting, even a new id returns false, and neither the list nor the registry
	// changes.
	if(prediction::predicting()) {
		return false;
	}
	std::vector<std::string> &ids = attained();
	const auto pos = std::lower_bound(ids.begin(), ids.end(), id);
	if(pos != ids.end() && *pos == id) {
		return false;
	}
	// Inserting at the lower bound keeps the order: "b" added to "a,c" is stored as "a,b,c".
	ids.insert(pos, id);
	game_registry::instance().set_value(REGISTRY_KEY, variant(join(ids, ',')));
	return true;
}
