#include "core/module.hpp"

#include <algorithm>
#include <iostream>

#include "app/preferences.hpp"
#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace module
{
namespace
{
const char MODULE_CONFIG[] = "module.cfg";

void check_module_id(const std::string &id)
{
	ASSERT_MSG(is_valid_module_id(id), "Invalid module id '", id,
	           "': module ids are made of letters, digits, '_' and '-'");
}

void check_module_path(const std::string &path)
{
	ASSERT_MSG(is_safe_module_path(path), "Invalid module path '", path,
	           "': paths inside a module must be relative and must not contain '..'");
}

// A trailing ".cfg" names the module's description; the module is the rest.
std::string without_cfg_suffix(const std::string &name)
{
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

std::string string_attr(const variant &config, const char *key, const std::string &default_value)
{
	const variant *value = config.get_attr_ptr(variant(key));
	return value && value->is_string() ? value->as_string() : default_value;
}

// The "dependencies" entry: one id or a list of them.
std::vector<std::string> dependencies_of(const variant &config)
{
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
	if(std::find(chain.begin(), chain.end(), name) != chain.end()) {
		const std::string cycle = join(chain, ' ') + " " + name;
		chain.clear();
		ASSERT_MSG(false, "Module dependency cycle: ", cycle);
	}
	if(as_dependency && is_on_stack(name)) {
		return;
	}

	const std::string dir = find_module_dir(name);
	const variant config = read_module_config(dir + MODULE_CONFIG);
	module_record record;
	record.name = name;
	record.pretty_name = name;
	record.abbreviation = name;
	if(config.is_map()) {
		check_engine_version(config);
		record.pretty_name = string_attr(config, "name", string_attr(config, "id", name));
		record.abbreviation = string_attr(config, "abbreviation", name);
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
	loaded_modules().insert(loaded_modules().begin(), record);
}

bool is_module_id_char(char c)
{
	return c_isalnum(c) || c == '_' || c == '-';
}

// True when the path, links followed, lies in the base path it was found
// under or in one of the module roots (which may be links themselves).
bool inside_module_tree(const std::string &path, const std::string &base)
{
	if(sys::path_resolves_inside(path, base)) {
		return true;
	}
	const std::vector<std::string> roots = get_module_roots();
	return std::any_of(roots.begin(), roots.end(),
	                   [&](const std::string &root) { return sys::path_resolves_inside(path, root); });
}

// Calls fn(record, base path) in lookup order: the stack from the top, and
// within a record its own directory before its user data. A record whose
// two paths are equal (core: both empty) is visited once, so that its files
// are not listed twice. Stops when fn returns true.
template <typename Fn> void walk_base_paths(Fn fn)
{
	for(const module_record &m : loaded_modules()) {
		if(fn(m, m.base_path[0]) || (m.base_path[1] != m.base_path[0] && fn(m, m.base_path[1]))) {
			return;
		}
	}
}
} // namespace

const module_record &core_module()
{
	static const module_record core = [] {
		module_record r;
		r.name = r.pretty_name = r.abbreviation = "core";
		return r;
	}();
	return core;
}

std::vector<module_record> &loaded_modules()
{
	static std::vector<module_record> stack(1, core_module());
	return stack;
}

bool is_valid_module_id(const std::string &id)
{
	return !id.empty() && std::all_of(id.begin(), id.end(), is_module_id_char);
}

bool is_safe_module_path(const std::string &path)
{
	if(sys::is_path_absolute(path)) {
		return false;
	}
	std::string::size_type start = 0;
	for(;;) {
		const std::string::size_type end = path.find_first_of("/\\", start);
		if(path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) {
			return false;
		}
		if(end == std::string::npos) {
			return true;
		}
		start = end + 1;
	}
}

std::string map_file(const std::string &name)
{
	if(!is_safe_module_path(name)) {
		return name;
	}
	std::string found = name;
	walk_base_paths([&](const module_record &, const std::string &base) {
		const std::string path = sys::find_file(base + name);
		if(!sys::file_exists(path)) {
			return false;
		}
		// A link out of the module tree is refused as ".." is: the name
		// then maps to nothing that can be read.
		if(!inside_module_tree(path, base)) {
			std::cerr << "refusing '" << path << "': it resolves to a file outside the module directory\n";
			found.clear();
		} else {
			found = path;
		}
		return true;
	});
	return found;
}

void get_files_in_dir(const std::string &dir, std::vector<std::string> *files, std::vector<std::string> *dirs, int mode)
{
	check_module_path(dir);
	walk_base_paths([&](const module_record &, const std::string &base) {
		sys::list_directory(base + dir, files, dirs, mode);
		return false;
	});
}

void get_unique_filenames_under_dir(const std::string &dir, std::map<std::string, std::string> &file_map)
{
	check_module_path(dir);
	walk_base_paths([&](const module_record &m, const std::string &base) {
		sys::map_file_names_under_dir(base + dir, file_map, m.abbreviation + ":");
		return false;
	});
}

std::map<std::string, std::string>::const_iterator find(const std::map<std::string, std::string> &file_map,
                                                        const std::string &id)
{
	for(const module_record &m : loaded_modules()) {
		auto found = file_map.find(m.abbreviation + ":" + id);
		if(found == file_map.end()) {
			found = file_map.find(id);
		}
		if(found != file_map.end()) {
			return found;
		}
	}
	return file_map.end();
}

std::string get_module_path(const std::string &name, int index)
{
	ASSERT_MSG(index == 0 || index == 1, "Module base path index out of range: ", index);
	const std::vector<module_record> &stack = loaded_modules();
	if(stack.empty()) {
		return std::string();
	}
	for(const module_record &m : stack) {
		if(!name.empty() && (m.abbreviation == name || m.name == name)) {
			return m.base_path[index];
		}
	}
	return stack.front().base_path[index];
}

bool write_file(const std::string &path, const std::string &data)
{
	const std::string module_part = get_module_id(path);
	const std::string rest = get_id(path);
	ASSERT_MSG(module_part.empty() || is_valid_module_id(module_part), "Invalid module id '", module_part,
	           "' in path '", path, "'");
	check_module_path(rest);
	const std::string target = loaded_modules().empty() ? rest : get_module_path(module_part, 0) + rest;
	return sys::write_file(target, data);
}

std::string get_id(const std::string &id)
{
	const std::string::size_type colon = id.find(':');
	return colon == std::string::npos ? id : id.substr(colon + 1);
}

std::string get_module_id(const std::string &id)
{
	const std::string::size_type colon = id.find(':');
	return colon == std::string::npos ? std::string() : id.substr(0, colon);
}

std::string make_module_id(const std::string &path)
{
	std::string module_part = loaded_modules().empty() ? std::string() : loaded_modules().front().abbreviation;
	std::string rest = path;
	const std::string::size_type colon = path.find(':');
	if(colon != std::string::npos) {
		module_part = path.substr(0, colon);
		rest = path.substr(colon + 1);
	}
	std::string::size_type cut = rest.rfind('/');
	if(cut == std::string::npos) {
		cut = rest.rfind('\\');
	}
	if(cut != std::string::npos) {
		rest.erase(0, cut + 1);
	}
	return module_part + ":" + rest;
}

std::string get_module_name()
{
	return loaded_modules().empty() ? "tarnwick" : loaded_modules().front().name;
}

std::string get_module_pretty_name()
{
	return loaded_modules().empty() ? "Tarnwick" : loaded_modules().front().pretty_name;
}

std::string get_module_version()
{
	if(loaded_modules().empty()) {
		return std::string();
	}
	std::string result;
	for(int part : loaded_modules().front().version) {
		result += (result.empty() ? "" : ".") + std::to_string(part);
	}
	return result;
}

std::string get_user_module_data_path(const std::string &name)
{
	preferences::expand_data_paths();
	return preferences::user_data_path() + "/user_module_data/" + name + "/";
}

std::vector<std::string> get_module_roots()
{
	return {"modules", preferences::dlc_path()};
}

std::string find_module_dir(const std::string &name)
{
	check_module_id(name);
	for(const std::string &root : get_module_roots()) {
		const std::string dir = root + "/" + name + "/";
		if(sys::file_exists(dir + MODULE_CONFIG)) {
			return dir;
		}
	}
	return std::string();
}

void get_module_list(std::vector<std::string> &dirs)
{
	for(const std::string &root : get_module_roots()) {
		sys::list_directory(root + "/", nullptr, &dirs, 1);
	}
	std::sort(dirs.begin(), dirs.end());
}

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

void get_files_recursive(const std::string &dir, std::vector<std::string> &files)
{
	std::vector<std::string> own_files, subdirs;
	sys::list_directory(dir, &own_files, &subdirs, 1);
	for(const std::string &subdir : subdirs) {
		get_files_recursive(dir + "/" + subdir, files);
	}
	for(const std::string &file : own_files) {
		files.push_back(dir + "/" + file);
	}
}

void load(const std::string &name)
{
	load_module(name, false);
}

void reload(const std::string &name)
{
	loaded_modules().clear();
	loaded_modules().push_back(core_module());
	load(name);
}
} // namespace module
