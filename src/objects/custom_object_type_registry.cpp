// custom_object_type: the registry of loaded types, and their reload when
// their documents change.

#include "objects/custom_object_type.hpp"

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/debug_console.hpp"
#include "core/file_watcher.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/test_registry.hpp"
#include "graphics/surface_cache.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_registry.hpp"
#include "values/error_text.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"

namespace
{
const char *const PROTOTYPE_DIR = "data/object_prototypes";

std::map<std::string, const_custom_object_type_ptr> &type_cache()
{
	static std::map<std::string, const_custom_object_type_ptr> cache;
	return cache;
}

// The reload bookkeeping; the registry resets its scan when types are
// dropped.
struct reload_state {
	// Documents with a watch; a path is watched once.
	std::set<std::string> watched_files;
	// Reported changed and not reloaded yet; after a scan, exactly the
	// paths whose reload failed.
	std::set<std::string> changed_files;
	// The failure last reported for a document that does not reload; a
	// retry that fails the same way is not reported again.
	std::map<std::string, std::string> reported_failures;
	size_t last_scanned_cache_size = 0;
	int num_object_reloads = 0;
};

reload_state &reloads()
{
	static reload_state state;
	return state;
}

// Why a document did not reload, as its author reads it: the failure
// without the engine's source locations and call stack; a document that
// could not be read says only where and why ("<file>: line 2 col 2: ...").
std::string reload_failure_for_author(const std::string &text)
{
	const std::string readable = readable_failure(text);
	static const std::string parse_error = "'PARSE ERROR: ";
	const size_t at = readable.find(parse_error);
	if(at == std::string::npos || readable.back() != '\'') {
		return readable;
	}
	const size_t start = at + parse_error.size();
	return readable.substr(start, readable.size() - 1 - start);
}
} // namespace

bool custom_object_type::is_object_file_name(const std::string &name)
{
	return name.size() >= 4 && name.compare(name.size() - 4, 4, ".cfg") == 0;
}

const std::string &custom_object_type::object_file_dir()
{
	static const std::string compiled = "data/compiled/objects";
	static const std::string plain = "data/objects";
	return preferences::load_compiled() ? compiled : plain;
}

std::map<std::string, std::string> &custom_object_type::object_file_paths()
{
	static std::map<std::string, std::string> paths;
	return paths;
}

std::map<std::string, std::vector<std::string>> &custom_object_type::object_prototype_paths()
{
	static std::map<std::string, std::vector<std::string>> paths;
	return paths;
}

void custom_object_type::load_file_paths()
{
	module::get_unique_filenames_under_dir(object_file_dir(), object_file_paths());
	module::get_unique_filenames_under_dir(PROTOTYPE_DIR, prototype_file_paths());
}

void custom_object_type::invalidate_all_objects()
{
	type_cache().clear();
	// The next scan watches the documents of whatever is loaded next, which
	// may be another module's files. A path watched twice only marks itself
	// changed twice. Changes seen before, and reloads that failed, were of
	// the types dropped here: what loads next reads its document as it is.
	reloads().last_scanned_cache_size = 0;
	reloads().watched_files.clear();
	reloads().changed_files.clear();
	reloads().reported_failures.clear();
	object_file_paths().clear();
	prototype_file_paths().clear();
}

void custom_object_type::reload_file_paths()
{
	invalidate_all_objects();
	load_file_paths();
}

void custom_object_type::invalidate_object(const std::string &id)
{
	type_cache().erase(module::get_id(id));
	reloads().last_scanned_cache_size = 0;
}

const std::string *custom_object_type::get_object_path(const std::string &file_key)
{
	if(object_file_paths().empty()) {
		load_file_paths();
	}
	const std::map<std::string, std::string> &paths = object_file_paths();
	const auto i = module::find(paths, file_key);
	return i == paths.end() ? nullptr : &i->second;
}

