// custom_object_type: the editor's summary of every type, cached between
// runs in the user's editor cache.

#include "objects/custom_object_type.hpp"

#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"
#include "values/variant_map_type.hpp"

namespace
{
const char *const PROTOTYPE_TIMES_KEY = "prototype_info";

// A list of strings, or false.
bool read_string_list(const variant &v, std::vector<std::string> &out)
{
	if(!v.is_list()) {
		return false;
	}
	for(auto r = v.element_range(); r.first != r.second; ++r.first) {
		if(!r.first->is_string()) {
			return false;
		}
		out.push_back(r.first->as_string());
	}
	return true;
}

int int_or_zero(const variant &v)
{
	return v.is_int() ? v.as_int() : 0;
}

// The cache file as the last call left it: its text, the entries, and the
// prototype times it recorded (null unless a map).
struct editor_cache {
	std::string text;
	variant entries, times;
};

editor_cache read_editor_cache(const std::string &path)
{
	// The file is the user's: read as plain data, and whatever does not look
	// like an entry of ours is rebuilt rather than trusted.
	editor_cache old;
	if(sys::file_exists(path)) {
		try {
			old.text = sys::read_file(path);
			const variant parsed = json::parse(old.text, json::JSON_PARSE_PLAIN);
			if(parsed.is_map()) {
				old.entries = parsed;
				old.times = parsed[PROTOTYPE_TIMES_KEY];
			}
		} catch(const json::parse_error &) {
		} catch(const type_error &) {
		} catch(const validation_failure_exception &) {
		}
	}
	if(!old.times.is_map()) {
		old.times = variant();
	}
	return old;
}

// The modification times of the prototype documents as the new cache
// records them, each taken once, and whether each is the one the old cache
// recorded.
class prototype_times
{
public:
	explicit prototype_times(const variant &old_times) : old_times_(old_times) {}

	int recorded(const std::string &p)
	{
		const variant key(p);
		auto i = new_times_.find(key);
		if(i == new_times_.end()) {
			i = new_times_.emplace(key, variant(static_cast<int>(sys::file_mod_time(p)))).first;
		}
		return i->second.as_int();
	}
	bool unchanged(const std::string &p)
	{
		auto memo = unchanged_.find(p);
		if(memo == unchanged_.end()) {
			memo = unchanged_.emplace(p, recorded(p) == int_or_zero(old_times_.is_map() ? old_times_[p] : variant()))
			           .first;
		}
		return memo->second;
	}
	variant_map_type &new_times() { return new_times_; }

private:
	const variant &old_times_;
	variant_map_type new_times_;
	std::map<std::string, bool> unchanged_;
};

// The old cache's entry for the type when its document and every
// prototype it was merged with are unchanged; else null.
variant reusable_entry(const editor_cache &old, const std::string &id, int mod,
                       const std::set<std::string> &known_prototypes, prototype_times &times)
{
	const variant entry = old.entries.is_map() ? old.entries[id] : variant();
	std::vector<std::string> old_protos;
	if(!entry.is_map() || !entry["mod"].is_int() || entry["mod"].as_int() != mod ||
	   !read_string_list(entry["prototype_paths"], old_protos)) {
		return variant();
	}
	for(const std::string &p : old_protos) {
		if(known_prototypes.count(p) == 0 || !times.unchanged(p)) {
			return variant();
		}
	}
	return entry;
}

// A new entry from the merged document: its time, the prototypes merged
// in, the first animation, the editor category and help. Null, reported,
// for a type without animations.
variant fresh_entry(const std::string &id, const std::string &doc, int mod, prototype_times &times)
{
	std::vector<std::string> protos;
	const variant merged = custom_object_type::merge_prototype(json::parse_from_resolved_file(doc), &protos);
	const variant &anims = merged["animation"];
	if(anims.is_list() && anims.num_elements() == 0) {
		std::cerr << "OBJECT TYPE '" << id << "' LEFT OUT OF THE EDITOR CACHE: IT HAS NO ANIMATIONS\n";
		return variant();
	}
	variant_map_type m;
	m[variant("mod")] = variant(mod);
	std::vector<variant> paths;
	for(const std::string &p : protos) {
		paths.emplace_back(p);
		// Recorded now, so that the next call can reuse the entry.
		times.recorded(p);
	}
	m[variant("prototype_paths")] = variant(&paths);
	if(anims.is_list()) {
		m[variant("animation")] = anims[0];
	} else if(anims.is_map()) {
		m[variant("animation")] = anims;
	}
	const variant &info = merged["editor_info"];
	if(info.is_map()) {
		m[variant("category")] = info["category"];
		if(info["help"].is_string()) {
			m[variant("help")] = info["help"];
		}
	}
	return variant(std::move(m));
}

// The summaries of the entries that name a category.
std::map<std::string, custom_object_type::editor_summary> summaries_of(const variant_map_type &cache)
{
	std::map<std::string, custom_object_type::editor_summary> result;
	for(const auto &item : cache) {
		const variant &category = item.second["category"];
		if(category.is_null()) {
			continue;
		}
		custom_object_type::editor_summary &summary = result[item.first.as_string()];
		summary.category = category.as_string();
		const variant &help = item.second["help"];
		if(help.is_string()) {
			summary.help = help.as_string();
		}
		summary.first_frame = item.second["animation"];
	}
	return result;
}
} // namespace

std::map<std::string, custom_object_type::editor_summary> custom_object_type::get_all_editor_info()
{
	const std::string path = preferences::user_data_path() + "/editor_cache.cfg";
	const editor_cache old = read_editor_cache(path);
	if(object_file_paths().empty()) {
		load_file_paths();
	}
	std::set<std::string> known_prototypes;
	for(const auto &item : prototype_file_paths()) {
		known_prototypes.insert(item.second);
	}

	variant_map_type new_cache;
	prototype_times times(old.times);
	for(const std::string &id : get_all_ids()) {
		if(module::get_id(id) == PROTOTYPE_TIMES_KEY || id == PROTOTYPE_TIMES_KEY) {
			std::cerr << "OBJECT TYPE '" << id << "' LEFT OUT OF THE EDITOR CACHE: ITS ID NAMES THE PROTOTYPE TIMES\n";
			continue;
		}
		const std::string *doc = get_object_path(id + ".cfg");
		if(doc == nullptr) {
			std::cerr << "NO FILE FOR OBJECT '" << id << "'\n";
			continue;
		}
		const int mod = static_cast<int>(sys::file_mod_time(*doc));
		variant entry = reusable_entry(old, id, mod, known_prototypes, times);
		if(entry.is_null()) {
			entry = fresh_entry(id, *doc, mod, times);
			if(entry.is_null()) {
				continue;
			}
		}
		new_cache[variant(id)] = entry;
	}

	std::map<std::string, editor_summary> result = summaries_of(new_cache);
	new_cache[variant(PROTOTYPE_TIMES_KEY)] = variant(std::move(times.new_times()));
	const std::string new_text = variant(std::move(new_cache)).write_json(true);
	if(new_text != old.text && !sys::write_file(path, new_text)) {
		std::cerr << "EDITOR CACHE NOT SAVED: " << path << "\n";
	}
	return result;
}
