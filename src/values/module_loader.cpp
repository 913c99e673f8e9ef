/*
 * Turns a module name into a record at the front of loaded_modules() by reading the module's
 * description and recursing through its dependencies. The recursion keeps the names still in
 * progress in one static chain, which must be empty again when the outermost load ends, whether it
 * succeeds or throws. A record goes on the stack only after its dependencies have theirs, so a
 * module always lands ahead of what it depends on. The two functions that only read descriptions
 * leave both the stack and the chain alone.
 */
#include "values/module_loader.hpp"

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "core/string_utils.hpp"
#include "values/engine_version.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace module
{
namespace
{
const char MODULE_CONFIG[] = "module.cfg";

// A trailing ".cfg" names the module's description; the module is the rest.
std::string without_cfg_suffix(const std::string &name)
{
	// The name must be longer than the suffix, so "foo.cfg" gives "foo" while a bare ".cfg" stays
	// as it is instead of becoming empty.
	if(name.size() > 4 && name.compare(name.size() - 4, 4, ".cfg") == 0) {
		return name.substr(0, name.size() - 4);
	}
	return name;
}

// A module description: read as plain data, since nothing in it may run
// formulas or pull in other files.
variant read_module_config(const std::string &path)
{
	return json::parse_from_file(path, json::JSON_PARSE_PLAIN);
}

void check_engine_version(const variant &config)
{
	const variant *min_version = config.get_attr_ptr(variant("min_engine_version"));
	ASSERT_MSG(min_version && !min_version->is_null(),
	           "A min_engine_version field in the module.cfg file must be specified.");
	const variant &engine = preferences::version_decimal();
	ASSERT_MSG(*min_version <= engine, "The engine version being used (", engine.write_json(),
	           ") to run the module is older than required by the module (", min_version->write_json(), ").");
}

// The default also replaces a value that is present but not a string, such as a number or null.
std::string string_attr(const variant &config, const char *key, const std::string &default_value)
{
	const variant *value = config.get_attr_ptr(variant(key));
	return value && value->is_string() ? value->as_string() : default_value;
}

// The "dependencies" entry: one id or a list of them.
std::vector<std::string> dependencies_of(const variant &config)
{
	// Stays empty when the entry is absent or of another type; list elements that are not strings
	// are skipped.
	std::vector<std::string> result;
	const variant *deps = config.get_attr_ptr(variant("dependencies"));
	if(deps && deps->is_string()) {
		result.push_back(deps->as_string());
	} else if(deps && deps->is_list()) {
		for(const variant *d = deps->element_range().first; d != deps->element_range().second; ++d) {
			if(d->is_string()) {
				result.push_back(d->as_string());
			}
		}
	}
	return result;
}

bool is_on_stack(const std::string &name)
{
	const std::vector<module_record> &stack = loaded_modules();
	return std::any_of(stack.begin(), stack.end(), [&](const module_record &m) { return m.name == name; });
}

// The modules being loaded, outermost first: a name met again is a cycle.
std::vector<std::string> &loading_chain()
{
	static std::vector<std::string> chain;
	return chain;
}

void load_module(const std::string &requested, bool as_dependency)
{
	const std::string name = without_cfg_suffix(requested);
	check_module_id(name);
	std::vector<std::string> &chain = loading_chain();
	// The stack cannot reveal a cycle, because a module in progress has no record there yet. If a
	// needs b and b needs a, the chain is [a, b] when a comes up again, and the message reads "a b
	// a".
	if(std::find(chain.begin(), chain.end(), name) != chain.end()) {
		const std::string cycle = join(chain, ' ') + " " + name;
		// The chain outlives this call, so it is emptied before the assertion; names left in it
		// would make a later load report a false cycle. The message is built first because it
		// needs those names.
		chain.clear();
		ASSERT_MSG(false, "Module dependency cycle: ", cycle);
	}
	// Only dependencies are skipped here; a module requested directly gets a new record even if it
	// already has one.
	if(as_dependency && is_on_stack(name)) {
		return;
	}

	const std::string dir = find_module_dir(name);
	const variant config = read_module_config(dir + MODULE_CONFIG);
	module_record record;
	record.name = name;
	record.pretty_name = name;
	record.abbreviation = name;
	// A description that is not a map skips the version check and the dependencies, but the module
	// still gets a record with its name as every label.
	if(config.is_map()) {
		check_engine_version(config);
		// The label falls back from "name" to "id" to the module name.
		record.pretty_name = string_attr(config, "name", string_attr(config, "id", name));
		record.abbreviation = string_attr(config, "abbreviation", name);
		const variant *version = config.get_attr_ptr(variant("version"));
		if(version && version->is_list()) {
			record.version = version->as_list_int();
		}
		chain.push_back(name);
		try {
			for(const std::string &dependency : dependencies_of(config)) {
				load_module(dependency, true);
			}
		} catch(...) {
			chain.clear();
			throw;
		}
		chain.pop_back();
	}
	record.base_path[0] = dir;
	record.base_path[1] = get_user_module_data_path(name);
	// Inserting at the front puts a, which needs b, at [a, b, ...].
	loaded_modules().insert(loaded_modules().begin(), record);
}
} // namespace

variant get_module_config(const std::string &requested)
{
	const std::string name = without_cfg_suffix(requested);
	check_module_id(name);
	for(const std::string &root : get_module_roots()) {
		const std::string path = root + "/" + name + "/" + MODULE_CONFIG;
		const bool exists = sys::file_exists(path);
		std::cerr << "LOOKING IN '" << path << "': " << (exists ? 1 : 0) << "\n";
		if(exists) {
			variant config = read_module_config(path);
			config.add_attr_in_place(variant("id"), variant(path));
			return config;
		}
	}
	return variant();
}

// Values already in the record serve as defaults for missing fields, and dependencies are only
// listed, not loaded.
void load_module_info(const std::string &name, module_record *record)
{
	check_module_id(name);
	const variant config = read_module_config("./modules/" + name + "/" + MODULE_CONFIG);
	ASSERT_MSG(record != nullptr, "Invalid module pointer passed.");
	if(!config.is_map()) {
		return;
	}
	check_engine_version(config);
	const variant *id = config.get_attr_ptr(variant("id"));
	if(id && !id->is_null()) {
		record->name = id->as_string();
	}
	record->pretty_name = string_attr(config, "name", record->pretty_name);
	record->abbreviation = string_attr(config, "abbreviation", record->abbreviation);
	const std::vector<std::string> dependencies = dependencies_of(config);
	record->included_modules.insert(record->included_modules.end(), dependencies.begin(), dependencies.end());
	const variant *version = config.get_attr_ptr(variant("version"));
	if(version && version->is_list()) {
		record->version = version->as_list_int();
	}
}

void load(const std::string &name)
{
	load_module(name, false);
}

void reload(const std::string &name)
{
	loaded_modules().clear();
	// Core goes in first, so later front insertions keep it last.
	loaded_modules().push_back(core_module());
	load(name);
}

int uninstall_downloaded_module(const std::string &id)
{
	ASSERT_MSG(is_valid_module_id(id), "ILLEGAL MODULE ID: ", id);
	const std::string dir = preferences::dlc_path() + "/" + id;
	// A folder that is a link is not followed: the link itself goes.
	if(!sys::remove_directory_tree(dir)) {
		sys::remove_file(dir);
	}
	return 1;
}
} // namespace module