const_custom_object_type_ptr custom_object_type::get(const std::string &id)
{
	const std::string::size_type dot = id.find('.');
	if(dot != std::string::npos) {
		// One segment at a time, so that "a.b.c" is c nested in b nested in a.
		const_custom_object_type_ptr t = get(id.substr(0, dot));
		std::string::size_type begin = dot + 1;
		while(t) {
			const std::string::size_type end = id.find('.', begin);
			t = t->get_sub_object(id.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
			if(end == std::string::npos) {
				break;
			}
			begin = end + 1;
		}
		return t;
	}

	const std::string key = module::get_id(id);
	std::map<std::string, const_custom_object_type_ptr> &cache = type_cache();
	const auto i = cache.find(key);
	if(i != cache.end()) {
		return i->second;
	}
	const_custom_object_type_ptr t = create(id);
	cache[key] = t;
	// Cached first: a variation may ask for this type again.
	t->load_variations();
	return t;
}

const_custom_object_type_ptr custom_object_type::get_or_die(const std::string &id)
{
	const_custom_object_type_ptr t = get(id);
	ASSERT_MSG(t, "UNRECOGNIZED OBJECT TYPE: '", id, "'");
	return t;
}

const_custom_object_type_ptr custom_object_type::create(const std::string &id)
{
	return recreate(id, nullptr);
}

const_custom_object_type_ptr custom_object_type::recreate(const std::string &id, const custom_object_type *old_type)
{
	std::cerr << "CREATE OBJ: " << id << "\n";
	const std::string *found = get_object_path(id + ".cfg");
	if(found == nullptr) {
		const std::string message = "Could not find file for object '" + id + "': no " + module::get_id(id) +
		                            ".cfg under " + object_file_dir() + " in any module";
		if(preferences::load_compiled() && !assert_recover_scope_active()) {
			throw missing_compiled_object{message};
		}
		ASSERT_MSG(false, message);
	}
	// A copy: the map may be rebuilt while the prototypes are read.
	const std::string path = *found;
	const std::string key = module::get_id(id);

	std::vector<std::string> proto_paths;
	const_custom_object_type_ptr result;
	try {
		const variant node = merge_prototype(json::parse_from_resolved_file(path), &proto_paths);
		ASSERT_MSG(node["id"].as_string() == key, "IN ", path, " OBJECT ID DOES NOT MATCH FILENAME");
		result.reset(new custom_object_type(node, nullptr, old_type));
	} catch(const json::parse_error &e) {
		ASSERT_MSG(false, "Error parsing VOD for custom object '", id, "' in '", path, "': '", e.error_message(), "'");
	} catch(const graphics::load_image_error &) {
		ASSERT_MSG(false, "Error loading object '", id, "': could not load needed image");
	}
	object_prototype_paths()[key] = proto_paths;
	return result;
}

std::vector<std::string> custom_object_type::get_all_ids()
{
	std::map<std::string, std::string> files;
	module::get_unique_filenames_under_dir(object_file_dir(), files);
	std::vector<std::string> ids;
	for(const auto &f : files) {
		if(is_object_file_name(f.first)) {
			ids.push_back(f.first.substr(0, f.first.size() - 4));
		}
	}
	return ids;
}

std::vector<const_custom_object_type_ptr> custom_object_type::get_all()
{
	std::vector<const_custom_object_type_ptr> types;
	for(const std::string &id : get_all_ids()) {
		types.push_back(get(id));
	}
	return types;
}

namespace
{
VIDEO_UTILITY(object_definition)
{
	for(const std::string &id : args) {
		const_custom_object_type_ptr t = custom_object_type::get(id);
		ASSERT_MSG(t, "NO OBJECT FOUND: ", id);
		const std::string *path = custom_object_type::get_object_path(id + ".cfg");
		ASSERT_MSG(path != nullptr, "NO OBJECT FILE FOUND: ", id);
		const variant node = custom_object_type::merge_prototype(json::parse_from_resolved_file(*path));
		std::cout << "OBJECT " << id << "\n---\n" << node.write_json(true) << "\n---\n";
	}
}

VIDEO_UTILITY(test_all_objects)
{
	custom_object_type::get_all();
}
} // namespace

// ---------------------------------------------------------------------------
// Reloading.

namespace
{
std::vector<custom_object *> live_objects_of(const custom_object_type &t)
{
	return custom_objects_of_type(t.id()).in_address_order();
}

// Objects filed under the id but built on a type of their own (from a saved
// node) are not moved, so they cannot stop a reload either.
void check_objects_can_move(const const_custom_object_type_ptr &from, const const_custom_object_type_ptr &to)
{
	for(custom_object *obj : live_objects_of(*from)) {
		if(obj->base_type() == from) {
			obj->check_update_type(to);
		}
	}
}

// Calls f(old nested type, new nested type) for every nested type, at any
// depth, that the new type replaced by a different one. Nested types that
// only one side has are left alone; an unchanged nested type was reused with
// everything under it.
template <typename F>
void for_each_changed_nested_type(const custom_object_type &old_type, const custom_object_type &new_type, F f)
{
	for(const auto &item : old_type.sub_objects()) {
		const const_custom_object_type_ptr replacement = new_type.get_sub_object(item.first);
		if(replacement && replacement != item.second) {
			f(item.second, replacement);
			for_each_changed_nested_type(*item.second, *replacement, f);
		}
	}
}

} // namespace

void custom_object_type::reload_object(const std::string &id)
{
	const std::string key = module::get_id(id);
	std::map<std::string, const_custom_object_type_ptr> &cache = type_cache();
	const auto cached = cache.find(key);
	ASSERT_MSG(cached != cache.end(), "COULD NOT RELOAD OBJECT ", id);
	const const_custom_object_type_ptr old_type = cached->second;

	Uint32 start = SDL_GetTicks();
	const_custom_object_type_ptr new_type;
	{
		const assert_recover_scope scope;
		try {
			new_type = recreate(id, old_type.get());
			// Every object must be able to take its new type before any is
			// moved, so that a failure leaves the game as it was.
			check_objects_can_move(old_type, new_type);
			for_each_changed_nested_type(*old_type, *new_type, check_objects_can_move);
		} catch(const validation_failure_exception &) {
			throw;
		} catch(...) {
			// Value type errors and the like leave as assertion failures too.
			std::string text;
			if(!current_error_text(text)) {
				throw;
			}
			ASSERT_MSG(false, "COULD NOT RELOAD OBJECT ", id, ": ", text);
		}
	}
	std::cerr << "RELOADED OBJECT IN " << (SDL_GetTicks() - start) << "ms\n";
	start = SDL_GetTicks();

	const std::vector<custom_object *> objects = live_objects_of(*old_type);
	for(custom_object *obj : objects) {
		obj->update_type(old_type, new_type);
	}
	for_each_changed_nested_type(*old_type, *new_type,
	                             [](const const_custom_object_type_ptr &from, const const_custom_object_type_ptr &to) {
		                             for(custom_object *obj : live_objects_of(*from)) {
			                             obj->update_type(from, to);
		                             }
	                             });
	std::cerr << "UPDATED " << objects.size() << " OBJECTS IN " << (SDL_GetTicks() - start) << "ms\n";

	cache[key] = new_type;
	++reloads().num_object_reloads;
}

void custom_object_type::set_file_contents(const std::string &path, const std::string &contents)
{
	json::set_file_contents(path, contents);

	std::vector<std::string> ids;
	for(const auto &item : type_cache()) {
		ids.push_back(item.first);
	}
	std::string errors;
	int failures = 0;
	for(const std::string &id : ids) {
		const auto protos = object_prototype_paths().find(id);
		const std::string *doc = get_object_path(id + ".cfg");
		const bool affected = (doc != nullptr && *doc == path) ||
		                      (protos != object_prototype_paths().end() &&
		                       std::find(protos->second.begin(), protos->second.end(), path) != protos->second.end());
		if(!affected) {
			continue;
		}
		std::cerr << "RELOAD OBJECT: " << id << " -> " << (doc != nullptr ? *doc : path) << "\n";
		// Every affected type is tried: stopping at the first failure would
		// leave the later ones on the old text while every read gets the new.
		try {
			reload_object(id);
		} catch(...) {
			std::string text;
			if(!current_error_text(text)) {
				throw;
			}
			++failures;
			errors += text;
			if(errors.empty() || errors.back() != '\n') {
				errors += '\n';
			}
		}
	}
	ASSERT_MSG(failures == 0, "COULD NOT RELOAD ", failures, " OBJECT TYPE(S) AFTER EDITING ", path, ":\n", errors);
}

void custom_object_type::on_file_changed(const std::string &path)
{
	reloads().changed_files.insert(path);
}

int custom_object_type::num_object_reloads()
{
	return reloads().num_object_reloads;
}

int custom_object_type::reload_changed_types()
{
	reload_state &state = reloads();
	const std::map<std::string, const_custom_object_type_ptr> &cache = type_cache();
	if(cache.size() == state.last_scanned_cache_size && state.changed_files.empty()) {
		return 0;
	}
	state.last_scanned_cache_size = cache.size();

	std::vector<std::string> ids;
	for(const auto &item : cache) {
		ids.push_back(item.first);
	}
	std::set<std::string> failed;
	int count = 0;
	for(const std::string &id : ids) {
		const std::string *found = get_object_path(id + ".cfg");
		if(found == nullptr) {
			continue;
		}
		const std::string path = *found;
		if(state.watched_files.insert(path).second) {
			sys::watch_file(path, [path] { custom_object_type::on_file_changed(path); });
		}
		if(state.changed_files.count(path) == 0) {
			continue;
		}
		// A document that failed is tried again every call, quietly.
		if(state.reported_failures.count(path) == 0) {
			std::cerr << "RELOAD OBJECT: " << id << " -> " << path << "\n";
		}
		try {
			reload_object(id);
			++count;
			state.reported_failures.erase(path);
		} catch(...) {
			std::string text;
			if(!current_error_text(text)) {
				throw;
			}
			failed.insert(path);
			// The objects keep their old type; the author hears why once
			// per fault, not at every retry (whose call stack may differ).
			const std::string reason = reload_failure_for_author(text);
			std::string &reported = state.reported_failures[path];
			if(reported != reason) {
				reported = reason;
				std::cerr << "RELOAD FAILED: " << id << " keeps its old type: " << text
				          << (text.empty() || text.back() != '\n' ? "\n" : "");
				debug_console::add_wrapped_message("Could not reload " + id + ": " + reason);
			}
		}
	}
	state.changed_files.swap(failed);
	return count;
}
